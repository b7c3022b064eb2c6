#pragma once

// The operating-system services behind the host's remote-support operations and its
// elevated helper. Windows implements them with Win32 calls (platform/win32); elsewhere
// a stand-in behaves as the Windows services would (platform/posix). Plain C++, callable
// from any thread.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AuthenticodeResult {
    bool valid = false;
    std::u16string subject;
    std::int64_t status = 0;
};

struct ToolServiceState {
    bool installed = false;
    bool running = false;
};

// A process started through the elevation prompt.
class ElevatedProcess {
public:
    enum class Wait { Signalled, TimedOut, Failed };
    virtual ~ElevatedProcess() = default;
    // On Failed, errorCode holds the system error of the wait.
    virtual Wait wait(std::uint32_t timeoutMs, std::uint32_t& errorCode) = 0;
    virtual void terminate(std::uint32_t exitCode) = 0;
    virtual std::optional<std::uint32_t> exitCode() = 0;
};

// The remote-desktop tool's service, opened for querying and starting.
class ToolService {
public:
    virtual ~ToolService() = default;
    // Running or not; nullopt when the status cannot be read.
    virtual std::optional<bool> queryRunning() = 0;
    // 0 or the system error code.
    virtual std::uint32_t start() = 0;
};

// Something held open until destroyed (a file without write sharing, a named mutex).
class PlatformHold {
public:
    virtual ~PlatformHold() = default;
};

class HostPlatform {
public:
    virtual ~HostPlatform() = default;

    // Runs a program hidden and waits for it; see RunProcess in the Windows implementation.
    virtual bool runProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                            std::uint32_t timeoutMs, std::int32_t* exitCode, std::string* output,
                            std::string* failure) = 0;
    // Starts a visible program with the given command line without waiting for it.
    virtual bool launchDetached(const std::u16string& program, const std::u16string& commandLine) = 0;

    // 64 upper-case hexadecimal digits, or empty text.
    virtual std::string fileSha256Hex(const std::u16string& path) = 0;
    virtual AuthenticodeResult checkAuthenticodeSignature(const std::u16string& path) = 0;
    // A value of the tool's uninstall entry; empty when missing or not text.
    virtual std::u16string readUninstallValue(const std::u16string& valueName) = 0;
    // The installed tool executable, or empty text.
    virtual std::u16string findInstalledExecutable() = 0;
    virtual ToolServiceState queryToolServiceState() = 0;
    virtual std::unique_ptr<ToolService> openToolService() = 0;
    virtual std::int32_t readWindowsBuild() = 0;
    // The four parts of the file version, or nullopt without a version resource.
    virtual std::optional<std::array<std::uint16_t, 4>> readFileVersion(const std::u16string& path) = 0;

    virtual std::u16string tempFolder() = 0;
    virtual std::u16string systemFolder() = 0;
    virtual std::u16string ownExecutablePath() = 0;
    virtual std::uint32_t currentProcessId() = 0;
    virtual std::uint64_t tickCountMs() = 0;
    virtual void sleepMs(std::uint32_t ms) = 0;

    // A new, empty file only the system, administrators and the owner may open; false when
    // it exists or cannot be made.
    virtual bool createOwnerOnlyFile(const std::u16string& path) = 0;
    // INI profile semantics, section and key, UTF-16 values.
    virtual bool writeProfileString(const std::u16string& path, const std::u16string& section,
                                    const std::u16string& key, const std::u16string& value) = 0;
    virtual std::u16string readProfileString(const std::u16string& path, const std::u16string& section,
                                             const std::u16string& key) = 0;
    virtual bool deleteFile(const std::u16string& path) = 0;

    // Starts a program through the elevation prompt; on failure the system error code.
    struct ElevatedStart {
        std::unique_ptr<ElevatedProcess> process;
        std::uint32_t error = 0;
    };
    virtual ElevatedStart startElevated(const std::u16string& program, const std::u16string& parameters) = 0;

    // Opens a file for reading while nobody may write, rename or delete it; null on failure.
    virtual std::unique_ptr<PlatformHold> holdFileForReading(const std::u16string& path) = 0;
    // A fresh folder that only the system and administrators may write; empty on failure.
    virtual std::u16string createAdminOnlyFolder() = 0;
    virtual bool copyFile(const std::u16string& from, const std::u16string& to) = 0;
    virtual void removeFolder(const std::u16string& path) = 0;
    // The helper's machine-wide guard; null while another helper holds it.
    virtual std::unique_ptr<PlatformHold> acquireHelperMutex() = 0;

    // Encryption only the signed-in user can undo (on this machine), for secrets the app
    // keeps at rest such as its session cookies. Whether the platform has it; without it the
    // two calls give nullopt and an owner-only file is the only protection.
    virtual bool hasUserDataProtection() = 0;
    virtual std::optional<std::string> protectForUser(const std::string& plain) = 0;
    // nullopt for bytes of another user or machine, or damaged ones.
    virtual std::optional<std::string> unprotectForUser(const std::string& stored) = 0;
};
