#pragma once

// Method calls and their replies on a native channel, and the frames that carry them
// over one message pipe in each direction.

#include "host_channel/standard_message_codec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

struct ChannelMethodCall {
    std::string method;
    ChannelValue arguments;
    friend bool operator==(const ChannelMethodCall&, const ChannelMethodCall&) = default;
};

struct ChannelSuccess {
    ChannelValue value;
    friend bool operator==(const ChannelSuccess&, const ChannelSuccess&) = default;
};

struct ChannelError {
    std::string code;
    std::optional<std::string> message;
    ChannelValue details;
    friend bool operator==(const ChannelError&, const ChannelError&) = default;
};

struct ChannelNotImplemented {
    friend bool operator==(const ChannelNotImplemented&, const ChannelNotImplemented&) = default;
};

using ChannelMethodResult = std::variant<ChannelSuccess, ChannelError, ChannelNotImplemented>;

// A call is the method name followed by its arguments.
ChannelBytes encodeMethodCall(const ChannelMethodCall& call);
ChannelMethodCall decodeMethodCall(const ChannelBytes& bytes);

// Replies: tag 0 and the value; tag 1, code, message and details; no bytes at all for
// a method the receiver does not know.
ChannelBytes encodeMethodResult(const ChannelMethodResult& result);
ChannelMethodResult decodeMethodResult(const ChannelBytes& bytes);

// One message on a channel's pipe: a call (id 0 when the caller awaits no reply) or the
// reply to the call with the same id.
struct ChannelFrame {
    enum class Kind : std::uint8_t { Call = 0, Reply = 1 };
    Kind kind = Kind::Call;
    std::uint64_t id = 0;
    ChannelBytes payload;
    friend bool operator==(const ChannelFrame&, const ChannelFrame&) = default;
};

ChannelBytes encodeChannelFrame(const ChannelFrame& frame);
ChannelFrame decodeChannelFrame(const std::uint8_t* data, std::size_t size);
