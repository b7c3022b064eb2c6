#pragma once

#include "components/common/machine_status/machine_status_task_summary.h"

#include <QString>
#include <optional>
#include <vector>

// Which process of a task can be assigned to a machine: the first process of the task's one
// machine type. A task whose processes need no machine type, or several, has none.
class MachineStatusTaskProcessResolver {
public:
    MachineStatusTaskProcessResolver() = delete;

    // "taskId:processOrder".
    static QString keyOf(const QString& taskId, qint64 processOrder);
    static bool hasMachine(const TaskVo& task, const QString& machineId);
    static bool hasAssignedMachine(const TaskVo& task);
    // None or one process.
    static std::vector<MachineStatusAssignableProcess> requiredProcessesOf(const TaskVo& task);
    static std::optional<MachineStatusAssignableProcess> currentForMachine(const TaskVo& task,
                                                                           const QString& machineId);
    // None once the task has a machine.
    static std::optional<MachineStatusAssignableProcess> currentForUnassigned(const TaskVo& task);
};
