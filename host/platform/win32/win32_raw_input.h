#pragma once

#include "platform/raw_input.h"

// Raw Input on Windows: RegisterRawInputDevices and GetRawInputData, plain Win32.
class Win32RawInput final : public RawInputPlatform {
public:
    bool isWindow(std::uintptr_t window) override;
    bool registerKeyboards(std::uintptr_t window, std::uint32_t& error) override;
    bool removeKeyboards(std::uint32_t& error) override;
    std::optional<RawInputRecord> readInput(std::uintptr_t input) override;
    std::uint64_t tickCountMs() override;
};
