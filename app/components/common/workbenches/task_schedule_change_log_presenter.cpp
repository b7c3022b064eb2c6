#include "components/common/workbenches/task_schedule_change_log_presenter.h"

#include "model/biz/task_process_vo.h"
#include "model/dispatch/task_schedule_change_log_vo.h"
#include "utils/iso_date_time.h"

namespace task_schedule_change_log {

QString pad2(int value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QString pad4(int value) {
    return QString::number(value).rightJustified(4, QLatin1Char('0'));
}

}  // namespace task_schedule_change_log

TaskScheduleChangeLogResourceKind taskScheduleChangeLogResourceKind(const std::optional<QString>& scheduleType) {
    using Kind = TaskScheduleChangeLogResourceKind;
    const QString t = scheduleType.value_or(QString()).trimmed().toLower();
    if (t.isEmpty())
        return Kind::unknown;
    if (t == QStringLiteral("tooling"))
        return Kind::tooling;
    for (const char* exact : {"e", "emp", "employe", "employee", "user"}) {
        if (t == QLatin1String(exact))
            return Kind::employe;
    }
    if (t.contains(QStringLiteral("employe")) || t.contains(QStringLiteral("员工")))
        return Kind::employe;
    for (const char* exact : {"m", "mac", "machine", "device"}) {
        if (t == QLatin1String(exact))
            return Kind::machine;
    }
    if (t.contains(QStringLiteral("machine")) || t.contains(QStringLiteral("device")) ||
        t.contains(QStringLiteral("设备")) || t.contains(QStringLiteral("机器")))
        return Kind::machine;
    return Kind::unknown;
}

QString taskScheduleChangeLogTypeLabel(const std::optional<QString>& scheduleType) {
    switch (taskScheduleChangeLogResourceKind(scheduleType)) {
        case TaskScheduleChangeLogResourceKind::employe:
            return QStringLiteral("员工");
        case TaskScheduleChangeLogResourceKind::machine:
            return QStringLiteral("设备");
        case TaskScheduleChangeLogResourceKind::tooling:
            return QStringLiteral("工装");
        case TaskScheduleChangeLogResourceKind::unknown:
            break;
    }
    const QString t = scheduleType.value_or(QString()).trimmed();
    return t.isEmpty() ? QStringLiteral("-") : t;
}

QString taskScheduleChangeLogProcessName(const TaskScheduleChangeLogVo& entry,
                                         const std::optional<std::vector<TaskProcessVo>>& processes) {
    const QString id = entry.baseProcessId.value_or(QString()).trimmed();
    if (id.isEmpty())
        return QStringLiteral("整张派工单");
    if (!processes)
        return id;
    for (const TaskProcessVo& process : *processes) {
        if (process.baseProcessId != id)
            continue;
        const QString name = process.processName.value_or(QString()).trimmed();
        if (name.isEmpty())
            return id;
        if (!process.groupNo)
            return name;
        return QStringLiteral("工序组") + QString::number(*process.groupNo) + QStringLiteral(" · ") + name;
    }
    return id;
}

QString taskScheduleChangeLogDateText(const std::optional<QString>& createDate) {
    using task_schedule_change_log::pad2;
    const QString text = createDate.value_or(QString()).trimmed();
    if (text.isEmpty())
        return QStringLiteral("-");
    const std::optional<IsoDateTime> parsed = IsoDateTime::tryParse(text);
    if (!parsed)
        return text;
    return task_schedule_change_log::pad4(parsed->year()) + QLatin1Char('-') + pad2(parsed->month()) +
           QLatin1Char('-') + pad2(parsed->day()) + QLatin1Char(' ') + pad2(parsed->hour()) + QLatin1Char(':') +
           pad2(parsed->minute());
}

QStringList taskScheduleChangeLogIds(const std::optional<QStringList>& ids) {
    QStringList out;
    if (!ids)
        return out;
    for (const QString& id : *ids) {
        const QString t = id.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

TaskScheduleChangeLogValue taskScheduleChangeLogValue(TaskScheduleChangeLogResourceKind kind,
                                                      const std::optional<QStringList>& values,
                                                      const std::optional<bool>& known) {
    TaskScheduleChangeLogValue out;
    if (kind == TaskScheduleChangeLogResourceKind::tooling && (!values || values->isEmpty())) {
        out.text = known.value_or(false) ? QStringLiteral("明确无选择") : QStringLiteral("未知");
        return out;
    }
    out.ids = taskScheduleChangeLogIds(values);
    if (out.ids.isEmpty())
        out.text = QStringLiteral("-");
    return out;
}
