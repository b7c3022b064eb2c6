#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// A named, coloured region of a floor plan.
class MachineAreaRegionVo {
public:
    std::optional<QString> id;
    std::optional<QString> factoryAreaId;
    std::optional<QString> name;
    std::optional<double> layoutX;
    std::optional<double> layoutY;
    std::optional<double> layoutWidth;
    std::optional<double> layoutHeight;
    std::optional<QString> colorHex;
    std::optional<qint64> orderby;

    static MachineAreaRegionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
