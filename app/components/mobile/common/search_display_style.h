#pragma once

#include <QColor>
#include <QFrame>
#include <QLayout>
#include <QWidget>

// The colours the mobile list, its searches and its sheets share.
namespace mobile_list_colors {
inline QColor blue() {
    return QColor(0x2B, 0x85, 0xE4);
}
// "暂无数据", "加载中...", hints.
inline QColor lightGrey() {
    return QColor(0xB4, 0xB4, 0xB4);
}
inline QColor nearBlack() {
    return QColor(0x33, 0x33, 0x33);
}
inline QColor divider() {
    return QColor(0xE6, 0xE6, 0xE6);
}
}  // namespace mobile_list_colors

// How a local search draws itself: a compact label for search bars, a labelled row for
// the filter drawer, a validated field for form pickers.
enum class SearchDisplayStyle { dropdown, rowCell, formCell };

// The small drop-down arrow after a compact search label.
class SearchArrowIcon : public QWidget {
    Q_OBJECT
public:
    explicit SearchArrowIcon(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
};

// A row or box of a sheet or search that answers a tap (a press and release inside it).
class MobileTapArea : public QFrame {
    Q_OBJECT
public:
    explicit MobileTapArea(QWidget* parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool _pressed = false;
};

// A thin horizontal line.
QFrame* mobileDivider(QWidget* parent, const QColor& color = mobile_list_colors::divider());

// Empties a layout whose widgets are rebuilt: they are hidden, renamed so that no lookup
// finds them, and deleted later (a slot of one of them may be running).
void clearMobileLayout(QLayout* layout);

class QPushButton;
// A stadium-shaped option button of the drawer filters, 66 wide; blue while picked.
QPushButton* mobileOptionButton(const QString& text, bool picked, QWidget* parent);
