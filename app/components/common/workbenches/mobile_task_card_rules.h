#pragma once

#include "components/common/workbenches/task_card_rules.h"

#include <QColor>
#include <QString>

class TaskVo;

// The texts of the phone's task card where they differ from the desktop card.
namespace mobile_task_card {

// The right-hand time item: a label directly followed by its value, or once finished
// "实际完成", the late mark and the finish time.
struct TimeItem {
    QString label;
    QString value;
    QString tooltip;
    QColor color;
    bool finished = false;
    bool late = false;  // " (超时)"
};

TimeItem timeItem(const TaskVo& task, const IsoDateTime& now);
// "37.50%": two decimals, within 0 .. 100; "0.00%" without a target.
QString percentText(const TaskVo& task);
// Whether the planned start falls on today's calendar date.
bool plannedToday(const TaskVo& task, const IsoDateTime& now);
QString todayTooltip(const TaskVo& task);
// "本单周期 …" and "预计返回 …" of an external task; empty for any other.
QStringList externalLines(const TaskVo& task);

}  // namespace mobile_task_card
