#pragma once

// Windows Raw Input for the keyboards, as the raw-input channel uses it. Windows
// implements it with RegisterRawInputDevices and GetRawInputData (platform/win32); the
// stand-in elsewhere plays scripted records (platform/posix).

#include <cstdint>
#include <optional>

struct RawKeyboardRecord {
    std::uint16_t makeCode = 0;
    std::uint16_t flags = 0;  // RI_KEY_BREAK 1, RI_KEY_E0 2
    std::uint16_t virtualKey = 0;
};

struct RawInputRecord {
    bool keyboard = false;
    std::uint64_t device = 0;
    RawKeyboardRecord key;
};

class RawInputPlatform {
public:
    virtual ~RawInputPlatform() = default;
    virtual bool isWindow(std::uintptr_t window) = 0;
    // Keyboards of usage page 1, usage 6 with device notification, delivered to the window.
    // False with the system error code on failure.
    virtual bool registerKeyboards(std::uintptr_t window, std::uint32_t& error) = 0;
    virtual bool removeKeyboards(std::uint32_t& error) = 0;
    // The record behind a WM_INPUT handle; nullopt when it cannot be read whole.
    virtual std::optional<RawInputRecord> readInput(std::uintptr_t input) = 0;
    virtual std::uint64_t tickCountMs() = 0;
};
