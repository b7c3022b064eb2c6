#pragma once

#include "app/host_channel.h"
#include "host_channel/standard_method_codec.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class HostMethodChannel;

// The way back to the channel for one reply, shared with the worker that answers. The
// channel closes it when it goes, so a late reply finds it closed and is dropped.
class HostReplyGate {
public:
    explicit HostReplyGate(HostMethodChannel* channel) : _channel(channel) {}
    void close();
    void send(std::uint64_t id, ChannelBytes payload);

private:
    std::mutex _mutex;
    HostMethodChannel* _channel;
};

// The one reply of a call, from any thread. Later replies are ignored.
class HostPendingReply {
public:
    HostPendingReply(std::shared_ptr<HostReplyGate> gate, std::uint64_t id)
        : _gate(std::move(gate)), _id(id) {}
    void success(ChannelValue value = {});
    void error(std::string code, std::string message, ChannelValue details = {});
    void notImplemented();
    bool answered() const { return _answered.load(); }

private:
    void send(const ChannelMethodResult& result);

    std::shared_ptr<HostReplyGate> _gate;
    std::uint64_t _id;
    std::atomic<bool> _answered{false};
};

// One named channel between the app and the host on the host's side: decodes the app's
// calls, hands them to the handler on the main thread and sends events and replies back.
class HostMethodChannel final : public QObject, public HostChannel {
    Q_OBJECT
public:
    using Handler =
        std::function<void(const ChannelMethodCall& call, std::shared_ptr<HostPendingReply> reply)>;

    HostMethodChannel(QString name, Handler handler);
    ~HostMethodChannel() override;

    QString name() const override { return _name; }
    void sendToHost(const QByteArray& message) override;
    // A call to the app whose reply nobody awaits.
    void invokeMethod(const std::string& method, const ChannelValue& arguments);

private:
    friend class HostReplyGate;
    void deliver(const ChannelBytes& frame);

    QString _name;
    Handler _handler;
    std::shared_ptr<HostReplyGate> _gate;
};
