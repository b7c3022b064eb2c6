#include "remote_support/remote_support_helper.h"

#include "platform/host_platform.h"
#include "platform/text_utils.h"
#include "remote_support/elevated_preparation.h"
#include "remote_support/remote_tool_probe.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kHelperPollMs = 250;
constexpr std::uint32_t kHelperInstallerTimeoutMs = 120000;
constexpr std::uint32_t kHelperServiceInstallTimeoutMs = 60000;
constexpr std::uint32_t kHelperOptionTimeoutMs = 30000;
constexpr std::uint64_t kHelperFindExecutableMs = 30000;
constexpr std::uint64_t kHelperServiceAppearMs = 20000;
constexpr int kHelperServiceRunChecks = 40;
constexpr std::uint32_t kHelperErrorAlreadyRunning = 1056;

struct RemoteSupportHelperManifest {
    std::u16string installerPath;
    std::string sha256;
    std::u16string signerSubject;
    std::string idServer;
    std::string relayServer;
    std::string publicKey;
};

// The extension from the last dot, lower-cased; a dot that begins the name does not count.
std::u16string remoteSupportHelperExtension(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || dot <= nameStart)
        return {};
    return ToLowerWide(path.substr(dot));
}

std::u16string remoteSupportHelperFileName(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

std::string remoteSupportHelperUpper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

bool remoteSupportHelperVerifyInstaller(HostPlatform& platform, const std::u16string& path,
                                        const RemoteSupportHelperManifest& manifest) {
    const AuthenticodeResult signature = platform.checkAuthenticodeSignature(path);
    const std::string digest = platform.fileSha256Hex(path);
    return !digest.empty() && digest == remoteSupportHelperUpper(manifest.sha256) && signature.valid &&
           ToLowerWide(signature.subject) == ToLowerWide(manifest.signerSubject);
}

// Runs the installed tool with administrator rights, but only once it proves to be signed
// by the expected signer: its folder may have been replaced since it was found.
bool remoteSupportHelperRunTool(HostPlatform& platform, const std::u16string& executable,
                                const std::vector<std::u16string>& arguments, std::uint32_t timeoutMs,
                                std::string* output) {
    if (!IsTrustedToolFile(platform, executable, kToolSignerSubject))
        return false;
    return platform.runProcess(executable, arguments, timeoutMs, nullptr, output, nullptr);
}

class RemoteSupportHelperRun {
public:
    RemoteSupportHelperRun(HostPlatform& platform, std::u16string manifestPath)
        : _platform(platform), _manifestPath(std::move(manifestPath)) {}

    ~RemoteSupportHelperRun() {
        if (!_stagingFolder.empty())
            _platform.removeFolder(_stagingFolder);
    }

    int run() {
        auto guard = _platform.acquireHelperMutex();
        if (!guard)
            return fail(kHelperAlreadyRunning);
        if (!readManifest())
            return fail(kHelperInvalidParameters);
        if (!_manifest.installerPath.empty()) {
            if (const int code = install())
                return fail(code);
        }
        const std::u16string executable = findExecutable();
        if (executable.empty())
            return fail(kHelperExecutableMissing);
        if (!ensureServiceInstalled(executable))
            return fail(kHelperServiceInstallFailed);
        if (!startService())
            return fail(kHelperServiceStartFailed);
        const std::vector<std::pair<std::u16string, std::u16string>> options{
            {u"custom-rendezvous-server", Utf8ToWide(_manifest.idServer)},
            {u"relay-server", Utf8ToWide(_manifest.relayServer)},
            {u"key", Utf8ToWide(_manifest.publicKey)},
        };
        for (const auto& [name, value] : options) {
            if (!SetToolOption(_platform, executable, name, value))
                return fail(kHelperServerConfigFailed);
        }
        if (!SetToolOption(_platform, executable, u"approve-mode", u"click"))
            return fail(kHelperApproveModeFailed);
        _platform.deleteFile(_manifestPath);
        return kHelperSuccess;
    }

private:
    int fail(int code) {
        _platform.deleteFile(_manifestPath);
        return code;
    }

    bool readManifest() {
        if (ReadManifestValue(_platform, _manifestPath, u"schema") != u"1")
            return false;
        _manifest.installerPath = ReadManifestValue(_platform, _manifestPath, u"installer_path");
        std::replace(_manifest.installerPath.begin(), _manifest.installerPath.end(), u'/', u'\\');
        _manifest.sha256 = WideToUtf8(ReadManifestValue(_platform, _manifestPath, u"sha256"));
        _manifest.signerSubject = ReadManifestValue(_platform, _manifestPath, u"signer_subject");
        _manifest.idServer = WideToUtf8(ReadManifestValue(_platform, _manifestPath, u"id_server"));
        _manifest.relayServer = WideToUtf8(ReadManifestValue(_platform, _manifestPath, u"relay_server"));
        _manifest.publicKey = WideToUtf8(ReadManifestValue(_platform, _manifestPath, u"public_key"));
        ElevatedPreparationRequest request;
        request.installerPath = _manifest.installerPath;
        request.sha256 = _manifest.sha256;
        request.signerSubject = _manifest.signerSubject;
        request.idServer = _manifest.idServer;
        request.relayServer = _manifest.relayServer;
        request.publicKey = _manifest.publicKey;
        request.approveMode = WideToUtf8(ReadManifestValue(_platform, _manifestPath, u"approve_mode"));
        return IsValidPreparationRequest(request);
    }

    // The downloaded installer sits in a folder the user can write: it is verified, copied
    // into a fresh folder only administrators can write, and the copy is verified again
    // and held open while it runs, so the file that runs is the file that was checked.
    int install() {
        const std::u16string extension = remoteSupportHelperExtension(_manifest.installerPath);
        {
            auto original = _platform.holdFileForReading(_manifest.installerPath);
            if (!original)
                return kHelperInstallerVerificationFailed;
            if (!remoteSupportHelperVerifyInstaller(_platform, _manifest.installerPath, _manifest))
                return kHelperInstallerVerificationFailed;
            _stagingFolder = _platform.createAdminOnlyFolder();
            if (_stagingFolder.empty())
                return kHelperInstallerVerificationFailed;
            _stagedInstaller = _stagingFolder + u'\\' + remoteSupportHelperFileName(_manifest.installerPath);
            if (!_platform.copyFile(_manifest.installerPath, _stagedInstaller))
                return kHelperInstallerVerificationFailed;
        }
        auto staged = _platform.holdFileForReading(_stagedInstaller);
        if (!staged || !remoteSupportHelperVerifyInstaller(_platform, _stagedInstaller, _manifest))
            return kHelperInstallerVerificationFailed;
        bool installed = false;
        if (extension == u".msi") {
            const std::u16string system = _platform.systemFolder();
            if (!system.empty()) {
                const std::u16string log = _manifestPath + u".msi.log";
                std::int32_t exitCode = 0;
                const bool ran = _platform.runProcess(
                    system + u"\\msiexec.exe",
                    {u"/i", _stagedInstaller, u"/qn", u"/norestart", u"CREATESTARTMENUSHORTCUTS=Y",
                     u"CREATEDESKTOPSHORTCUTS=N", u"INSTALLPRINTER=N", u"/l*v", log},
                    kHelperInstallerTimeoutMs, &exitCode, nullptr, nullptr);
                installed = ran || exitCode == 1641 || exitCode == 3010;
                if (installed)
                    _platform.deleteFile(log);
            }
        } else if (extension == u".exe") {
            installed = _platform.runProcess(_stagedInstaller, {u"--silent-install"},
                                             kHelperInstallerTimeoutMs, nullptr, nullptr, nullptr);
        }
        return installed ? 0 : kHelperInstallerExecutionFailed;
    }

    // Only a signed executable counts as found.
    std::u16string findExecutable() {
        const std::uint64_t start = _platform.tickCountMs();
        for (;;) {
            const std::u16string found = _platform.findInstalledExecutable();
            if (!found.empty() && IsTrustedToolFile(_platform, found, kToolSignerSubject))
                return found;
            _platform.sleepMs(kHelperPollMs);
            if (_platform.tickCountMs() - start >= kHelperFindExecutableMs)
                return {};
        }
    }

    bool ensureServiceInstalled(const std::u16string& executable) {
        if (_platform.queryToolServiceState().installed)
            return true;
        if (!remoteSupportHelperRunTool(_platform, executable, {u"--install-service"},
                                        kHelperServiceInstallTimeoutMs, nullptr))
            return false;
        const std::uint64_t start = _platform.tickCountMs();
        while (!_platform.queryToolServiceState().installed) {
            _platform.sleepMs(kHelperPollMs);
            if (_platform.tickCountMs() - start >= kHelperServiceAppearMs)
                return false;
        }
        return true;
    }

    bool startService() {
        std::unique_ptr<ToolService> service = _platform.openToolService();
        if (!service)
            return false;
        if (service->queryRunning() != std::optional<bool>(true)) {
            const std::uint32_t error = service->start();
            if (error != 0 && error != kHelperErrorAlreadyRunning)
                return false;
        }
        for (int check = 0; check < kHelperServiceRunChecks; ++check) {
            _platform.sleepMs(kHelperPollMs);
            if (service->queryRunning() == std::optional<bool>(true))
                return true;
        }
        return false;
    }

    HostPlatform& _platform;
    std::u16string _manifestPath;
    RemoteSupportHelperManifest _manifest;
    std::u16string _stagingFolder;
    std::u16string _stagedInstaller;
};

}  // namespace

bool SetToolOption(HostPlatform& platform, const std::u16string& executable, const std::u16string& name,
                   const std::u16string& value) {
    if (!remoteSupportHelperRunTool(platform, executable, {u"--option", name, value}, kHelperOptionTimeoutMs,
                                    nullptr))
        return false;
    std::string output;
    if (!remoteSupportHelperRunTool(platform, executable, {u"--option", name}, kHelperOptionTimeoutMs,
                                    &output))
        return false;
    return TrimWhitespace(output) == WideToUtf8(value);
}

int RunRemoteSupportHelper(HostPlatform& platform, const std::u16string& manifestPath) {
    RemoteSupportHelperRun run(platform, manifestPath);
    return run.run();
}
