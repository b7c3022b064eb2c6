#include "components/desktop/product/node_evo/operation/node_operation_preview.h"

#include "components/common/product/node_operation_receipt.h"
#include "components/desktop/product/node_evo/motion/node_evo_quantity_motion_coordinator.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/node_vo.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/errors.h"

#include <QPointer>
#include <QSet>
#include <deque>

namespace {

const char kNodeOperationPreviewName[] = "node-operation-preview";

}  // namespace

NodeOperationPreview& NodeOperationPreview::of(ProductViewState& view) {
    return install(view, AppClock::system());
}

NodeOperationPreview& NodeOperationPreview::install(ProductViewState& view, AppClock& clock) {
    auto* found = view.findChild<NodeOperationPreview*>(QString::fromLatin1(kNodeOperationPreviewName),
                                                        Qt::FindDirectChildrenOnly);
    return found ? *found : *new NodeOperationPreview(view, clock);
}

NodeOperationPreview::NodeOperationPreview(ProductViewState& view, AppClock& clock)
    : QObject(&view)
    , _view(view)
    , _clock(clock)
    , _coordinator(new NodeEvoQuantityMotionCoordinator(clock, this)) {
    setObjectName(QString::fromLatin1(kNodeOperationPreviewName));
}

NodeOperationPreview::~NodeOperationPreview() {
    _coordinator->dispose();
}

bool NodeOperationPreview::previewing() const {
    return _view.operationPreviewing();
}

QCoro::Task<> NodeOperationPreview::previewAndRefresh(std::optional<NodeOperationReceipt> receipt) {
    if (_view.isDisposed() || _view.operationPreviewing())
        co_return;
    QPointer<NodeOperationPreview> self(this);
    std::vector<NodeQuantityImpact> impacts;
    std::optional<NodeTaskStructureImpact> structure;
    if (receipt) {
        try {
            const auto& nodes = _view.currentEditorGraphProjection().nodesById;
            impacts = _strategy.resolve(nodes, *receipt, _view.visibleDistributedTargetIds());
            structure = _strategy.resolveTaskStructure(nodes, *receipt);
        } catch (...) {
            // The operation was saved all the same: reload, only without motion.
            debugPrint(QStringLiteral("node operation preview: ") + describeError(std::current_exception()));
            impacts.clear();
            structure.reset();
        }
    }
    _taskStructure = structure;
    if (structure)
        Q_EMIT taskStructureChanged();
    // The motion starts now; the reload, running meanwhile, is applied once it is over.
    auto play = std::make_shared<QCoro::Task<>>(_coordinator->play(std::move(impacts)));
    auto played = std::make_shared<bool>(false);
    const bool hasStructure = structure.has_value();
    AppClock* clock = &_clock;
    ProductViewState::BeforeApply beforeApply = [play, played, hasStructure, clock]() -> QCoro::Task<> {
        *played = true;
        co_await std::move(*play);
        if (hasStructure) {
            auto hold = clock->sleep(taskStructureDuration);
            co_await std::move(hold);
        }
    };
    std::exception_ptr failure;
    try {
        auto refresh = _view.previewAndRefresh(std::move(beforeApply));
        co_await std::move(refresh);
    } catch (...) {
        failure = std::current_exception();
    }
    // A reload that was not applied still lets the started motion finish.
    if (!*played)
        co_await std::move(*play);
    if (self) {
        _coordinator->clear();
        if (_taskStructure) {
            _taskStructure.reset();
            Q_EMIT taskStructureChanged();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QStringList collectPhysicalBatchRouteNodeIds(const QString& nodeId,
                                             const NodeEvoOperationImpactStrategy::Nodes& nodes) {
    QStringList route{nodeId};
    const auto start = nodes.value(nodeId);
    if (!start)
        return route;
    QSet<QString> seen{nodeId};
    std::deque<const NodeVo*> frontier{start.get()};
    while (!frontier.empty()) {
        const NodeVo* node = frontier.front();
        frontier.pop_front();
        if (!node->children)
            continue;
        for (const auto& child : *node->children) {
            if (!child || !child->id || child->id->isEmpty() || seen.contains(*child->id))
                continue;
            seen.insert(*child->id);
            route.append(*child->id);
            frontier.push_back(child.get());
        }
    }
    return route;
}
