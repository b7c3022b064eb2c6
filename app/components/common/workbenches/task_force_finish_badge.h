#pragma once

#include <QWidget>

class TaskVo;

// Wraps a task's status chip: a force-closed task with a reason gets a red dot at the chip's
// top-right corner, and hovering the chip shows "强制关闭理由：" and the reason. Any other
// task shows the chip unchanged.
class TaskForceFinishBadge : public QWidget {
    Q_OBJECT
public:
    TaskForceFinishBadge(const TaskVo& task, QWidget* child, int dotSize = 8, int dotOffset = 3,
                         QWidget* parent = nullptr);

    bool hasDot() const { return _dot != nullptr; }
    QWidget* dot() const { return _dot; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeDot();

    QWidget* _child;
    QWidget* _dot = nullptr;
    int _dotSize;
    int _dotOffset;
};
