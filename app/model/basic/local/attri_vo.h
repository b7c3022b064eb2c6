#pragma once

#include "model/basic/local/attri_val_vo.h"
#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: an item attribute (such as a colour) with its allowed values.
class AttriVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;
    std::optional<std::vector<QString>> attriValIds;
    std::optional<std::vector<AttriValVo>> attriValList;

    static AttriVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;

    // A new, empty attribute: the blank row that form tables insert after this one.
    AttriVo copy() const { return AttriVo(); }
};
