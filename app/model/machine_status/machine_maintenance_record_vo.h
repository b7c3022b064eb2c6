#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// One machine status event: a fault, repair, recovery, maintenance, inspection or note,
// and the status it leads to. Read strictly; written with every key, nulls included.
class MachineMaintenanceRecordVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> id;
    std::optional<QString> machineId;
    std::optional<QString> eventType;     // "fault", "repair", "recover", "maintenance", "inspection", "note"
    std::optional<QString> resultStatus;  // "fault", "maintaining", "normal"; none for a note
    std::optional<QString> content;
    std::optional<QString> attachmentJson;
    std::optional<QString> happenTime;
    std::optional<bool> updateMaintenanceDate;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static MachineMaintenanceRecordVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
