#pragma once

#include "utils/json_value.h"

#include <QString>
#include <optional>

// A grid of shelf cells placed on the floor plan. Cells are numbered from
// startColumn/startRow; rowFirst numbers along rows first.
class ShelfLayoutGroupVo {
public:
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> factoryAreaId;
    std::optional<QString> warehsId;
    std::optional<QString> name;
    std::optional<QString> prefix;
    std::optional<double> layoutX;
    std::optional<double> layoutY;
    std::optional<double> layoutWidth;
    std::optional<double> layoutHeight;
    qint64 columnCount = 1;
    qint64 rowCount = 1;
    qint64 startColumn = 1;
    qint64 startRow = 1;
    bool reverseColumns = false;
    bool reverseRows = false;
    bool rowFirst = false;
    std::optional<double> cellGap;
    std::optional<qint64> orderby;
    std::optional<QString> sts;

    static ShelfLayoutGroupVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
