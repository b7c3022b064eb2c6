#include "platform/win32/win32_raw_input.h"

#include <windows.h>
#include <vector>

bool Win32RawInput::isWindow(std::uintptr_t window) {
    return IsWindow(reinterpret_cast<HWND>(window)) != 0;
}

bool Win32RawInput::registerKeyboards(std::uintptr_t window, std::uint32_t& error) {
    RAWINPUTDEVICE device{1, 6, RIDEV_DEVNOTIFY, reinterpret_cast<HWND>(window)};
    if (RegisterRawInputDevices(&device, 1, sizeof device) == TRUE)
        return true;
    error = GetLastError();
    return false;
}

bool Win32RawInput::removeKeyboards(std::uint32_t& error) {
    RAWINPUTDEVICE device{1, 6, RIDEV_REMOVE, nullptr};
    if (RegisterRawInputDevices(&device, 1, sizeof device) == TRUE)
        return true;
    error = GetLastError();
    return false;
}

std::optional<RawInputRecord> Win32RawInput::readInput(std::uintptr_t input) {
    const auto handle = reinterpret_cast<HRAWINPUT>(input);
    UINT size = 0;
    if (GetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size == 0)
        return std::nullopt;
    std::vector<BYTE> buffer(size, 0);
    UINT read = size;
    if (GetRawInputData(handle, RID_INPUT, buffer.data(), &read, sizeof(RAWINPUTHEADER)) != size)
        return std::nullopt;
    const auto* raw = reinterpret_cast<const RAWINPUT*>(buffer.data());
    RawInputRecord record;
    record.keyboard = raw->header.dwType == RIM_TYPEKEYBOARD;
    record.device = reinterpret_cast<std::uintptr_t>(raw->header.hDevice);
    if (record.keyboard)
        record.key =
            RawKeyboardRecord{raw->data.keyboard.MakeCode, raw->data.keyboard.Flags, raw->data.keyboard.VKey};
    return record;
}

std::uint64_t Win32RawInput::tickCountMs() {
    return GetTickCount64();
}
