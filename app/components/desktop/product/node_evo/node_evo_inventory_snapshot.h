#pragma once

#include "utils/decimal.h"

#include <QColor>
#include <QHashFunctions>
#include <QString>
#include <memory>
#include <optional>

class NodeVo;
class ProductViewState;
class StockVo;

// Which animated figure of a node card a quantity change addresses.
enum class NodeQuantityField {
    stockAmount,
    badAmount,
    distributedAmount,
    waitingAmount,
    enabledAmount,
    repairingAmount,
    taskCount,
    taskTotal,
    taskRemaining,
};

// The address of one animated card figure; a per-task key never matches a node-level one.
struct NodeQuantityKey {
    QString nodeId;
    NodeQuantityField field = NodeQuantityField::stockAmount;
    std::optional<QString> taskId;

    bool operator==(const NodeQuantityKey&) const = default;
};

size_t qHash(const NodeQuantityKey& key, size_t seed = 0) noexcept;

// The node's share of the batch focused in the product view.
struct NodeEvoFocusedBatchInventory {
    bool matched = false;
    Decimal goodAmount;
    Decimal badAmount;
    Decimal transferredAmount;
};

// What the product view's selection and focused batch change about a node's stock figures.
struct NodeEvoInventorySelection {
    std::shared_ptr<NodeVo> selected;
    std::optional<QString> focusBatchId;
    std::optional<QString> focusBatchTargetNodeId;

    static NodeEvoInventorySelection of(const ProductViewState& state);
};

struct NodeEvoInventorySnapshot {
    Decimal transferredAmount;
    // Set when the node directly feeds the selected node: that node's accent colour.
    std::optional<QColor> transferredAccent;
    NodeEvoFocusedBatchInventory focusedBatch;

    static NodeEvoInventorySnapshot resolve(const NodeEvoInventorySelection& selection, const StockVo& stock);
};
