#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// The floor plan's canvas of one factory area.
class MachineAreaLayoutVo {
public:
    std::optional<QString> factoryAreaId;
    double canvasWidth = 2000;
    double canvasHeight = 1200;
    QString gateDirection = QStringLiteral("south");  // side of the area's gate

    static MachineAreaLayoutVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
