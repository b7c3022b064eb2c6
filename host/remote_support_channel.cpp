#include "remote_support_channel.h"

#include "host_method_channel.h"
#include "platform/host_platform.h"
#include "platform/text_utils.h"
#include "remote_support/elevated_preparation.h"
#include "remote_support/remote_tool_probe.h"

#include <QString>
#include <exception>
#include <thread>

namespace {

std::string remoteSupportStringArgument(const ChannelMethodCall& call, const char* key) {
    const ChannelValue* value = call.arguments.find(key);
    const std::string* text = value ? value->asString() : nullptr;
    return text ? *text : std::string();
}

bool remoteSupportStartThread(std::function<void()> work) {
    try {
        std::thread(std::move(work)).detach();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

RemoteSupportChannel::RemoteSupportChannel(std::shared_ptr<HostPlatform> platform, WorkerStarter starter)
    : _platform(std::move(platform))
    , _manifestNames(std::make_shared<ManifestNameSource>())
    , _starter(starter ? std::move(starter) : WorkerStarter(remoteSupportStartThread)) {
    _channel = std::make_unique<HostMethodChannel>(
        QString::fromLatin1(kName),
        [this](const ChannelMethodCall& call, std::shared_ptr<HostPendingReply> reply) {
            HandleRemoteSupportCall(call, reply);
        });
}

RemoteSupportChannel::~RemoteSupportChannel() = default;

void RemoteSupportChannel::startWorker(const std::shared_ptr<HostPendingReply>& reply,
                                       std::function<void()> work) {
    // Every call gets exactly one reply, also when its worker fails on the way.
    auto guarded = [reply, work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& error) {
            reply->error("prepare_failed", error.what());
        }
        if (!reply->answered())
            reply->error("prepare_failed", "prepare_failed");
    };
    if (!_starter(std::move(guarded)))
        reply->error("prepare_failed", "Unable to start remote support worker");
}

void RemoteSupportChannel::HandleRemoteSupportCall(const ChannelMethodCall& call,
                                                   const std::shared_ptr<HostPendingReply>& reply) {
    const std::string& method = call.method;
    if (method == "getPlatformInfo") {
        const HostPlatformInfo info = ReadPlatformInfo(*_platform);
        reply->success(ChannelMap{{"windowsBuild", info.windowsBuild}, {"architecture", info.architecture}});
    } else if (method == "inspectInstallation") {
        const ToolInstallationInfo info = InspectToolInstallation(*_platform);
        reply->success(ChannelMap{
            {"installed", info.installed},
            {"executablePath", WideToUtf8(info.executablePath)},
            {"version", info.version},
            {"serviceInstalled", info.serviceInstalled},
            {"serviceRunning", info.serviceRunning},
        });
    } else if (method == "verifyAuthenticode") {
        std::u16string path = Utf8ToWide(remoteSupportStringArgument(call, "path"));
        if (path.empty()) {
            reply->error("invalid_argument", "Installer path is empty");
            return;
        }
        startWorker(reply, [platform = _platform, path = std::move(path), reply] {
            const AuthenticodeResult result = platform->checkAuthenticodeSignature(path);
            reply->success(ChannelMap{
                {"valid", result.valid}, {"subject", WideToUtf8(result.subject)}, {"status", result.status}});
        });
    } else if (method == "prepareElevated") {
        ElevatedPreparationRequest request;
        request.installerPath = Utf8ToWide(remoteSupportStringArgument(call, "installerPath"));
        request.clientVersion = remoteSupportStringArgument(call, "clientVersion");
        request.sha256 = remoteSupportStringArgument(call, "sha256");
        request.signerSubject = Utf8ToWide(remoteSupportStringArgument(call, "signerSubject"));
        request.idServer = remoteSupportStringArgument(call, "idServer");
        request.relayServer = remoteSupportStringArgument(call, "relayServer");
        request.publicKey = remoteSupportStringArgument(call, "publicKey");
        request.approveMode = remoteSupportStringArgument(call, "approveMode");
        startWorker(reply,
                    [platform = _platform, names = _manifestNames, request = std::move(request), reply] {
                        bool cancelled = false;
                        std::string failure;
                        if (RunElevatedPreparation(*platform, *names, request, cancelled, &failure)) {
                            reply->success();
                            return;
                        }
                        const std::string code = cancelled          ? "uac_cancelled"
                                                 : !failure.empty() ? failure
                                                                    : "prepare_failed";
                        reply->error(code, failure);
                    });
    } else if (method == "getId") {
        const std::u16string requested = Utf8ToWide(remoteSupportStringArgument(call, "executablePath"));
        startWorker(reply, [platform = _platform, requested, reply] {
            std::string id;
            std::string failure = "Unable to launch RustDesk process";
            const std::u16string executable = ResolveTrustedToolExecutable(*platform, requested);
            if (!executable.empty() && QueryToolId(*platform, executable, id, &failure))
                reply->success(id);
            else
                reply->error("id_failed", failure);
        });
    } else if (method == "connect") {
        const std::u16string requested = Utf8ToWide(remoteSupportStringArgument(call, "executablePath"));
        const std::u16string id = Utf8ToWide(remoteSupportStringArgument(call, "rustDeskId"));
        std::string failure;
        bool launched = false;
        if (!IsValidToolId(id)) {
            failure = "RustDesk ID is invalid";
        } else {
            const std::u16string executable = ResolveTrustedToolExecutable(*_platform, requested);
            if (executable.empty())
                failure = "Unable to launch RustDesk connection window";
            else
                launched = LaunchToolConnection(*_platform, executable, id, &failure);
        }
        if (launched)
            reply->success();
        else
            reply->error("launch_failed", failure);
    } else {
        reply->notImplemented();
    }
}

std::unique_ptr<RemoteSupportChannel> CreateRemoteSupportChannel(std::shared_ptr<HostPlatform> platform) {
    return std::make_unique<RemoteSupportChannel>(std::move(platform));
}
