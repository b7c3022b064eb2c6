#include "components/desktop/common/clickable_frame.h"

#include <QMouseEvent>

ClickableFrame::ClickableFrame(std::function<void()> onClick, QWidget* parent)
    : QFrame(parent), _onClick(std::move(onClick)) {
    if (_onClick)
        setCursor(Qt::PointingHandCursor);
}

void ClickableFrame::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onClick)
        _onClick();
}
