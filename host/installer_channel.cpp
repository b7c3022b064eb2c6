#include "installer_channel.h"

#include "host_method_channel.h"
#include "platform/host_platform.h"
#include "platform/text_utils.h"

#include <QString>
#include <exception>
#include <thread>

namespace {

// An installer may run for a long while; a hung one is not waited for forever.
constexpr std::uint32_t kInstallerTimeoutMs = 2u * 60u * 60u * 1000u;

std::string installerChannelArgument(const ChannelMethodCall& call, const char* key) {
    const ChannelValue* value = call.arguments.find(key);
    const std::string* text = value ? value->asString() : nullptr;
    return text ? *text : std::string();
}

bool installerChannelStartThread(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const char* installerChannelOutcomeName(InstallerRunOutcome outcome) {
    switch (outcome) {
        case InstallerRunOutcome::finished:
            return "finished";
        case InstallerRunOutcome::verificationFailed:
            return "verificationFailed";
        case InstallerRunOutcome::startFailed:
            return "startFailed";
        case InstallerRunOutcome::missing:
            return "missing";
    }
    return "missing";
}

}  // namespace

InstallerRunResult VerifyAndRunInstaller(HostPlatform& platform, const std::u16string& path,
                                         const std::u16string& publisherSubject) {
    InstallerRunResult result;
    std::unique_ptr<PlatformHold> hold = platform.holdFileForReading(path);
    if (!hold) {
        result.outcome = InstallerRunOutcome::missing;
        result.error = "installer file missing";
        return result;
    }
    const AuthenticodeResult signature = platform.checkAuthenticodeSignature(path);
    if (!signature.valid || publisherSubject.empty() || signature.subject != publisherSubject) {
        hold.reset();
        platform.deleteFile(path);
        result.outcome = InstallerRunOutcome::verificationFailed;
        result.error = signature.valid ? "unexpected publisher" : "invalid signature";
        return result;
    }
    std::int32_t exitCode = 0;
    std::string output;  // collected and discarded
    std::string failure;
    if (!platform.runProcess(path, {u"/SILENT"}, kInstallerTimeoutMs, &exitCode, &output, &failure)) {
        result.outcome = InstallerRunOutcome::startFailed;
        result.error = failure.empty() ? "installer could not be started" : failure;
        return result;
    }
    result.outcome = InstallerRunOutcome::finished;
    return result;
}

InstallerChannel::InstallerChannel(std::shared_ptr<HostPlatform> platform, WorkerStarter starter)
    : _platform(std::move(platform))
    , _starter(starter ? std::move(starter) : WorkerStarter(installerChannelStartThread)) {
    _channel = std::make_unique<HostMethodChannel>(
        QString::fromLatin1(kName),
        [this](const ChannelMethodCall& call, std::shared_ptr<HostPendingReply> reply) {
            if (call.method == "verifyAndRun") {
                const std::u16string path = Utf8ToWide(installerChannelArgument(call, "path"));
                const std::u16string subject = Utf8ToWide(installerChannelArgument(call, "subject"));
                if (path.empty()) {
                    reply->error("invalid_argument", "Installer path is empty");
                    return;
                }
                // The installer is awaited on a worker; the reply may come from any thread.
                std::shared_ptr<HostPlatform> platform = _platform;
                auto work = [platform, path, subject, reply] {
                    try {
                        const InstallerRunResult result = VerifyAndRunInstaller(*platform, path, subject);
                        reply->success(ChannelMap{{"outcome", installerChannelOutcomeName(result.outcome)},
                                                  {"error", result.error}});
                    } catch (const std::exception& error) {
                        reply->error("install_failed", error.what());
                    }
                };
                if (!_starter(std::move(work)))
                    reply->error("install_failed", "Unable to start installer worker");
            } else if (call.method == "openFolder") {
                const std::u16string folder = Utf8ToWide(installerChannelArgument(call, "path"));
                if (folder.empty() ||
                    !_platform->launchDetached(u"explorer", u"explorer \"" + folder + u"\"")) {
                    reply->error("open_failed", "Unable to open the folder");
                    return;
                }
                reply->success();
            } else {
                reply->notImplemented();
            }
        });
}

InstallerChannel::~InstallerChannel() = default;
