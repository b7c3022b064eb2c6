#pragma once

// The Win32 details of the host's main window and console that Qt does not cover: the
// title bar's dark or light frame and the console of a debugging session. Plain Win32.

#include <cstdint>
#include <optional>

// Whether the user's apps use the dark theme ("AppsUseLightTheme" = 0 under the current
// user's Personalize key); nullopt when the value cannot be read.
std::optional<bool> ReadUserPrefersDarkApps();
// Gives the title bar of `window` (an HWND) the dark or light frame of the user's app
// theme; changes nothing when the theme cannot be read. False when it changed nothing.
bool ApplySystemTheme(std::uintptr_t window);
// The window message after which the theme is applied again (the colourisation changed).
bool IsSystemThemeChangeMessage(std::uint32_t message);

// Creates a console for the process and points the standard streams at it; false when
// no console could be created.
bool OpenDebugConsole();
// The ordinary mode's console: the parent's when there is one, else a new one under a
// debugger, else none. True when the process has a console afterwards.
bool AttachHostConsole();
