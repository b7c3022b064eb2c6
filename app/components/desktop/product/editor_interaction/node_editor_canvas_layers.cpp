#include "components/desktop/product/editor_interaction/node_editor_canvas_layers.h"

#include "components/desktop/common/change_log_view.h"
#include "components/desktop/product/editor_interaction/node_assemble_connection.h"
#include "components/desktop/product/graph/product_graph_geometry.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "utils/detached_task.h"

#include <QLayout>
#include <QWidget>

NodeEditorCanvasLayers::NodeEditorCanvasLayers(ProductViewState& state, QWidget* host,
                                               std::function<Geometry()> geometry,
                                               NodeCanvasMutationOverlay::CardPainter cardPainter,
                                               NodeEditorDialogPorts ports)
    : QObject(host), _state(state), _host(host), _geometry(std::move(geometry)), _ports(std::move(ports)) {
    _mutation = new NodeCanvasMutationOverlay(std::move(cardPainter), host);
    _mutation->setObjectName(QStringLiteral("node-canvas-mutation-layer"));
    NodeContextActionOverlay::Callbacks callbacks;
    ProductViewState* view = &_state;
    QPointer<QWidget> panel(host);
    auto ports_ = _ports;
    callbacks.onCreate = [view, panel, ports_](NodeCreationRelation relation) {
        if (panel)
            startDetached(
                NodeEditorDialogs::startCreationFlow(panel, *view, relation, view->curNodeVo(), ports_));
    };
    callbacks.onConnectAssembly = [view] { view->startAssembleConnection(view->curNodeVo()); };
    callbacks.onHistory = [view, panel] {
        const auto& item = view->curItemVo();
        if (panel && item && item->id)
            startDetached(showNodeHistory(panel, *item->id, view->curNodeVo()));
    };
    callbacks.onTypeSelected = [view, panel, ports_](NodeType type) {
        const NodeCreationIntent::Ptr intent = view->editorInteraction().intent();
        if (!intent || !panel)
            return;
        auto open = [](QPointer<QWidget> at, ProductViewState* v, NodeCreationIntent::Ptr i, NodeType t,
                       NodeEditorDialogPorts p) -> QCoro::Task<> {
            auto create =
                NodeEditorDialogs::openCreate(at, i, t, *v, DesktopWorkspaceControls::maybeOf(at), p);
            co_await std::move(create);
        };
        startDetached(open(panel, view, intent, type, ports_));
    };
    callbacks.onBack = [view] { view->cancelNodeEditorTask(); };
    _context = new NodeContextActionOverlay(std::move(callbacks), host);
    _banner = new NodeEditorTaskBanner(host);
    _banner->hide();
    _panel = new NodeAssembleConnectionPanel(
        [view] {
            startDetached([](ProductViewState* v) -> QCoro::Task<> {
                auto submit = v->submitAssembleConnection();
                co_await std::move(submit);
            }(view));
        },
        [view] { view->cancelNodeEditorTask(); }, host);
    _panel->hide();
    _blocker = new QWidget(host);
    _blocker->setObjectName(QStringLiteral("node-editor-submitting-blocker"));
    _blocker->hide();
    connect(&_state.canvasMutationController(), &NodeCanvasMutationController::changed, this,
            &NodeEditorCanvasLayers::update);
    update();
}

QRectF NodeEditorCanvasLayers::viewportRect(const NodeVo& node, const Geometry& g) const {
    return g.transform.mapRect(
        NodeContextActionLayout::sceneRectForNode(node, g.size, g.originX, g.topInset));
}

void NodeEditorCanvasLayers::update() {
    if (!_host)
        return;
    const Geometry g = _geometry ? _geometry() : Geometry{};
    const QSize hostSize = _host->size();
    const int usable = int(g.visibleViewport.width() > 0 ? g.visibleViewport.width() : hostSize.width());
    const auto& interaction = _state.editorInteraction();
    const auto& item = _state.curItemVo();
    const auto& nodes = _state.currentEditorGraphProjection().nodesById;

    // The animation of a structure change, for the product shown.
    const auto& transition = _state.canvasMutationController().value();
    const bool animate = g.cardsShown && transition && item && item->id == transition->itemId;
    _mutation->setGeometry(0, 0, usable, hostSize.height());
    NodeCanvasMutationOverlay::Geometry mg{g.transform,   g.originX,        g.topInset,   g.size.width,
                                           g.size.height, g.size.columnGap, g.size.rowGap};
    _mutation->setTransition(animate ? transition : std::nullopt, mg);
    _mutation->setVisible(animate);
    _mutation->raise();

    // The context actions of the current node.
    const auto& node = _state.curNodeVo();
    const bool forNode = node && node->id &&
                         (interaction.phase() == NodeEditorPhase::idle ||
                          (interaction.phase() == NodeEditorPhase::choosingNodeType && interaction.intent() &&
                           interaction.intent()->anchorNodeId() == node->id));
    if (g.cardsShown && forNode && _state.mayEditStructure()) {
        const NodeContextOverlayPlacement placement =
            NodeContextActionLayout::resolve(viewportRect(*node, g), QSizeF(usable, hostSize.height()),
                                            graphCanvasTopBand(1));
        _context->setInput(
            node, placement, interaction.isSubmitting(),
            interaction.phase() == NodeEditorPhase::choosingNodeType ? interaction.intent() : nullptr);
        _context->raise();
    } else {
        _context->setInput(nullptr, {}, false, nullptr);
    }

    // The banner: the connection under way, else a saved edit missing after its reload.
    ProductViewState* view = &_state;
    if (g.cardsShown && interaction.connection()) {
        _banner->setInput(NodeEditorTaskBanner::connection([view] { view->cancelNodeEditorTask(); },
                                                           interaction.connection()->sourceName,
                                                           interaction.isSubmitting()));
    } else if (_state.editorRecoveryMessage()) {
        _banner->setInput(
            NodeEditorTaskBanner::recovery([view] { view->dismissEditorRecovery(); },
                                           [view] { startDetached(view->retryEditorRefresh()); }));
    }
    const bool bannerShown = (g.cardsShown && interaction.connection()) || _state.editorRecoveryMessage();
    _banner->setVisible(bannerShown);
    if (bannerShown) {
        _banner->layout()->activate();
        const QSize hint = _banner->layout()->sizeHint();
        const int width = std::min(std::max(hint.width(), 320), std::max(120, usable - 24));
        _banner->setGeometry((usable - width) / 2, 12, width, std::max(hint.height(), 40));
        _banner->raise();
    }

    // The connection panel beside the previewed target.
    bool panelShown = false;
    if (g.cardsShown && interaction.connection() && interaction.connection()->previewTargetId) {
        const auto& c = interaction.connection();
        const auto source = nodes.value(c->sourceNodeId);
        const auto target = nodes.value(*c->previewTargetId);
        if (source && target) {
            const auto p = NodeAssembleConnectionLayout::resolve(
                viewportRect(*source, g), viewportRect(*target, g), QSizeF(usable, hostSize.height()));
            if (p.visible) {
                _panel->setInput({c->sourceName, target->name.value_or(QString()), c->currentTargetId,
                                  c->previewTargetId, interaction.isSubmitting()});
                _panel->move(int(p.left), int(p.top));
                _panel->raise();
                panelShown = true;
            }
        }
    }
    _panel->setVisible(panelShown);

    // Nothing can be clicked while a write is saved.
    _blocker->setGeometry(0, 0, hostSize.width(), hostSize.height());
    _blocker->setVisible(interaction.isSubmitting());
    if (interaction.isSubmitting())
        _blocker->raise();
}
