#include "host_channel/standard_method_codec.h"

namespace {

constexpr std::uint8_t kStandardMethodSuccess = 0;
constexpr std::uint8_t kStandardMethodError = 1;
constexpr std::size_t kStandardFrameHeaderSize = 9;

}  // namespace

ChannelBytes encodeMethodCall(const ChannelMethodCall& call) {
    ChannelBytes out;
    writeChannelValue(out, ChannelValue(call.method));
    writeChannelValue(out, call.arguments);
    return out;
}

ChannelMethodCall decodeMethodCall(const ChannelBytes& bytes) {
    ChannelReader reader(bytes);
    ChannelValue method = reader.readValue();
    const std::string* name = method.asString();
    if (!name)
        throw ChannelFormatError("method name is not a string");
    ChannelMethodCall call{*name, reader.readValue()};
    reader.expectEnd();
    return call;
}

ChannelBytes encodeMethodResult(const ChannelMethodResult& result) {
    ChannelBytes out;
    if (const auto* success = std::get_if<ChannelSuccess>(&result)) {
        out.push_back(kStandardMethodSuccess);
        writeChannelValue(out, success->value);
    } else if (const auto* error = std::get_if<ChannelError>(&result)) {
        out.push_back(kStandardMethodError);
        writeChannelValue(out, ChannelValue(error->code));
        writeChannelValue(out, error->message ? ChannelValue(*error->message) : ChannelValue());
        writeChannelValue(out, error->details);
    }
    return out;
}

ChannelMethodResult decodeMethodResult(const ChannelBytes& bytes) {
    if (bytes.empty())
        return ChannelNotImplemented{};
    ChannelReader reader(bytes);
    const std::uint8_t tag = reader.readByte();
    if (tag == kStandardMethodSuccess) {
        ChannelSuccess success{reader.readValue()};
        reader.expectEnd();
        return success;
    }
    if (tag != kStandardMethodError)
        throw ChannelFormatError("unknown reply envelope");
    ChannelValue code = reader.readValue();
    ChannelValue message = reader.readValue();
    ChannelValue details = reader.readValue();
    // Some senders append a stack trace.
    if (!reader.atEnd()) {
        ChannelValue stackTrace = reader.readValue();
        if (!stackTrace.isNull() && !stackTrace.asString())
            throw ChannelFormatError("malformed error reply");
    }
    reader.expectEnd();
    if (!code.asString() || (!message.isNull() && !message.asString()))
        throw ChannelFormatError("malformed error reply");
    ChannelError error{*code.asString(), std::nullopt, std::move(details)};
    if (message.asString())
        error.message = *message.asString();
    return error;
}

ChannelBytes encodeChannelFrame(const ChannelFrame& frame) {
    ChannelBytes out;
    out.reserve(kStandardFrameHeaderSize + frame.payload.size());
    out.push_back(static_cast<std::uint8_t>(frame.kind));
    for (std::size_t i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(frame.id >> (8 * i)));
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    return out;
}

ChannelFrame decodeChannelFrame(const std::uint8_t* data, std::size_t size) {
    if (size < kStandardFrameHeaderSize)
        throw ChannelFormatError("truncated channel frame");
    if (data[0] > static_cast<std::uint8_t>(ChannelFrame::Kind::Reply))
        throw ChannelFormatError("unknown channel frame kind");
    ChannelFrame frame;
    frame.kind = static_cast<ChannelFrame::Kind>(data[0]);
    for (std::size_t i = 0; i < 8; ++i)
        frame.id |= static_cast<std::uint64_t>(data[1 + i]) << (8 * i);
    frame.payload.assign(data + kStandardFrameHeaderSize, data + size);
    return frame;
}
