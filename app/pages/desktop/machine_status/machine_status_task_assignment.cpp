#include "pages/desktop/machine_status/machine_status_task_assignment.h"

#include "components/common/machine_status/machine_status_task_process_resolver.h"

#include <algorithm>

namespace {

QString machineStatusTaskAssignmentTrimmed(const std::optional<QString>& text) {
    return text ? text->trimmed() : QString();
}

}  // namespace

bool machineStatusCanAcceptTask(const MachineStatusTaskDragPayload& payload, const MachineVo& machine) {
    const QString machineId = machine.id.value_or(QString());
    if (machineId.isEmpty() || payload.taskId.isEmpty())
        return false;
    if (payload.sourceMachineId && *payload.sourceMachineId == machineId)
        return false;
    const QString required = payload.machineTypeId.value_or(QString());
    const QString type = machine.machineTypeId.value_or(QString());
    if (required.isEmpty() || type.isEmpty() || required != type)
        return false;
    const QString health = machine.healthStatus.value_or(QString());
    return health != u"fault" && health != u"maintaining";
}

MachineStatusTaskDropQuestion machineStatusTaskDropQuestion(const MachineStatusTaskDragPayload& payload,
                                                            const std::optional<QString>& serialNumber,
                                                            const MachineVo& machine) {
    const QString serial = machineStatusTaskAssignmentTrimmed(serialNumber);
    const QString name = machineStatusTaskAssignmentTrimmed(machine.name);
    const QString process = payload.processName.trimmed();
    // Built with arg(): g++ 12 at -O3 falsely reports an overflow when QStringBuilder
    // concatenates a one-character literal here.
    const QString taskPart =
        serial.isEmpty() ? QStringLiteral("该派工单的") : QStringLiteral("派工单“%1”的").arg(serial);
    const QString machinePart =
        name.isEmpty() ? QStringLiteral("目标设备") : QStringLiteral("设备“%1”").arg(name);
    const QString processPart =
        process.isEmpty() ? QStringLiteral("当前工序") : QStringLiteral("“%1”工序").arg(process);
    const QString verb = payload.isAssignedTask() ? QStringLiteral("改派") : QStringLiteral("指派");
    return {QStringLiteral("确认") + verb + QStringLiteral("设备"),
            QStringLiteral("确定将") + taskPart + processPart + verb + QStringLiteral("到") + machinePart +
                QStringLiteral("吗？")};
}

QString MachineStatusReassignmentQueue::processKey(const QString& taskId, qint64 processIndex) {
    return MachineStatusTaskProcessResolver::keyOf(taskId, processIndex);
}

bool MachineStatusReassignmentQueue::queue(const MachineVo& machine,
                                           const MachineStatusAssignableProcess& process) {
    const QString machineId = machine.id.value_or(QString());
    const QString taskId = process.task.id.value_or(QString());
    if (machineId.isEmpty() || taskId.isEmpty())
        return false;
    const bool queued =
        std::any_of(_entries.begin(), _entries.end(), [&](const MachineStatusPendingReassignment& e) {
            return e.machineId == machineId && e.task.id == taskId &&
                   e.process.processIndex == process.processIndex;
        });
    if (queued)
        return false;
    QString name = machine.name.value_or(QString());
    if (name.isEmpty())
        name = machineId.isEmpty() ? QStringLiteral("设备") : machineId;
    _entries.push_back({process.task, process, machineId, name});
    return true;
}

QSet<QString> MachineStatusReassignmentQueue::pendingProcessKeysFor(const QString& machineId) const {
    QSet<QString> keys;
    for (const MachineStatusPendingReassignment& e : _entries) {
        if (e.machineId == machineId && e.task.id && !e.task.id->isEmpty())
            keys.insert(processKey(*e.task.id, e.process.processIndex));
    }
    return keys;
}

bool MachineStatusReassignmentQueue::remove(const MachineStatusTaskDragPayload& payload) {
    if (!payload.sourceMachineId)
        return false;
    const auto before = _entries.size();
    std::erase_if(_entries, [&](const MachineStatusPendingReassignment& e) {
        return e.machineId == *payload.sourceMachineId && e.task.id == payload.taskId &&
               e.process.processIndex == payload.processIndex;
    });
    return _entries.size() != before;
}

bool MachineStatusReassignmentQueue::clear() {
    if (_entries.empty())
        return false;
    _entries.clear();
    return true;
}
