#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class HostMethodChannel;
class RawInputPlatform;
struct RawKeyboardRecord;

// The host side of "app.channel.biz_tag_raw_input": while the app has it enabled, every
// key press of every keyboard reaches the app as a small token with its device, so tag
// readers that type like keyboards can be told apart from the real keyboard. Tokens are
// every key typed, passwords included: they are never logged.
class BizTagRawInputChannel {
public:
    static constexpr const char* kName = "app.channel.biz_tag_raw_input";

    BizTagRawInputChannel(RawInputPlatform& platform, std::uintptr_t window);
    ~BizTagRawInputChannel();

    HostMethodChannel* channel() const { return _channel.get(); }
    bool enabled() const { return _enabled; }

    // For WM_INPUT: true when the record was read and so consumed.
    bool HandleRawInput(std::uintptr_t input);
    // For WM_INPUT_DEVICE_CHANGE.
    void HandleDeviceChange(std::uintptr_t change, std::uint64_t device);

private:
    void SendKeyToken(std::uint64_t device, std::int32_t token, std::uint64_t timestampMs);
    void SendDeviceChange(std::uint64_t device, const char* change);

    RawInputPlatform& _platform;
    std::uintptr_t _window;
    bool _enabled = false;
    std::unique_ptr<HostMethodChannel> _channel;
};

// The key's token: '0'-'9' and 'A'-'F' by key position, 13 for Enter, -1 for other keys,
// nothing for releases, modifiers and lock keys.
std::optional<std::int32_t> TokenForKey(const RawKeyboardRecord& key);
