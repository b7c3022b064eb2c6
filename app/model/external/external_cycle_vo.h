#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// The common external cycle of one node and trader; `durationSeconds` holds whole-second digits.
// Every member is written, null when absent.
struct ExternalCycleVo {
    std::optional<QString> id;
    std::optional<QString> nodeId;
    std::optional<QString> traderType;
    std::optional<QString> traderId;
    std::optional<QString> traderName;
    std::optional<QString> durationSeconds;
    std::optional<bool> available;
    std::optional<qint64> revision;
    std::optional<qint64> expectedRevision;
    std::optional<QString> initializationResult;
    std::optional<QString> createDate;
    std::optional<QString> modifyDate;
    std::optional<QString> createUserId;
    std::optional<QString> modifyUserId;

    static ExternalCycleVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ExternalCycleVo&) const = default;
};

// The cycle situation of one node, optionally for one trader. Every member is written.
struct ExternalCycleContextVo {
    std::optional<QString> nodeId;
    std::optional<QString> status;
    std::optional<bool> scopeComplete;
    std::optional<qint64> registeredCount;
    std::optional<qint64> availableCount;
    std::optional<ExternalCycleVo> unique;
    std::optional<ExternalCycleVo> selected;

    static ExternalCycleContextVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
    bool operator==(const ExternalCycleContextVo&) const = default;
};
