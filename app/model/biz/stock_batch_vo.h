#pragma once

#include "model/biz/standard_batch_vo.h"
#include "utils/json_value.h"

// Stock of one batch and stock type at a node. Its batch record travels in its JSON.
class StockBatchVo : public StandardBatchVo {
public:
    StockBatchVo(QString nodeId, QString batchCode)
        : nodeId(std::move(nodeId)), batchCode(std::move(batchCode)) {}

    QString nodeId;     // required in JSON
    QString batchCode;  // the empty text when absent
    std::optional<QString> manualNo;
    std::optional<qint64> tenantId;

    // Fails when "nodeId" is absent or null.
    static StockBatchVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
