#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: one value of an item attribute.
class AttriValVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // the attribute it belongs to
    std::optional<QString> attriId;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static AttriValVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
