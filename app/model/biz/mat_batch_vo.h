#pragma once

#include "model/biz/batch_composition_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/iso_date_time.h"

#include <vector>

// A material batch: the lasting identity under which material is traced across a
// product's nodes. Codes may repeat across nodes; only the id identifies a batch.
// All fields are assignable; the batch dialogs edit a batch in place before posting it.
class MatBatchVo {
public:
    explicit MatBatchVo(QString code) : code(std::move(code)) {}

    std::optional<bool> createByAi;
    std::optional<QString> id;
    std::optional<qint64> tenantId;
    std::optional<QString> eventNodeId;  // the start node
    std::optional<QString> eventItemId;
    std::shared_ptr<StockVo> eventNodeStock;  // read, never written
    QString code;                             // the empty text when absent
    std::optional<QString> manualNo;
    std::optional<QString> materialId;
    std::optional<QString> parentId;
    std::optional<QString> rootParentId;
    std::shared_ptr<MatBatchVo> parentMatBatch;
    std::optional<QString> batchPath;  // batch lists sort by comparing these texts
    std::optional<qint64> batchLevel;
    std::optional<qint64> belongExpandNum;
    std::optional<QString> expandCode;
    std::optional<Decimal> originAmount;  // "初始数量"
    std::optional<Decimal> totalAmount;   // "当前数量"
    std::optional<Decimal> badTotalAmount;
    std::optional<QString> unitId;
    bool isDefault = false;
    bool negaAllow = false;
    std::optional<qint64> expandNum;
    std::optional<IsoDateTime> targetTime;  // "预计完成"
    std::optional<QString> targetNodeId;
    std::shared_ptr<StockVo> targetNodeStock;  // read, never written
    std::optional<QString> targetOrderId;
    std::optional<QString> targetOrderCode;  // read, never written
    std::optional<QString> targetCustomerId;
    bool withOrder = false;                   // create a customer order together with the batch
    bool hasCustomerMaterialInbound = false;  // read, never written
    std::optional<IsoDateTime> createDate;
    std::optional<QString> createUserId;
    std::optional<QString> memo;
    std::optional<std::vector<MatBatchVo>> childrenBatchs;             // "衍生批次"
    std::optional<std::vector<BatchCompositionVo>> compositionBatchs;  // "来源"
    std::optional<std::vector<BatchCompositionVo>> assembledBatchs;    // "去向"
    std::optional<std::vector<StockAllocationVo>> allocationList;
    std::optional<std::vector<StockAllocationVo>> allocationFinalList;

    static MatBatchVo fromJson(const JsonValue& json);
    // 35 keys: the four read-only keys are left out.
    JsonValue toJson() const;
};
