#include "biz_tag_raw_input_channel.h"

#include "host/channel_probe.h"
#include "platform/posix/scripted_raw_input.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uintptr_t kWindow = 0x77;

TEST(TokenForKeyTest, MapsKeysByPositionNotByCharacter) {
    struct Case {
        const char* name;
        std::uint16_t scan;
        std::uint16_t flags;
        std::uint16_t vk;
        std::optional<std::int32_t> token;
    };
    const std::vector<Case> cases{
        {"main row 1 with shift held", 2, 0, 0x31, 49},
        {"main row 9", 10, 0, 0x39, 57},
        {"main row 0", 11, 0, 0x30, 48},
        {"lower-case a", 30, 0, 0x41, 65},
        {"US A position on an AZERTY layout", 30, 0, 0x51, 65},
        {"B", 48, 0, 0x42, 66},
        {"C", 46, 0, 0x43, 67},
        {"D", 32, 0, 0x44, 68},
        {"E", 18, 0, 0x45, 69},
        {"F", 33, 0, 0x46, 70},
        {"G", 34, 0, 0x47, -1},
        {"enter", 28, 0, 13, 13},
        {"keypad enter", 28, 2, 13, 13},
        {"enter by scan code alone", 28, 0, 0, 13},
        {"keypad 5 with num lock off", 76, 0, 12, 53},
        {"keypad 0", 82, 0, 45, 48},
        {"left arrow (E0 75)", 75, 2, 37, -1},
        {"home (E0 71)", 71, 2, 36, -1},
        {"scan 0 with vk C", 0, 0, 67, 67},
        {"scan 0 with vk 7", 0, 0, 0x37, 55},
        {"scan 0 with vk keypad 7", 0, 0, 103, 55},
        {"scan 0 with vk G", 0, 0, 0x47, -1},
        {"release", 30, 1, 0x41, std::nullopt},
        {"vk 255", 30, 0, 255, std::nullopt},
        {"shift", 42, 0, 16, std::nullopt},
        {"left shift", 42, 0, 160, std::nullopt},
        {"right alt", 56, 2, 165, std::nullopt},
        {"caps lock", 58, 0, 20, std::nullopt},
        {"left windows", 91, 2, 91, std::nullopt},
        {"num lock", 69, 0, 144, std::nullopt},
        {"scroll lock", 70, 0, 145, std::nullopt},
        {"space", 57, 0, 32, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenForKey(RawKeyboardRecord{c.scan, c.flags, c.vk}), c.token) << c.name;
}

class BizTagRawInputChannelTest : public ::testing::Test {
protected:
    BizTagRawInputChannelTest() { input.setLiveWindow(kWindow); }

    std::uintptr_t press(std::uint16_t scan, std::uint16_t vk, std::uint64_t device = 0xD1,
                         std::uint16_t flags = 0) {
        return input.queue(RawInputRecord{true, device, RawKeyboardRecord{scan, flags, vk}});
    }

    ScriptedRawInput input;
    std::unique_ptr<BizTagRawInputChannel> raw = std::make_unique<BizTagRawInputChannel>(input, kWindow);
    ChannelProbe probe{*raw->channel()};
};

TEST_F(BizTagRawInputChannelTest, SetEnabledChecksItsArgumentAndRegistersOnce) {
    const ChannelMethodResult invalid =
        channelError("invalid_argument", "setEnabled requires a boolean enabled argument");
    EXPECT_EQ(probe.call("setEnabled"), invalid);
    EXPECT_EQ(probe.call("setEnabled", ChannelMap{}), invalid);
    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", "true"}}), invalid);
    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", std::int32_t(1)}}), invalid);
    EXPECT_EQ(probe.call("setEnabled", ChannelList{true}), invalid);
    EXPECT_EQ(probe.call("SetEnabled", ChannelMap{{"enabled", true}}),
              ChannelMethodResult(ChannelNotImplemented{}));
    EXPECT_EQ(input.registrations(), 0);

    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", false}}),
              ChannelMethodResult(ChannelSuccess{}));
    EXPECT_EQ(input.removals(), 0);  // disabled already: Windows is not asked
    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", true}}), ChannelMethodResult(ChannelSuccess{}));
    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", true}}), ChannelMethodResult(ChannelSuccess{}));
    EXPECT_EQ(input.registrations(), 1);
    EXPECT_EQ(input.registeredWindow(), kWindow);
}

TEST_F(BizTagRawInputChannelTest, RegistrationFailuresReportTheWindowsError) {
    input.failNextRegistration(87);
    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", true}}),
              channelError("raw_input_registration_failed",
                           "Unable to update Raw Input keyboard registration", std::int32_t(87)));
    EXPECT_FALSE(raw->enabled());

    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", true}}), ChannelMethodResult(ChannelSuccess{}));
    input.failNextRegistration(5);
    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", false}}),
              channelError("raw_input_registration_failed",
                           "Unable to update Raw Input keyboard registration", std::int32_t(5)));
    // A failed disable still counts as disabled: no events follow.
    EXPECT_FALSE(raw->enabled());
    EXPECT_FALSE(raw->HandleRawInput(press(2, 0x31)));
    raw->HandleDeviceChange(2, 0xD1);
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(probe.events.empty());
    // Enabling afterwards registers anew.
    EXPECT_EQ(probe.call("setEnabled", ChannelMap{{"enabled", true}}), ChannelMethodResult(ChannelSuccess{}));
    EXPECT_EQ(input.registrations(), 3);
}

TEST_F(BizTagRawInputChannelTest, AGoneWindowCannotBeRegistered) {
    input.setLiveWindow(0);
    EXPECT_EQ(std::get<ChannelError>(probe.call("setEnabled", ChannelMap{{"enabled", true}})).code,
              "raw_input_registration_failed");
    EXPECT_EQ(input.registrations(), 0);
}

TEST_F(BizTagRawInputChannelTest, ForwardsKeyPressesAndDeviceChangesWhileEnabled) {
    EXPECT_FALSE(raw->HandleRawInput(press(2, 0x31)));  // disabled: not consumed
    raw->HandleDeviceChange(2, 0xD1);
    EXPECT_TRUE(probe.events.empty());

    probe.call("setEnabled", ChannelMap{{"enabled", true}});
    input.setTick(123456789012);
    EXPECT_TRUE(raw->HandleRawInput(press(30, 0x41, 0xABCDEF)));
    EXPECT_TRUE(raw->HandleRawInput(press(30, 0x41, 0xABCDEF, 1)));  // release: consumed, no token
    EXPECT_TRUE(raw->HandleRawInput(press(42, 16)));                 // shift: consumed, no token
    EXPECT_TRUE(raw->HandleRawInput(press(34, 0x47)));
    EXPECT_FALSE(raw->HandleRawInput(input.queue(RawInputRecord{false, 1, {}})));  // a mouse record
    EXPECT_FALSE(raw->HandleRawInput(0x9999));                                     // unreadable
    raw->HandleDeviceChange(2, 0xD2);
    raw->HandleDeviceChange(1, 0xD3);
    raw->HandleDeviceChange(3, 0xD4);  // neither arrival nor removal

    const std::vector<ChannelMethodCall> expected{
        {"key", ChannelMap{{"deviceId", std::int64_t(0xABCDEF)},
                           {"timestampMs", std::int64_t(123456789012)},
                           {"token", std::int32_t(65)}}},
        {"key", ChannelMap{{"deviceId", std::int64_t(0xD1)},
                           {"timestampMs", std::int64_t(123456789012)},
                           {"token", std::int32_t(-1)}}},
        {"deviceChange", ChannelMap{{"change", "removed"}, {"deviceId", std::int64_t(0xD2)}}},
        {"deviceChange", ChannelMap{{"change", "arrived"}, {"deviceId", std::int64_t(0xD3)}}},
    };
    EXPECT_EQ(probe.events, expected);
}

TEST_F(BizTagRawInputChannelTest, TeardownRemovesTheRegistrationOnlyWhenEnabled) {
    probe.call("setEnabled", ChannelMap{{"enabled", true}});
    raw.reset();
    EXPECT_EQ(input.removals(), 1);
    EXPECT_EQ(input.registeredWindow(), 0u);

    ScriptedRawInput idle;
    { BizTagRawInputChannel disabled(idle, kWindow); }
    EXPECT_EQ(idle.removals(), 0);
}

TEST_F(BizTagRawInputChannelTest, MalformedCallsGetOneErrorAndFramesAreDropped) {
    const std::uint64_t id = 41;
    probe.sendRaw(encodeChannelFrame({ChannelFrame::Kind::Call, id, ChannelBytes{7, 9, 'x'}}));
    EXPECT_EQ(std::get<ChannelError>(probe.await(id)).code, "invalid_message");
    probe.sendRaw(ChannelBytes{0, 1});  // no frame at all
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(probe.replies.size(), 1u);
}

}  // namespace
