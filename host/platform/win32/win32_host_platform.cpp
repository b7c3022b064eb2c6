#include "platform/win32/win32_host_platform.h"

#include "platform/text_utils.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
#include <knownfolders.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
// clang-format on

#include <thread>

namespace {

constexpr const wchar_t* kWin32UninstallKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RustDesk";
constexpr const wchar_t* kWin32ServiceName = L"RustDesk";
constexpr const wchar_t* kWin32ManifestSddl = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;OW)";
// Administrators and the system may write; everyone else only reads and runs.
constexpr const wchar_t* kWin32StagingSddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;GRGX;;;BU)";
constexpr const wchar_t* kWin32HelperMutex = L"Global\\TarnoRemoteSupportHelper";

std::wstring win32Wide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string win32Text(const wchar_t* text, std::size_t size) {
    return std::u16string(text, text + size);
}

std::u16string win32Text(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

void win32Fail(std::string* failure, const char* text) {
    if (failure)
        *failure = text;
}

bool win32Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::wstring win32JoinPath(std::wstring folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder + name;
}

class Win32Handle {
public:
    explicit Win32Handle(HANDLE handle = nullptr) : _handle(handle) {}
    ~Win32Handle() { reset(); }
    Win32Handle(const Win32Handle&) = delete;
    Win32Handle& operator=(const Win32Handle&) = delete;
    HANDLE get() const { return _handle; }
    bool valid() const { return _handle && _handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = nullptr) {
        if (valid())
            CloseHandle(_handle);
        _handle = handle;
    }
    HANDLE release() {
        HANDLE handle = _handle;
        _handle = nullptr;
        return handle;
    }

private:
    HANDLE _handle;
};

class Win32Hold final : public PlatformHold {
public:
    explicit Win32Hold(HANDLE handle) : _handle(handle) {}

private:
    Win32Handle _handle;
};

class Win32ElevatedProcess final : public ElevatedProcess {
public:
    explicit Win32ElevatedProcess(HANDLE process) : _process(process) {}
    Wait wait(std::uint32_t timeoutMs, std::uint32_t& errorCode) override {
        const DWORD result = WaitForSingleObject(_process.get(), timeoutMs);
        if (result == WAIT_OBJECT_0)
            return Wait::Signalled;
        if (result == WAIT_TIMEOUT)
            return Wait::TimedOut;
        errorCode = GetLastError();
        return Wait::Failed;
    }
    void terminate(std::uint32_t exitCode) override { TerminateProcess(_process.get(), exitCode); }
    std::optional<std::uint32_t> exitCode() override {
        DWORD code = 0;
        if (!GetExitCodeProcess(_process.get(), &code))
            return std::nullopt;
        return code;
    }

private:
    Win32Handle _process;
};

class Win32ServiceHandle {
public:
    explicit Win32ServiceHandle(SC_HANDLE handle = nullptr) : _handle(handle) {}
    ~Win32ServiceHandle() {
        if (_handle)
            CloseServiceHandle(_handle);
    }
    Win32ServiceHandle(const Win32ServiceHandle&) = delete;
    Win32ServiceHandle& operator=(const Win32ServiceHandle&) = delete;
    SC_HANDLE get() const { return _handle; }

private:
    SC_HANDLE _handle;
};

std::optional<bool> win32ServiceRunning(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                              sizeof status, &needed))
        return std::nullopt;
    return status.dwCurrentState == SERVICE_RUNNING;
}

class Win32ToolService final : public ToolService {
public:
    Win32ToolService(SC_HANDLE manager, SC_HANDLE service) : _manager(manager), _service(service) {}
    std::optional<bool> queryRunning() override { return win32ServiceRunning(_service.get()); }
    std::uint32_t start() override { return StartServiceW(_service.get(), 0, nullptr) ? 0 : GetLastError(); }

private:
    Win32ServiceHandle _manager;
    Win32ServiceHandle _service;
};

// Creates a file or folder whose access list is the given SDDL text; false when either fails.
HANDLE win32CreateWithSddl(const std::wstring& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    LocalFree(descriptor);
    return file;
}

std::wstring win32KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        result = path;
    CoTaskMemFree(path);
    return result;
}

}  // namespace

std::u16string ReadRegistryString(void* root, const std::u16string& subKey, const std::u16string& valueName) {
    HKEY key = nullptr;
    const std::wstring wideKey = win32Wide(subKey);
    const std::wstring wideValue = win32Wide(valueName);
    if (RegOpenKeyExW(static_cast<HKEY>(root), wideKey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) !=
        ERROR_SUCCESS)
        return {};
    DWORD type = 0;
    DWORD size = 0;
    std::u16string result;
    if (RegQueryValueExW(key, wideValue.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && size != 0) {
        // One unit more, zeroed, so that a value stored without its terminator still ends.
        std::wstring buffer(size / 2 + 1, L'\0');
        DWORD bytes = size;
        if (RegQueryValueExW(key, wideValue.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                             &bytes) == ERROR_SUCCESS)
            result = win32Text(buffer.c_str(), wcslen(buffer.c_str()));
    }
    RegCloseKey(key);
    return result;
}

bool Win32HostPlatform::runProcess(const std::u16string& program,
                                   const std::vector<std::u16string>& arguments, std::uint32_t timeoutMs,
                                   std::int32_t* exitCode, std::string* output, std::string* failure) {
    Win32Handle readEnd;
    Win32Handle writeEnd;
    if (output) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!CreatePipe(&read, &write, &inherit, 0)) {
            win32Fail(failure, "Unable to create process output pipe");
            return false;
        }
        readEnd.reset(read);
        writeEnd.reset(write);
        SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    if (output) {
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdOutput = writeEnd.get();
        startup.hStdError = writeEnd.get();
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    std::wstring commandLine = win32Wide(BuildCommandLine(program, arguments));
    const std::wstring application = win32Wide(program);
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, output ? TRUE : FALSE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    const DWORD startError = GetLastError();
    // Our write end goes now, so that the reader sees the end once the child is gone.
    writeEnd.reset();
    if (!started) {
        if (exitCode)
            *exitCode = static_cast<std::int32_t>(startError);
        win32Fail(failure, "Unable to launch RustDesk process");
        return false;
    }
    Win32Handle processHandle(process.hProcess);
    Win32Handle threadHandle(process.hThread);
    std::thread reader;
    if (output) {
        reader = std::thread([read = readEnd.release(), output] {
            Win32Handle handle(read);
            char buffer[1024];
            DWORD count = 0;
            while (ReadFile(handle.get(), buffer, sizeof buffer, &count, nullptr) && count > 0)
                output->append(buffer, count);
        });
    }
    const DWORD wait = WaitForSingleObject(processHandle.get(), timeoutMs);
    if (wait != WAIT_OBJECT_0) {
        const DWORD code = wait == WAIT_TIMEOUT ? ERROR_TIMEOUT : GetLastError();
        TerminateProcess(processHandle.get(), code);
        WaitForSingleObject(processHandle.get(), 5000);
        processHandle.reset();
        threadHandle.reset();
        if (reader.joinable())
            reader.join();
        if (exitCode)
            *exitCode = static_cast<std::int32_t>(code);
        win32Fail(failure, wait == WAIT_TIMEOUT ? "RustDesk process timed out"
                                                : "Unable to wait for RustDesk process");
        return false;
    }
    if (reader.joinable())
        reader.join();
    DWORD code = 0;
    if (!GetExitCodeProcess(processHandle.get(), &code))
        code = GetLastError();
    if (exitCode)
        *exitCode = static_cast<std::int32_t>(code);
    if (code != 0) {
        win32Fail(failure, "RustDesk command returned a non-zero exit code");
        return false;
    }
    return true;
}

bool Win32HostPlatform::launchDetached(const std::u16string& program, const std::u16string& commandLine) {
    std::wstring line = win32Wide(commandLine);
    const std::wstring application = win32Wide(program);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

std::string Win32HostPlatform::fileSha256Hex(const std::u16string& path) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return {};
    std::string result;
    DWORD objectLength = 0;
    DWORD digestLength = 0;
    ULONG got = 0;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> object;
    std::vector<UCHAR> digest;
    bool ok = BCryptGetProperty(algorithm, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                                sizeof objectLength, &got, 0) == 0 &&
              BCryptGetProperty(algorithm, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&digestLength),
                                sizeof digestLength, &got, 0) == 0;
    if (ok) {
        object.assign(objectLength, 0);
        digest.assign(digestLength, 0);
        ok = BCryptCreateHash(algorithm, &hash, object.data(), objectLength, nullptr, 0, 0) == 0;
    }
    if (ok) {
        // Others may read and write the file meanwhile.
        Win32Handle file(CreateFileW(win32Wide(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ok = file.valid();
        std::vector<char> block(65536);
        for (;;) {
            DWORD count = 0;
            if (!ok)
                break;
            if (!ReadFile(file.get(), block.data(), static_cast<DWORD>(block.size()), &count, nullptr)) {
                ok = false;
                break;
            }
            if (count == 0)
                break;
            ok = BCryptHashData(hash, reinterpret_cast<PUCHAR>(block.data()), count, 0) == 0;
        }
        ok = ok && BCryptFinishHash(hash, digest.data(), digestLength, 0) == 0;
    }
    if (ok) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (UCHAR byte : digest) {
            result.push_back(kDigits[byte >> 4]);
            result.push_back(kDigits[byte & 0xF]);
        }
    }
    if (hash)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return result;
}

AuthenticodeResult Win32HostPlatform::checkAuthenticodeSignature(const std::u16string& path) {
    AuthenticodeResult result;
    const std::wstring file = win32Wide(path);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.c_str();
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(nullptr, &action, &trust);
    result.status = status;
    result.valid = status == 0;
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &action, &trust);

    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, file.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, &message,
                          nullptr))
        return result;
    DWORD size = 0;
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
        std::vector<BYTE> buffer(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
            const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
            CERT_INFO wanted{};
            wanted.Issuer = signer->Issuer;
            wanted.SerialNumber = signer->SerialNumber;
            PCCERT_CONTEXT certificate = CertFindCertificateInStore(
                store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
            if (certificate) {
                const DWORD length =
                    CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
                if (length > 1) {
                    std::wstring name(length, L'\0');
                    CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(),
                                       length);
                    result.subject = win32Text(name.c_str(), wcslen(name.c_str()));
                }
                CertFreeCertificateContext(certificate);
            }
        }
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
    return result;
}

std::u16string Win32HostPlatform::readUninstallValue(const std::u16string& valueName) {
    return ReadRegistryString(HKEY_LOCAL_MACHINE, win32Text(kWin32UninstallKey), valueName);
}

std::u16string Win32HostPlatform::findInstalledExecutable() {
    const std::u16string location = readUninstallValue(u"InstallLocation");
    if (!location.empty()) {
        const std::wstring candidate = win32JoinPath(win32Wide(location), L"rustdesk.exe");
        if (win32Exists(candidate))
            return win32Text(candidate);
    }
    // The known folder, not the environment: a process's environment is its caller's to set.
    const std::wstring programFiles = win32KnownFolder(FOLDERID_ProgramFiles);
    if (!programFiles.empty()) {
        const std::wstring candidate =
            win32JoinPath(win32JoinPath(programFiles, L"RustDesk"), L"rustdesk.exe");
        if (win32Exists(candidate))
            return win32Text(candidate);
    }
    return {};
}

ToolServiceState Win32HostPlatform::queryToolServiceState() {
    ToolServiceState state;
    Win32ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager.get())
        return state;
    Win32ServiceHandle service(OpenServiceW(manager.get(), kWin32ServiceName, SERVICE_QUERY_STATUS));
    if (!service.get())
        return state;
    state.installed = true;
    state.running = win32ServiceRunning(service.get()).value_or(false);
    return state;
}

std::unique_ptr<ToolService> Win32HostPlatform::openToolService() {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return nullptr;
    SC_HANDLE service = OpenServiceW(manager, kWin32ServiceName, SERVICE_QUERY_STATUS | SERVICE_START);
    if (!service) {
        CloseServiceHandle(manager);
        return nullptr;
    }
    return std::make_unique<Win32ToolService>(manager, service);
}

std::int32_t Win32HostPlatform::readWindowsBuild() {
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return 0;
    auto function = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!function)
        return 0;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    return function(&version) == 0 ? static_cast<std::int32_t>(version.dwBuildNumber) : 0;
}

std::optional<std::array<std::uint16_t, 4>> Win32HostPlatform::readFileVersion(const std::u16string& path) {
    const std::wstring file = win32Wide(path);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<BYTE> block(size, 0);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return std::nullopt;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
        length == 0)
        return std::nullopt;
    return std::array<std::uint16_t, 4>{HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                                        HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
}

std::u16string Win32HostPlatform::tempFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH)
        return {};
    return win32Text(buffer, length);
}

std::u16string Win32HostPlatform::systemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return win32Text(buffer, length);
}

std::u16string Win32HostPlatform::ownExecutablePath() {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    return win32Text(buffer, length);
}

std::uint32_t Win32HostPlatform::currentProcessId() {
    return GetCurrentProcessId();
}

std::uint64_t Win32HostPlatform::tickCountMs() {
    return GetTickCount64();
}

void Win32HostPlatform::sleepMs(std::uint32_t ms) {
    Sleep(ms);
}

bool Win32HostPlatform::createOwnerOnlyFile(const std::u16string& path) {
    HANDLE file = win32CreateWithSddl(win32Wide(path), kWin32ManifestSddl);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // A UTF-16 byte-order mark makes the profile functions keep the file in Unicode, so
    // paths outside the ANSI code page survive.
    static constexpr BYTE kBom[] = {0xFF, 0xFE};
    DWORD written = 0;
    const bool ok = WriteFile(file, kBom, sizeof kBom, &written, nullptr) && written == sizeof kBom;
    CloseHandle(file);
    return ok;
}

bool Win32HostPlatform::writeProfileString(const std::u16string& path, const std::u16string& section,
                                           const std::u16string& key, const std::u16string& value) {
    return WritePrivateProfileStringW(win32Wide(section).c_str(), win32Wide(key).c_str(),
                                      win32Wide(value).c_str(), win32Wide(path).c_str()) != 0;
}

std::u16string Win32HostPlatform::readProfileString(const std::u16string& path, const std::u16string& section,
                                                    const std::u16string& key) {
    std::wstring buffer(65536, L'\0');
    const DWORD length =
        GetPrivateProfileStringW(win32Wide(section).c_str(), win32Wide(key).c_str(), L"", buffer.data(),
                                 static_cast<DWORD>(buffer.size()), win32Wide(path).c_str());
    return win32Text(buffer.c_str(), length);
}

bool Win32HostPlatform::deleteFile(const std::u16string& path) {
    return DeleteFileW(win32Wide(path).c_str()) != 0;
}

HostPlatform::ElevatedStart Win32HostPlatform::startElevated(const std::u16string& program,
                                                             const std::u16string& parameters) {
    const std::wstring file = win32Wide(program);
    const std::wstring args = win32Wide(parameters);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = args.c_str();
    info.nShow = SW_HIDE;
    ElevatedStart started;
    if (!ShellExecuteExW(&info) || !info.hProcess) {
        started.error = GetLastError();
        return started;
    }
    started.process = std::make_unique<Win32ElevatedProcess>(info.hProcess);
    return started;
}

std::unique_ptr<PlatformHold> Win32HostPlatform::holdFileForReading(const std::u16string& path) {
    HANDLE file = CreateFileW(win32Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<Win32Hold>(file);
}

std::u16string Win32HostPlatform::createAdminOnlyFolder() {
    const std::wstring programData = win32KnownFolder(FOLDERID_ProgramData);
    if (programData.empty())
        return {};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kWin32StagingSddl, SDDL_REVISION_1, &descriptor,
                                                              nullptr))
        return {};
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const std::wstring parent = win32JoinPath(programData, L"TarnoRemoteSupport");
    // The parent may exist already (and then keeps the access list it was made with).
    CreateDirectoryW(parent.c_str(), &attributes);
    std::wstring folder;
    for (int attempt = 0; attempt < 16 && folder.empty(); ++attempt) {
        const std::wstring candidate =
            win32JoinPath(parent, L"install-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                      std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt));
        if (CreateDirectoryW(candidate.c_str(), &attributes))
            folder = candidate;
    }
    LocalFree(descriptor);
    return win32Text(folder);
}

bool Win32HostPlatform::copyFile(const std::u16string& from, const std::u16string& to) {
    return CopyFileW(win32Wide(from).c_str(), win32Wide(to).c_str(), TRUE) != 0;
}

void Win32HostPlatform::removeFolder(const std::u16string& path) {
    const std::wstring folder = win32Wide(path);
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW(win32JoinPath(folder, L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW(win32JoinPath(folder, entry.cFileName).c_str());
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

std::unique_ptr<PlatformHold> Win32HostPlatform::acquireHelperMutex() {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kWin32HelperMutex);
    if (!mutex)
        return nullptr;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return std::make_unique<Win32Hold>(mutex);
}

namespace {

// Binds the blobs to their use: another program's protected data does not pass as ours.
constexpr char kWin32UserDataEntropy[] = "Tarno user data v1";

std::optional<std::string> win32UserDataTransform(const std::string& input, bool protect) {
    if (input.size() > 0x7FFFFFFF)
        return std::nullopt;
    DATA_BLOB in{static_cast<DWORD>(input.size()), reinterpret_cast<BYTE*>(const_cast<char*>(input.data()))};
    DATA_BLOB entropy{static_cast<DWORD>(sizeof kWin32UserDataEntropy - 1),
                      reinterpret_cast<BYTE*>(const_cast<char*>(kWin32UserDataEntropy))};
    DATA_BLOB out{0, nullptr};
    const BOOL ok =
        protect
            ? CryptProtectData(&in, L"Tarno", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
            : CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!ok)
        return std::nullopt;
    std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
    if (!protect)
        SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}

}  // namespace

// The user's data protection: only this user, on this machine, can undo it.
bool Win32HostPlatform::hasUserDataProtection() {
    return true;
}

std::optional<std::string> Win32HostPlatform::protectForUser(const std::string& plain) {
    return win32UserDataTransform(plain, true);
}

std::optional<std::string> Win32HostPlatform::unprotectForUser(const std::string& stored) {
    return win32UserDataTransform(stored, false);
}
