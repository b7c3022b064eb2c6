// The host's Win32 services, cross-built with mingw-w64 and run under wine. GoogleTest is
// not packaged for mingw, so this program checks with its own small macros and exits
// non-zero when a check fails.

#include "platform/text_utils.h"
#include "platform/win32/win32_host_platform.h"
#include "platform/win32/win32_raw_input.h"
#include "platform/win32/win32_window_support.h"
#include "remote_support/elevated_preparation.h"
#include "remote_support/remote_tool_probe.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <fcntl.h>
#include <io.h>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

int win32TestFailures = 0;

#define WIN32_CHECK(condition)                                                                 \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++win32TestFailures;                                                               \
        }                                                                                      \
    } while (false)

std::u16string win32TestText(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

std::wstring win32TestWide(const std::u16string& text) {
    return std::wstring(text.begin(), text.end());
}

std::u16string win32TestFolder() {
    Win32HostPlatform platform;
    std::u16string folder =
        platform.tempFolder() + u"tarno-win32-test-" + Utf8ToWide(std::to_string(GetCurrentProcessId()));
    CreateDirectoryW(win32TestWide(folder).c_str(), nullptr);
    return folder + u'\\';
}

void testQuotingMatchesTheWindowsSplitting() {
    const std::vector<std::u16string> arguments{
        u"",
        u"C:\\Program Files\\RustDesk\\rustdesk.exe",
        u"C:\\My Folder\\",
        u"a\\\\\"b",
        u"C:\\no\\spaces\\",
        u"say \"hi\"",
        u"tab\there",
        u"\u6f88\u5cad MES",
    };
    for (const std::u16string& argument : arguments) {
        const std::wstring line = win32TestWide(BuildCommandLine(u"C:\\x y\\prog.exe", {argument, u"end"}));
        int count = 0;
        LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
        WIN32_CHECK(split && count == 3);
        if (split && count == 3) {
            WIN32_CHECK(win32TestText(split[0]) == u"C:\\x y\\prog.exe");
            WIN32_CHECK(win32TestText(split[1]) == argument);
            WIN32_CHECK(win32TestText(split[2]) == u"end");
        }
        LocalFree(split);
    }
}

void testConversionsAgreeWithWindows() {
    const std::vector<std::string> inputs{
        "abc", "\xe6\xbe\x88\xe5\xb2\xad", "\xf0\x9f\x98\x80", "\xff", "a\xc3", "\xed\xa0\x80"};
    for (const std::string& input : inputs) {
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, input.data(),
                                               static_cast<int>(input.size()), nullptr, 0);
        std::wstring windows(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
        if (length > 0)
            MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, input.data(), static_cast<int>(input.size()),
                                windows.data(), length);
        WIN32_CHECK(Utf8ToWide(input) == win32TestText(windows));
    }
}

void testRunProcess(const std::u16string& self) {
    Win32HostPlatform platform;
    std::int32_t exitCode = -1;
    std::string output;
    std::string failure;
    WIN32_CHECK(platform.runProcess(self, {u"--child", u"print", u"123456789\r\n"}, 20000, &exitCode, &output,
                                    &failure));
    WIN32_CHECK(exitCode == 0);
    WIN32_CHECK(output == "123456789\r\n");

    output.clear();
    WIN32_CHECK(platform.runProcess(self, {u"--child", u"print", u""}, 20000, &exitCode, &output, &failure));
    WIN32_CHECK(output.empty());

    output.clear();
    WIN32_CHECK(!platform.runProcess(self, {u"--child", u"exit", u"3"}, 20000, &exitCode, &output, &failure));
    WIN32_CHECK(exitCode == 3);
    WIN32_CHECK(failure == "RustDesk command returned a non-zero exit code");

    output.clear();
    WIN32_CHECK(platform.runProcess(self, {u"--child", u"big"}, 20000, &exitCode, &output, &failure));
    WIN32_CHECK(output.size() == 200000);

    WIN32_CHECK(!platform.runProcess(self, {u"--child", u"sleep"}, 300, &exitCode, &output, &failure));
    WIN32_CHECK(exitCode == 1460);
    WIN32_CHECK(failure == "RustDesk process timed out");

    WIN32_CHECK(!platform.runProcess(u"C:\\missing\\rustdesk.exe", {}, 1000, &exitCode, nullptr, &failure));
    WIN32_CHECK(failure == "Unable to launch RustDesk process");
    WIN32_CHECK(exitCode != 0);

    // The tool ID is read through the same path.
    std::string id;
    WIN32_CHECK(!QueryToolId(platform, self, id, &failure));
    WIN32_CHECK(failure == "RustDesk returned an invalid ID");
}

void testHashAndSignature(const std::u16string& folder, const std::u16string& self) {
    Win32HostPlatform platform;
    const std::u16string empty = folder + u"empty.bin";
    { std::ofstream(win32TestWide(empty).c_str()).close(); }
    WIN32_CHECK(platform.fileSha256Hex(empty) ==
                "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    WIN32_CHECK(platform.fileSha256Hex(folder + u"missing.bin").empty());
    const std::u16string abc = folder + u"abc.bin";
    { std::ofstream(win32TestWide(abc).c_str(), std::ios::binary) << "abc"; }
    WIN32_CHECK(platform.fileSha256Hex(abc) ==
                "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");

    // Our unsigned test program is not trusted; neither is a missing file.
    const AuthenticodeResult unsignedFile = platform.checkAuthenticodeSignature(self);
    WIN32_CHECK(!unsignedFile.valid);
    WIN32_CHECK(unsignedFile.status != 0);
    WIN32_CHECK(unsignedFile.subject.empty());
    const AuthenticodeResult missing = platform.checkAuthenticodeSignature(folder + u"missing.exe");
    WIN32_CHECK(!missing.valid);
    WIN32_CHECK(missing.status != 0);
    WIN32_CHECK(!IsTrustedToolFile(platform, self, kToolSignerSubject));
}

void testRegistry() {
    HKEY key = nullptr;
    const wchar_t* path = L"Software\\TarnoWin32Test";
    WIN32_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                nullptr) == ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExW(key, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    const wchar_t expand[] = L"%ProgramFiles%\\RustDesk";
    RegSetValueExW(key, L"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand), sizeof expand);
    // Stored without its terminator.
    const wchar_t unterminated[] = {L'1', L'.', L'4'};
    RegSetValueExW(key, L"Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>(unterminated),
                   sizeof unterminated);
    RegSetValueExW(key, L"Empty", 0, REG_SZ, nullptr, 0);
    RegCloseKey(key);
    const std::u16string subKey = u"Software\\TarnoWin32Test";
    WIN32_CHECK(ReadRegistryString(HKEY_CURRENT_USER, subKey, u"Number").empty());
    WIN32_CHECK(ReadRegistryString(HKEY_CURRENT_USER, subKey, u"Expand") == u"%ProgramFiles%\\RustDesk");
    WIN32_CHECK(ReadRegistryString(HKEY_CURRENT_USER, subKey, u"Unterminated") == u"1.4");
    WIN32_CHECK(ReadRegistryString(HKEY_CURRENT_USER, subKey, u"Empty").empty());
    WIN32_CHECK(ReadRegistryString(HKEY_CURRENT_USER, subKey, u"Missing").empty());
    WIN32_CHECK(ReadRegistryString(HKEY_CURRENT_USER, u"Software\\TarnoMissingKey", u"x").empty());
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
}

void testInstalledTool(const std::u16string& folder) {
    Win32HostPlatform platform;
    WIN32_CHECK(platform.findInstalledExecutable().empty());
    WIN32_CHECK(!platform.queryToolServiceState().installed);
    WIN32_CHECK(platform.openToolService() == nullptr);

    const std::u16string location = folder + u"RustDesk Install";
    CreateDirectoryW(win32TestWide(location).c_str(), nullptr);
    { std::ofstream(win32TestWide(location + u"\\rustdesk.exe").c_str()).close(); }
    HKEY key = nullptr;
    const wchar_t* uninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\RustDesk";
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, uninstall, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        const std::wstring value = win32TestWide(location);
        RegSetValueExW(key, L"InstallLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegSetValueExW(key, L"DisplayVersion", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1.4.1"), 12);
        RegCloseKey(key);
        WIN32_CHECK(platform.findInstalledExecutable() == location + u"\\rustdesk.exe");
        const ToolInstallationInfo info = InspectToolInstallation(platform);
        WIN32_CHECK(info.installed);
        WIN32_CHECK(info.version == "1.4.1");
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, uninstall, KEY_WOW64_64KEY, 0);
    }
    WIN32_CHECK(platform.readWindowsBuild() > 0);
    WIN32_CHECK(!platform.systemFolder().empty());
}

void testManifest(const std::u16string& folder) {
    Win32HostPlatform platform;
    const std::u16string manifest = folder + u"tarno-rustdesk-1-2-1.ini";
    WIN32_CHECK(platform.createOwnerOnlyFile(manifest));
    WIN32_CHECK(!platform.createOwnerOnlyFile(manifest));  // created new only
    // A path outside any ANSI code page survives the profile functions.
    const std::u16string path = u"C:\\Users\\\u6f88\u5cad\\\u0417\u043e\u00eb\\rustdesk.exe";
    WIN32_CHECK(platform.writeProfileString(manifest, u"remote_support", u"schema", u"1"));
    WIN32_CHECK(platform.writeProfileString(manifest, u"remote_support", u"installer_path", path));
    WIN32_CHECK(ReadManifestValue(platform, manifest, u"schema") == u"1");
    WIN32_CHECK(ReadManifestValue(platform, manifest, u"installer_path") == path);
    WIN32_CHECK(ReadManifestValue(platform, manifest, u"missing").empty());
    std::ifstream in(win32TestWide(manifest).c_str(), std::ios::binary);
    char bom[2] = {};
    in.read(bom, 2);
    WIN32_CHECK(static_cast<unsigned char>(bom[0]) == 0xFF && static_cast<unsigned char>(bom[1]) == 0xFE);
    in.close();
    WIN32_CHECK(platform.deleteFile(manifest));
    WIN32_CHECK(!platform.deleteFile(manifest));
}

void testHoldsAndMutex(const std::u16string& folder) {
    Win32HostPlatform platform;
    const std::u16string file = folder + u"installer.exe";
    { std::ofstream(win32TestWide(file).c_str()) << "installer"; }
    {
        auto hold = platform.holdFileForReading(file);
        WIN32_CHECK(hold != nullptr);
        // While held, nobody may replace or delete it.
        WIN32_CHECK(!DeleteFileW(win32TestWide(file).c_str()));
        HANDLE writer = CreateFileW(win32TestWide(file).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        WIN32_CHECK(writer == INVALID_HANDLE_VALUE);
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
    }
    WIN32_CHECK(platform.holdFileForReading(folder + u"missing.exe") == nullptr);

    auto first = platform.acquireHelperMutex();
    WIN32_CHECK(first != nullptr);
    WIN32_CHECK(platform.acquireHelperMutex() == nullptr);
    first.reset();
    WIN32_CHECK(platform.acquireHelperMutex() != nullptr);

    const std::u16string staging = platform.createAdminOnlyFolder();
    WIN32_CHECK(!staging.empty());
    WIN32_CHECK(platform.copyFile(file, staging + u"\\installer.exe"));
    WIN32_CHECK(platform.fileSha256Hex(staging + u"\\installer.exe") == platform.fileSha256Hex(file));
    platform.removeFolder(staging);
    WIN32_CHECK(GetFileAttributesW(win32TestWide(staging).c_str()) == INVALID_FILE_ATTRIBUTES);
}

void testRawInputRegistration() {
    Win32RawInput input;
    // A message-only window: the checks run without a display.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"TarnoRawInputTest";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, L"TarnoRawInputTest", L"raw", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    WIN32_CHECK(window != nullptr);
    WIN32_CHECK(input.isWindow(reinterpret_cast<std::uintptr_t>(window)));
    std::uint32_t error = 0;
    WIN32_CHECK(input.registerKeyboards(reinterpret_cast<std::uintptr_t>(window), error));
    WIN32_CHECK(input.removeKeyboards(error));
    DestroyWindow(window);
    WIN32_CHECK(!input.isWindow(reinterpret_cast<std::uintptr_t>(window)));
    WIN32_CHECK(!input.readInput(0x1234).has_value());
}

void win32TestStep(const char* name) {
    std::printf("%s\n", name);
    std::fflush(stdout);
}

int win32TestChild(const std::vector<std::wstring>& args) {
    // The bytes go out as they are, without line-end translation.
    _setmode(_fileno(stdout), _O_BINARY);
    if (args.size() >= 2 && args[1] == L"print") {
        const std::string text = args.size() > 2 ? WideToUtf8(win32TestText(args[2])) : std::string();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (args.size() >= 3 && args[1] == L"exit")
        return std::stoi(args[2]);
    if (args.size() >= 2 && args[1] == L"big") {
        const std::string block(1000, 'x');
        for (int i = 0; i < 200; ++i)
            std::fwrite(block.data(), 1, block.size(), stdout);
        return 0;
    }
    if (args.size() >= 2 && args[1] == L"sleep")
        Sleep(60000);
    return 9;
}

// The cookie file's protection: only this user undoes it, and damage is refused.
void testUserDataProtection() {
    Win32HostPlatform platform;
    WIN32_CHECK(platform.hasUserDataProtection());
    const std::string plain = "[\"SESSION=s3cr3t; path=/\"]";
    const std::optional<std::string> stored = platform.protectForUser(plain);
    WIN32_CHECK(stored.has_value());
    if (!stored)
        return;
    WIN32_CHECK(stored->find("s3cr3t") == std::string::npos);
    WIN32_CHECK(platform.unprotectForUser(*stored) == std::optional<std::string>(plain));
    WIN32_CHECK(platform.protectForUser(std::string()).has_value());
    std::string damaged = *stored;
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
    WIN32_CHECK(!platform.unprotectForUser(damaged).has_value());
    WIN32_CHECK(!platform.unprotectForUser(plain).has_value());
    WIN32_CHECK(!platform.unprotectForUser(std::string()).has_value());
}

// The executable's resources as Windows reads them: icon 101, the manifest, the version.
void testExecutableResources(const std::u16string& self) {
    HMODULE module = GetModuleHandleW(nullptr);
    WIN32_CHECK(LoadIconW(module, MAKEINTRESOURCEW(101)) != nullptr);
    for (int size : {16, 24, 32, 48, 64, 96, 128, 256}) {
        HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(101), IMAGE_ICON, size, size, 0);
        WIN32_CHECK(icon != nullptr);
        if (icon)
            DestroyIcon(static_cast<HICON>(icon));
    }
    HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    WIN32_CHECK(manifest != nullptr);
    if (manifest) {
        const char* text = static_cast<const char*>(LockResource(LoadResource(module, manifest)));
        const std::string xml(text, SizeofResource(module, manifest));
        WIN32_CHECK(xml.find("level=\"asInvoker\"") != std::string::npos);
        WIN32_CHECK(xml.find(">PerMonitorV2<") != std::string::npos);
    }
    Win32HostPlatform platform;
    const auto version = platform.readFileVersion(self);
    WIN32_CHECK(version.has_value() && *version == (std::array<std::uint16_t, 4>{1, 2, 3, 53}));
    // The string fields, as Explorer shows them.
    DWORD ignored = 0;
    std::vector<char> block(GetFileVersionInfoSizeW(win32TestWide(self).c_str(), &ignored));
    WIN32_CHECK(!block.empty() && GetFileVersionInfoW(win32TestWide(self).c_str(), 0,
                                                      static_cast<DWORD>(block.size()), block.data()));
    const auto field = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
            return std::u16string();
        return win32TestText(value);
    };
    WIN32_CHECK(field(L"FileVersion") == u"1.2.3+53");
    WIN32_CHECK(field(L"ProductVersion") == u"1.2.3+53");
    WIN32_CHECK(field(L"ProductName") == u"\u6f88\u5cadMES");
    WIN32_CHECK(field(L"FileDescription") == u"\u6f88\u5cadMES");
    WIN32_CHECK(field(L"CompanyName") == u"com.kyv.qum");
    WIN32_CHECK(field(L"InternalName") == u"Tarno_Host");
    WIN32_CHECK(field(L"OriginalFilename") == u"Tarno_Host.exe");
}

// The title bar follows "AppsUseLightTheme": 0 dark, 1 light, missing: nothing changes.
void testSystemTheme() {
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    HKEY personalize = nullptr;
    WIN32_CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE,
                                nullptr, &personalize, nullptr) == ERROR_SUCCESS);
    if (!personalize)
        return;
    const auto set = [&](DWORD value) {
        RegSetValueExW(personalize, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    };
    set(0);
    WIN32_CHECK(ReadUserPrefersDarkApps() == std::optional<bool>(true));
    set(1);
    WIN32_CHECK(ReadUserPrefersDarkApps() == std::optional<bool>(false));
    RegDeleteValueW(personalize, L"AppsUseLightTheme");
    WIN32_CHECK(!ReadUserPrefersDarkApps().has_value());
    // Without a display (wine in CI) no window can be made; the theme read comes first anyway.
    HWND window = CreateWindowExW(0, L"STATIC", L"Tarno_MES", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    WIN32_CHECK(!ApplySystemTheme(reinterpret_cast<std::uintptr_t>(window)));
    if (window) {
        set(0);
        ApplySystemTheme(
            reinterpret_cast<std::uintptr_t>(window));  // wine may not draw frames: no result check
        DestroyWindow(window);
    }
    RegDeleteValueW(personalize, L"AppsUseLightTheme");
    RegCloseKey(personalize);
    WIN32_CHECK(IsSystemThemeChangeMessage(WM_DWMCOLORIZATIONCOLORCHANGED));
    WIN32_CHECK(!IsSystemThemeChangeMessage(WM_PAINT));
}

}  // namespace

int main() {
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 0; i < count; ++i)
        args.emplace_back(argv[i]);
    LocalFree(argv);
    // Asked for a tool ID, this program prints a label that is no valid ID.
    if (args.size() >= 2 && args[1] == L"--get-id") {
        std::printf("ID: 123\n");
        return 0;
    }
    if (args.size() >= 2 && args[1] == L"--child")
        return win32TestChild(std::vector<std::wstring>(args.begin() + 1, args.end()));

    Win32HostPlatform platform;
    const std::u16string self = platform.ownExecutablePath();
    const std::u16string folder = win32TestFolder();
    win32TestStep("testQuotingMatchesTheWindowsSplitting");
    testQuotingMatchesTheWindowsSplitting();
    win32TestStep("testConversionsAgreeWithWindows");
    testConversionsAgreeWithWindows();
    win32TestStep("testRunProcess");
    testRunProcess(self);
    win32TestStep("testHashAndSignature");
    testHashAndSignature(folder, self);
    win32TestStep("testRegistry");
    testRegistry();
    win32TestStep("testInstalledTool");
    testInstalledTool(folder);
    win32TestStep("testManifest");
    testManifest(folder);
    win32TestStep("testHoldsAndMutex");
    testHoldsAndMutex(folder);
    win32TestStep("testRawInputRegistration");
    testRawInputRegistration();
    win32TestStep("testUserDataProtection");
    testUserDataProtection();
    win32TestStep("testExecutableResources");
    testExecutableResources(self);
    win32TestStep("testSystemTheme");
    testSystemTheme();
    Win32HostPlatform().removeFolder(folder.substr(0, folder.size() - 1) + u"\\RustDesk Install");
    Win32HostPlatform().removeFolder(folder.substr(0, folder.size() - 1));
    std::printf("win32 platform checks: %d failed\n", win32TestFailures);
    return win32TestFailures == 0 ? 0 : 1;
}
