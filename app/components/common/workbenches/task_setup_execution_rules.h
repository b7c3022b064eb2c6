#pragma once

#include "model/dispatch/task_setup_execution_vo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class TaskVo;
struct ScheduleReleaseStageVo;

// The rules of the setup execution form: which facts may be registered, what a new fact
// holds and which completion times are accepted.
namespace task_setup {

inline constexpr const char* kPreparation = "PREPARATION_COMPLETED";
inline constexpr const char* kRelease = "RETENTION_RELEASED";

struct CompletedAt {
    bool accepted = false;
    std::optional<IsoDateTime> value;  // none: left empty
};
// An empty text, or a past wall-clock time "yyyy-MM-ddTHH:mm:ss" with up to six fraction
// digits, without zone, that exists on the calendar.
CompletedAt checkCompletedAt(const QString& typed, const QDateTime& now);

// "登记准备完成": with the write permission, without a stage or on a preparation stage that
// still waits for its fact.
bool offersNew(bool writable, const ScheduleReleaseStageVo* stage);
// "解除保留" on a current fact: a preparation not voided, without a stage or on a dismantling or
// release stage that is still open.
bool offersRelease(bool writable, const TaskSetupExecutionVo& fact, const ScheduleReleaseStageVo* stage);

// The fact's identity across versions: its execution id, else its id.
std::optional<QString> identityOf(const TaskSetupExecutionVo& fact);

TaskSetupExecutionVo newPreparation(const TaskVo& task, const ScheduleReleaseStageVo* stage);
TaskSetupExecutionVo newRelease(const QString& taskId, const TaskSetupExecutionVo& preparation,
                                const ScheduleReleaseStageVo* stage);
// The tooling a release may free: what its preparation still retains, then what it frees.
QStringList releaseChoices(const TaskSetupExecutionVo& pending, const std::vector<TaskSetupExecutionVo>& current);
// "登记准备完成", "纠正解除保留", ...
QString editHeading(const TaskSetupExecutionVo& pending);
QString kindLabel(const std::optional<QString>& kind);

}  // namespace task_setup
