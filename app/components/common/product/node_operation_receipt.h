#pragma once

#include "utils/decimal.h"
#include "utils/iso_date_time.h"

#include <QString>
#include <optional>
#include <vector>

// What a node operation form did, as the product view needs it to move the card figures
// before its reload arrives. Built by the form after a successful save; never sent or stored.
enum class NodeOperationType {
    dispatch,
    purchaseInbound,
    outsourceInbound,
    productionFeedback,
    stockOut,
    materialIssue,
    customerMaterialInbound,
    stockTransfer,
    qualityReturn,
    inventoryProfit,
    inventoryLoss,
    inventoryCount,
    repairStart,
    repairFeedback,
};

// One material row of an operation: taken from `nodeId` (negative: returned to it) for
// `targetNodeId`, in the material node's base unit.
struct NodeOperationLine {
    QString nodeId;
    QString targetNodeId;
    int stockType = 0;
    Decimal amount;

    bool operator==(const NodeOperationLine&) const = default;
};

// The task an operation creates (`created`) or reports against (`taskId`).
struct NodeTaskOperation {
    std::optional<QString> taskId;
    bool created = false;
    Decimal amount;
    std::optional<QString> unitId;
    std::optional<IsoDateTime> planTime;
    std::optional<QString> supplierId;
    std::optional<QString> partnerId;
    bool repairTask = false;

    static NodeTaskOperation reported(QString taskId, Decimal amount);
};

// The optional fields of a receipt, named at the call:
// `NodeOperationReceipt(id, NodeOperationType::stockOut, {.targetNodeId = next, .amount = 5})`.
struct NodeOperationReceiptFields {
    std::optional<QString> targetNodeId = std::nullopt;
    int sourceStockType = 0;
    int targetStockType = 0;
    std::optional<Decimal> amount = std::nullopt;
    std::optional<Decimal> targetAmount = std::nullopt;
    std::optional<Decimal> qualifiedAmount = std::nullopt;
    std::optional<Decimal> badAmount = std::nullopt;
    std::optional<Decimal> absoluteAmount = std::nullopt;
    std::optional<NodeTaskOperation> task = std::nullopt;
    std::vector<NodeOperationLine> lines = {};
};

// Immutable once built: the lines are copied, so a form that keeps editing its own list
// cannot change a receipt it has handed over.
class NodeOperationReceipt {
public:
    NodeOperationReceipt(QString nodeId, NodeOperationType type, NodeOperationReceiptFields fields = {});

    const QString& nodeId() const { return _nodeId; }
    NodeOperationType type() const { return _type; }
    const std::optional<QString>& targetNodeId() const { return _targetNodeId; }
    int sourceStockType() const { return _sourceStockType; }
    int targetStockType() const { return _targetStockType; }
    const Decimal& amount() const { return _amount; }
    const std::optional<Decimal>& targetAmount() const { return _targetAmount; }
    const Decimal& qualifiedAmount() const { return _qualifiedAmount; }
    const Decimal& badAmount() const { return _badAmount; }
    const std::optional<Decimal>& absoluteAmount() const { return _absoluteAmount; }
    const std::optional<NodeTaskOperation>& task() const { return _task; }
    const std::vector<NodeOperationLine>& lines() const { return _lines; }

private:
    QString _nodeId;
    NodeOperationType _type;
    std::optional<QString> _targetNodeId;
    int _sourceStockType;
    int _targetStockType;
    Decimal _amount;
    std::optional<Decimal> _targetAmount;
    Decimal _qualifiedAmount;
    Decimal _badAmount;
    std::optional<Decimal> _absoluteAmount;
    std::optional<NodeTaskOperation> _task;
    std::vector<NodeOperationLine> _lines;
};

// The stock-out's quantity in the receiving node's unit: amount × baseNum ÷ number of the
// sending node, cut to 6 places when it does not end; none when number is zero.
std::optional<Decimal> nodeOperationStockOutTargetAmount(const Decimal& amount, const Decimal& baseNum,
                                                         const Decimal& number);
