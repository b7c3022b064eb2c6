#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TaskProcessVo;
struct TaskScheduleChangeLogVo;

// The kind of resource an assignment log entry names.
enum class TaskScheduleChangeLogResourceKind { employe, machine, tooling, unknown };

// The shared rules of the assignment log's views ("指派日志"); pure.
TaskScheduleChangeLogResourceKind taskScheduleChangeLogResourceKind(const std::optional<QString>& scheduleType);
// "员工", "设备", "工装", else the text trimmed or "-".
QString taskScheduleChangeLogTypeLabel(const std::optional<QString>& scheduleType);
// "整张派工单", the process's name (with its group "工序组" n " · "), or the id itself.
QString taskScheduleChangeLogProcessName(const TaskScheduleChangeLogVo& entry,
                                         const std::optional<std::vector<TaskProcessVo>>& processes);
// "yyyy-MM-dd HH:mm" of an ISO-8601 text, fields as written; the text itself when it is no date;
// "-" when empty.
QString taskScheduleChangeLogDateText(const std::optional<QString>& createDate);
// The ids trimmed, blanks dropped; order and repeats kept.
QStringList taskScheduleChangeLogIds(const std::optional<QStringList>& ids);

// What an old or new value cell shows: a text, or one chip per id.
struct TaskScheduleChangeLogValue {
    std::optional<QString> text;
    QStringList ids;
};
TaskScheduleChangeLogValue taskScheduleChangeLogValue(TaskScheduleChangeLogResourceKind kind,
                                                      const std::optional<QStringList>& values,
                                                      const std::optional<bool>& known);

namespace task_schedule_change_log {
QString pad2(int value);
QString pad4(int value);
}  // namespace task_schedule_change_log
