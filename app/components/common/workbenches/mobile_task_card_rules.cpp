#include "components/common/workbenches/mobile_task_card_rules.h"

#include "model/biz/task_vo.h"
#include "model/external/external_cycle_value.h"
#include "utils/date_format_utils.h"

#include <cmath>

namespace mobile_task_card {

TimeItem timeItem(const TaskVo& task, const IsoDateTime& now) {
    TimeItem out;
    const TaskTiming t = task_card::timing(task, now);
    out.color = task_card::remainingColor(t.status);
    if (task.finishTime) {
        out.finished = true;
        out.label = QStringLiteral("实际完成");
        out.value = task_card::dateTimeText(task.finishTime);
        out.late = t.finishMargin && *t.finishMargin < 0;
        out.color = QColor(0x95, 0xA5, 0xA6);
        return out;
    }
    const bool external = task_card::externalByStock(task);
    const QString cycle = ExternalCycleValue::display(task.externalCycleSeconds);
    if (task.planTime) {
        out.label = t.status == RemainingStatus::isUrgent ? QStringLiteral("已超时:") : QStringLiteral("剩余时间:");
        out.value = DateFormatUtils::formatDuration(std::llabs(t.remaining.value_or(0)));
        if (external)
            out.tooltip = QStringLiteral("预计返回：") + ExternalCycleValue::dateMinute(task.planTime) +
                          QStringLiteral("（北京） · 周期 ") + cycle;
        else
            out.tooltip = QStringLiteral("计划完工：") + task_card::dateTimeText(task.planTime);
        return out;
    }
    if (!task.plannedStartTime) {
        out.label = QStringLiteral("已耗时:");
        out.value = QStringLiteral("未知");
        out.tooltip = QStringLiteral("开始时间：未填写");
        return out;
    }
    out.tooltip = QStringLiteral("开始时间：") + task_card::dateTimeText(task.plannedStartTime);
    const qint64 since = task_card::secondsBetween(*task.plannedStartTime, now);
    if (since < 0) {
        out.label = QStringLiteral("未开始");
        return out;
    }
    out.label = QStringLiteral("已耗时:");
    out.value = DateFormatUtils::formatDuration(since);
    return out;
}

QString percentText(const TaskVo& task) {
    return QString::number(task_card::progressPercent(task), 'f', 2) + QLatin1Char('%');
}

bool plannedToday(const TaskVo& task, const IsoDateTime& now) {
    return task.plannedStartTime && task.plannedStartTime->year() == now.year() &&
           task.plannedStartTime->month() == now.month() && task.plannedStartTime->day() == now.day();
}

QString todayTooltip(const TaskVo& task) {
    if (task_card::externalByStock(task))
        return QStringLiteral("周期起点：") + ExternalCycleValue::dateMinute(task.plannedStartTime) +
               QStringLiteral("（北京时间） · 周期 ") + ExternalCycleValue::display(task.externalCycleSeconds);
    const QString actual = task.actualStartTime ? task_card::dateTimeText(task.actualStartTime) : QStringLiteral("未登记");
    return QStringLiteral("计划开始时间：") + task_card::dateTimeText(task.plannedStartTime) + QLatin1Char('\n') +
           QStringLiteral("实际开始时间：") + actual;
}

QStringList externalLines(const TaskVo& task) {
    if (!task_card::externalByStock(task))
        return {};
    return {QStringLiteral("本单周期 ") + ExternalCycleValue::display(task.externalCycleSeconds) + QStringLiteral(" · 起点 ") +
                ExternalCycleValue::dateMinute(task.plannedStartTime),
            QStringLiteral("预计返回 ") + ExternalCycleValue::dateMinute(task.planTime) + QStringLiteral("（北京时间）")};
}

}  // namespace mobile_task_card
