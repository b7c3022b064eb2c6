#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: an area of responsibility with its managers.
class ManagedAreaVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // the managing user
    std::optional<QString> managerId;
    // co-managing users
    std::optional<std::vector<QString>> coManagerIds;
    // area type, a code of the server dictionary "basic_manage_area_type"
    std::optional<QString> type;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static ManagedAreaVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
