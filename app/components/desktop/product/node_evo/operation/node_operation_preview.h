#pragma once

#include "components/desktop/product/node_evo/operation/node_evo_operation_impact_strategy.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <optional>

class AppClock;
class NodeEvoQuantityMotionCoordinator;
class NodeOperationReceipt;
class ProductViewState;

// The product view's side of a node operation's result: the impact strategy, the quantity
// motion and the task-structure preview. One per view, owned by it (a child object).
class NodeOperationPreview : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds taskStructureDuration{180};

    // The view's preview, made on first use.
    static NodeOperationPreview& of(ProductViewState& view);
    // A preview on another clock, for tests; replaces none that exists.
    static NodeOperationPreview& install(ProductViewState& view, AppClock& clock);

    NodeOperationPreview(ProductViewState& view, AppClock& clock);
    ~NodeOperationPreview() override;

    NodeEvoQuantityMotionCoordinator& coordinator() const { return *_coordinator; }
    const std::optional<NodeTaskStructureImpact>& taskStructureImpact() const { return _taskStructure; }
    // While an operation's result plays and its reload runs.
    bool previewing() const;

    // Plays the receipt's impacts on the figures on screen, reloads the product silently and
    // applies the reload after the motion (and the task-structure preview), then clears.
    // Without a receipt, or when it cannot be resolved, the view reloads without motion.
    QCoro::Task<> previewAndRefresh(std::optional<NodeOperationReceipt> receipt);

Q_SIGNALS:
    void taskStructureChanged();

private:
    ProductViewState& _view;
    AppClock& _clock;
    NodeEvoOperationImpactStrategy _strategy;
    NodeEvoQuantityMotionCoordinator* _coordinator;
    std::optional<NodeTaskStructureImpact> _taskStructure;
};

// The node itself and every node upstream of it through the records' children, nearest first.
QStringList collectPhysicalBatchRouteNodeIds(const QString& nodeId,
                                             const NodeEvoOperationImpactStrategy::Nodes& nodes);
