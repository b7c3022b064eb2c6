#include "platform/win32/win32_window_support.h"

// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <dwmapi.h>
#include <io.h>
#include <cstdio>
#include <iostream>

namespace {

// Not in every SDK's headers: the attribute of the immersive dark frame.
constexpr DWORD kWin32WindowDarkModeAttribute = 20;

}  // namespace

std::optional<bool> ReadUserPrefersDarkApps() {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return value == 0;
}

bool ApplySystemTheme(std::uintptr_t window) {
    const std::optional<bool> dark = ReadUserPrefersDarkApps();
    if (!dark)
        return false;
    const BOOL useDark = *dark ? TRUE : FALSE;
    return SUCCEEDED(DwmSetWindowAttribute(reinterpret_cast<HWND>(window), kWin32WindowDarkModeAttribute,
                                           &useDark, sizeof useDark));
}

bool IsSystemThemeChangeMessage(std::uint32_t message) {
    return message == WM_DWMCOLORIZATIONCOLORCHANGED;
}

bool OpenDebugConsole() {
    if (!AllocConsole())
        return false;
    FILE* stream = nullptr;
    if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio(true);
    return true;
}

bool AttachHostConsole() {
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* stream = nullptr;
        freopen_s(&stream, "CONOUT$", "w", stdout);
        freopen_s(&stream, "CONOUT$", "w", stderr);
        std::ios::sync_with_stdio(true);
        return true;
    }
    return IsDebuggerPresent() && OpenDebugConsole();
}
