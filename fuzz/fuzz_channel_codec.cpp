// Malformed channel messages from the other process: the decoders either throw their
// format error or give values whose encoding decodes to the same encoding
// (bytes, not values: a NaN is not equal to itself).
#include "host_channel/standard_method_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const ChannelFrame frame = decodeChannelFrame(data, size);
        try {
            const ChannelMethodCall call = decodeMethodCall(frame.payload);
            const ChannelBytes once = encodeMethodCall(call);
            if (encodeMethodCall(decodeMethodCall(once)) != once)
                std::abort();
        } catch (const ChannelFormatError&) {
        }
        try {
            const ChannelMethodResult result = decodeMethodResult(frame.payload);
            const ChannelBytes once = encodeMethodResult(result);
            if (encodeMethodResult(decodeMethodResult(once)) != once)
                std::abort();
        } catch (const ChannelFormatError&) {
        }
    } catch (const ChannelFormatError&) {
    }
    return 0;
}
