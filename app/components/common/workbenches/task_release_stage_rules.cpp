#include "components/common/workbenches/task_release_stage_rules.h"

#include "model/dispatch/dispatch_labels.h"
#include "model/release/schedule_release_vo.h"
#include "utils/decimal.h"
#include "utils/iso_date_time.h"

#include <QTimeZone>
#include <algorithm>

namespace release_stage {

namespace {

QString releaseStageName(const NameLookup& names, const char* ns, const std::optional<QString>& id) {
    if (!id || id->isEmpty())
        return QStringLiteral("未指派 / 未知");
    const std::optional<QString> found = names ? names(QString::fromLatin1(ns), *id) : std::nullopt;
    return found ? *found : QStringLiteral("历史名称待核实");
}

QString releaseStageText(const std::optional<QString>& text, const QString& none) {
    return text && !text->isEmpty() ? *text : none;
}

QString releaseStageAmount(const std::optional<Decimal>& amount) {
    return amount ? amount->toString() : QStringLiteral("未知");
}

QString releaseStageUnit(const NameLookup& names, const std::optional<QString>& id, const QString& none) {
    if (!id || id->isEmpty())
        return none;
    const std::optional<QString> found = names ? names(QStringLiteral("unit"), *id) : std::nullopt;
    return found ? *found : none;
}

}  // namespace

JsonObject pageBody(const JsonObject& conditions, qint64 begin) {
    JsonObject body = conditions;
    body.insert(QStringLiteral("pageSize"), JsonValue(kPageSize));
    if (begin > 0)
        body.insert(QStringLiteral("begin"), JsonValue(begin));
    return body;
}

JsonObject dispatchCheckBody(const QString& taskId) {
    JsonObject body;
    body.insert(QStringLiteral("begin"), JsonValue(qint64(0)));
    body.insert(QStringLiteral("pageSize"), JsonValue(qint64(1)));
    body.insert(QStringLiteral("simple#taskId"), JsonValue(taskId));
    body.insert(QStringLiteral("in#phase"),
                JsonValue(JsonArray{JsonValue(QStringLiteral("PROCESSING")), JsonValue(QStringLiteral("EXTERNAL_CYCLE"))}));
    return body;
}

qint64 previousBegin(qint64 begin, qint64 total) {
    return std::clamp(begin - kPageSize, qint64(0), std::max(qint64(0), total));
}

bool hasPrevious(qint64 begin) {
    return begin >= 1;
}

bool hasNext(qint64 begin, qint64 total) {
    return begin + kPageSize < total;
}

QString pagerText(qint64 begin, qint64 rows, qint64 total) {
    if (rows <= 0)
        return QStringLiteral("共 %1 条").arg(total);
    return QStringLiteral("%1-%2 / 共 %3 条").arg(begin + 1).arg(begin + rows).arg(total);
}

bool isOpen(const ScheduleReleaseStageVo& stage) {
    const QString l = stage.lifecycle.value_or(QString());
    return l == u"DISPATCHED" || l == u"IN_PROGRESS" || l == u"COMPLETION_VOIDED";
}

QString setupAction(const ScheduleReleaseStageVo& stage) {
    const QString p = stage.phase.value_or(QString());
    if (p != u"PREPARE" && p != u"DISMANTLE" && p != u"TOOL_RELEASE")
        return QString();
    return isOpen(stage) ? QStringLiteral("登记阶段完成 / 查看事实") : QStringLiteral("查看普通事实");
}

bool offersMaintain(const ScheduleReleaseStageVo& stage, bool mayMaintain) {
    return mayMaintain && isOpen(stage);
}

QString maintainEmployeeLabel(const std::optional<QString>& phase) {
    if (phase == QStringLiteral("EXTERNAL_CYCLE"))
        return QString();
    return phase == QStringLiteral("PROCESSING") ? QStringLiteral("本次加工员工（省略沿原值）")
                                                 : QStringLiteral("本次阶段师傅（省略沿原值）");
}

QString phaseTime(const std::optional<QString>& windowStart, const std::optional<qint64>& millis) {
    if (!windowStart || !millis)
        return QStringLiteral("时间未知");
    const std::optional<IsoDateTime> start = IsoDateTime::tryParse(*windowStart);
    if (!start)
        return QStringLiteral("时间未知");
    QDateTime utc = start->toDateTime();
    // A start without a zone is read as UTC.
    if (!start->isUtc())
        utc = QDateTime(utc.date(), utc.time(), Qt::UTC);
    return utc.addMSecs(*millis).toTimeZone(QTimeZone(8 * 3600)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QStringList cardLines(const ScheduleReleaseStageVo& stage, const NameLookup& names, std::optional<Dispatch> dispatch) {
    QStringList lines;
    const std::optional<ScheduleReleaseTaskVo>& task = stage.currentTask;
    lines << (task ? task->code.value_or(QString()) : QStringLiteral("工单")) + QStringLiteral(" · ") +
                 DispatchLabels::releasePhase(stage.phase) + QStringLiteral(" · ") +
                 DispatchLabels::releaseLifecycle(stage.lifecycle);
    const QString phase = stage.phase.value_or(QString());
    const QString person = phase == u"PROCESSING"       ? QStringLiteral("本阶段加工员工")
                           : phase == u"EXTERNAL_CYCLE" ? QStringLiteral("本阶段员工")
                                                        : QStringLiteral("阶段师傅");
    lines << person + QStringLiteral("：") + releaseStageName(names, "employe", stage.employeeId) +
                 QStringLiteral("；设备：") + releaseStageName(names, "machine", stage.machineId);
    if (stage.plannedPhase) {
        const std::optional<QString> windowStart = stage.plannedPhase->windowStart;
        lines << QStringLiteral("原方案阶段：") + phaseTime(windowStart, stage.plannedPhase->startMillis) +
                     QStringLiteral(" → ") + phaseTime(windowStart, stage.plannedPhase->endMillis);
    }
    lines << QStringLiteral("阶段计划：") + releaseStageText(stage.plannedStartTime, QStringLiteral("未知")) +
                 QStringLiteral(" → ") + releaseStageText(stage.planTime, QStringLiteral("未知")) +
                 QStringLiteral("；实际完成：") + releaseStageText(stage.completedAt, QStringLiteral("未知 / 未登记"));
    if (task) {
        if (task->externalCycleSeconds)
            lines << QStringLiteral("本单自然周期：") + QString::number(*task->externalCycleSeconds) +
                         QStringLiteral(" 秒；预计返回 ") + releaseStageText(task->planTime, QStringLiteral("未知")) +
                         QStringLiteral("（分次收货不缩短本单周期）");
        lines << QStringLiteral("当前设备：") + releaseStageName(names, "machine", task->assignedMachineId) +
                     QStringLiteral("；加工员工：") + releaseStageName(names, "employe", task->assignedEmployeId);
        const QString baseUnit = releaseStageUnit(names, task->baseUnitId, QStringLiteral("基础单位未知"));
        lines << QStringLiteral("当前目标 ") + releaseStageAmount(task->realAmount) + QLatin1Char(' ') + baseUnit +
                     QStringLiteral("；录入量 ") + releaseStageAmount(task->number) + QLatin1Char(' ') +
                     releaseStageUnit(names, task->unitId, QStringLiteral("单位未知"));
        lines << QStringLiteral("当前工单计划：") + releaseStageText(task->plannedStartTime, QStringLiteral("未知")) +
                     QStringLiteral(" → ") + releaseStageText(task->planTime, QStringLiteral("未知")) +
                     QStringLiteral("；实际开始：") + releaseStageText(task->actualStartTime, QStringLiteral("未登记"));
        lines << QStringLiteral("合格 ") + releaseStageAmount(task->finishAmount) + QStringLiteral(" / 不良 ") +
                     releaseStageAmount(task->badAmount) + QStringLiteral(" / 登记剩余 ") +
                     releaseStageAmount(task->registeredRemaining) + QLatin1Char(' ') + baseUnit;
    }
    if (!stage.applicable.value_or(false)) {
        // Unknown codes are shown as they came.
        const QString reason = stage.applicabilityReason && !stage.applicabilityReason->isEmpty() &&
                                       DispatchLabels::applicabilityReason(stage.applicabilityReason) == u"未知"
                                   ? *stage.applicabilityReason
                                   : DispatchLabels::applicabilityReason(stage.applicabilityReason);
        lines << QStringLiteral("适用性：") + reason + QStringLiteral("；旧设备准备不代表当前设备就绪。");
    }
    if (stage.lifecycle == QStringLiteral("ENDED"))
        lines << QStringLiteral("结束：") + releaseStageText(stage.endedAt, QStringLiteral("未知")) + QStringLiteral(" · ") +
                     releaseStageText(stage.endReason, QStringLiteral("未记录原因")) + QStringLiteral("（不等于完成）");
    if (dispatch) {
        lines << (*dispatch == Dispatch::yes  ? QStringLiteral("加工 / 外部阶段已派")
                  : *dispatch == Dispatch::no ? QStringLiteral("本单加工阶段未派；准备已形成主单承诺")
                                              : QStringLiteral("加工派发状态未知"));
    }
    for (const TaskSetupExecutionVo& execution : stage.executions.value_or(std::vector<TaskSetupExecutionVo>())) {
        lines << QStringLiteral("普通事实 第") +
                     (execution.revision ? QString::number(*execution.revision) : QStringLiteral("?")) +
                     QStringLiteral("版 · ") +
                     (execution.voided.value_or(false) ? QStringLiteral("已撤销") : QStringLiteral("已登记")) +
                     QStringLiteral(" · 实际完成 ") +
                     (execution.completedAt ? execution.completedAt->toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                            : QStringLiteral("未知"));
    }
    return lines;
}

}  // namespace release_stage
