#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// One process step of a work task.
class TaskProcessVo {
public:
    std::optional<qint64> groupNo;
    std::optional<qint64> orderby;
    std::optional<QString> memo;
    std::optional<QString> requiredFlag;  // "Y" or "N" ("process_required_flag")
    std::optional<QString> configurationRevision;
    std::optional<QString> taskId;
    std::optional<QString> baseProcessId;
    std::optional<QString> parentProcessId;
    std::optional<QString> processName;
    std::optional<QString> processTemplateId;
    std::optional<QString> employeTypeId;
    std::optional<QString> machineTypeId;

    static TaskProcessVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
