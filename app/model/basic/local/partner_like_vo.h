#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// The fields and writer that suppliers and partners share.
class PartnerLikeVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // linked user account
    std::optional<QString> relationUserId;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    JsonValue toJson() const override;

protected:
    void readFields(const JsonValue& json, QStringView record);
};
