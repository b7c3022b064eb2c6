#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: a material.
class MaterialVo : public BasicLocalVo {
public:
    std::optional<QString> unitId;
    // material series
    std::optional<QString> seriesId;
    // material type
    std::optional<QString> typeId;
    // the size and model text (规格), under the server's key "spec"
    std::optional<QString> spec;
    std::optional<QString> memo;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static MaterialVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
