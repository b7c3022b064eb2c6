#pragma once

#include "model/sys/basic_local_vo.h"

// Master data: a team; only the common fields.
class TeamVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static TeamVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
