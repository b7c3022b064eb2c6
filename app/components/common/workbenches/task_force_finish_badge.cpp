#include "components/common/workbenches/task_force_finish_badge.h"

#include "components/common/workbenches/task_card_rules.h"
#include "model/biz/task_vo.h"

#include <QGridLayout>

TaskForceFinishBadge::TaskForceFinishBadge(const TaskVo& task, QWidget* child, int dotSize, int dotOffset,
                                           QWidget* parent)
    : QWidget(parent), _child(child), _dotSize(dotSize), _dotOffset(dotOffset) {
    setObjectName(QStringLiteral("task-force-finish-badge"));
    auto* layout = new QGridLayout(this);
    // Room for the dot beyond the chip's corner.
    layout->setContentsMargins(0, dotOffset, dotOffset, 0);
    layout->addWidget(child, 0, 0);
    const std::optional<QString> reason = task_card::forceFinishReason(task);
    if (!reason)
        return;
    child->setToolTip(QStringLiteral("强制关闭理由：") + *reason);
    _dot = new QWidget(this);
    _dot->setObjectName(QStringLiteral("task-force-finish-dot"));
    _dot->setAttribute(Qt::WA_StyledBackground);
    _dot->setFixedSize(dotSize, dotSize);
    _dot->setStyleSheet(QStringLiteral("#task-force-finish-dot{background:#E53935;border:1px solid white;"
                                       "border-radius:%1px;}")
                            .arg(dotSize / 2));
    _dot->setToolTip(child->toolTip());
    _dot->raise();
}

void TaskForceFinishBadge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeDot();
}

void TaskForceFinishBadge::placeDot() {
    if (!_dot)
        return;
    // The dot's corner sits `dotOffset` beyond the chip's top-right corner.
    const QRect chip = _child->geometry();
    _dot->move(chip.right() + 1 + _dotOffset - _dotSize, chip.top() - _dotOffset);
    _dot->raise();
}
