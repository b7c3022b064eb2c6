#include "components/common/machine_status/machine_status_task_summary.h"

#include "model/biz/stock_vo.h"
#include "utils/app_clock.h"
#include "utils/date_format_utils.h"
#include "utils/iso_date_time.h"
#include "utils/num_utils.h"

#include <algorithm>

namespace {

bool taskSummaryIsFinished(const TaskVo& task) {
    return task.finishTime.has_value() || task.sts == u"F" || task.sts == u"E";
}

QString taskSummaryNonEmpty(const std::optional<QString>& text) {
    return text ? *text : QString();
}

QString taskSummaryGroupText(const TaskVo& task) {
    QString text = QStringLiteral("工序组") + QString::number(*task.groupNo) + QStringLiteral(" · ");
    if (task.processList) {
        QStringList names;
        for (const TaskProcessVo& process : *task.processList)
            names.append(process.processName && !process.processName->isEmpty() ? *process.processName
                                                                                : QStringLiteral("工序"));
        text += names.join(QStringLiteral(" / "));
    }
    return text;
}

// The part name of the stock node, else the node id, else "-".
QString taskSummaryPartOrNode(const TaskVo& task) {
    if (task.stockNode && task.stockNode->partName)
        return *task.stockNode->partName;
    if (task.nodeId)
        return *task.nodeId;
    return QStringLiteral("-");
}

std::optional<QDateTime> taskSummaryStart(const TaskVo& task) {
    if (task.plannedStartTime)
        return task.plannedStartTime->toDateTime();
    if (task.createDate && !task.createDate->isEmpty()) {
        if (const auto parsed = IsoDateTime::tryParse(*task.createDate))
            return parsed->toDateTime();
    }
    return std::nullopt;
}

QString taskSummaryDecimal(const std::optional<Decimal>& value) {
    return NumUtils::DecimalToString(value.value_or(Decimal()), 4, QStringLiteral("0"));
}

}  // namespace

std::optional<QString> machineStatusBlankToNull(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

QString MachineStatusTaskSummaryBuilder::processTextOf(const TaskVo& task) {
    if (task.groupNo)
        return taskSummaryGroupText(task);
    if (task.processList) {
        for (const TaskProcessVo& process : *task.processList) {
            if (process.processName && !process.processName->isEmpty())
                return *process.processName;
        }
    }
    return taskSummaryPartOrNode(task);
}

std::vector<MachineStatusTaskSummary> MachineStatusTaskSummaryBuilder::build(const std::vector<TaskVo>& tasks,
                                                                             const AppClock& clock) {
    return build(tasks, clock.now());
}

std::vector<MachineStatusTaskSummary> MachineStatusTaskSummaryBuilder::build(const std::vector<TaskVo>& tasks,
                                                                             const QDateTime& now) {
    std::vector<MachineStatusTaskSummary> out;
    out.reserve(tasks.size());
    for (const TaskVo& task : tasks) {
        MachineStatusTaskSummary s;
        s.task = task;
        const bool finished = taskSummaryIsFinished(task);
        const std::optional<QDateTime> due =
            task.planTime ? std::optional<QDateTime>(task.planTime->toDateTime()) : std::nullopt;
        const qint64 secondsLeft = due ? now.secsTo(*due) : 0;
        const bool late = due && *due < now;
        if (finished)
            s.risk = MachineStatusTaskRisk::finished;
        else if (!due)
            s.risk = MachineStatusTaskRisk::normal;
        else if (late)
            s.risk = MachineStatusTaskRisk::overdue;
        else if (now.msecsTo(*due) <= 259200LL * 1000)
            s.risk = MachineStatusTaskRisk::soonDue;
        else
            s.risk = MachineStatusTaskRisk::normal;

        if (task.stockNode)
            s.productText = taskSummaryNonEmpty(task.stockNode->name);
        else
            s.productText = task.code ? *task.code : (task.id ? *task.id : QStringLiteral("-"));

        const QString processText = processTextOf(task);
        if (task.stockNode && task.stockNode->name && !task.stockNode->name->isEmpty())
            s.nodeNameText = *task.stockNode->name;
        else if (task.stockNode && task.stockNode->partName && !task.stockNode->partName->isEmpty())
            s.nodeNameText = *task.stockNode->partName;
        else if (processText != u"-")
            s.nodeNameText = processText;
        else
            s.nodeNameText = task.nodeId ? *task.nodeId : QStringLiteral("-");

        s.amountText = taskSummaryDecimal(task.finishAmount) + QStringLiteral(" / ") +
                       taskSummaryDecimal(task.realAmount ? task.realAmount : task.number);

        const std::optional<QDateTime> start = taskSummaryStart(task);
        s.elapsedText = start ? DateFormatUtils::formatDuration(start->secsTo(now)) : QStringLiteral("-");

        if (finished) {
            s.remainingLabel = QStringLiteral("已完成");
            s.remainingText = task.finishTime
                                  ? DateFormatUtils::formatToDateTime(task.finishTime->toDateTime())
                                  : QStringLiteral("-");
        } else if (!due) {
            s.remainingLabel = QStringLiteral("剩余");
            s.remainingText = QStringLiteral("未指定");
        } else {
            s.remainingLabel = late ? QStringLiteral("已超时") : QStringLiteral("剩余");
            s.remainingText = DateFormatUtils::formatDuration(secondsLeft);
        }
        out.push_back(std::move(s));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const MachineStatusTaskSummary& a, const MachineStatusTaskSummary& b) {
                         if (a.risk != b.risk)
                             return a.risk < b.risk;
                         if (!a.task.planTime || !b.task.planTime)
                             return a.task.planTime.has_value() && !b.task.planTime.has_value();
                         return a.task.planTime->toDateTime() < b.task.planTime->toDateTime();
                     });
    return out;
}

MachineStatusTaskStats MachineStatusTaskSummaryBuilder::statsOf(
    const std::vector<MachineStatusTaskSummary>& summaries) {
    MachineStatusTaskStats stats;
    for (const MachineStatusTaskSummary& s : summaries) {
        ++stats.total;
        if (s.risk == MachineStatusTaskRisk::overdue)
            ++stats.overdue;
        else if (s.risk == MachineStatusTaskRisk::soonDue)
            ++stats.soonDue;
    }
    return stats;
}

QString MachineStatusAssignableProcess::processName() const {
    if (task.groupNo)
        return taskSummaryGroupText(task);
    if (process.processName && !process.processName->trimmed().isEmpty())
        return *process.processName;
    return taskSummaryPartOrNode(task);
}

MachineStatusTaskDragPayload MachineStatusTaskDragPayload::assigned(
    const MachineStatusAssignableProcess& process, const QString& sourceMachineId, const QString& taskId) {
    MachineStatusTaskDragPayload payload = unassigned(process, taskId);
    payload.sourceMachineId = sourceMachineId;
    return payload;
}

MachineStatusTaskDragPayload MachineStatusTaskDragPayload::unassigned(
    const MachineStatusAssignableProcess& process, const QString& taskId) {
    MachineStatusTaskDragPayload payload;
    payload.taskId = taskId;
    payload.processIndex = process.processIndex;
    payload.machineTypeId = machineStatusBlankToNull(process.process.machineTypeId);
    payload.processName = process.processName();
    return payload;
}

QString MachineStatusShelfTagDragPayload::mimeType() {
    return QStringLiteral("application/x-tarno-shelf-tags");
}

QStringList MachineStatusShelfTagDragPayload::tagIds() const {
    QStringList ids;
    for (const BizTagVo& tag : tags) {
        const QString id = tag.id ? tag.id->trimmed() : QString();
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

bool MachineStatusShelfTagDragPayload::canMoveToShelf(const QString& shelfId) const {
    const QString target = shelfId.trimmed();
    if (target.isEmpty())
        return false;
    return std::any_of(tags.begin(), tags.end(), [&](const BizTagVo& tag) {
        const QString id = tag.id ? tag.id->trimmed() : QString();
        const QString on = tag.shelfId ? tag.shelfId->trimmed() : QString();
        return !id.isEmpty() && on != target;
    });
}
