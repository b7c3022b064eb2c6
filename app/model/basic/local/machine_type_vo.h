#pragma once

#include "model/sys/basic_local_vo.h"

#include <QString>
#include <optional>
#include <vector>

// Master data: a kind of machine.
class MachineTypeVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // footprint of machines of this type on the floor plan
    std::optional<double> layoutWidth;
    std::optional<double> layoutHeight;
    std::optional<QString> createUserId;
    std::optional<QString> createDate;

    static MachineTypeVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
};
