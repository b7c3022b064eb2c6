#pragma once

#include "utils/iso_date_time.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>

// A setup fact of one release stage: a completed preparation or a release of kept tooling,
// recorded in revisions. Every member is written, null when absent.
struct TaskSetupExecutionVo {
    std::optional<QString> releaseStageId;
    std::optional<QString> id;
    std::optional<QString> executionId;
    std::optional<QString> supersedesId;
    std::optional<QString> taskId;
    std::optional<QString> preparationId;
    std::optional<QString> kind;
    std::optional<QString> machineId;
    std::optional<QString> sourceNodeId;
    std::optional<QString> physicalConfigurationRevision;
    std::optional<QString> machineTypeId;
    std::optional<QString> phaseEmployeeId;
    std::optional<QString> memo;
    std::optional<QString> createUserId;
    std::optional<qint64> revision;
    std::optional<qint64> groupNo;
    std::optional<IsoDateTime> completedAt;
    std::optional<IsoDateTime> createDate;
    std::optional<bool> voided;
    std::optional<bool> createByAi;
    std::optional<QStringList> preparedToolingIds;
    std::optional<QStringList> releasedToolingIds;
    std::optional<QStringList> retainedToolingIds;

    static TaskSetupExecutionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const TaskSetupExecutionVo&) const = default;
};
