#pragma once

#include "components/desktop/product/node_evo/operation/node_operation_impact.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class NodeOperationReceipt;
class NodeVo;

// Predicts from a receipt and the records the view holds how the card figures move, so the
// cards can show the change while the reload runs. Reads only; holds no state.
class NodeEvoOperationImpactStrategy {
public:
    using Nodes = QHash<QString, std::shared_ptr<NodeVo>>;
    // Node id → the one downstream node whose handed-on quantity the node's card shows.
    using DistributionTargets = QHash<QString, QString>;

    // One impact per changed figure, in the order the figures were first touched. Throws
    // ArgumentError for an absolute count without its counted amount.
    std::vector<NodeQuantityImpact> resolve(const Nodes& nodes, const NodeOperationReceipt& receipt,
                                            const DistributionTargets& distributionTargets = {}) const;

    // Whether the operation adds a task to the node's list or takes one off it.
    std::optional<NodeTaskStructureImpact> resolveTaskStructure(const Nodes& nodes,
                                                                const NodeOperationReceipt& receipt) const;
};
