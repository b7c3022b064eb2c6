#include "platform/posix/posix_host_platform.h"

#include "platform/text_utils.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

constexpr std::uint32_t kPosixErrorTimeout = 1460;
constexpr std::int64_t kPosixTrustNoSignature = static_cast<std::int32_t>(0x800B0100u);
constexpr std::int64_t kPosixTrustBadDigest = static_cast<std::int32_t>(0x80096010u);
constexpr std::int64_t kPosixTrustFileNotFound = static_cast<std::int32_t>(0x80070002u);

void posixPlatformFail(std::string* failure, const char* text) {
    if (failure)
        *failure = text;
}

std::string posixPlatformReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> posixPlatformArgv(const std::u16string& program,
                                           const std::vector<std::u16string>& args) {
    std::vector<std::string> argv{PosixHostPlatform::toPath(program).string()};
    for (const std::u16string& arg : args)
        argv.push_back(WideToUtf8(arg));
    return argv;
}

// The descriptor an elevated program finds its exit report pipe on.
constexpr int kPosixExitReportFd = 3;

// Starts a program; 0 or the errno of the failure. With `exitReportFd`, the program gets
// it as descriptor 3 and its number in the environment.
int posixPlatformSpawn(const std::vector<std::string>& argv, int outputFd, pid_t& pid,
                       int exitReportFd = -1) {
    std::vector<char*> pointers;
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    std::vector<std::string> environment;
    const std::string reportPrefix = std::string(PosixHostPlatform::exitReportVariable) + '=';
    for (char** entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, reportPrefix.c_str(), reportPrefix.size()) != 0)
            environment.emplace_back(*entry);
    }
    if (exitReportFd >= 0)
        environment.push_back(reportPrefix + std::to_string(kPosixExitReportFd));
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (exitReportFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, exitReportFd, kPosixExitReportFd);
    if (outputFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // No search along PATH: the program runs from exactly its path.
    const int result =
        posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

enum class PosixWait { Exited, TimedOut, Failed };

PosixWait posixPlatformWait(pid_t pid, std::uint32_t timeoutMs, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return PosixWait::Exited;
        if (done < 0)
            return PosixWait::Failed;
        if (std::chrono::steady_clock::now() >= deadline)
            return PosixWait::TimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::int32_t posixPlatformExitCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

// The read end of an exit report pipe: what the program wrote before it ended.
std::optional<std::uint32_t> posixPlatformReadExitReport(int fd) {
    std::string text;
    char buffer[32];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0 || text.size() > 64)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    text = TrimWhitespace(text);
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long long value = std::stoull(text);
    if (value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

class PosixElevatedProcess final : public ElevatedProcess {
public:
    PosixElevatedProcess(pid_t pid, int exitReportFd) : _pid(pid), _exitReportFd(exitReportFd) {}
    ~PosixElevatedProcess() override {
        if (!_status)
            waitpid(_pid, nullptr, WNOHANG);
        if (_exitReportFd >= 0)
            close(_exitReportFd);
    }
    Wait wait(std::uint32_t timeoutMs, std::uint32_t& errorCode) override {
        if (_status)
            return Wait::Signalled;
        int status = 0;
        switch (posixPlatformWait(_pid, timeoutMs, status)) {
            case PosixWait::Exited:
                _status = status;
                // Non-blocking: a program the helper started may still hold the write end.
                if (_exitReportFd >= 0)
                    _reported = posixPlatformReadExitReport(_exitReportFd);
                return Wait::Signalled;
            case PosixWait::TimedOut:
                return Wait::TimedOut;
            case PosixWait::Failed:
                errorCode = static_cast<std::uint32_t>(errno);
                return Wait::Failed;
        }
        return Wait::Failed;
    }
    void terminate(std::uint32_t) override {
        if (!_status)
            kill(_pid, SIGKILL);
    }
    std::optional<std::uint32_t> exitCode() override {
        if (!_status)
            return std::nullopt;
        const std::int32_t status = posixPlatformExitCode(*_status);
        // The full code counts only when the status agrees with its low 8 bits (a program
        // killed after reporting ends with the signal's status).
        if (_reported && WIFEXITED(*_status) && static_cast<std::int32_t>(*_reported & 0xFFu) == status)
            return *_reported;
        return static_cast<std::uint32_t>(status);
    }

private:
    pid_t _pid;
    int _exitReportFd;
    std::optional<int> _status;
    std::optional<std::uint32_t> _reported;
};

class PosixToolService final : public ToolService {
public:
    explicit PosixToolService(std::filesystem::path file) : _file(std::move(file)) {}
    std::optional<bool> queryRunning() override {
        if (!std::filesystem::exists(_file))
            return std::nullopt;
        return TrimWhitespace(posixPlatformReadFile(_file)) == "running";
    }
    std::uint32_t start() override {
        const std::string state = TrimWhitespace(posixPlatformReadFile(_file));
        if (state == "running")
            return 1056;
        // A service that hangs while starting never reaches the running state.
        if (state != "stopped")
            return 0;
        std::ofstream(_file, std::ios::trunc) << "running";
        return 0;
    }

private:
    std::filesystem::path _file;
};

class PosixFileHold final : public PlatformHold {
public:
    explicit PosixFileHold(int fd) : _fd(fd) {}
    ~PosixFileHold() override { close(_fd); }

private:
    int _fd;
};

// Profile text: the lines of an INI file.
std::u16string posixProfileDecode(const std::string& bytes, bool& utf16) {
    utf16 = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
            static_cast<unsigned char>(bytes[1]) == 0xFE;
    if (!utf16)
        return Utf8ToWide(bytes);
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
}

std::string posixProfileEncode(const std::u16string& text, bool utf16) {
    if (!utf16)
        return WideToUtf8(text);
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

std::vector<std::u16string> posixProfileLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::u16string posixProfileTrim(std::u16string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return std::u16string(text.substr(begin, end - begin));
}

bool posixProfileIsSection(const std::u16string& line, std::u16string_view section) {
    const std::u16string trimmed = posixProfileTrim(line);
    return trimmed.size() >= 2 && trimmed.front() == u'[' && trimmed.back() == u']' &&
           ToLowerWide(trimmed.substr(1, trimmed.size() - 2)) == ToLowerWide(section);
}

bool posixProfileKeyOf(const std::u16string& line, std::u16string_view key, std::u16string* value) {
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos ||
        ToLowerWide(posixProfileTrim(line.substr(0, equals))) != ToLowerWide(key))
        return false;
    if (value)
        *value = posixProfileTrim(line.substr(equals + 1));
    return true;
}

}  // namespace

std::vector<std::u16string> SplitCommandLine(std::u16string_view line) {
    std::vector<std::u16string> args;
    std::size_t i = 0;
    // The program name ends at the next space, or is quoted without escapes.
    std::u16string program;
    if (i < line.size() && line[i] == u'"') {
        ++i;
        while (i < line.size() && line[i] != u'"')
            program.push_back(line[i++]);
        if (i < line.size())
            ++i;
    } else {
        while (i < line.size() && line[i] != u' ' && line[i] != u'\t')
            program.push_back(line[i++]);
    }
    args.push_back(program);
    for (;;) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= line.size())
            break;
        std::u16string arg;
        bool quoted = false;
        while (i < line.size()) {
            const char16_t c = line[i];
            if (!quoted && (c == u' ' || c == u'\t'))
                break;
            if (c == u'\\') {
                std::size_t run = 0;
                while (i < line.size() && line[i] == u'\\') {
                    ++run;
                    ++i;
                }
                if (i < line.size() && line[i] == u'"') {
                    arg.append(run / 2, u'\\');
                    if (run % 2 == 1) {
                        arg.push_back(u'"');
                        ++i;
                    }
                } else {
                    arg.append(run, u'\\');
                }
                continue;
            }
            if (c == u'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    arg.push_back(u'"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

std::u16string ReadProfileText(const std::filesystem::path& file, std::u16string_view section,
                               std::u16string_view key) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return {};
    bool utf16 = false;
    bool inSection = false;
    for (const std::u16string& line :
         posixProfileLines(posixProfileDecode(posixPlatformReadFile(file), utf16))) {
        const std::u16string trimmed = posixProfileTrim(line);
        if (!trimmed.empty() && trimmed.front() == u'[') {
            inSection = posixProfileIsSection(line, section);
            continue;
        }
        std::u16string value;
        if (inSection && posixProfileKeyOf(line, key, &value))
            return value;
    }
    return {};
}

bool WriteProfileText(const std::filesystem::path& file, std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
    bool utf16 = false;
    std::vector<std::u16string> lines =
        posixProfileLines(posixProfileDecode(posixPlatformReadFile(file), utf16));
    const std::u16string entry = std::u16string(key) + u'=' + std::u16string(value);
    bool inSection = false;
    std::optional<std::size_t> sectionEnd;
    bool written = false;
    for (std::size_t i = 0; i < lines.size() && !written; ++i) {
        const std::u16string trimmed = posixProfileTrim(lines[i]);
        if (!trimmed.empty() && trimmed.front() == u'[') {
            if (inSection)
                break;
            inSection = posixProfileIsSection(lines[i], section);
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (inSection) {
            if (posixProfileKeyOf(lines[i], key, nullptr)) {
                lines[i] = entry;
                written = true;
            } else if (!trimmed.empty()) {
                sectionEnd = i + 1;
            }
        }
    }
    if (!written) {
        if (sectionEnd) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*sectionEnd), entry);
        } else {
            lines.push_back(u"[" + std::u16string(section) + u"]");
            lines.push_back(entry);
        }
    }
    std::u16string text;
    for (const std::u16string& line : lines)
        text += line + u"\r\n";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << posixProfileEncode(text, utf16);
    return static_cast<bool>(out);
}

PosixHostPlatform::PosixHostPlatform(std::filesystem::path machineRoot, std::filesystem::path ownExecutable)
    : _root(std::move(machineRoot)), _ownExecutable(std::move(ownExecutable)) {}

std::filesystem::path PosixHostPlatform::toPath(const std::u16string& path) {
    std::u16string native = path;
    std::replace(native.begin(), native.end(), u'\\', u'/');
    return std::filesystem::path(WideToUtf8(native));
}

std::u16string PosixHostPlatform::fromPath(const std::filesystem::path& path) {
    return Utf8ToWide(path.string());
}

bool PosixHostPlatform::runProcess(const std::u16string& program,
                                   const std::vector<std::u16string>& arguments, std::uint32_t timeoutMs,
                                   std::int32_t* exitCode, std::string* output, std::string* failure) {
    int pipeFds[2] = {-1, -1};
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0) {
        posixPlatformFail(failure, "Unable to create process output pipe");
        return false;
    }
    pid_t pid = 0;
    const int spawnError = posixPlatformSpawn(posixPlatformArgv(program, arguments), pipeFds[1], pid);
    // Our copy of the write end goes at once, so the reader sees the end when the child ends.
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (spawnError != 0) {
        if (pipeFds[0] >= 0)
            close(pipeFds[0]);
        if (exitCode)
            *exitCode = spawnError;
        posixPlatformFail(failure, "Unable to launch RustDesk process");
        return false;
    }
    std::thread reader;
    if (output) {
        reader = std::thread([fd = pipeFds[0], output] {
            char buffer[1024];
            for (;;) {
                const ssize_t count = read(fd, buffer, sizeof buffer);
                if (count <= 0)
                    break;
                output->append(buffer, static_cast<std::size_t>(count));
            }
            close(fd);
        });
    }
    int status = 0;
    const PosixWait wait = posixPlatformWait(pid, timeoutMs, status);
    if (wait != PosixWait::Exited) {
        const std::int32_t code = wait == PosixWait::TimedOut ? kPosixErrorTimeout : errno;
        kill(pid, SIGKILL);
        posixPlatformWait(pid, 5000, status);
        if (reader.joinable())
            reader.join();
        if (exitCode)
            *exitCode = code;
        posixPlatformFail(failure, wait == PosixWait::TimedOut ? "RustDesk process timed out"
                                                               : "Unable to wait for RustDesk process");
        return false;
    }
    if (reader.joinable())
        reader.join();
    const std::int32_t code = posixPlatformExitCode(status);
    if (exitCode)
        *exitCode = code;
    if (code != 0) {
        posixPlatformFail(failure, "RustDesk command returned a non-zero exit code");
        return false;
    }
    return true;
}

bool PosixHostPlatform::launchDetached(const std::u16string& program, const std::u16string& commandLine) {
    std::vector<std::u16string> args = SplitCommandLine(commandLine);
    args.erase(args.begin());
    pid_t pid = 0;
    if (posixPlatformSpawn(posixPlatformArgv(program, args), -1, pid) != 0)
        return false;
    // Nobody waits for the window; reap it in the background so it leaves no zombie.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

std::string PosixHostPlatform::fileSha256Hex(const std::u16string& path) {
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    std::vector<char> block(65536);
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        if (in.gcount() > 0)
            hash.addData(QByteArrayView(block.data(), static_cast<qsizetype>(in.gcount())));
    }
    if (in.bad())
        return {};
    return hash.result().toHex().toUpper().toStdString();
}

AuthenticodeResult PosixHostPlatform::checkAuthenticodeSignature(const std::u16string& path) {
    AuthenticodeResult result;
    const std::filesystem::path file = toPath(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        result.status = kPosixTrustFileNotFound;
        return result;
    }
    std::filesystem::path signature = file;
    signature += ".signature";
    if (!std::filesystem::exists(signature, error)) {
        result.status = kPosixTrustNoSignature;
        return result;
    }
    std::istringstream lines(posixPlatformReadFile(signature));
    std::string subject;
    std::string digest;
    std::getline(lines, subject);
    std::getline(lines, digest);
    // The signer can be read even when the signature does not match the file.
    result.subject = Utf8ToWide(TrimWhitespace(subject));
    result.valid = TrimWhitespace(digest) == fileSha256Hex(path);
    result.status = result.valid ? 0 : kPosixTrustBadDigest;
    return result;
}

std::u16string PosixHostPlatform::readUninstallValue(const std::u16string& valueName) {
    return ReadProfileText(_root / "uninstall.ini", u"RustDesk", valueName);
}

std::u16string PosixHostPlatform::findInstalledExecutable() {
    std::error_code error;
    const std::u16string location = readUninstallValue(u"InstallLocation");
    if (!location.empty()) {
        const std::filesystem::path candidate = toPath(location) / "rustdesk.exe";
        if (std::filesystem::exists(candidate, error))
            return fromPath(candidate);
    }
    const std::filesystem::path fallback = _root / "Program Files" / "RustDesk" / "rustdesk.exe";
    if (std::filesystem::exists(fallback, error))
        return fromPath(fallback);
    return {};
}

ToolServiceState PosixHostPlatform::queryToolServiceState() {
    ToolServiceState state;
    PosixToolService service(_root / "services" / "RustDesk");
    const std::optional<bool> running = service.queryRunning();
    state.installed = running.has_value();
    state.running = running.value_or(false);
    return state;
}

std::unique_ptr<ToolService> PosixHostPlatform::openToolService() {
    const std::filesystem::path file = _root / "services" / "RustDesk";
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return nullptr;
    return std::make_unique<PosixToolService>(file);
}

std::int32_t PosixHostPlatform::readWindowsBuild() {
    try {
        return std::stoi(posixPlatformReadFile(_root / "windows-build"));
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<std::array<std::uint16_t, 4>> PosixHostPlatform::readFileVersion(const std::u16string& path) {
    std::filesystem::path file = toPath(path);
    file += ".version";
    std::istringstream text(posixPlatformReadFile(file));
    std::array<std::uint16_t, 4> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        unsigned value = 0;
        if (!(text >> value) || value > 0xFFFF)
            return std::nullopt;
        parts[i] = static_cast<std::uint16_t>(value);
        if (i + 1 < parts.size() && text.get() != '.')
            return std::nullopt;
    }
    return parts;
}

std::u16string PosixHostPlatform::tempFolder() {
    std::error_code error;
    std::filesystem::create_directories(_root / "temp", error);
    return error ? std::u16string() : fromPath(_root / "temp");
}

std::u16string PosixHostPlatform::systemFolder() {
    return fromPath(_root / "system32");
}

std::u16string PosixHostPlatform::ownExecutablePath() {
    if (!_ownExecutable.empty())
        return fromPath(_ownExecutable);
    std::error_code error;
    return fromPath(std::filesystem::read_symlink("/proc/self/exe", error));
}

std::uint32_t PosixHostPlatform::currentProcessId() {
    return static_cast<std::uint32_t>(getpid());
}

std::uint64_t PosixHostPlatform::tickCountMs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void PosixHostPlatform::sleepMs(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool PosixHostPlatform::createOwnerOnlyFile(const std::u16string& path) {
    const int fd = open(toPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A UTF-16 byte-order mark makes the profile text Unicode, as on Windows.
    const bool written = write(fd, "\xFF\xFE", 2) == 2;
    close(fd);
    return written;
}

bool PosixHostPlatform::writeProfileString(const std::u16string& path, const std::u16string& section,
                                           const std::u16string& key, const std::u16string& value) {
    return WriteProfileText(toPath(path), section, key, value);
}

std::u16string PosixHostPlatform::readProfileString(const std::u16string& path, const std::u16string& section,
                                                    const std::u16string& key) {
    return ReadProfileText(toPath(path), section, key);
}

bool PosixHostPlatform::deleteFile(const std::u16string& path) {
    std::error_code error;
    return std::filesystem::remove(toPath(path), error);
}

HostPlatform::ElevatedStart PosixHostPlatform::startElevated(const std::u16string& program,
                                                             const std::u16string& parameters) {
    ElevatedStart started;
    std::error_code error;
    if (std::filesystem::exists(_root / "elevation-declined", error)) {
        started.error = 1223;
        return started;
    }
    std::vector<std::u16string> args = SplitCommandLine(u"x " + parameters);
    args.erase(args.begin());
    int reportFds[2];
    if (pipe2(reportFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        started.error = static_cast<std::uint32_t>(errno);
        return started;
    }
    pid_t pid = 0;
    const int spawnError = posixPlatformSpawn(posixPlatformArgv(program, args), -1, pid, reportFds[1]);
    close(reportFds[1]);
    if (spawnError != 0) {
        close(reportFds[0]);
        started.error = static_cast<std::uint32_t>(spawnError);
        return started;
    }
    started.process = std::make_unique<PosixElevatedProcess>(pid, reportFds[0]);
    return started;
}

std::unique_ptr<PlatformHold> PosixHostPlatform::holdFileForReading(const std::u16string& path) {
    const int fd = open(toPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<PosixFileHold>(fd);
}

std::u16string PosixHostPlatform::createAdminOnlyFolder() {
    std::string folder = (_root / "admin-staging").string();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    folder += "/install-XXXXXX";
    if (!mkdtemp(folder.data()))
        return {};
    return fromPath(folder);
}

bool PosixHostPlatform::copyFile(const std::u16string& from, const std::u16string& to) {
    std::error_code error;
    std::filesystem::copy_file(toPath(from), toPath(to), error);
    if (error)
        return false;
    // The stand-in's signature travels with the file, as an embedded one would.
    std::filesystem::path fromSignature = toPath(from);
    fromSignature += ".signature";
    std::filesystem::path toSignature = toPath(to);
    toSignature += ".signature";
    if (std::filesystem::exists(fromSignature, error))
        std::filesystem::copy_file(fromSignature, toSignature, error);
    return !error;
}

void PosixHostPlatform::removeFolder(const std::u16string& path) {
    std::error_code error;
    std::filesystem::remove_all(toPath(path), error);
}

std::unique_ptr<PlatformHold> PosixHostPlatform::acquireHelperMutex() {
    const int fd = open((_root / "helper.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFileHold>(fd);
}

void PosixHostPlatform::keepExitReportToSelf() {
    const char* variable = std::getenv(exitReportVariable);
    if (variable && std::strcmp(variable, "3") == 0)
        fcntl(kPosixExitReportFd, F_SETFD, FD_CLOEXEC);
}

int PosixHostPlatform::reportExitCode(int code) {
    const char* variable = std::getenv(exitReportVariable);
    if (!variable || std::strcmp(variable, "3") != 0)
        return code;
    const std::string text = std::to_string(static_cast<std::uint32_t>(code)) + '\n';
    [[maybe_unused]] const ssize_t written = write(kPosixExitReportFd, text.data(), text.size());
    close(kPosixExitReportFd);
    return code;
}

// No user-scoped encryption here: the owner-only file mode is the protection.
bool PosixHostPlatform::hasUserDataProtection() {
    return false;
}

std::optional<std::string> PosixHostPlatform::protectForUser(const std::string&) {
    return std::nullopt;
}

std::optional<std::string> PosixHostPlatform::unprotectForUser(const std::string&) {
    return std::nullopt;
}
