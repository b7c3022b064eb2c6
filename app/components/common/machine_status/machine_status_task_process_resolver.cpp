#include "components/common/machine_status/machine_status_task_process_resolver.h"

#include <QSet>

QString MachineStatusTaskProcessResolver::keyOf(const QString& taskId, qint64 processOrder) {
    return taskId + u':' + QString::number(processOrder);
}

bool MachineStatusTaskProcessResolver::hasMachine(const TaskVo& task, const QString& machineId) {
    return task.assignedMachineId && *task.assignedMachineId == machineId;
}

bool MachineStatusTaskProcessResolver::hasAssignedMachine(const TaskVo& task) {
    return task.assignedMachineId && !task.assignedMachineId->trimmed().isEmpty();
}

std::vector<MachineStatusAssignableProcess> MachineStatusTaskProcessResolver::requiredProcessesOf(
    const TaskVo& task) {
    if (!task.processList || task.processList->empty())
        return {};
    QSet<QString> types;
    for (const TaskProcessVo& process : *task.processList) {
        if (process.machineTypeId && !process.machineTypeId->trimmed().isEmpty())
            types.insert(*process.machineTypeId);
    }
    if (types.size() != 1)
        return {};
    const QString type = *types.begin();
    const std::vector<TaskProcessVo>& processes = *task.processList;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (processes[i].machineTypeId != type)
            continue;
        MachineStatusAssignableProcess found;
        found.task = task;
        found.process = processes[i];
        found.processIndex = static_cast<qint64>(i);
        found.requiredCount = 1;
        found.assignedCount = hasAssignedMachine(task) ? 1 : 0;
        return {found};
    }
    return {};
}

std::optional<MachineStatusAssignableProcess> MachineStatusTaskProcessResolver::currentForMachine(
    const TaskVo& task, const QString& machineId) {
    if (!hasMachine(task, machineId))
        return std::nullopt;
    std::vector<MachineStatusAssignableProcess> required = requiredProcessesOf(task);
    return required.empty() ? std::nullopt : std::optional(std::move(required.front()));
}

std::optional<MachineStatusAssignableProcess> MachineStatusTaskProcessResolver::currentForUnassigned(
    const TaskVo& task) {
    if (hasAssignedMachine(task))
        return std::nullopt;
    std::vector<MachineStatusAssignableProcess> required = requiredProcessesOf(task);
    return required.empty() ? std::nullopt : std::optional(std::move(required.front()));
}
