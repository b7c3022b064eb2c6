#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: a factory area, a hall or zone of the floor plan.
class FactoryAreaVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // display order
    std::optional<qint64> orderby;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static FactoryAreaVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
