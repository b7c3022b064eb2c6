#pragma once

#include <functional>
#include <memory>

class HostMethodChannel;
class HostPlatform;
class ManifestNameSource;
struct ChannelMethodCall;
class HostPendingReply;

// The host side of "app.channel.remote_support": the app's calls about the remote-desktop
// tool. Quick methods are answered on the main thread; the signature check, the elevated
// preparation and the ID query each run on a thread of their own and reply from there.
class RemoteSupportChannel {
public:
    static constexpr const char* kName = "app.channel.remote_support";
    // Starts one detached worker; tests may run it otherwise. False when it cannot start.
    using WorkerStarter = std::function<bool(std::function<void()> work)>;

    explicit RemoteSupportChannel(std::shared_ptr<HostPlatform> platform, WorkerStarter starter = {});
    ~RemoteSupportChannel();

    HostMethodChannel* channel() const { return _channel.get(); }

private:
    void HandleRemoteSupportCall(const ChannelMethodCall& call,
                                 const std::shared_ptr<HostPendingReply>& reply);
    void startWorker(const std::shared_ptr<HostPendingReply>& reply, std::function<void()> work);

    std::shared_ptr<HostPlatform> _platform;
    std::shared_ptr<ManifestNameSource> _manifestNames;
    WorkerStarter _starter;
    std::unique_ptr<HostMethodChannel> _channel;
};

std::unique_ptr<RemoteSupportChannel> CreateRemoteSupportChannel(std::shared_ptr<HostPlatform> platform);
