#include "utils/app_text_styles.h"

#include <QStringList>
#include <cmath>

TextStyle AppTextStyles::style(double designPixels, int weight) {
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans SC"),
                      QStringLiteral("PingFang SC"), QStringLiteral("sans-serif")});
    font.setPixelSize(static_cast<int>(std::lround(scale(designPixels))));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return TextStyle{font, QColor::fromRgba(0xE4000000)};
}

TextStyle AppTextStyles::caption() {
    return style(12, 400);
}
TextStyle AppTextStyles::body() {
    return style(14, 400);
}
TextStyle AppTextStyles::bodyStrong() {
    return style(14, 600);
}
TextStyle AppTextStyles::bodyLarge() {
    return style(18, 400);
}
TextStyle AppTextStyles::subtitle() {
    return style(20, 600);
}
TextStyle AppTextStyles::title() {
    return style(28, 600);
}
TextStyle AppTextStyles::titleLarge() {
    return style(40, 600);
}
TextStyle AppTextStyles::display() {
    return style(68, 600);
}
