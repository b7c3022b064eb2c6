#include "host/fake_host_platform.h"

namespace {

class FakeHostHold final : public PlatformHold {};

class FakeHostService final : public ToolService {
public:
    explicit FakeHostService(FakeHostPlatform& platform) : _platform(platform) {}
    std::optional<bool> queryRunning() override { return _platform.onServiceQuery(); }
    std::uint32_t start() override {
        ++_platform.serviceStarts;
        return _platform.serviceStartError;
    }

private:
    FakeHostPlatform& _platform;
};

class FakeHostHelperProcess final : public ElevatedProcess {
public:
    explicit FakeHostHelperProcess(FakeHostPlatform& platform) : _platform(platform) {}
    Wait wait(std::uint32_t timeoutMs, std::uint32_t& errorCode) override {
        Wait result = Wait::Signalled;
        if (_waits < _platform.helperWaits.size())
            result = _platform.helperWaits[_waits];
        ++_waits;
        if (result == Wait::TimedOut)
            _platform.tick += timeoutMs;
        if (result == Wait::Failed)
            errorCode = 6;
        return result;
    }
    void terminate(std::uint32_t exitCode) override { _platform.terminatedWith = exitCode; }
    std::optional<std::uint32_t> exitCode() override { return _platform.helperExitCode; }

private:
    FakeHostPlatform& _platform;
    std::size_t _waits = 0;
};

}  // namespace

bool FakeHostPlatform::runProcess(const std::u16string& program, const std::vector<std::u16string>& arguments,
                                  std::uint32_t timeoutMs, std::int32_t* exitCode, std::string* output,
                                  std::string* failure) {
    ProgramRun run{program, arguments, timeoutMs, output != nullptr};
    runs.push_back(run);
    const ProgramResult result = onRun ? onRun(run) : ProgramResult{};
    if (!result.started) {
        if (exitCode)
            *exitCode = 2;
        if (failure)
            *failure = "Unable to launch RustDesk process";
        return false;
    }
    if (output)
        *output += result.output;
    if (exitCode)
        *exitCode = result.exitCode;
    if (result.exitCode == 1460) {
        if (failure)
            *failure = "RustDesk process timed out";
        return false;
    }
    if (result.exitCode != 0) {
        if (failure)
            *failure = "RustDesk command returned a non-zero exit code";
        return false;
    }
    return true;
}

bool FakeHostPlatform::launchDetached(const std::u16string& program, const std::u16string& commandLine) {
    launches.emplace_back(program, commandLine);
    return program.find(u"missing") == std::u16string::npos;
}

std::string FakeHostPlatform::fileSha256Hex(const std::u16string& path) {
    const auto found = digests.find(path);
    return found == digests.end() ? std::string() : found->second;
}

AuthenticodeResult FakeHostPlatform::checkAuthenticodeSignature(const std::u16string& path) {
    const auto found = signatures.find(path);
    if (found != signatures.end())
        return found->second;
    AuthenticodeResult unsigned_;
    unsigned_.status = static_cast<std::int32_t>(0x800B0100u);
    return unsigned_;
}

std::u16string FakeHostPlatform::readUninstallValue(const std::u16string& valueName) {
    const auto found = uninstallValues.find(valueName);
    return found == uninstallValues.end() ? std::u16string() : found->second;
}

std::unique_ptr<ToolService> FakeHostPlatform::openToolService() {
    if (!serviceOpens)
        return nullptr;
    return std::make_unique<FakeHostService>(*this);
}

std::optional<std::array<std::uint16_t, 4>> FakeHostPlatform::readFileVersion(const std::u16string& path) {
    const auto found = fileVersions.find(path);
    if (found == fileVersions.end())
        return std::nullopt;
    return found->second;
}

bool FakeHostPlatform::createOwnerOnlyFile(const std::u16string& path) {
    if (createFails || files.count(path))
        return false;
    files[path];
    return true;
}

bool FakeHostPlatform::writeProfileString(const std::u16string& path, const std::u16string& section,
                                          const std::u16string& key, const std::u16string& value) {
    if (writes++ == failWriteAt || section != u"remote_support")
        return false;
    files[path][key] = value;
    return true;
}

std::u16string FakeHostPlatform::readProfileString(const std::u16string& path, const std::u16string& section,
                                                   const std::u16string& key) {
    const auto file = files.find(path);
    if (file == files.end() || section != u"remote_support")
        return {};
    const auto value = file->second.find(key);
    return value == file->second.end() ? std::u16string() : value->second;
}

bool FakeHostPlatform::deleteFile(const std::u16string& path) {
    deleted.push_back(path);
    return files.erase(path) > 0;
}

HostPlatform::ElevatedStart FakeHostPlatform::startElevated(const std::u16string& program,
                                                            const std::u16string& parameters) {
    elevations.push_back({program, parameters});
    ElevatedStart started;
    if (elevationError != 0) {
        started.error = elevationError;
        return started;
    }
    for (const auto& [path, values] : files) {
        if (parameters.find(path) != std::u16string::npos)
            manifestAtStart = values;
    }
    started.process = std::make_unique<FakeHostHelperProcess>(*this);
    return started;
}

std::unique_ptr<PlatformHold> FakeHostPlatform::holdFileForReading(const std::u16string& path) {
    if (holdFails)
        return nullptr;
    holds.push_back(path);
    return std::make_unique<FakeHostHold>();
}

bool FakeHostPlatform::copyFile(const std::u16string& from, const std::u16string& to) {
    copies.emplace_back(from, to);
    if (signatures.count(from))
        signatures[to] = signatures[from];
    if (digests.count(from))
        digests[to] = digests[from];
    return true;
}

std::unique_ptr<PlatformHold> FakeHostPlatform::acquireHelperMutex() {
    if (mutexHeld)
        return nullptr;
    return std::make_unique<FakeHostHold>();
}

// A reversible stand-in for the user's encryption: marked, reversed, refused unmarked.
bool FakeHostPlatform::hasUserDataProtection() {
    return userDataProtection;
}

std::optional<std::string> FakeHostPlatform::protectForUser(const std::string& plain) {
    if (!userDataProtection)
        return std::nullopt;
    return "user:" + std::string(plain.rbegin(), plain.rend());
}

std::optional<std::string> FakeHostPlatform::unprotectForUser(const std::string& stored) {
    if (!userDataProtection || stored.rfind("user:", 0) != 0)
        return std::nullopt;
    return std::string(stored.rbegin(), stored.rend() - 5);
}

void FakeHostPlatform::sign(const std::u16string& path, const std::string& digest, std::u16string subject) {
    signatures[path] = AuthenticodeResult{true, std::move(subject), 0};
    digests[path] = digest;
}
