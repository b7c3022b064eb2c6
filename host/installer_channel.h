#pragma once

#include <functional>
#include <memory>
#include <string>

class HostMethodChannel;
class HostPlatform;

// How a run of an update installer ended.
enum class InstallerRunOutcome { finished, verificationFailed, startFailed, missing };

struct InstallerRunResult {
    InstallerRunOutcome outcome = InstallerRunOutcome::missing;
    std::string error;
};

// Verifies a downloaded update installer and starts it silently. The file is held open
// (nobody may write, rename or delete it) from the signature check until the installer has
// ended, so the checked file is the one that runs. A file that fails the check is deleted.
InstallerRunResult VerifyAndRunInstaller(HostPlatform& platform, const std::u16string& path,
                                         const std::u16string& publisherSubject);

// The app's channel to it: "verifyAndRun" {path, subject} answers {outcome, error};
// "openFolder" {path} shows the folder in Explorer.
class InstallerChannel {
public:
    static constexpr const char* kName = "app.channel.installer";
    using WorkerStarter = std::function<bool(std::function<void()> work)>;

    explicit InstallerChannel(std::shared_ptr<HostPlatform> platform, WorkerStarter starter = {});
    ~InstallerChannel();

    HostMethodChannel* channel() const { return _channel.get(); }

private:
    std::shared_ptr<HostPlatform> _platform;
    WorkerStarter _starter;
    std::unique_ptr<HostMethodChannel> _channel;
};
