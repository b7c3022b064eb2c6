#pragma once

#include "model/biz/node_vo.h"
#include "model/biz/purchase_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_relation_vo.h"
#include "model/biz/supplier_distributed_vo.h"
#include "model/biz/task_vo.h"
#include "utils/iso_date_time.h"

// A stock row: a node of a product's production graph with the stock figures the
// server keeps for it. All amounts are in the node's base unit (the last unit of its
// unit chain). Its JSON holds the 40 node keys, then the 26 stock keys.
//
// "allStockBatchList" and the node fields may be assigned after the row is built;
// the other stock fields are meant to stay as read, since the two cached totals
// summarise "distributedList".
class StockVo : public NodeVo {
public:
    StockVo() = default;

    std::optional<QString> sourceNodeId;  // the structure node this production node was made from
    std::optional<QString> itemId;
    Decimal stockAmount;  // stock type 0 (qualified), "结存数"
    Decimal badAmount;    // all defect stock types together, "不良数"
    Decimal productedAmount;
    Decimal watingAmount;
    Decimal enabledAmount;
    std::optional<QString> snapTime;
    Decimal needAmount;  // gross requirement, "毛需求数"
    Decimal inTransitAmount;
    Decimal safeAmount;
    Decimal availableStockAmount;  // held stock plus balances handed on
    Decimal earlierStockAmount;
    Decimal earlierBadAmount;
    Decimal earlierProductedAmount;
    std::optional<QString> earlierSnapTime;
    double combinedUrgency = 0;  // a normalised ratio; consumers clamp it to 0..1
    std::optional<IsoDateTime> nextPlanTime;
    std::optional<QStringList> itemIds;  // every product whose graph uses this node
    std::optional<std::vector<StockRelationVo>> childRelationList;
    std::optional<qint64> nodeFileCount;
    std::optional<std::vector<PurchaseVo>> purchaseList;
    std::optional<std::vector<StockDistributedVo>> distributedList;
    std::optional<std::vector<StockBatchVo>> allStockBatchList;
    std::optional<std::vector<SupplierDistributedVo>> supplierDistributedList;
    std::optional<std::vector<TaskVo>> taskList;

    static StockVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;

private:
    // Filled on first use by the derived totals; never read from or written to JSON.
    mutable std::optional<Decimal> _repairingAmount;
    mutable std::optional<Decimal> _totalValidDistributedAmount;
};
