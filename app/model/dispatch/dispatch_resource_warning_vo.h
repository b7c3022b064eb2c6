#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One issue of a task or resource, with its certainty and the time basis it was judged on.
struct DispatchResourceIssueVo {
    std::optional<QString> code;
    std::optional<QString> certainty;
    std::optional<QString> sourceFamily;
    std::optional<QString> timeBasis;
    std::optional<QString> intervalStart;
    std::optional<QString> intervalEnd;

    static DispatchResourceIssueVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchResourceIssueVo&) const = default;
};

// One checked resource: status, health, calendar coverage of the checked interval, issues.
struct DispatchResourceWarningVo {
    std::optional<QString> kind;
    std::optional<QString> resourceId;
    std::optional<QString> name;
    std::optional<QString> currentStatus;
    std::optional<QString> healthStatus;
    std::optional<QString> healthReadAt;
    std::optional<QString> calendarCoverage;
    std::optional<QString> coverageReason;
    std::optional<QString> checkedStart;
    std::optional<QString> checkedEnd;
    std::optional<std::vector<DispatchResourceIssueVo>> issues;

    static DispatchResourceWarningVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchResourceWarningVo&) const = default;
};

// The answer for one saved task.
struct DispatchTaskResourceWarningVo {
    std::optional<QString> taskId;
    std::optional<QString> lifecycle;
    std::optional<QString> originalStart;
    std::optional<QString> originalPlanEnd;
    std::optional<bool> active;
    std::optional<std::vector<DispatchResourceWarningVo>> resources;
    std::optional<std::vector<DispatchResourceIssueVo>> issues;

    static DispatchTaskResourceWarningVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchTaskResourceWarningVo&) const = default;
};

// The server's resource-warning answer; time texts are in `businessZone`.
struct DispatchResourceWarningResultVo {
    std::optional<QString> readStartedAt;
    std::optional<QString> readFinishedAt;
    std::optional<QString> businessZone;
    std::optional<qint64> calendarChunkCount;
    std::optional<qint64> sourceDetailCount;
    std::optional<std::vector<DispatchTaskResourceWarningVo>> tasks;

    static DispatchResourceWarningResultVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchResourceWarningResultVo&) const = default;
};

// The saved task ids whose warnings are asked for.
struct DispatchResourceWarningRequestVo {
    std::optional<QStringList> taskIds;

    static DispatchResourceWarningRequestVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const DispatchResourceWarningRequestVo&) const = default;
};
