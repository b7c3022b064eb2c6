#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// One input of a node: a child node whose material the node consumes.
// One base unit of the node needs number / baseNum base units of the input.
class StockRelationVo {
public:
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> unitId;
    std::optional<QString> parentId;
    qint64 position = 0;
    std::optional<QString> nextUnreal;
    Decimal number = 1;
    Decimal baseNum = 1;
    std::optional<QString> connectUnitId;
    Decimal distributedAmount;
    Decimal availableStockAmount;
    Decimal stockAmount;
    Decimal supportAmount;

    static StockRelationVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
