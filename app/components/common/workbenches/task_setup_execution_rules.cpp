#include "components/common/workbenches/task_setup_execution_rules.h"

#include "model/biz/task_vo.h"
#include "model/release/schedule_release_vo.h"

#include <QRegularExpression>

namespace task_setup {

namespace {

bool taskSetupLifecycleIn(const ScheduleReleaseStageVo& stage, std::initializer_list<const char*> lifecycles) {
    for (const char* l : lifecycles) {
        if (stage.lifecycle == QString::fromLatin1(l))
            return true;
    }
    return false;
}

}  // namespace

CompletedAt checkCompletedAt(const QString& typed, const QDateTime& now) {
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {true, std::nullopt};
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d{1,6})?)")));
    if (!shape.match(text).hasMatch())
        return {};
    const std::optional<IsoDateTime> parsed = IsoDateTime::tryParse(text);
    if (!parsed || parsed->isUtc())
        return {};
    // A day past the month's end rolls over when parsed: the written-back text differs.
    const QString whole = text.section(QLatin1Char('.'), 0, 0);
    if (parsed->toString().section(QLatin1Char('.'), 0, 0) != whole)
        return {};
    const IsoDateTime current = IsoDateTime::fromDateTime(now.toLocalTime());
    if (parsed->wallMicroseconds() > current.wallMicroseconds())
        return {};
    return {true, parsed};
}

bool offersNew(bool writable, const ScheduleReleaseStageVo* stage) {
    if (!writable)
        return false;
    if (!stage)
        return true;
    return stage->phase == QStringLiteral("PREPARE") && taskSetupLifecycleIn(*stage, {"DISPATCHED", "COMPLETION_VOIDED"});
}

bool offersRelease(bool writable, const TaskSetupExecutionVo& fact, const ScheduleReleaseStageVo* stage) {
    if (!writable || fact.kind != QString::fromLatin1(kPreparation) || fact.voided.value_or(false))
        return false;
    if (!stage)
        return true;
    return (stage->phase == QStringLiteral("DISMANTLE") || stage->phase == QStringLiteral("TOOL_RELEASE")) &&
           taskSetupLifecycleIn(*stage, {"DISPATCHED", "IN_PROGRESS", "COMPLETION_VOIDED"});
}

std::optional<QString> identityOf(const TaskSetupExecutionVo& fact) {
    return fact.executionId ? fact.executionId : fact.id;
}

TaskSetupExecutionVo newPreparation(const TaskVo& task, const ScheduleReleaseStageVo* stage) {
    TaskSetupExecutionVo fact;
    fact.releaseStageId = stage ? stage->id : std::nullopt;
    fact.taskId = task.id;
    fact.kind = QString::fromLatin1(kPreparation);
    fact.machineId = task.assignedMachineId;
    fact.phaseEmployeeId = stage ? stage->employeeId : std::nullopt;
    fact.voided = false;
    // Only an assignment the task really knows; an unknown one stays unknown.
    if (task.assignedToolingKnown.value_or(false))
        fact.preparedToolingIds = task.assignedToolingIds.value_or(QStringList());
    return fact;
}

TaskSetupExecutionVo newRelease(const QString& taskId, const TaskSetupExecutionVo& preparation,
                                const ScheduleReleaseStageVo* stage) {
    TaskSetupExecutionVo fact;
    fact.releaseStageId = stage ? stage->id : std::nullopt;
    fact.taskId = taskId;
    fact.preparationId = identityOf(preparation);
    fact.kind = QString::fromLatin1(kRelease);
    fact.phaseEmployeeId = stage ? stage->employeeId : std::nullopt;
    fact.voided = false;
    fact.releasedToolingIds = QStringList();
    return fact;
}

QStringList releaseChoices(const TaskSetupExecutionVo& pending, const std::vector<TaskSetupExecutionVo>& current) {
    QStringList out;
    for (const TaskSetupExecutionVo& fact : current) {
        if (fact.kind == QString::fromLatin1(kPreparation) && pending.preparationId &&
            identityOf(fact) == pending.preparationId) {
            for (const QString& id : fact.retainedToolingIds.value_or(QStringList())) {
                if (!out.contains(id))
                    out << id;
            }
        }
    }
    for (const QString& id : pending.releasedToolingIds.value_or(QStringList())) {
        if (!out.contains(id))
            out << id;
    }
    return out;
}

QString kindLabel(const std::optional<QString>& kind) {
    return kind == QString::fromLatin1(kRelease) ? QStringLiteral("解除保留") : QStringLiteral("准备完成");
}

QString editHeading(const TaskSetupExecutionVo& pending) {
    return (pending.id ? QStringLiteral("纠正") : QStringLiteral("登记")) + kindLabel(pending.kind);
}

}  // namespace task_setup
