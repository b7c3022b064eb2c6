#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// One material consumed by a stock movement: it reduces the balance handed on from
// "sourceNodeId" to "targetNodeId". All fields are assignable.
class StockConvertVo {
public:
    std::optional<QString> id;
    std::optional<QString> sts;
    std::optional<QString> sourceNodeId;
    std::optional<QString> targetNodeId;
    // "S": consumed by a report or stock-in; "X": a repair (source and target are the same node)
    std::optional<QString> convertType;
    std::optional<QString> allocationId;
    std::optional<QString> batchId;
    qint64 sourceType = 0;  // stock type of the consumed material
    std::optional<QString> partnerId;
    std::optional<Decimal> number;  // negative for a consumption
    std::optional<QString> unitId;
    std::optional<Decimal> realAmount;
    std::optional<Decimal> badNumber;

    // The row a form table inserts after this one: a blank line of source type 0.
    StockConvertVo copy() const { return StockConvertVo(); }

    static StockConvertVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
