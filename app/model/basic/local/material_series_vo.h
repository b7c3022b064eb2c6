#pragma once

#include "model/sys/basic_local_vo.h"

// Master data: a material series; only the common fields.
class MaterialSeriesVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static MaterialSeriesVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
