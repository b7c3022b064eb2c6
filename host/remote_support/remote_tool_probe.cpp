#include "remote_support/remote_tool_probe.h"

#include "platform/host_platform.h"
#include "platform/text_utils.h"

#include <vector>

namespace {

constexpr std::uint32_t kToolIdTimeoutMs = 15000;

bool toolInspectionIsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

void toolInspectionFail(std::string* failure, const char* text) {
    if (failure)
        *failure = text;
}

}  // namespace

HostPlatformInfo ReadPlatformInfo(HostPlatform& platform) {
    HostPlatformInfo info;
    info.windowsBuild = platform.readWindowsBuild();
    return info;
}

ToolInstallationInfo InspectToolInstallation(HostPlatform& platform) {
    ToolInstallationInfo info;
    info.executablePath = platform.findInstalledExecutable();
    info.installed = !info.executablePath.empty();
    if (info.installed) {
        const std::u16string displayVersion = platform.readUninstallValue(u"DisplayVersion");
        info.version = !displayVersion.empty() ? WideToUtf8(displayVersion)
                                               : ReadFileVersionText(platform, info.executablePath);
    }
    const ToolServiceState service = platform.queryToolServiceState();
    info.serviceInstalled = service.installed;
    info.serviceRunning = service.running;
    return info;
}

std::string FormatFileVersion(const std::array<std::uint16_t, 4>& parts) {
    std::string text =
        std::to_string(parts[0]) + '.' + std::to_string(parts[1]) + '.' + std::to_string(parts[2]);
    if (parts[3] != 0)
        text += '.' + std::to_string(parts[3]);
    return text;
}

std::string ReadFileVersionText(HostPlatform& platform, const std::u16string& path) {
    const auto parts = platform.readFileVersion(path);
    return parts ? FormatFileVersion(*parts) : std::string();
}

bool IsValidToolId(std::u16string_view id) {
    if (id.size() < 3 || id.size() > 64)
        return false;
    if (!toolInspectionIsAsciiAlnum(id.front()))
        return false;
    for (char16_t c : id.substr(1)) {
        if (!toolInspectionIsAsciiAlnum(c) && c != u'_' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

bool IsTrustedToolFile(HostPlatform& platform, const std::u16string& path, std::u16string_view signer) {
    const AuthenticodeResult signature = platform.checkAuthenticodeSignature(path);
    return signature.valid && ToLowerWide(signature.subject) == ToLowerWide(signer);
}

std::u16string ResolveTrustedToolExecutable(HostPlatform& platform, const std::u16string& requested) {
    // The app names the executable, but the host runs only the installed, signed one.
    const std::u16string installed = platform.findInstalledExecutable();
    if (requested.empty() || installed.empty() || ToLowerWide(requested) != ToLowerWide(installed))
        return {};
    return IsTrustedToolFile(platform, installed, kToolSignerSubject) ? installed : std::u16string();
}

bool QueryToolId(HostPlatform& platform, const std::u16string& executablePath, std::string& id,
                 std::string* failure) {
    std::string output;
    std::int32_t exitCode = 0;
    if (!platform.runProcess(executablePath, {u"--get-id"}, kToolIdTimeoutMs, &exitCode, &output, failure))
        return false;
    std::string trimmed = TrimWhitespace(output);
    if (!IsValidToolId(Utf8ToWide(trimmed))) {
        toolInspectionFail(failure, "RustDesk returned an invalid ID");
        return false;
    }
    id = std::move(trimmed);
    return true;
}

bool LaunchToolConnection(HostPlatform& platform, const std::u16string& executablePath,
                          const std::u16string& id, std::string* failure) {
    if (!IsValidToolId(id)) {
        toolInspectionFail(failure, "RustDesk ID is invalid");
        return false;
    }
    const std::vector<std::u16string> arguments{u"--connect", id};
    if (!platform.launchDetached(executablePath, BuildCommandLine(executablePath, arguments))) {
        toolInspectionFail(failure, "Unable to launch RustDesk connection window");
        return false;
    }
    return true;
}
