#pragma once

#include <QColor>
#include <QFont>

// A text style: the font and its colour.
struct TextStyle {
    QFont font;
    QColor color;
};

// The app's fixed text styles and font sizes. Sizes are design pixels passed
// through scale(); Qt's logical pixels already follow the screen's density, so the
// design sizes are used as they stand.
class AppTextStyles {
public:
    static double scale(double designPixels) { return designPixels; }

    static TextStyle caption();     // 12, regular
    static TextStyle body();        // 14, regular
    static TextStyle bodyStrong();  // 14, semibold
    static TextStyle bodyLarge();   // 18, regular
    static TextStyle subtitle();    // 20, semibold
    static TextStyle title();       // 28, semibold
    static TextStyle titleLarge();  // 40, semibold
    static TextStyle display();     // 68, semibold

    static double sizeMini() { return scale(10); }
    static double sizeSmall() { return scale(12); }
    static double sizeCaption() { return scale(13); }
    static double sizeNormal() { return scale(14); }
    static double sizeInfo() { return scale(16); }
    static double sizeTitle() { return scale(18); }

    // A style of the given design size and CSS weight in the app's colour and font list.
    static TextStyle style(double designPixels, int weight);
};
