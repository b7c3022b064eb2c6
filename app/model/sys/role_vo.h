#pragma once

#include "model/sys/basic_local_vo.h"
#include "model/sys/resource_vo.h"

#include <QString>
#include <optional>
#include <vector>

// A role of the tenant; a record of the local dictionary "role".
class RoleVo : public BasicLocalVo {
public:
    // Chinese name
    std::optional<QString> nameCn;
    std::optional<QString> memo;
    std::optional<QString> type;
    std::optional<QString> required;
    // the right codes of the role
    std::optional<std::vector<QString>> resourceIds;
    std::optional<std::vector<ResourceVo>> resourceList;

    static RoleVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
