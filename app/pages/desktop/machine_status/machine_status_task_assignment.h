#pragma once

#include "components/common/machine_status/machine_status_task_summary.h"
#include "model/basic/local/machine_vo.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// Whether a machine takes a dragged task: a different machine of the process's machine type
// that is neither faulty nor under maintenance.
bool machineStatusCanAcceptTask(const MachineStatusTaskDragPayload& payload, const MachineVo& machine);

struct MachineStatusTaskDropQuestion {
    QString title;
    QString content;
};
// The confirmation of a drop: "确认指派设备" / "确认改派设备" and the sentence naming the task's
// serial number, the process and the machine (each with its fallback).
MachineStatusTaskDropQuestion machineStatusTaskDropQuestion(const MachineStatusTaskDragPayload& payload,
                                                            const std::optional<QString>& serialNumber,
                                                            const MachineVo& machine);

// One task process taken off a machine, waiting to be dropped on another.
struct MachineStatusPendingReassignment {
    TaskVo task;
    MachineStatusAssignableProcess process;
    QString machineId;
    QString machineName;  // the machine's name, else its id, else "设备"
};

// The page's queue of tasks taken off machines, in the order they were queued.
class MachineStatusReassignmentQueue {
public:
    const std::vector<MachineStatusPendingReassignment>& entries() const { return _entries; }
    bool isEmpty() const { return _entries.empty(); }
    // False (nothing queued) without machine id or task id, or when the same machine, task and
    // process index are queued already.
    bool queue(const MachineVo& machine, const MachineStatusAssignableProcess& process);
    // "taskId:processIndex" of the entries taken from the machine.
    QSet<QString> pendingProcessKeysFor(const QString& machineId) const;
    // Drops the entries the payload came from; a payload without source machine drops none.
    bool remove(const MachineStatusTaskDragPayload& payload);
    // Whether anything was dropped.
    bool clear();

    static QString processKey(const QString& taskId, qint64 processIndex);

private:
    std::vector<MachineStatusPendingReassignment> _entries;
};
