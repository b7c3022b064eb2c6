#pragma once

#include "model/biz/standard_batch_vo.h"
#include "utils/json_value.h"

// A balance handed on from "nodeId" to "nextNodeId" (issued material), per batch,
// stock type and partner. Its batch record is never in its JSON: it comes from the
// constructor or from a batch picker.
class StockDistributedVo : public StandardBatchVo {
public:
    explicit StockDistributedVo(std::optional<QString> batchId = std::nullopt,
                                std::shared_ptr<MatBatchVo> matBatchVo = nullptr) {
        this->batchId = std::move(batchId);
        this->matBatchVo = std::move(matBatchVo);
    }

    std::optional<QString> nodeId;
    std::optional<QString> nextNodeId;
    std::optional<QString> partnerId;
    std::optional<qint64> tenantId;
    std::optional<QString> snapTime;
    Decimal earlierAmount;
    std::optional<QString> earlierSnapTime;

    static StockDistributedVo fromJson(const JsonValue& json);
    JsonValue toJson() const;
};
