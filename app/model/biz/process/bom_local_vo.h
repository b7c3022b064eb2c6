#pragma once

#include "model/sys/basic_local_vo.h"

// A bill-of-materials entry of the local master data (namespace "bom").
class BomLocalVo : public BasicLocalVo {
public:
    std::optional<QString> version;

    static BomLocalVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
