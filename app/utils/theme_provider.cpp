#include "utils/theme_provider.h"

#include <cmath>

namespace {

AppTheme& themeProviderCurrent() {
    static AppTheme theme = AppTheme::light();
    return theme;
}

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
    return theme;
}

const AppTheme& ThemeProvider::theme() {
    return themeProviderCurrent();
}

void ThemeProvider::setTheme(AppTheme theme) {
    themeProviderCurrent() = std::move(theme);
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
