#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <memory>
#include <optional>

class StockVo;

// One component batch used in an assembled batch.
class BatchCompositionVo {
public:
    QString assembledBatchId;          // required
    QString componentBatchId;          // required
    std::optional<QString> batchCode;  // code of the batch on the other side
    std::optional<QString> eventItemId;
    QString eventNodeId;  // required: the node where the assembly happened
    std::shared_ptr<StockVo> eventNodeStock;
    std::optional<Decimal> componentAmount;
    std::optional<QString> componentUnitId;
    std::optional<qint64> tenantId;
    std::optional<QString> createDate;
    std::optional<QString> createUserId;

    // Fails when "assembledBatchId", "componentBatchId" or "eventNodeId" is absent or null.
    static BatchCompositionVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
