#pragma once

// What the host tells the app about the remote-desktop tool on this PC: the platform,
// the installation, the tool's ID, and opening a connection window.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class HostPlatform;

struct HostPlatformInfo {
    std::int32_t windowsBuild = 0;
    std::string architecture = "x64";
};

struct ToolInstallationInfo {
    bool installed = false;
    std::u16string executablePath;
    std::string version;
    bool serviceInstalled = false;
    bool serviceRunning = false;
};

// The signer every tool executable and installer must carry, compared case-insensitively.
inline constexpr std::u16string_view kToolSignerSubject = u"PURSLANE";

HostPlatformInfo ReadPlatformInfo(HostPlatform& platform);
ToolInstallationInfo InspectToolInstallation(HostPlatform& platform);
// "1.4.1" for 1.4.1.0, "1.4.1.5" for 1.4.1.5: only a zero fourth part is dropped.
std::string FormatFileVersion(const std::array<std::uint16_t, 4>& parts);
std::string ReadFileVersionText(HostPlatform& platform, const std::u16string& path);
// 3 to 64 units; an ASCII letter or digit first, then letters, digits, '_', '-', '.'.
bool IsValidToolId(std::u16string_view id);
// True when the file carries a trusted signature of the expected signer.
bool IsTrustedToolFile(HostPlatform& platform, const std::u16string& path, std::u16string_view signer);
// The installed executable when it is the one the app named and it is trusted; else empty.
std::u16string ResolveTrustedToolExecutable(HostPlatform& platform, const std::u16string& requested);
bool QueryToolId(HostPlatform& platform, const std::u16string& executablePath, std::string& id,
                 std::string* failure);
bool LaunchToolConnection(HostPlatform& platform, const std::u16string& executablePath,
                          const std::u16string& id, std::string* failure);
