#include "utils/theme_provider.h"
#include "utils/app_text_styles.h"

#include <gtest/gtest.h>

namespace {

TEST(AppTextStyles, SizesWeightsColourAndFonts) {
    const std::tuple<TextStyle (*)(), int, int> cases[] = {
        {&AppTextStyles::caption, 12, 400},    {&AppTextStyles::body, 14, 400},
        {&AppTextStyles::bodyStrong, 14, 600}, {&AppTextStyles::bodyLarge, 18, 400},
        {&AppTextStyles::subtitle, 20, 600},   {&AppTextStyles::title, 28, 600},
        {&AppTextStyles::titleLarge, 40, 600}, {&AppTextStyles::display, 68, 600},
    };
    for (const auto& [style, size, weight] : cases) {
        const TextStyle s = style();
        EXPECT_EQ(s.font.pixelSize(), size);
        EXPECT_EQ(static_cast<int>(s.font.weight()), weight);
        EXPECT_EQ(s.color.rgba(), 0xE4000000u);
        EXPECT_EQ(s.font.families(),
                  QStringList({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans SC"),
                               QStringLiteral("PingFang SC"), QStringLiteral("sans-serif")}));
    }
    EXPECT_EQ(AppTextStyles::sizeMini(), 10);
    EXPECT_EQ(AppTextStyles::sizeSmall(), 12);
    EXPECT_EQ(AppTextStyles::sizeCaption(), 13);
    EXPECT_EQ(AppTextStyles::sizeNormal(), 14);
    EXPECT_EQ(AppTextStyles::sizeInfo(), 16);
    EXPECT_EQ(AppTextStyles::sizeTitle(), 18);
}

TEST(ThemeProvider, GettersReadTheCurrentTheme) {
    const AppTheme saved = ThemeProvider::theme();
    EXPECT_EQ(ThemeProvider::theme().textSecondary.rgba(), 0x9E000000u);
    EXPECT_EQ(ThemeProvider::placeholderTextColor().color.rgba(), 0x72000000u);
    EXPECT_EQ(ThemeProvider::placeholderTextColor().font.pixelSize(), 14);
    const TextStyle dialog = ThemeProvider::dialogContent();
    EXPECT_EQ(dialog.font.pixelSize(), 16);
    EXPECT_EQ(dialog.font.weight(), ThemeProvider::body().font.weight());

    AppTheme changed = AppTheme::light();
    changed.typography.title.color = QColor(Qt::blue);
    changed.typography.body.font.setWeight(QFont::Bold);
    changed.textTertiary = QColor(Qt::red);
    ThemeProvider::setTheme(changed);
    EXPECT_EQ(ThemeProvider::title().color, QColor(Qt::blue));
    EXPECT_EQ(ThemeProvider::dialogContent().font.weight(), QFont::Bold);
    EXPECT_EQ(ThemeProvider::placeholderTextColor().color, QColor(Qt::red));
    ThemeProvider::setTheme(saved);
}

}  // namespace
