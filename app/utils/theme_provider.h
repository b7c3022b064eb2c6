#pragma once

#include "utils/app_text_styles.h"

#include <QColor>
#include <QStringList>

// An accent colour with its shades, darkest to lightest.
struct AccentColor {
    QColor darkest;
    QColor darker;
    QColor dark;
    QColor normal;
    QColor light;
    QColor lighter;
    QColor lightest;
};

// The app's theme: its typography and text colours. The app shell sets it when it
// builds the light theme, from which the application style sheet is made.
struct AppTheme {
    struct Typography {
        TextStyle display;
        TextStyle titleLarge;
        TextStyle title;
        TextStyle subtitle;
        TextStyle bodyLarge;
        TextStyle bodyStrong;
        TextStyle body;
        TextStyle caption;
    };
    Typography typography;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor textDisabled;
    // The toolkit's blue swatch (normal 0xFF0078D4).
    AccentColor accent;
    // "Microsoft YaHei", "Noto Sans SC", "PingFang SC", "sans-serif".
    QStringList fontFamilies;
    // The primary action colour of filled buttons, checked boxes and switches.
    QColor primary;
    QColor primaryHover;
    // Fill of a disabled filled button (0x37000000) and of a disabled checked box (0x5C000000).
    QColor disabledFill;
    QColor disabledCheck;
    // Borders of buttons and boxes, and dividers.
    QColor stroke;

    // Typography from AppTextStyles and the text colours 0xE4, 0x9E, 0x72 and 0x5C black.
    static AppTheme light();
};

// Static access to the current theme; each getter reads it at the time of the call. The
// theme set belongs to the installed app scope; without one it is the light theme.
class ThemeProvider {
public:
    static const AppTheme& theme();
    static void setTheme(AppTheme theme);

    static TextStyle title() { return theme().typography.title; }
    static TextStyle subtitle() { return theme().typography.subtitle; }
    static TextStyle body() { return theme().typography.body; }
    static TextStyle bodyStrong() { return theme().typography.bodyStrong; }
    static TextStyle bodyLarge() { return theme().typography.bodyLarge; }
    static TextStyle caption() { return theme().typography.caption; }
    // body at 16 design pixels.
    static TextStyle dialogContent();
    // body in the tertiary text colour.
    static TextStyle placeholderTextColor();
};
