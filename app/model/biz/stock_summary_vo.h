#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <QStringList>
#include <optional>

// The stock of one segment of a product path. Read leniently: texts that are empty give
// none, numbers may come as texts; only a decimal text that is no number fails.
class StockSummaryVo {
public:
    qint64 pathIndex = 0;
    qint64 segmentIndex = 0;
    qint64 nodeCount = 0;
    QStringList nodeIds;
    std::optional<QString> startNodeId;
    std::optional<QString> startNodeName;
    std::optional<QString> startNodeType;
    std::optional<QString> endNodeId;
    std::optional<QString> endNodeName;
    std::optional<QString> endNodeType;
    std::optional<QString> unitId;
    std::optional<QString> unitType;
    Decimal stockAmount;
    Decimal badAmount;
    Decimal distributedAmount;
    Decimal purchaseStockAmount;

    bool hasSingleUnit() const { return unitId && !unitId->isEmpty(); }
    Decimal effectiveAmount() const { return stockAmount + distributedAmount; }
    Decimal inProcessAmount() const { return stockAmount + distributedAmount - purchaseStockAmount; }

    static StockSummaryVo fromJson(const JsonValue& json);
    // The sixteen keys; decimals as texts.
    JsonValue toJson() const;
};

// A total per unit of a list. The server's "unitId" is not kept.
class SummaryAmountVo {
public:
    std::optional<QString> unitName;
    Decimal amountSum;

    // Never fails: an unreadable sum is 0.
    static SummaryAmountVo fromJson(const JsonValue& json);
};
