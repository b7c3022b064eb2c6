#include "platform/posix/scripted_raw_input.h"

bool ScriptedRawInput::isWindow(std::uintptr_t window) {
    return window != 0 && window == _liveWindow;
}

bool ScriptedRawInput::registerKeyboards(std::uintptr_t window, std::uint32_t& error) {
    ++_registrations;
    if (_failure != 0) {
        error = _failure;
        _failure = 0;
        return false;
    }
    _registeredWindow = window;
    return true;
}

bool ScriptedRawInput::removeKeyboards(std::uint32_t& error) {
    ++_removals;
    if (_failure != 0) {
        error = _failure;
        _failure = 0;
        return false;
    }
    _registeredWindow = 0;
    return true;
}

std::optional<RawInputRecord> ScriptedRawInput::readInput(std::uintptr_t input) {
    const auto found = _records.find(input);
    if (found == _records.end())
        return std::nullopt;
    RawInputRecord record = found->second;
    _records.erase(found);
    return record;
}

std::uintptr_t ScriptedRawInput::queue(const RawInputRecord& record) {
    const std::uintptr_t handle = _nextHandle++;
    _records.emplace(handle, record);
    return handle;
}
