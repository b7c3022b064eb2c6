#include "host_method_channel.h"

#include <QByteArray>
#include <QMetaObject>
#include <cstdio>

namespace {

QByteArray hostMethodChannelBytes(const ChannelBytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

void HostReplyGate::close() {
    std::lock_guard lock(_mutex);
    _channel = nullptr;
}

void HostReplyGate::send(std::uint64_t id, ChannelBytes payload) {
    // Under the lock the channel cannot go; the queued delivery is dropped by Qt if it goes later.
    std::lock_guard lock(_mutex);
    if (!_channel)
        return;
    HostMethodChannel* channel = _channel;
    ChannelBytes frame = encodeChannelFrame({ChannelFrame::Kind::Reply, id, std::move(payload)});
    QMetaObject::invokeMethod(
        channel, [channel, frame = std::move(frame)] { channel->deliver(frame); }, Qt::QueuedConnection);
}

void HostPendingReply::success(ChannelValue value) {
    send(ChannelSuccess{std::move(value)});
}

void HostPendingReply::error(std::string code, std::string message, ChannelValue details) {
    send(ChannelError{std::move(code), std::move(message), std::move(details)});
}

void HostPendingReply::notImplemented() {
    send(ChannelNotImplemented{});
}

void HostPendingReply::send(const ChannelMethodResult& result) {
    if (_answered.exchange(true))
        return;
    if (_id != 0)
        _gate->send(_id, encodeMethodResult(result));
}

HostMethodChannel::HostMethodChannel(QString name, Handler handler)
    : _name(std::move(name)), _handler(std::move(handler)), _gate(std::make_shared<HostReplyGate>(this)) {}

HostMethodChannel::~HostMethodChannel() {
    _gate->close();
}

void HostMethodChannel::sendToHost(const QByteArray& message) {
    ChannelFrame frame;
    try {
        frame = decodeChannelFrame(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                   static_cast<std::size_t>(message.size()));
    } catch (const ChannelFormatError& error) {
        std::fprintf(stderr, "Tarno_Host: dropped a malformed message on %s: %s\n", qPrintable(_name),
                     error.what());
        return;
    }
    // The host awaits no reply to its events.
    if (frame.kind == ChannelFrame::Kind::Reply)
        return;
    auto reply = std::make_shared<HostPendingReply>(_gate, frame.id);
    ChannelMethodCall call;
    try {
        call = decodeMethodCall(frame.payload);
    } catch (const ChannelFormatError& error) {
        reply->error("invalid_message", error.what());
        return;
    }
    _handler(call, reply);
}

void HostMethodChannel::invokeMethod(const std::string& method, const ChannelValue& arguments) {
    const ChannelBytes frame =
        encodeChannelFrame({ChannelFrame::Kind::Call, 0, encodeMethodCall({method, arguments})});
    deliver(frame);
}

void HostMethodChannel::deliver(const ChannelBytes& frame) {
    if (onMessageFromHost)
        onMessageFromHost(hostMethodChannelBytes(frame));
}
