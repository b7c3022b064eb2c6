#pragma once

#include "host_channel/standard_method_codec.h"
#include "host_method_channel.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QPointer>
#include <map>
#include <vector>

// The app's end of a host channel in tests: sends calls, collects replies and events.
class ChannelProbe {
public:
    explicit ChannelProbe(HostMethodChannel& channel) : _channel(&channel) {
        channel.onMessageFromHost = [this](const QByteArray& message) {
            const ChannelFrame frame =
                decodeChannelFrame(reinterpret_cast<const std::uint8_t*>(message.constData()),
                                   static_cast<std::size_t>(message.size()));
            if (frame.kind == ChannelFrame::Kind::Reply) {
                replies[frame.id].push_back(decodeMethodResult(frame.payload));
            } else {
                events.push_back(decodeMethodCall(frame.payload));
            }
        };
    }
    ~ChannelProbe() {
        if (_channel)
            _channel->onMessageFromHost = nullptr;
    }

    std::uint64_t send(const std::string& method, const ChannelValue& arguments = {}) {
        const std::uint64_t id = ++_lastId;
        sendRaw(encodeChannelFrame({ChannelFrame::Kind::Call, id, encodeMethodCall({method, arguments})}));
        return id;
    }
    void sendRaw(const ChannelBytes& bytes) {
        _channel->sendToHost(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    // The one reply of a call; fails the test when none or more than one arrives.
    ChannelMethodResult call(const std::string& method, const ChannelValue& arguments = {}) {
        const std::uint64_t id = send(method, arguments);
        return await(id);
    }
    ChannelMethodResult await(std::uint64_t id) {
        waitUntil([&] { return !replies[id].empty(); });
        processEventsFor(std::chrono::milliseconds(5));
        EXPECT_EQ(replies[id].size(), 1u) << "replies to call " << id;
        return replies[id].empty() ? ChannelMethodResult(ChannelNotImplemented{}) : replies[id].front();
    }

    std::map<std::uint64_t, std::vector<ChannelMethodResult>> replies;
    std::vector<ChannelMethodCall> events;

private:
    QPointer<HostMethodChannel> _channel;
    std::uint64_t _lastId = 0;
};

inline ChannelMethodResult channelError(std::string code, std::string message, ChannelValue details = {}) {
    return ChannelError{std::move(code), std::move(message), std::move(details)};
}
