#pragma once

#include <QString>
#include <Qt>

struct AppTheme;
class QApplication;
class QFrame;
class QWidget;

// The one place where the theme becomes the look of the app: the application style
// (Fusion with the app's check boxes, radio buttons and 100 ms tooltips), the default font
// and palette, and the application style sheet. Controls choose their look with object
// names and the dynamic properties below; they never set style sheets of their own.
//
//   QPushButton property "buttonStyle": "filled" (primary) or "link"; default otherwise.
//   QLabel property "textRole": "display", "titleLarge", "title", "subtitle", "bodyLarge",
//     "bodyStrong", "body", "caption".
//   QFrame property "surface": "dialog" (white, radius 12), "card" (white, radius 8).
class AppStyleSheet {
public:
    static QString build(const AppTheme& theme);
    // Applies style, font, palette and style sheet to the application.
    static void apply(QApplication& app, const AppTheme& theme);

    // A 1-pixel divider in the theme's stroke colour.
    static QFrame* divider(Qt::Orientation orientation, QWidget* parent);
    // Sets a dynamic style property and makes the style sheet read it again.
    static void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);
};
