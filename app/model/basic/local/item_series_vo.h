#pragma once

#include "model/sys/basic_local_vo.h"

// Master data: an item series; only the common fields.
class ItemSeriesVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static ItemSeriesVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
