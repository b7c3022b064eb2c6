#include "utils/theme_provider.h"

#include "utils/app_scope.h"

#include <cmath>

namespace {

// The theme the app shell set in the installed app scope.
struct ThemeProviderTheme {
    AppTheme theme;
};

}  // namespace

AppTheme AppTheme::light() {
    AppTheme theme;
    theme.typography =
        Typography{AppTextStyles::display(),  AppTextStyles::titleLarge(), AppTextStyles::title(),
                   AppTextStyles::subtitle(), AppTextStyles::bodyLarge(),  AppTextStyles::bodyStrong(),
                   AppTextStyles::body(),     AppTextStyles::caption()};
    theme.textPrimary = QColor::fromRgba(0xE4000000);
    theme.textSecondary = QColor::fromRgba(0x9E000000);
    theme.textTertiary = QColor::fromRgba(0x72000000);
    theme.textDisabled = QColor::fromRgba(0x5C000000);
    theme.accent = AccentColor{QColor::fromRgba(0xFF004A83), QColor::fromRgba(0xFF005494), QColor::fromRgba(0xFF0066B4),
                               QColor::fromRgba(0xFF0078D4), QColor::fromRgba(0xFF268CDA), QColor::fromRgba(0xFF4CA0E0),
                               QColor::fromRgba(0xFF60ABE4)};
    theme.fontFamilies = {QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans SC"), QStringLiteral("PingFang SC"),
                          QStringLiteral("sans-serif")};
    theme.primary = QColor::fromRgba(0xFF3780F4);
    theme.primaryHover = QColor::fromRgba(0xFF5C9AFF);
    theme.disabledFill = QColor::fromRgba(0x37000000);
    theme.disabledCheck = QColor::fromRgba(0x5C000000);
    theme.stroke = QColor::fromRgba(0xFFD1D5DB);
    return theme;
}

const AppTheme& ThemeProvider::theme() {
    static const AppTheme light = AppTheme::light();
    AppScope* scope = AppScope::current();
    const ThemeProviderTheme* set = scope ? scope->find<ThemeProviderTheme>() : nullptr;
    return set ? set->theme : light;
}

void ThemeProvider::setTheme(AppTheme theme) {
    AppScope::require().service<ThemeProviderTheme>().theme = std::move(theme);
}

TextStyle ThemeProvider::dialogContent() {
    TextStyle style = body();
    style.font.setPixelSize(static_cast<int>(std::lround(AppTextStyles::scale(16))));
    return style;
}

TextStyle ThemeProvider::placeholderTextColor() {
    TextStyle style = body();
    style.color = theme().textTertiary;
    return style;
}
