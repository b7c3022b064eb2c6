#pragma once

#include "platform/host_platform.h"

// The host's services on Windows, in plain Win32 (no Qt), so that they cross-build with
// mingw-w64 and run their tests under wine.
class Win32HostPlatform final : public HostPlatform {
public:
    bool runProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                    std::uint32_t timeoutMs, std::int32_t* exitCode, std::string* output,
                    std::string* failure) override;
    bool launchDetached(const std::u16string& program, const std::u16string& commandLine) override;
    std::string fileSha256Hex(const std::u16string& path) override;
    AuthenticodeResult checkAuthenticodeSignature(const std::u16string& path) override;
    std::u16string readUninstallValue(const std::u16string& valueName) override;
    std::u16string findInstalledExecutable() override;
    ToolServiceState queryToolServiceState() override;
    std::unique_ptr<ToolService> openToolService() override;
    std::int32_t readWindowsBuild() override;
    std::optional<std::array<std::uint16_t, 4>> readFileVersion(const std::u16string& path) override;
    std::u16string tempFolder() override;
    std::u16string systemFolder() override;
    std::u16string ownExecutablePath() override;
    std::uint32_t currentProcessId() override;
    std::uint64_t tickCountMs() override;
    void sleepMs(std::uint32_t ms) override;
    bool createOwnerOnlyFile(const std::u16string& path) override;
    bool writeProfileString(const std::u16string& path, const std::u16string& section,
                            const std::u16string& key, const std::u16string& value) override;
    std::u16string readProfileString(const std::u16string& path, const std::u16string& section,
                                     const std::u16string& key) override;
    bool deleteFile(const std::u16string& path) override;
    ElevatedStart startElevated(const std::u16string& program, const std::u16string& parameters) override;
    std::unique_ptr<PlatformHold> holdFileForReading(const std::u16string& path) override;
    std::u16string createAdminOnlyFolder() override;
    bool copyFile(const std::u16string& from, const std::u16string& to) override;
    void removeFolder(const std::u16string& path) override;
    std::unique_ptr<PlatformHold> acquireHelperMutex() override;
    bool hasUserDataProtection() override;
    std::optional<std::string> protectForUser(const std::string& plain) override;
    std::optional<std::string> unprotectForUser(const std::string& stored) override;
};

// A registry text value: REG_SZ or REG_EXPAND_SZ (unexpanded), else empty. root is an HKEY.
std::u16string ReadRegistryString(void* root, const std::u16string& subKey, const std::u16string& valueName);
