#pragma once

#include "platform/raw_input.h"

#include <map>

// The raw-input stand-in off Windows: registration succeeds for a live window unless a
// failure is set, and WM_INPUT handles name records that a test queued.
class ScriptedRawInput final : public RawInputPlatform {
public:
    bool isWindow(std::uintptr_t window) override;
    bool registerKeyboards(std::uintptr_t window, std::uint32_t& error) override;
    bool removeKeyboards(std::uint32_t& error) override;
    std::optional<RawInputRecord> readInput(std::uintptr_t input) override;
    std::uint64_t tickCountMs() override { return _tick; }

    // Script: records behind handles, the window that exists, failures, the clock.
    std::uintptr_t queue(const RawInputRecord& record);
    void setLiveWindow(std::uintptr_t window) { _liveWindow = window; }
    void failNextRegistration(std::uint32_t error) { _failure = error; }
    void setTick(std::uint64_t tick) { _tick = tick; }
    int registrations() const { return _registrations; }
    int removals() const { return _removals; }
    std::uintptr_t registeredWindow() const { return _registeredWindow; }

private:
    std::map<std::uintptr_t, RawInputRecord> _records;
    std::uintptr_t _nextHandle = 0x1000;
    std::uintptr_t _liveWindow = 0;
    std::uintptr_t _registeredWindow = 0;
    std::uint32_t _failure = 0;
    std::uint64_t _tick = 0;
    int _registrations = 0;
    int _removals = 0;
};
