#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>

// One change of the resources assigned to a task or one of its processes.
// Every member is written, null when absent.
struct TaskScheduleChangeLogVo {
    std::optional<bool> createByAi;
    std::optional<bool> oldKnown;
    std::optional<bool> newKnown;
    std::optional<QString> id;
    std::optional<QString> taskId;
    std::optional<QString> baseProcessId;
    std::optional<QString> scheduleType;
    std::optional<QStringList> oldValue;
    std::optional<QStringList> newValue;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static TaskScheduleChangeLogVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const TaskScheduleChangeLogVo&) const = default;
};
