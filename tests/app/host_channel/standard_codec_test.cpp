#include "host_channel/standard_method_codec.h"

#include <gtest/gtest.h>

namespace {

ChannelBytes bytesOf(std::initializer_list<int> values) {
    ChannelBytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

TEST(StandardCodecTest, EncodesEachTypeWithItsTagAndLittleEndianBytes) {
    struct Case {
        const char* name;
        ChannelValue value;
        ChannelBytes bytes;
    };
    const std::vector<Case> cases{
        {"null", ChannelValue(), bytesOf({0})},
        {"true", true, bytesOf({1})},
        {"false", false, bytesOf({2})},
        {"int32", std::int32_t(-2), bytesOf({3, 0xfe, 0xff, 0xff, 0xff})},
        {"int64", std::int64_t(0x0102030405060708), bytesOf({4, 8, 7, 6, 5, 4, 3, 2, 1})},
        {"float64 aligned to 8", 1.0, bytesOf({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f})},
        {"utf-8 string", "é", bytesOf({7, 2, 0xc3, 0xa9})},
        {"bytes", ChannelBytes{9, 8}, bytesOf({8, 2, 9, 8})},
        {"list", ChannelList{true, ChannelValue()}, bytesOf({12, 2, 1, 0})},
        {"map", ChannelMap{{"a", std::int32_t(1)}}, bytesOf({13, 1, 7, 1, 'a', 3, 1, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeChannelValue(c.value), c.bytes) << c.name;
        EXPECT_EQ(decodeChannelValue(c.bytes), c.value) << c.name;
    }
}

TEST(StandardCodecTest, WritesLongSizesInTwoOrFourBytes) {
    const std::string medium(300, 'x');
    const ChannelBytes mediumBytes = encodeChannelValue(medium);
    EXPECT_EQ(ChannelBytes(mediumBytes.begin(), mediumBytes.begin() + 4), bytesOf({7, 254, 0x2c, 0x01}));
    EXPECT_EQ(decodeChannelValue(mediumBytes), ChannelValue(medium));
    const std::string large(70000, 'y');
    const ChannelBytes largeBytes = encodeChannelValue(large);
    EXPECT_EQ(ChannelBytes(largeBytes.begin(), largeBytes.begin() + 6),
              bytesOf({7, 255, 0x70, 0x11, 0x01, 0x00}));
    EXPECT_EQ(decodeChannelValue(largeBytes), ChannelValue(large));
}

TEST(StandardCodecTest, RefusesMalformedInput) {
    ChannelBytes deep;
    for (int i = 0; i < 100; ++i) {
        deep.push_back(12);
        deep.push_back(1);
    }
    deep.push_back(0);
    const std::vector<std::pair<const char*, ChannelBytes>> cases{
        {"empty", {}},
        {"unknown tag", bytesOf({99})},
        {"large integer tag", bytesOf({5, 1, '1'})},
        {"truncated int32", bytesOf({3, 1, 2})},
        {"string longer than the rest", bytesOf({7, 5, 'a'})},
        {"four-byte size beyond the rest", bytesOf({7, 255, 0xff, 0xff, 0xff, 0xff})},
        {"list count beyond the rest", bytesOf({12, 254, 0xff, 0xff, 0})},
        {"map without its value", bytesOf({13, 1, 0})},
        {"trailing bytes", bytesOf({0, 0})},
        {"nesting too deep", deep},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_THROW(decodeChannelValue(bytes), ChannelFormatError) << name;
}

TEST(StandardCodecTest, MethodCallsAndRepliesRoundTrip) {
    const ChannelMethodCall call{"setEnabled", ChannelMap{{"enabled", true}}};
    EXPECT_EQ(decodeMethodCall(encodeMethodCall(call)), call);
    EXPECT_THROW(decodeMethodCall(encodeChannelValue(std::int32_t(1))), ChannelFormatError);

    const std::vector<ChannelMethodResult> results{
        ChannelSuccess{ChannelValue()},
        ChannelSuccess{ChannelMap{{"valid", false}}},
        ChannelError{"invalid_argument", "Installer path is empty", ChannelValue()},
        ChannelError{"raw_input_registration_failed", std::nullopt, std::int32_t(5)},
        ChannelNotImplemented{},
    };
    for (const ChannelMethodResult& result : results)
        EXPECT_EQ(decodeMethodResult(encodeMethodResult(result)), result);
    // Not implemented is an empty reply; an error is tag 1, code, message, details.
    EXPECT_TRUE(encodeMethodResult(ChannelNotImplemented{}).empty());
    EXPECT_EQ(encodeMethodResult(ChannelError{"e", "m", ChannelValue()}),
              bytesOf({1, 7, 1, 'e', 7, 1, 'm', 0}));
    EXPECT_THROW(decodeMethodResult(bytesOf({2, 0})), ChannelFormatError);
    EXPECT_THROW(decodeMethodResult(bytesOf({1, 3, 0, 0, 0, 0, 0, 0})), ChannelFormatError);
}

TEST(StandardCodecTest, FramesCarryKindAndIdBeforeThePayload) {
    const ChannelFrame frame{ChannelFrame::Kind::Reply, 0x1122334455667788, bytesOf({0, 0})};
    const ChannelBytes bytes = encodeChannelFrame(frame);
    EXPECT_EQ(bytes, bytesOf({1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0}));
    EXPECT_EQ(decodeChannelFrame(bytes.data(), bytes.size()), frame);
    EXPECT_THROW(decodeChannelFrame(bytes.data(), 8), ChannelFormatError);
    const ChannelBytes badKind = bytesOf({7, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_THROW(decodeChannelFrame(badKind.data(), badKind.size()), ChannelFormatError);
}

}  // namespace
