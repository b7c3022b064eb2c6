#pragma once

#include "model/sys/basic_local_vo.h"

// Master data: a material type; only the common fields.
class MaterialTypeVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static MaterialTypeVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
