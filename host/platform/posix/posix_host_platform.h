#pragma once

#include "platform/host_platform.h"

#include <filesystem>

// The Windows services of the host off Windows, behaving as Windows would, over a folder
// that stands for the machine:
//   uninstall.ini          the tool's uninstall entry ([RustDesk] InstallLocation, DisplayVersion)
//   Program Files/         the Program Files folder
//   services/RustDesk      the tool's service: absent, "stopped" or "running"
//   windows-build          the Windows build number
//   temp/, system32/       the user's temporary folder and the system folder
//   elevation-declined     present: the elevation prompt is declined
// An exit status carries only 8 bits here, so an elevated program reports its full exit
// code (the helper's 2001..2009) through a pipe the platform hands it (reportExitCode).
// A file's signature is its "<file>.signature" beside it: the signer's name and the file's
// SHA-256 on two lines; its version is "<file>.version". Programs run as child processes.
class PosixHostPlatform final : public HostPlatform {
public:
    explicit PosixHostPlatform(std::filesystem::path machineRoot, std::filesystem::path ownExecutable = {});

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

    // In a program started by startElevated: keeps the report pipe from the programs it
    // starts (call first), then hands the full exit code to the starter. Both do nothing
    // in any other process; reportExitCode returns the code.
    static void keepExitReportToSelf();
    static int reportExitCode(int code);
    // The environment variable naming the report pipe's descriptor.
    static constexpr const char* exitReportVariable = "TARNO_ELEVATED_EXIT_FD";

    // Paths as the stand-in sees them: Windows separators become '/'.
    static std::filesystem::path toPath(const std::u16string& path);
    static std::u16string fromPath(const std::filesystem::path& path);

private:
    std::filesystem::path _root;
    std::filesystem::path _ownExecutable;
};

// The Windows argument splitting (CommandLineToArgvW rules) that QuoteArgument inverts.
std::vector<std::u16string> SplitCommandLine(std::u16string_view commandLine);

// Reads and writes INI text with profile semantics: UTF-16LE with a byte-order mark when
// the file starts with one, UTF-8 otherwise.
std::u16string ReadProfileText(const std::filesystem::path& file, std::u16string_view section,
                               std::u16string_view key);
bool WriteProfileText(const std::filesystem::path& file, std::u16string_view section, std::u16string_view key,
                      std::u16string_view value);
