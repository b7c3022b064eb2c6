#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// A pending node-change notice: a node whose basic configuration changed and still waits
// to be synchronised into its product. Read strictly; written with all four keys.
class NodeChangeNotifyVo {
public:
    std::optional<QString> itemId;
    std::optional<QString> nodeId;
    std::optional<QString> createDate;
    std::optional<QString> createUserId;

    static NodeChangeNotifyVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
