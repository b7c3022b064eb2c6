#pragma once

#include <QString>
#include <functional>
#include <optional>

class MachineVo;

// The badge text of a machine in a picker: its managed area's name, the area id when the
// name is unknown or blank, "未设置辖区" without an area.
QString machineAssignAreaLabel(const MachineVo& machine,
                               const std::function<QString(const QString&)>& areaName);
// True without a type; else whether the machine is of that type.
bool machineMatchesAssignDeviceFilter(const MachineVo& machine, const std::optional<QString>& machineTypeId);
// Whether the machine belongs to the area the form works in (a present, non-empty id).
bool machineIsInCurrentManagedArea(const MachineVo& machine, const std::optional<QString>& managedAreaId);
// The pickers' filter: every id of `typeIds` equals the machine's type, and the single type
// (when given) matches.
bool machinePassesTypeFilters(const MachineVo& machine, const std::optional<QString>& machineTypeId,
                              const std::optional<QStringList>& typeIds);
