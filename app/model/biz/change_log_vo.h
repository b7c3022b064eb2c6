#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// One changed field of a business record, with the old and the new value. Read strictly;
// written with all thirteen keys, nulls included.
class ChangeLogVo {
public:
    std::optional<QString> id;
    std::optional<QString> businessKey;  // "allocation", "order", "process_feedback" or "node"
    std::optional<QString> objectId;
    std::optional<QString> fieldName;
    std::optional<QString> oldVal;
    std::optional<QString> newVal;
    std::optional<QString> namespace_;  // "namespace": the kind of record the values are ids of
    std::optional<QString> dictionaryKey;
    std::optional<QString> userId;
    std::optional<QString> changeTime;
    std::optional<bool> createByAi;
    std::optional<QString> targetName;
    std::optional<bool> hidden;

    // Not in JSON: the product the log was loaded for, sent along when a value is resolved.
    std::optional<QString> itemScope;

    static ChangeLogVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
