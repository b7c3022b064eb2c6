#pragma once

#include "model/biz/biz_tag_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class AppClock;

// Due risk of a task; the order is the sort rank.
enum class MachineStatusTaskRisk { overdue, soonDue, normal, finished };

struct MachineStatusTaskSummary {
    TaskVo task;
    MachineStatusTaskRisk risk = MachineStatusTaskRisk::normal;
    QString nodeNameText;
    QString productText;
    QString amountText;
    QString elapsedText;
    QString remainingLabel;
    QString remainingText;
};

struct MachineStatusTaskStats {
    qint64 total = 0;
    qint64 overdue = 0;
    qint64 soonDue = 0;
};

class MachineStatusTaskSummaryBuilder {
public:
    // Due within 72 hours (inclusive) is soon due. Sorted by risk, then plan time (none last).
    static std::vector<MachineStatusTaskSummary> build(const std::vector<TaskVo>& tasks,
                                                       const AppClock& clock);
    static std::vector<MachineStatusTaskSummary> build(const std::vector<TaskVo>& tasks,
                                                       const QDateTime& now);
    static MachineStatusTaskStats statsOf(const std::vector<MachineStatusTaskSummary>& summaries);
    // "工序组" number " · " process names; or the first process name, part name, node id, "-".
    static QString processTextOf(const TaskVo& task);
};

// A task's process that a machine can take.
struct MachineStatusAssignableProcess {
    TaskVo task;
    TaskProcessVo process;
    qint64 processIndex = 0;
    qint64 requiredCount = 1;
    qint64 assignedCount = 0;

    QString processName() const;
};

struct MachineStatusTaskDragPayload {
    QString taskId;
    std::optional<QString> sourceMachineId;  // only for a task dragged off a machine
    qint64 processIndex = 0;
    std::optional<QString> machineTypeId;
    QString processName;

    static MachineStatusTaskDragPayload assigned(const MachineStatusAssignableProcess& process,
                                                 const QString& sourceMachineId, const QString& taskId);
    static MachineStatusTaskDragPayload unassigned(const MachineStatusAssignableProcess& process,
                                                   const QString& taskId);
    bool isAssignedTask() const { return sourceMachineId && !sourceMachineId->isEmpty(); }
};

struct MachineStatusShelfTagDragPayload {
    std::vector<BizTagVo> tags;

    // The MIME type of a drag that carries shelf tags between views: their ids, one a line.
    static QString mimeType();

    // Trimmed non-blank ids in tag order; repeats are kept.
    QStringList tagIds() const;
    // A tag with an id that is not already on the target shelf.
    bool canMoveToShelf(const QString& shelfId) const;
};

// The text untrimmed, or none when it is absent or blank.
std::optional<QString> machineStatusBlankToNull(const std::optional<QString>& text);
