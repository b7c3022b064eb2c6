#include "components/common/select_machine_rules/select_machine_rules.h"

#include "model/basic/local/machine_vo.h"

#include <QStringList>

QString machineAssignAreaLabel(const MachineVo& machine,
                               const std::function<QString(const QString&)>& areaName) {
    if (!machine.managedAreaId || machine.managedAreaId->isEmpty())
        return QStringLiteral("未设置辖区");
    const QString name = areaName ? areaName(*machine.managedAreaId).trimmed() : QString();
    return name.isEmpty() ? *machine.managedAreaId : name;
}

bool machineMatchesAssignDeviceFilter(const MachineVo& machine, const std::optional<QString>& machineTypeId) {
    return !machineTypeId || machine.machineTypeId == machineTypeId;
}

bool machineIsInCurrentManagedArea(const MachineVo& machine, const std::optional<QString>& managedAreaId) {
    return managedAreaId && !managedAreaId->isEmpty() && machine.managedAreaId == managedAreaId;
}

bool machinePassesTypeFilters(const MachineVo& machine, const std::optional<QString>& machineTypeId,
                              const std::optional<QStringList>& typeIds) {
    for (const QString& id : typeIds.value_or(QStringList())) {
        if (machine.machineTypeId != id)
            return false;
    }
    return machineMatchesAssignDeviceFilter(machine, machineTypeId);
}
