#include "components/desktop/product/node_evo/node_evo_inventory_snapshot.h"

#include "components/desktop/product/node/node_card_style.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"

size_t qHash(const NodeQuantityKey& key, size_t seed) noexcept {
    return qHashMulti(seed, key.nodeId, int(key.field), key.taskId.value_or(QString()),
                      key.taskId.has_value());
}

NodeEvoInventorySelection NodeEvoInventorySelection::of(const ProductViewState& state) {
    return {state.curNodeVo(), state.focusBatchId(), state.focusBatchTargetNodeId()};
}

NodeEvoInventorySnapshot NodeEvoInventorySnapshot::resolve(const NodeEvoInventorySelection& selection,
                                                           const StockVo& stock) {
    NodeEvoInventorySnapshot snapshot;
    snapshot.transferredAmount = stock.totalValidDistributedAmount();
    const std::shared_ptr<NodeVo>& selected = selection.selected;
    if (selected && selected->id && stock.nextNodeId && selected->children) {
        for (const std::shared_ptr<NodeVo>& child : *selected->children) {
            if (child && child->id && child->id == stock.id) {
                // A direct predecessor of the selected node shows only what it handed to that node.
                snapshot.transferredAmount = stock.getDistributedAmount(selected->id);
                snapshot.transferredAccent = NodeEvoStyles::fromName(selected->type).accent;
                break;
            }
        }
    }
    const std::optional<QString>& batch = selection.focusBatchId;
    if (!batch)
        return snapshot;
    NodeEvoFocusedBatchInventory& focused = snapshot.focusedBatch;
    focused.matched = selection.focusBatchTargetNodeId && selection.focusBatchTargetNodeId == stock.id;
    if (stock.allStockBatchList)
        for (const StockBatchVo& entry : *stock.allStockBatchList) {
            if (entry.batchId != batch)
                continue;
            (entry.stockType != 0 ? focused.badAmount : focused.goodAmount) += entry.amount;
            focused.matched = true;
        }
    if (stock.distributedList)
        for (const StockDistributedVo& entry : *stock.distributedList) {
            if (entry.batchId != batch)
                continue;
            focused.transferredAmount += entry.amount;
            focused.matched = true;
        }
    return snapshot;
}
