#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: a machine.
class MachineVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> factoryAreaId;
    std::optional<QString> managedAreaId;
    std::optional<QString> machineTypeId;
    std::optional<QString> modelNumber;
    // location description
    std::optional<QString> location;
    // position on the floor plan
    std::optional<double> layoutX;
    std::optional<double> layoutY;
    // production state code shown by the machine-status board
    std::optional<QString> productionStatus;
    // code of the server dictionary "machine_health_status"
    std::optional<QString> healthStatus;
    std::optional<qint64> maintenanceCycleDays;
    std::optional<QString> lastMaintenanceDate;
    std::optional<QString> memo;
    // carried unchanged
    std::optional<QString> productSts;
    // users assigned to the machine
    std::optional<std::vector<QString>> relationUsers;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static MachineVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
