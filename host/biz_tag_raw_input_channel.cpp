#include "biz_tag_raw_input_channel.h"

#include "host_method_channel.h"
#include "platform/raw_input.h"

#include <array>
#include <utility>

namespace {

constexpr std::uint16_t kBizTagKeyBreak = 1;
constexpr std::uint16_t kBizTagKeyE0 = 2;
constexpr std::uintptr_t kBizTagDeviceArrival = 1;
constexpr std::uintptr_t kBizTagDeviceRemoval = 2;

bool bizTagIsModifierOrLock(std::uint16_t vk) {
    return vk == 16 || vk == 17 || vk == 18 || vk == 20 || vk == 91 || vk == 92 || vk == 144 || vk == 145 ||
           (vk >= 160 && vk <= 165);
}

// Keypad digits by scan code: 82 '0', 79-81 '1'-'3', 75-77 '4'-'6', 71-73 '7'-'9'.
std::optional<std::int32_t> bizTagKeypadDigit(std::uint16_t scan) {
    static constexpr std::array<std::pair<std::uint16_t, char>, 10> kKeypad{{
        {82, '0'},
        {79, '1'},
        {80, '2'},
        {81, '3'},
        {75, '4'},
        {76, '5'},
        {77, '6'},
        {71, '7'},
        {72, '8'},
        {73, '9'},
    }};
    for (const auto& [code, digit] : kKeypad) {
        if (code == scan)
            return digit;
    }
    return std::nullopt;
}

std::optional<std::int32_t> bizTagLetter(std::uint16_t scan) {
    static constexpr std::array<std::pair<std::uint16_t, char>, 6> kLetters{{
        {30, 'A'},
        {48, 'B'},
        {46, 'C'},
        {32, 'D'},
        {18, 'E'},
        {33, 'F'},
    }};
    for (const auto& [code, letter] : kLetters) {
        if (code == scan)
            return letter;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> TokenForKey(const RawKeyboardRecord& key) {
    const std::uint16_t vk = key.virtualKey;
    const std::uint16_t scan = key.makeCode;
    if ((key.flags & kBizTagKeyBreak) != 0 || vk == 255 || bizTagIsModifierOrLock(vk))
        return std::nullopt;
    if (vk == 13 || scan == 28)
        return 13;
    if (scan >= 2 && scan <= 10)
        return scan + 47;
    if (scan == 11)
        return '0';
    if (auto letter = bizTagLetter(scan))
        return letter;
    if ((key.flags & kBizTagKeyE0) == 0) {
        if (auto digit = bizTagKeypadDigit(scan))
            return digit;
    }
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'F'))
        return vk;
    if (vk >= 96 && vk <= 105)
        return vk - 48;
    return -1;
}

BizTagRawInputChannel::BizTagRawInputChannel(RawInputPlatform& platform, std::uintptr_t window)
    : _platform(platform), _window(window) {
    _channel = std::make_unique<HostMethodChannel>(
        QString::fromLatin1(kName),
        [this](const ChannelMethodCall& call, std::shared_ptr<HostPendingReply> reply) {
            if (call.method != "setEnabled") {
                reply->notImplemented();
                return;
            }
            const ChannelValue* value = call.arguments.find("enabled");
            const bool* enabled = value ? value->asBool() : nullptr;
            if (!enabled) {
                reply->error("invalid_argument", "setEnabled requires a boolean enabled argument");
                return;
            }
            if (*enabled == _enabled) {
                reply->success();
                return;
            }
            std::uint32_t error = 0;
            if (*enabled) {
                if (_window != 0 && _platform.isWindow(_window) &&
                    _platform.registerKeyboards(_window, error)) {
                    _enabled = true;
                    reply->success();
                    return;
                }
            } else {
                const bool removed = _platform.removeKeyboards(error);
                _enabled = false;
                if (removed) {
                    reply->success();
                    return;
                }
            }
            reply->error("raw_input_registration_failed", "Unable to update Raw Input keyboard registration",
                         static_cast<std::int32_t>(error));
        });
}

BizTagRawInputChannel::~BizTagRawInputChannel() {
    if (_enabled) {
        std::uint32_t ignored = 0;
        _platform.removeKeyboards(ignored);
    }
    _enabled = false;
    _channel.reset();
}

bool BizTagRawInputChannel::HandleRawInput(std::uintptr_t input) {
    if (!_enabled || input == 0)
        return false;
    const std::optional<RawInputRecord> record = _platform.readInput(input);
    if (!record || !record->keyboard)
        return false;
    if (const auto token = TokenForKey(record->key))
        SendKeyToken(record->device, *token, _platform.tickCountMs());
    return true;
}

void BizTagRawInputChannel::HandleDeviceChange(std::uintptr_t change, std::uint64_t device) {
    if (!_enabled)
        return;
    if (change == kBizTagDeviceArrival)
        SendDeviceChange(device, "arrived");
    else if (change == kBizTagDeviceRemoval)
        SendDeviceChange(device, "removed");
}

void BizTagRawInputChannel::SendKeyToken(std::uint64_t device, std::int32_t token,
                                         std::uint64_t timestampMs) {
    if (!_enabled || !_channel)
        return;
    _channel->invokeMethod("key", ChannelMap{
                                      {"deviceId", static_cast<std::int64_t>(device)},
                                      {"timestampMs", static_cast<std::int64_t>(timestampMs)},
                                      {"token", token},
                                  });
}

void BizTagRawInputChannel::SendDeviceChange(std::uint64_t device, const char* change) {
    if (!_enabled || !_channel)
        return;
    _channel->invokeMethod("deviceChange", ChannelMap{
                                               {"change", change},
                                               {"deviceId", static_cast<std::int64_t>(device)},
                                           });
}
