#pragma once

#include "platform/host_platform.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// A scripted machine for the host's remote-support logic: every operation is recorded,
// programs answer through a script, and time moves only when the code sleeps.
class FakeHostPlatform : public HostPlatform {
public:
    struct ProgramRun {
        std::u16string program;
        std::vector<std::u16string> arguments;
        std::uint32_t timeoutMs = 0;
        bool captured = false;
    };
    struct ProgramResult {
        std::int32_t exitCode = 0;
        std::string output;
        bool started = true;
    };

    // Answers each program run; the default ends every program with 0 and no output.
    std::function<ProgramResult(const ProgramRun&)> onRun;
    std::vector<ProgramRun> runs;
    std::vector<std::pair<std::u16string, std::u16string>> launches;

    std::map<std::u16string, AuthenticodeResult> signatures;  // missing: unsigned
    std::map<std::u16string, std::string> digests;            // missing: unreadable
    std::map<std::u16string, std::u16string> uninstallValues;
    std::map<std::u16string, std::array<std::uint16_t, 4>> fileVersions;
    std::function<std::u16string()> onFindExecutable = [] { return std::u16string(); };
    std::function<ToolServiceState()> onServiceState = [] { return ToolServiceState{}; };
    bool serviceOpens = true;
    std::function<std::optional<bool>()> onServiceQuery = [] { return std::optional<bool>(true); };
    std::uint32_t serviceStartError = 0;
    int serviceStarts = 0;
    std::int32_t windowsBuild = 0;

    std::u16string temp = u"C:\\Users\\me\\AppData\\Local\\Temp\\";
    std::u16string system = u"C:\\Windows\\system32";
    std::map<std::u16string, std::map<std::u16string, std::u16string>> files;  // path -> key -> value
    std::vector<std::u16string> deleted;
    bool createFails = false;
    int failWriteAt = -1;  // index of the profile write that fails
    int writes = 0;
    std::vector<std::u16string> holds;
    bool holdFails = false;
    std::vector<std::pair<std::u16string, std::u16string>> copies;
    std::vector<std::u16string> removedFolders;
    bool mutexHeld = false;

    struct Elevation {
        std::u16string program;
        std::u16string parameters;
    };
    std::vector<Elevation> elevations;
    std::uint32_t elevationError = 0;
    // The helper's run: how the waits end and its exit code.
    std::vector<ElevatedProcess::Wait> helperWaits{ElevatedProcess::Wait::Signalled};
    std::optional<std::uint32_t> helperExitCode = 0;
    bool userDataProtection = true;
    std::optional<std::uint32_t> terminatedWith;
    // What the manifest held when the helper started.
    std::map<std::u16string, std::u16string> manifestAtStart;

    std::uint64_t tick = 1000;
    std::vector<std::uint32_t> sleeps;

    bool runProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                    std::uint32_t timeoutMs, std::int32_t* exitCode, std::string* output,
                    std::string* failure) override;
    bool launchDetached(const std::u16string& program, const std::u16string& commandLine) override;
    std::string fileSha256Hex(const std::u16string& path) override;
    AuthenticodeResult checkAuthenticodeSignature(const std::u16string& path) override;
    std::u16string readUninstallValue(const std::u16string& valueName) override;
    std::u16string findInstalledExecutable() override { return onFindExecutable(); }
    ToolServiceState queryToolServiceState() override { return onServiceState(); }
    std::unique_ptr<ToolService> openToolService() override;
    std::int32_t readWindowsBuild() override { return windowsBuild; }
    std::optional<std::array<std::uint16_t, 4>> readFileVersion(const std::u16string& path) override;
    std::u16string tempFolder() override { return temp; }
    std::u16string systemFolder() override { return system; }
    std::u16string ownExecutablePath() override { return u"C:\\Program Files\\Tarno\\Tarno_Host.exe"; }
    std::uint32_t currentProcessId() override { return 4242; }
    std::uint64_t tickCountMs() override { return tick; }
    void sleepMs(std::uint32_t ms) override {
        sleeps.push_back(ms);
        tick += ms;
    }
    bool createOwnerOnlyFile(const std::u16string& path) override;
    bool writeProfileString(const std::u16string& path, const std::u16string& section,
                            const std::u16string& key, const std::u16string& value) override;
    std::u16string readProfileString(const std::u16string& path, const std::u16string& section,
                                     const std::u16string& key) override;
    bool deleteFile(const std::u16string& path) override;
    ElevatedStart startElevated(const std::u16string& program, const std::u16string& parameters) override;
    std::unique_ptr<PlatformHold> holdFileForReading(const std::u16string& path) override;
    std::u16string createAdminOnlyFolder() override { return u"C:\\ProgramData\\Tarno\\staging-1"; }
    bool copyFile(const std::u16string& from, const std::u16string& to) override;
    void removeFolder(const std::u16string& path) override { removedFolders.push_back(path); }
    std::unique_ptr<PlatformHold> acquireHelperMutex() override;
    bool hasUserDataProtection() override;
    std::optional<std::string> protectForUser(const std::string& plain) override;
    std::optional<std::string> unprotectForUser(const std::string& stored) override;

    // A trusted signature of the tool's signer with this digest.
    void sign(const std::u16string& path, const std::string& digest, std::u16string subject = u"PURSLANE");
};
