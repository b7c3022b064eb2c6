#include "components/mobile/common/mobile_flow_layout.h"

#include <QWidget>
#include <algorithm>

MobileFlowLayout::MobileFlowLayout(QWidget* parent, int hSpacing, int vSpacing, Qt::Alignment alignment)
    : QLayout(parent), _hSpacing(hSpacing), _vSpacing(vSpacing), _flowAlignment(alignment) {
    setContentsMargins(0, 0, 0, 0);
}

MobileFlowLayout::~MobileFlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void MobileFlowLayout::addItem(QLayoutItem* item) {
    _items.append(item);
}

QLayoutItem* MobileFlowLayout::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* MobileFlowLayout::takeAt(int index) {
    return index >= 0 && index < _items.size() ? _items.takeAt(index) : nullptr;
}

int MobileFlowLayout::heightForWidth(int width) const {
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize MobileFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize MobileFlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? _hSpacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void MobileFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

void MobileFlowLayout::clear() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

int MobileFlowLayout::doLayout(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Lines first, then each line placed: packing to the right needs the line's width.
    struct Line {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines(1);
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint().boundedTo(
            QSize(area.width() > 0 ? area.width() : QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        Line& line = lines.last();
        const int needed = line.items.isEmpty() ? hint.width() : line.width + _hSpacing + hint.width();
        if (!line.items.isEmpty() && needed > area.width()) {
            lines.append(Line{{item}, hint.width(), hint.height()});
            continue;
        }
        line.items.append(item);
        line.width = needed;
        line.height = std::max(line.height, hint.height());
    }
    int y = area.y();
    bool first = true;
    for (const Line& line : lines) {
        if (line.items.isEmpty())
            continue;
        if (!first)
            y += _vSpacing;
        first = false;
        int x = (_flowAlignment & Qt::AlignRight) ? area.right() + 1 - line.width : area.x();
        for (QLayoutItem* item : line.items) {
            const QSize hint = item->sizeHint().boundedTo(
                QSize(area.width() > 0 ? area.width() : QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (line.height - hint.height()) / 2), hint));
            x += hint.width() + _hSpacing;
        }
        y += line.height;
    }
    const QMargins m = contentsMargins();
    return y - rect.y() + m.bottom();
}
