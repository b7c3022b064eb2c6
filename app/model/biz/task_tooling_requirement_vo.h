#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>

// What toolings a task's step needs, as the server reports it with the task.
class TaskToolingRequirementVo {
public:
    std::optional<QString> sourceNodeId;
    std::optional<QString> machineTypeId;
    std::optional<QString> configurationRevision;
    std::optional<qint64> groupNo;
    std::optional<qint64> count;
    std::optional<QStringList> candidateIds;

    static TaskToolingRequirementVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const TaskToolingRequirementVo&) const = default;
};
