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

    // need + safety − available, when above zero; else zero.
    Decimal lackedAmount() const;
    // lackedAmount minus the open amounts of the node's tasks; may be negative.
    Decimal realNeedAmount() const;
    // Stock taken out for repair: the repair entries' amounts (computed once, then kept).
    Decimal repairingAmount() const;
    // The valid entries' amounts (computed once, then kept).
    Decimal totalValidDistributedAmount() const;
    // Entries of a positive stock type handed on to this node itself, in list order.
    std::vector<StockDistributedVo> getRepairDistributedList() const;
    // Ordinary entries handed on to the next node (the given one, else this node's),
    // of the given partner when one is given.
    std::vector<StockDistributedVo> getDistributedList(const std::optional<QString>& partnerId,
                                                       const std::optional<QString>& nextNodeId) const;
    Decimal getDistributedAmount(const std::optional<QString>& nextNodeId,
                                 const std::optional<QString>& partnerId = std::nullopt) const;
    // Negative entries and ordinary ones handed on to another node; those to the preferred
    // next node first.
    std::vector<StockDistributedVo> getAllValidDistributedList(
        const std::optional<QString>& preferredNextNodeId) const;
    // Whether the batch can be at this node: always without a batch or when the target is
    // this node, else when a batch line or a distributed entry holds it.
    bool checkBatchExists(const std::optional<QString>& batchId,
                          const std::optional<QString>& targetNodeId) const;

    static StockVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;

private:
    bool isValidDistributed(const StockDistributedVo& entry) const;

    // Filled on first use by the derived totals; never read from or written to JSON.
    mutable std::optional<Decimal> _repairingAmount;
    mutable std::optional<Decimal> _totalValidDistributedAmount;
};
