#include "components/desktop/product/graph/work_panel.h"

#include "components/common/workbenches/task_tooling_selection.h"
#include "components/desktop/product/editor_interaction/assemble_number_form.h"
#include "components/desktop/product/editor_interaction/node_assemble_connection.h"
#include "components/desktop/product/editor_interaction/node_editor_canvas_layers.h"
#include "components/desktop/product/editor_interaction/node_editor_widgets.h"
#include "components/desktop/product/graph/factory_schedule_controller.h"
#include "components/desktop/product/graph/factory_schedule_panel.h"
#include "components/desktop/product/graph/org_chart_painter.h"
#include "components/desktop/product/node/node_factory.h"
#include "components/desktop/product/node_evo/canvas/node_evo_canvas_card.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/production_dialogs.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/live_data_session.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QFocusEvent>
#include <QFrame>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QStackedLayout>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

// ---- items

// Holds the view transformation; has no looks of its own.
class WorkPanelRootItem final : public QGraphicsItem {
public:
    WorkPanelRootItem() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

class WorkPanelEdgeItem final : public QGraphicsItem {
public:
    void set(std::vector<PaintLine> edges, bool table, QSizeF canvas) {
        prepareGeometryChange();
        _edges = std::move(edges);
        _table = table;
        _bounds = QRectF(QPointF(-50, -50), canvas + QSizeF(100, 100));
        update();
    }
    QRectF boundingRect() const override { return _bounds; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        paintGraphEdges(*painter, _edges, _table);
    }

private:
    std::vector<PaintLine> _edges;
    bool _table = false;
    QRectF _bounds;
};

class WorkPanelCardItem final : public QGraphicsItem {
public:
    explicit WorkPanelCardItem(WorkPanel* panel)
        : _panel(panel), _evo(panel->_state, panel, [this] { update(); }) {
        setAcceptHoverEvents(true);
        setAcceptedMouseButtons(Qt::LeftButton);
        // Keyboard focus (a click or Tab) shows what the pointer would, e.g. the minimal card's box.
        setFlag(QGraphicsItem::ItemIsFocusable);
        setZValue(1);
    }
    void set(const GraphCardPlacement& placement, int mode, int style, CardLevel level, bool waitingPaste,
             std::optional<NodeType> successorType) {
        const bool moved = placement.rect.size() != _size;
        if (moved)
            prepareGeometryChange();
        setPos(placement.rect.topLeft());
        _size = placement.rect.size();
        _node = placement.node;
        _input.mode = mode;
        _input.cardSizeStyle = style;
        _input.level = level;
        _input.nodeType = _node->type;
        _input.selected = placement.selected;
        _input.waitingPaste = waitingPaste;
        _input.locked = _node->locked;
        _input.showOrderControls = placement.showOrderControls;
        _content = nodeCardContent(*_node, mode);
        _references.clear();
        if (mode == 0 && style != 2)
            fillViewCard(style, level, successorType);
        else if (mode != 0 && style != 2)
            fillEditorCard(style, level);
        _tipsStale = true;
        _evo.fill(_node, mode, style, _content);
        setData(0, QStringLiteral("product-node-card-frame"));
        update();
    }
    const std::shared_ptr<NodeVo>& node() const { return _node; }
    const NodeCardContent& content() const { return _content; }
    NodeCardFrameLook look() const { return nodeCardFrameLook(_input); }
    const NodeCardFrameInput& input() const { return _input; }

    QRectF boundingRect() const override {
        // Room for the shadow below and around the card.
        return QRectF(QPointF(-14, -14), _size + QSizeF(28, 32));
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const NodeCardFrameLook s = look();
        _painted = paintNodeCardFrame(*painter, QRectF(QPointF(0, 0), _size), s, &_panel->_shadows,
                                      NodeEvoStyles::fromName(_input.nodeType),
                                      _evo.paintsRow() ? nullptr : &_content, _input.level);
        _evo.paintRow(*painter, QRectF(QPointF(0, 0), _size));
        _tipsStale = false;
    }
    bool names(const QString& ns, const QString& id) const {
        return std::find(_references.begin(), _references.end(), NodeEvoEditorCardReference{ns, id}) !=
               _references.end();
    }
    // A name the card shows changed: paint it again, with fresh tooltips.
    void refreshEditorCard() {
        _tipsStale = true;
        update();
    }
    QString tipAt(QPointF point) {
        if (!_content.editorCard)
            return {};
        if (_tipsStale) {
            // Not painted since the last change: lay the card out on a recording.
            QPicture picture;
            QPainter recorder(&picture);
            paint(&recorder, nullptr, nullptr);
        }
        const NodeEvoEditorCardTip* tip = _painted.tipAt(point);
        if (!tip)
            return {};
        // A plain label that looks like markup must show as typed.
        if (!tip->rich && Qt::mightBeRichText(tip->text))
            return QStringLiteral("<span style=\"white-space:pre-wrap\">") + tip->text.toHtmlEscaped() +
                   QStringLiteral("</span>");
        return tip->text;
    }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override {
        _input.hovered = true;
        update();
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override {
        // Editor cards tip their own texts; view cards tip through their parts.
        if (_content.editorCard)
            setToolTip(tipAt(event->pos()));
        else
            setToolTip(_evo.hover(event->pos(), _size, event->screenPos()));
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override {
        _evo.leave();
        _input.hovered = false;
        _input.pressed = false;
        update();
    }
    void focusInEvent(QFocusEvent*) override { _evo.setFocused(true); }
    void focusOutEvent(QFocusEvent*) override { _evo.setFocused(false); }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        _input.pressed = true;
        event->accept();
        update();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        _input.pressed = false;
        update();
        if (_evo.release(event->pos(), _size, event->screenPos()))
            return;
        if (QRectF(QPointF(0, 0), _size).contains(event->pos())) {
            // The panel may rebuild (and drop this item) while handling the click.
            QPointer<WorkPanel> panel(_panel);
            auto node = _node;
            QTimer::singleShot(0, panel, [panel, node] {
                if (panel)
                    panel->clickCard(node);
            });
        }
    }

private:
    void fillViewCard(int style, CardLevel level, std::optional<NodeType> successorType) {
        const std::optional<NodeType> type = _node->type ? NodeTypes::byName(*_node->type) : std::nullopt;
        _content.viewCard =
            nodeEvoViewCardLayout(style, level, type, nodeEvoSmallIdentityHasContent(*_node, successorType));
        NodeEvoViewCardInput& in = _content.viewInput;
        in.node = _node.get();
        in.stock = dynamic_cast<const StockVo*>(_node.get());
        in.now = _panel->now();
        in.dictionaryName = _panel->editorLookup();
        if (dispatchToolingVisible())
            in.taskToolingSummary = [](const TaskVo& task) { return taskToolingSummary(task); };
        if (in.stock)
            in.snapshot =
                NodeEvoInventorySnapshot::resolve(NodeEvoInventorySelection::of(_panel->_state), *in.stock);
        // The task tiles of purchase and outsourcing nodes name their supplier or partner: ask
        // for the names the dictionary lacks, and paint again when they come.
        if (in.stock && in.stock->taskList && (type == NodeType::Purchase || type == NodeType::Outsource)) {
            const QString ns = type == NodeType::Purchase ? QStringLiteral("supplier") : QStringLiteral("partner");
            for (const TaskVo& task : *in.stock->taskList) {
                const std::optional<QString>& id = type == NodeType::Purchase ? task.supplierId : task.partnerId;
                NodeEvoEditorCardReference ref{ns, id.value_or(QString())};
                if (!ref.id.isEmpty() && std::find(_references.begin(), _references.end(), ref) == _references.end())
                    _references.push_back(std::move(ref));
            }
            _panel->requestMissingNames(_references);
        }
        if (BlocProvider* provider = BlocProvider::instance()) {
            const LocalUnitBloc& units = provider->unitBloc();
            // A broken unit chain must not break the canvas: that card counts in base units.
            try {
                in.unitQuantity = units.getUnitQuantity(_node->unitId);
            } catch (const std::exception&) {
                in.unitQuantity = Decimal(1);
                in.unitValid = false;
            }
            if (const std::shared_ptr<UnitVo> unit = units.unit(_node->unitId))
                in.unitName = unit->vname();
            in.taskUnitQuantity = [&units](const QString& unitId) -> std::optional<Decimal> {
                try {
                    return units.getUnitQuantity(unitId);
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            };
        }
    }

    void fillEditorCard(int style, CardLevel level) {
        NodeEvoEditorCardInput in;
        in.kind = level == CardLevel::normal || level == CardLevel::mid ? NodeEvoEditorCardKind::full
                                                                        : NodeEvoEditorCardKind::compact;
        in.vertical = style == 1;
        in.typeName = NodeFactory::getInformation(_node->type).label;
        in.lookup = _panel->editorLookup();
        in.widths = &_panel->_editorWidths;
        _content.editorCard = std::move(in);
        _content.editorNode = _node.get();
        _references = nodeEvoEditorCardReferences(*_node);
        _panel->requestMissingNames(_references);
    }

    WorkPanel* _panel;
    std::shared_ptr<NodeVo> _node;
    QSizeF _size;
    NodeCardFrameInput _input;
    NodeCardContent _content;
    std::vector<NodeEvoEditorCardReference> _references;
    NodeEvoEditorCardChips _painted;
    bool _tipsStale = true;
    NodeEvoCanvasCard _evo;
};

// The composition count on a link: how much of the node goes into one unit of its successor.
// In structure mode a tap opens its dialog; the label is framed in blue while that is open.
class WorkPanelCountItem final : public QGraphicsItem {
public:
    WorkPanelCountItem(WorkPanel* panel, QRectF rect, std::shared_ptr<NodeVo> node,
                       NodeCompositionCount::Label label)
        : _panel(panel), _rect(rect), _node(std::move(node)), _label(std::move(label)) {
        _text = _label.text + (_label.unitName.isEmpty() ? QString() : u' ' + _label.unitName);
        setToolTip(_label.tooltip);
        setAcceptHoverEvents(true);
        setAcceptedMouseButtons(Qt::LeftButton);
        setData(0, QStringLiteral("composition-count"));
        setData(1, _label.text);
        setData(2, _node->id.value_or(QString()));
    }
    QRectF boundingRect() const override { return _rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const bool open = _panel->_countDialogNodeId && _panel->_countDialogNodeId == _node->id;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(open ? QPen(QColor::fromRgba(0xFF3780F4), 2) : QPen(QColor::fromRgba(0xFFD0D5DD), 1));
        painter->setBrush(_hovered ? QColor::fromRgba(0xFFF2F4F7) : QColor::fromRgba(0xFFFFFFFF));
        painter->drawRoundedRect(_rect.adjusted(1, 1, -1, -1), 6, 6);
        QFont font = painter->font();
        font.setPixelSize(13);
        painter->setFont(font);
        painter->setPen(QColor::fromRgba(0xFF475467));
        painter->drawText(_rect, Qt::AlignCenter,
                          painter->fontMetrics().elidedText(_text, Qt::ElideRight, int(_rect.width()) - 4));
    }
    void tap() {
        QPointer<WorkPanel> panel(_panel);
        startDetached(panel->openCompositionDialog(_node, _label.value, _label.successorUnitQuantity));
    }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override {
        _hovered = true;
        update();
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override {
        _hovered = false;
        update();
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (!_rect.contains(event->pos()))
            return;
        // The dialog may rebuild the scene (and drop this item): start it after the event.
        QPointer<WorkPanel> panel(_panel);
        const QString nodeId = _node->id.value_or(QString());
        QTimer::singleShot(0, panel, [panel, nodeId] {
            if (panel)
                panel->tapCompositionCount(nodeId);
        });
    }

private:
    WorkPanel* _panel;
    QRectF _rect;
    std::shared_ptr<NodeVo> _node;
    NodeCompositionCount::Label _label;
    QString _text;
    bool _hovered = false;
};

namespace {

// A shape with a tooltip that takes the clicks over its area.
class WorkPanelShapeItem final : public QGraphicsItem {
public:
    using Painter = std::function<void(QPainter&, const QRectF&)>;
    WorkPanelShapeItem(QRectF rect, Painter painter, const QString& tooltip = {}, bool takesClicks = false)
        : _rect(rect), _painter(std::move(painter)) {
        if (!tooltip.isEmpty())
            setToolTip(tooltip);
        setAcceptedMouseButtons(takesClicks ? Qt::LeftButton : Qt::NoButton);
        setAcceptHoverEvents(!tooltip.isEmpty());
    }
    QRectF boundingRect() const override { return _rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        _painter(*painter, _rect);
    }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }

private:
    QRectF _rect;
    Painter _painter;
};

// The order buttons of a node in structure mode.
class WorkPanelOrderItem final : public QGraphicsItem {
public:
    WorkPanelOrderItem(QPointF topLeft, ProductViewState& state, QString nodeId, qint64 ctrl, bool up)
        : _state(state), _nodeId(std::move(nodeId)), _up(up) {
        setPos(topLeft);
        _enabled = (ctrl & (up ? 1 : 2)) != 0;
        const QString label = up ? QStringLiteral("上移") : QStringLiteral("下移");
        setToolTip(_enabled ? label + QStringLiteral("一位") : QStringLiteral("已无法") + label);
        setAcceptHoverEvents(true);
        setAcceptedMouseButtons(Qt::LeftButton);
        setData(0, up ? QStringLiteral("order-up") : QStringLiteral("order-down"));
        setZValue(2);
    }
    QRectF boundingRect() const override { return {0, 0, 56, 24}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        QColor color = _hovered && _enabled ? QColor::fromRgba(0xFF3780F4) : QColor(Qt::black);
        if (!_enabled)
            color.setAlphaF(0.38);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(color, 1.6));
        const QPointF c(10, 12);
        const double d = _up ? -1 : 1;
        painter->drawLine(c + QPointF(-5, -d * 3), c + QPointF(0, d * 3));
        painter->drawLine(c + QPointF(0, d * 3), c + QPointF(5, -d * 3));
        QFont font = painter->font();
        font.setPixelSize(13);
        painter->setFont(font);
        painter->drawText(QRectF(20, 0, 36, 24), Qt::AlignVCenter | Qt::AlignLeft,
                          _up ? QStringLiteral("上移") : QStringLiteral("下移"));
    }
    bool isEnabled() const { return _enabled; }

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent*) override {
        _hovered = true;
        update();
    }
    void hoverLeaveEvent(QGraphicsSceneHoverEvent*) override {
        _hovered = false;
        update();
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override {
        if (_enabled)
            startDetached(_state.toggleNodeOrder(_up ? -1 : 1, _nodeId));
    }

private:
    ProductViewState& _state;
    QString _nodeId;
    bool _up = true;
    bool _enabled = false;
    bool _hovered = false;
};

QToolButton* workPanelButton(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace

// ---- the panel

WorkPanel::WorkPanel(ProductViewState& state, std::optional<QString> itemId, bool withSidebar, bool isMobile,
                     QWidget* parent)
    : QWidget(parent)
    , _state(state)
    , _itemId(std::move(itemId))
    , _withSidebar(withSidebar)
    , _isMobile(isMobile) {
    setObjectName(QStringLiteral("work-panel"));
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
    _placeholder = new QLabel(this);
    _placeholder->setObjectName(QStringLiteral("work-panel-placeholder"));
    _placeholder->setAlignment(Qt::AlignCenter);
    _placeholder->setStyleSheet(QStringLiteral("color:#969CA6;font-size:16px;"));
    _stack->addWidget(_placeholder);

    _canvasPage = new QWidget(this);
    auto* canvasLayout = new QVBoxLayout(_canvasPage);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    _scene = new QGraphicsScene(this);
    _view = new QGraphicsView(_scene, _canvasPage);
    _view->setObjectName(QStringLiteral("work-panel-canvas"));
    _view->setFrameShape(QFrame::NoFrame);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _view->setRenderHint(QPainter::Antialiasing);
    _view->setTransformationAnchor(QGraphicsView::NoAnchor);
    _view->setBackgroundBrush(QColor::fromRgba(0xFFF5F7FA));
    _view->setFocusPolicy(Qt::ClickFocus);
    _view->viewport()->installEventFilter(this);
    canvasLayout->addWidget(_view);
    _stack->addWidget(_canvasPage);

    _root = new WorkPanelRootItem();
    _scene->addItem(_root);
    _root->setTransform(QTransform::fromScale(_scale, _scale));
    auto* content = new WorkPanelRootItem();
    content->setParentItem(_root);
    _content = content;
    _edgeItem = new WorkPanelEdgeItem();
    _edgeItem->setParentItem(_content);
    auto* overlays = new WorkPanelRootItem();
    overlays->setParentItem(_content);
    overlays->setZValue(3);
    _overlayItems = overlays;

    _navigation = new QFrame(_canvasPage);
    _navigation->setObjectName(QStringLiteral("canvas-navigation"));
    _navigation->setStyleSheet(
        QStringLiteral("#canvas-navigation{background:white;border:1px solid #E4E7EC;border-radius:8px;}"
                       "QToolButton{padding:2px 6px;}"));
    auto* nav = new QHBoxLayout(_navigation);
    nav->setContentsMargins(6, 2, 6, 2);
    nav->setSpacing(2);
    _zoomOut = workPanelButton(_navigation, QStringLiteral("canvas-zoom-out"), QStringLiteral("－"),
                               QStringLiteral("缩小"));
    _zoomText = workPanelButton(_navigation, QStringLiteral("canvas-zoom-text"), QString(), QString());
    _zoomText->setEnabled(false);
    _zoomIn = workPanelButton(_navigation, QStringLiteral("canvas-zoom-in"), QStringLiteral("＋"),
                              QStringLiteral("放大"));
    _fit = workPanelButton(_navigation, QStringLiteral("canvas-fit"), QStringLiteral("适应"),
                           QStringLiteral("适应全部节点"));
    _reset = workPanelButton(_navigation, QStringLiteral("canvas-reset"), QStringLiteral("复位"),
                             QStringLiteral("恢复默认视图"));
    _locate = workPanelButton(_navigation, QStringLiteral("canvas-locate"), QStringLiteral("定位"),
                              QStringLiteral("定位当前节点"));
    auto* divider = new QFrame(_navigation);
    divider->setFrameShape(QFrame::VLine);
    divider->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
    // Offered only while this canvas owns a factory schedule.
    _scheduleButton =
        workPanelButton(_navigation, QStringLiteral("canvas-schedule"), QStringLiteral("◷ 排程"), QString());
    if (_isMobile)
        _scheduleButton->setObjectName(QStringLiteral("mobile-product-schedule-entry"));
    auto* scheduleDivider = new QFrame(_navigation);
    scheduleDivider->setFrameShape(QFrame::VLine);
    scheduleDivider->setStyleSheet(QStringLiteral("color:#E4E7EC;"));
    _scheduleDivider = scheduleDivider;
    _scheduleButton->hide();
    _scheduleDivider->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{_scheduleButton, _scheduleDivider, _zoomOut, _zoomText,
                                                      _zoomIn, divider, _fit, _reset, _locate})
        nav->addWidget(w);
    connect(_scheduleButton, &QToolButton::clicked, this, [this] {
        if (!_schedule)
            return;
        if (_schedule->mode() == FactoryScheduleMode::collapsed)
            _schedule->expand();
        else
            _schedule->collapse();
    });
    _navigation->setFixedHeight(40);
    connect(_zoomOut, &QToolButton::clicked, this, [this] { zoomBy(kGraphZoomStep); });
    connect(_zoomIn, &QToolButton::clicked, this, [this] { zoomBy(1 / kGraphZoomStep); });
    connect(_fit, &QToolButton::clicked, this, &WorkPanel::fitCanvas);
    connect(_reset, &QToolButton::clicked, this, &WorkPanel::resetCanvas);
    connect(_locate, &QToolButton::clicked, this, &WorkPanel::locateSelectedNode);

    ProductViewState* view = &_state;
    _emptyState = new NodeEditorEmptyState(
        [this, view] {
            startDetached(NodeEditorDialogs::startCreationFlow(this, *view, NodeCreationRelation::newPart,
                                                               nullptr, NodeEditorDialogPorts::app()));
        },
        this);
    _stack->addWidget(_emptyState);
    auto geometry = [this]() {
        NodeEditorCanvasLayers::Geometry g;
        g.transform = _root->transform();
        g.size = _model.params.size;
        g.originX = _model.params.originX;
        g.topInset = _model.params.topInset;
        g.visibleViewport = visibleViewport();
        g.cardsShown = _state.mode() != 0 && _state.cardSizeStyle() != 2;
        return g;
    };
    auto painter = [this](QPainter& p, const NodeVo& node, const QRectF& rect) {
        NodeCardFrameInput input;
        input.mode = _state.mode();
        input.cardSizeStyle = _state.cardSizeStyle();
        input.level = _level;
        input.nodeType = node.type;
        input.locked = node.locked;
        NodeCardContent content = nodeCardContent(node, _state.mode());
        if (_state.mode() != 0 && _state.cardSizeStyle() != 2) {
            NodeEvoEditorCardInput editor;
            editor.kind = _level == CardLevel::normal || _level == CardLevel::mid
                              ? NodeEvoEditorCardKind::full
                              : NodeEvoEditorCardKind::compact;
            editor.vertical = _state.cardSizeStyle() == 1;
            editor.typeName = NodeFactory::getInformation(node.type).label;
            editor.lookup = editorLookup();
            editor.widths = &_editorWidths;
            content.editorCard = std::move(editor);
            content.editorNode = &node;
        }
        paintNodeCardFrame(p, rect, nodeCardFrameLook(input), &_shadows, NodeEvoStyles::fromName(node.type),
                           &content, _level);
    };
    _editorLayers = new NodeEditorCanvasLayers(_state, _canvasPage, geometry, painter);

    _dictionaries = Dictionaries::app();
    connectDictionaries();
    connect(&_state, &ProductViewState::changed, this, &WorkPanel::rebuild);
    rebuild();
}

WorkPanel::Dictionaries WorkPanel::Dictionaries::app() {
    Dictionaries d;
    d.local = [](const QString& ns) -> LocalBLoC* {
        BlocProvider* provider = BlocProvider::instance();
        return provider ? provider->local(ns) : nullptr;
    };
    d.requestHistory = [](const QString& ns, const QString& id) {
        if (BlocProvider* provider = BlocProvider::instance())
            provider->session().requestHistorical(ns, id);
    };
    return d;
}

void WorkPanel::setDictionaries(Dictionaries dictionaries) {
    _dictionaries = std::move(dictionaries);
    _historyRequested.clear();
    connectDictionaries();
    rebuildScene();
}

void WorkPanel::connectDictionaries() {
    for (const QMetaObject::Connection& c : std::as_const(_dictionaryConnections))
        disconnect(c);
    _dictionaryConnections.clear();
    if (!_dictionaries.local)
        return;
    // Every dictionary a card names something from.
    static constexpr const char* kNamespaces[] = {
        "materialType", "materialSeries", "employeType", "team", "processTemplate",
        "partner",      "managedArea",    "unit",        "user",           "supplier"};
    for (const char* name : kNamespaces) {
        const QString ns = QString::fromLatin1(name);
        LocalBLoC* local = _dictionaries.local(ns);
        if (!local)
            continue;
        _dictionaryConnections << connect(local, &LocalBLoC::changed, this,
                                          [this, ns](const BasicLocalVoPtr& record) {
                                              if (record && record->id)
                                                  refreshEditorCards(ns, *record->id);
                                          });
    }
}

void WorkPanel::refreshEditorCards(const QString& ns, const QString& id) {
    for (WorkPanelCardItem* card : std::as_const(_cards)) {
        if (card->names(ns, id)) {
            card->refreshEditorCard();
            ++_editorCardRefreshes;
        }
    }
    // The animation layer paints cards too.
    if (_editorLayers && _state.canvasMutationController().value())
        _editorLayers->update();
}

NodeEvoDictionaryLookup WorkPanel::editorLookup() const {
    return [local = _dictionaries.local](const QString& ns, const QString& id) -> std::optional<QString> {
        LocalBLoC* dictionary = local ? local(ns) : nullptr;
        const BasicLocalVoPtr record = dictionary ? dictionary->get(id) : BasicLocalVoPtr();
        if (!record)
            return std::nullopt;
        const QString name = record->vname().trimmed();
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    };
}

void WorkPanel::requestMissingNames(const std::vector<NodeEvoEditorCardReference>& references) {
    if (!_dictionaries.local || !_dictionaries.requestHistory)
        return;
    for (const NodeEvoEditorCardReference& ref : references) {
        LocalBLoC* dictionary = _dictionaries.local(ref.dictionary);
        if (!dictionary || dictionary->get(ref.id))
            continue;
        const QString key = ref.dictionary + u'/' + ref.id;
        if (_historyRequested.contains(key))
            continue;
        _historyRequested.insert(key);
        _dictionaries.requestHistory(ref.dictionary, ref.id);
    }
}

bool WorkPanel::tapCompositionCount(const QString& nodeId) {
    for (QGraphicsItem* item : _overlayItems->childItems()) {
        if (item->data(0).toString() == QStringLiteral("composition-count") &&
            item->data(2).toString() == nodeId) {
            static_cast<WorkPanelCountItem*>(item)->tap();
            return true;
        }
    }
    return false;
}

QCoro::Task<> WorkPanel::openCompositionDialog(std::shared_ptr<NodeVo> node, std::optional<Decimal> count,
                                               Decimal successorUnitQuantity) {
    // Structure mode only, one dialog at a time, and not while a write is saved.
    if (!node || !node->id || _state.mode() != 1 || !_state.mayEditStructure() || _countDialogNodeId ||
        _state.editorInteraction().isSubmitting())
        co_return;
    QPointer<WorkPanel> self(this);
    const QString nodeId = *node->id;
    const std::optional<QString> itemId = _state.curItemVo() ? _state.curItemVo()->id : std::nullopt;
    _countDialogNodeId = nodeId;
    _overlayItems->update();
    for (QGraphicsItem* item : _overlayItems->childItems())
        item->update();
    auto builder = [node, count, successorUnitQuantity](QWidget* parent) -> QWidget* {
        return new AssembleNumberForm(node, count, successorUnitQuantity, AssembleNumberFormPorts::app(),
                                      parent);
    };
    std::optional<QVariant> result;
    if (_openDialog) {
        auto show = _openDialog(this, std::move(builder));
        result = co_await std::move(show);
    } else {
        auto show = showProductionDialog(this, std::move(builder));
        result = co_await std::move(show);
    }
    if (!self)
        co_return;
    self->_countDialogNodeId.reset();
    for (QGraphicsItem* item : self->_overlayItems->childItems())
        item->update();
    // Reload only while the same product still shows a count for that node.
    const auto& cur = self->_state.curItemVo();
    const bool stillShown =
        cur && cur->id == itemId &&
        std::any_of(self->_model.labels.begin(), self->_model.labels.end(),
                    [&nodeId](const GraphLabelPlacement& l) { return l.node && l.node->id == nodeId; });
    if (result && result->toBool() && stillShown)
        self->_state.startRefresh();
}

QString WorkPanel::cardToolTip(const QString& nodeId, QPointF cardPoint) const {
    for (WorkPanelCardItem* card : _cards) {
        if (card->node() && card->node()->id == nodeId)
            return card->tipAt(cardPoint);
    }
    return {};
}

WorkPanel::~WorkPanel() {
    saveCurrentProductView();
}

QTransform WorkPanel::transformation() const {
    return _root->transform();
}

int WorkPanel::cardItemCount() const {
    return int(_cards.size());
}

QString WorkPanel::placeholderText() const {
    return _stack->currentWidget() == _placeholder ? _placeholder->text() : QString();
}

bool WorkPanel::isCurrentPanel() const {
    const auto& cur = _state.curItemVo();
    return cur && (!_itemId || cur->id == _itemId);
}

QSizeF WorkPanel::visibleViewport() const {
    const QSize size = _view->viewport()->size();
    const bool reserve = _withSidebar && _state.mode() == 0 && _state.sidebarVisible();
    return {std::max(1.0, size.width() - (reserve ? kGraphSidebarReserve : 0)), double(size.height())};
}

GraphViewportLimits WorkPanel::limits() const {
    return graphViewportLimits(QSizeF(_view->viewport()->size()), visibleViewport(), _model.canvasSize);
}

void WorkPanel::showPlaceholder(const QString& text) {
    _placeholder->setText(text);
    _stack->setCurrentWidget(_placeholder);
}

void WorkPanel::rebuild() {
    ++_rebuildCount;
    const auto& cur = _state.curItemVo();
    if (!cur) {
        showPlaceholder(QString());
        return;
    }
    if (_itemId && cur->id != _itemId) {
        saveCurrentProductView();
        showPlaceholder(QString());
        return;
    }
    if (cur->id && cur->id != _boundItemId)
        restoreProductView(*cur->id);
    if (!_state.hasRight(QStringLiteral("basic_node_r"))) {
        showPlaceholder(QStringLiteral("无权限访问"));
        return;
    }
    const EditorGraphProjection& projection = _state.currentEditorGraphProjection();
    if (projection.isEmpty()) {
        _cards.clear();
        qDeleteAll(_overlayItems->childItems());
        for (QGraphicsItem* item : _content->childItems()) {
            if (item != _edgeItem && item != _overlayItems)
                delete item;
        }
        _edgeItem->set({}, false, {});
        if (_state.loading())
            showPlaceholder(QStringLiteral("加载中…"));
        else if (_state.mode() != 0 && _state.cardSizeStyle() != 2)
            _stack->setCurrentWidget(_emptyState);
        else
            showPlaceholder(QStringLiteral("暂未配置节点"));
        return;
    }
    _stack->setCurrentWidget(_canvasPage);
    rebuildScene();
    _editorLayers->update();
    updateSchedule();

    if (_state.locateRequestCount() != _handledLocateCount && _state.curNodeVo() &&
        _state.locateNodeId() == _state.curNodeVo()->id) {
        _handledLocateCount = _state.locateRequestCount();
        QPointer<WorkPanel> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isCurrentPanel())
                self->locateSelectedNode();
        });
    }
}

QDateTime WorkPanel::now() const {
    return (_clock ? *_clock : AppClock::system()).now();
}

void WorkPanel::setClock(const AppClock& clock) {
    _clock = &clock;
    rebuildScene();
}

void WorkPanel::rebuildScene() {
    const bool summaryShown =
        _state.mode() == 0 && _state.stockSummaryVisible() && !_state.stockSummaries().empty();
    const EditorGraphProjection& projection = _state.currentEditorGraphProjection();
    GraphCanvasInput input;
    input.rows = &projection.visiblePaths;
    input.nodesById = &projection.nodesById;
    input.params = graphCanvasParams(_state.mode(), _state.cardSizeStyle(), _scale, summaryShown);
    input.current = _state.curNodeVo();
    input.waiting = _state.waitingStockVo();
    input.nodeTest = _state.nodeTest();
    if (const auto& connection = _state.editorInteraction().connection()) {
        input.assembleSourceId = connection->sourceNodeId;
        input.assemblePreviewTargetId = connection->previewTargetId;
    }
    _model = buildGraphCanvasModel(input);
    _level = resolveScaleLevel(_scale, _isMobile);
    const GraphCanvasParams& p = _model.params;
    _content->setPos(0, p.topInset);

    QHash<QString, WorkPanelCardItem*> kept;
    for (const GraphCardPlacement& placement : _model.cards) {
        const QString key = placement.node->id.value_or(QStringLiteral("?")) + u'@' +
                            QString::number(placement.node->pathIndex.value_or(0)) + u':' +
                            QString::number(placement.node->indexInPath.value_or(0));
        WorkPanelCardItem* item = _cards.take(key);
        if (!item) {
            item = new WorkPanelCardItem(this);
            item->setParentItem(_content);
            ++_cardItemsCreated;
        }
        std::optional<NodeType> successorType;
        if (placement.node->nextNodeId)
            if (const auto next = projection.nodesById.value(*placement.node->nextNodeId); next && next->type)
                successorType = NodeTypes::byName(*next->type);
        item->set(placement, p.mode, p.cardSizeStyle, _level,
                  placement.node->id && _state.isWatingPasteNode(*placement.node->id), successorType);
        kept.insert(key, item);
    }
    qDeleteAll(_cards);
    _cards = std::move(kept);
    _edgeItem->set(_model.edges, p.table, _model.canvasSize);

    qDeleteAll(_overlayItems->childItems());
    const NodeCardSize& s = p.size;
    for (const QRectF& strip : _model.headerStrips) {
        const auto& columns = p.mode == 0 ? ProductViewState::productionTableColumns()
                                          : ProductViewState::structureTableColumns();
        const double flexible = p.mode == 0 ? 335 : 300;
        auto* item = new WorkPanelShapeItem(strip, [columns, flexible](QPainter& painter, const QRectF& r) {
            QColor tint = QColor::fromRgba(0xFF3780F4);
            tint.setAlpha(26);
            painter.fillRect(r, tint);
            double total = 0;
            for (const TableColumnDef& c : columns)
                total += c.expand ? flexible : c.width;
            double x = r.left() + (r.width() - total) / 2;
            QFont font = painter.font();
            font.setPixelSize(16);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(QColor::fromRgba(0xFF344054));
            for (const TableColumnDef& c : columns) {
                const double w = c.expand ? flexible : c.width;
                painter.drawText(QRectF(x, r.top(), w, r.height()), Qt::AlignCenter, c.title);
                x += w;
            }
        });
        item->setParentItem(_overlayItems);
    }
    for (size_t i = 0; i < _model.rowNumbers.size(); ++i) {
        auto* number = new QGraphicsSimpleTextItem(QString::number(i + 1), _overlayItems);
        QFont font = number->font();
        font.setPixelSize(18);
        number->setFont(font);
        number->setBrush(QColor::fromRgba(0xFF98A2B3));
        number->setPos(_model.rowNumbers[i]);
    }
    for (const GraphCardPlacement& card : _model.cards) {
        if (!card.selectable) {
            const QString tip =
                card.maskReason.isEmpty() ? QStringLiteral("当前节点不可选择") : card.maskReason;
            auto* mask = new WorkPanelShapeItem(
                card.rect,
                [](QPainter& painter, const QRectF& r) {
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(QColor::fromRgba(0x80F5F5F5));
                    painter.drawRoundedRect(r, 10, 10);
                },
                tip, true);
            mask->setData(0, QStringLiteral("node-mask"));
            mask->setParentItem(_overlayItems);
        }
        if (card.showOrderControls && !p.table && card.node->id) {
            const QPointF at(
                36 + double(card.node->indexInPath.value_or(0)) * (s.width + s.columnGap) + s.width + 4,
                double(card.node->pathIndex.value_or(0)) * (s.height + s.rowGap) + 8);
            (new WorkPanelOrderItem(at, _state, *card.node->id, card.node->ctrl, true))
                ->setParentItem(_overlayItems);
            (new WorkPanelOrderItem(at + QPointF(0, 26), _state, *card.node->id, card.node->ctrl, false))
                ->setParentItem(_overlayItems);
        }
    }
    // The composition count of every real link: how much of the node goes into one unit of
    // its successor, in the connect unit.
    LocalUnitBloc* units = BlocProvider::instance() ? &BlocProvider::instance()->unitBloc() : nullptr;
    const auto quantity = [units](const std::optional<QString>& unitId) {
        return units ? units->getUnitQuantity(unitId) : Decimal(1);
    };
    const auto type = [units](const std::optional<QString>& unitId) {
        return units ? units->getUnitType(unitId) : std::nullopt;
    };
    const auto name = [units](const QString& unitId) {
        const auto unit = units ? units->unit(unitId) : nullptr;
        return unit ? units->toViewname(*unit) : QString();
    };
    for (const GraphLabelPlacement& label : _model.labels) {
        if (!label.node)
            continue;
        auto* item = new WorkPanelCountItem(
            this, QRectF(label.topLeft + QPointF(4, 0), QSizeF(s.columnGap - 8, 24)), label.node,
            NodeCompositionCount::label(*label.node, quantity, type, name));
        item->setParentItem(_overlayItems);
    }
    for (const QPointF& at : _model.lockMarks) {
        auto* lock = new WorkPanelShapeItem(
            QRectF(at, QSizeF(s.columnGap, std::max(s.rowGap, 24.0))),
            [](QPainter& painter, const QRectF& r) {
                painter.setRenderHint(QPainter::Antialiasing);
                const QPointF c = r.center();
                painter.setPen(QPen(QColor::fromRgba(0xFFB5B5B5), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawArc(QRectF(c.x() - 5, c.y() - 10, 10, 12), 0, 180 * 16);
                painter.setBrush(QColor::fromRgba(0xFFB5B5B5));
                painter.drawRoundedRect(QRectF(c.x() - 7, c.y() - 4, 14, 11), 2, 2);
            },
            QStringLiteral("通用节点，修改将影响别的产品"));
        lock->setParentItem(_overlayItems);
    }

    _marks.clear();
    if (summaryShown) {
        StockSummaryLayout layout;
        layout.rows = &projection.visiblePaths;
        layout.nodesById = &projection.nodesById;
        layout.table = p.table;
        layout.originX = p.table ? p.originX : 36;
        layout.width = s.width;
        layout.height = s.height;
        layout.columnGap = s.columnGap;
        layout.rowGap = s.rowGap;
        layout.canvasWidth = _model.canvasSize.width();
        layout.canvasHeight = _model.canvasSize.height();
        if (BlocProvider* provider = BlocProvider::instance()) {
            LocalUnitBloc* units = &provider->unitBloc();
            layout.formatByUnit = [units](const Decimal& amount, const QString& unitId) {
                return units->amountToStringByUnit(amount, unitId, 2);
            };
        }
        _marks = buildStockSummaryMarks(_state.stockSummaries(), layout);
        auto marks = _marks;
        auto* brackets = new WorkPanelShapeItem(
            QRectF(QPointF(0, 0), _model.canvasSize),
            [marks](QPainter& painter, const QRectF&) { paintStockSummaryMarks(painter, marks); });
        brackets->setParentItem(_overlayItems);
        for (const StockSummaryMark& m : _marks) {
            const QString text = m.labelText;
            auto* label = new WorkPanelShapeItem(
                m.labelRect,
                [text](QPainter& painter, const QRectF& r) {
                    painter.setRenderHint(QPainter::Antialiasing);
                    painter.setPen(QPen(QColor::fromRgba(0xFF3780F4), 1.5));
                    painter.setBrush(Qt::white);
                    painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 8, 8);
                    QFont font = painter.font();
                    font.setPixelSize(18);
                    font.setBold(true);
                    painter.setFont(font);
                    painter.drawText(
                        r.adjusted(8, 0, -8, 0), Qt::AlignCenter,
                        painter.fontMetrics().elidedText(text, Qt::ElideRight, int(r.width() - 16)));
                },
                m.tooltip);
            label->setData(0, QStringLiteral("stock-summary-label"));
            label->setParentItem(_overlayItems);
        }
    }
    updateNavigation();
}

void WorkPanel::updateNavigation() {
    _zoomText->setText(QString::number(std::lround(_scale * 100)) + u'%');
    _locate->setEnabled(bool(_state.curNodeVo()));
    _navigation->adjustSize();
    _navigation->move(12, std::max(0, _canvasPage->height() - int(std::ceil(scheduleHeight())) -
                                          _navigation->height() - 12));
    _navigation->raise();
}

void WorkPanel::setScheduleController(FactoryScheduleController* controller) {
    if (_schedule == controller)
        return;
    disconnect(_scheduleConnection);
    _schedule = controller;
    if (controller)
        _scheduleConnection =
            connect(controller, &FactoryScheduleController::changed, this, &WorkPanel::updateSchedule);
    updateSchedule();
}

bool WorkPanel::ownsSchedule() const {
    if (!_schedule || !_schedule->allowed() || !_schedule->hasProduct())
        return false;
    if (_isMobile)
        return true;
    const auto& cur = _state.curItemVo();
    return _itemId && cur && cur->id == _itemId;
}

FactorySchedulePanel* WorkPanel::schedulePanel() const {
    return _schedulePanel && !_schedulePanel->isHidden() ? _schedulePanel : nullptr;
}

double WorkPanel::scheduleHeight() const {
    if (_isMobile || !ownsSchedule())
        return 0;
    return factorySchedulePanelHeight(_schedule->mode(), _canvasPage->height());
}

void WorkPanel::updateSchedule() {
    const bool owns = ownsSchedule();
    _scheduleButton->setVisible(owns);
    _scheduleDivider->setVisible(owns);
    if (owns)
        _scheduleButton->setToolTip(_schedule->mode() == FactoryScheduleMode::collapsed
                                        ? QStringLiteral("展开产品排程")
                                        : QStringLiteral("收起产品排程"));
    const double height = scheduleHeight();
    // Another controller gets a panel of its own; the old one may be mid-click, so it goes later.
    if (_schedulePanel && _schedulePanelController != _schedule) {
        _schedulePanel->hide();
        _schedulePanel->deleteLater();
        _schedulePanel = nullptr;
    }
    if (height > 0 && !_schedulePanel) {
        _schedulePanel = new FactorySchedulePanel(*_schedule, _canvasPage);
        _schedulePanelController = _schedule;
    }
    if (_schedulePanel && height <= 0)
        _schedulePanel->hide();
    if (_schedulePanel && height > 0) {
        // Along the bottom, clear of the side panel; it takes the pointer over its area.
        const bool reserve = _withSidebar && _state.mode() == 0 && _state.sidebarVisible();
        const int width = std::max(1, _canvasPage->width() - int(reserve ? kGraphSidebarReserve : 0));
        const int h = int(std::ceil(height));
        _schedulePanel->setGeometry(0, _canvasPage->height() - h, width, h);
        _schedulePanel->show();
        _schedulePanel->raise();
    }
    updateNavigation();
}

void WorkPanel::setTransformation(const QTransform& t) {
    _root->setTransform(t);
    const double z = graphZoomOf(t);
    if (std::abs(z - _scale) > 1e-9)
        handleScaleChange(z);
    saveCurrentProductView();
    updateNavigation();
    if (_editorLayers)
        _editorLayers->update();
}

void WorkPanel::handleScaleChange(double zoom) {
    const CardLevel before = resolveScaleLevel(_scale, _isMobile);
    _scale = zoom;
    if (resolveScaleLevel(zoom, _isMobile) != before && _stack->currentWidget() == _canvasPage)
        rebuildScene();
}

void WorkPanel::saveCurrentProductView() {
    if (_restoring || !_boundItemId)
        return;
    _state.setWorkPanelTransformation(*_boundItemId, _root->transform());
}

void WorkPanel::restoreProductView(const QString& itemId) {
    if (_boundItemId == itemId)
        return;
    saveCurrentProductView();
    _boundItemId = itemId;
    _restoring = true;
    // Applied once the new product's layout is done.
    QPointer<WorkPanel> self(this);
    QTimer::singleShot(0, this, [self, itemId] {
        if (!self || self->_boundItemId != itemId)
            return;
        const QTransform t =
            self->_state.getWorkPanelTransformation(itemId).value_or(QTransform::fromScale(0.5, 0.5));
        self->_root->setTransform(t);
        const double z = graphZoomOf(t);
        if (std::abs(z - self->_scale) > 1e-9)
            self->handleScaleChange(z);
        self->_restoring = false;
        self->updateNavigation();
    });
}

void WorkPanel::centerScenePoint(QPointF point, double zoom) {
    const QSizeF viewport = visibleViewport();
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return;
    setTransformation(graphCenteredTransform(viewport, point, zoom));
}

void WorkPanel::zoomBy(double factor) {
    const QSizeF viewport = visibleViewport();
    if (viewport.width() <= 0 || viewport.height() <= 0)
        return;
    const QPointF centre =
        _root->transform().inverted().map(QPointF(viewport.width() / 2, viewport.height() / 2));
    centerScenePoint(centre, _scale * factor);
}

void WorkPanel::fitCanvas() {
    const QSizeF viewport = visibleViewport();
    const QSizeF canvas = _model.canvasSize;
    if (viewport.isEmpty() || canvas.width() <= 0 || canvas.height() <= 0)
        return;
    centerScenePoint(QPointF(canvas.width() / 2, canvas.height() / 2), graphFitZoom(viewport, canvas));
}

void WorkPanel::resetCanvas() {
    const QSizeF canvas = _model.canvasSize;
    if (canvas.width() <= 0 || canvas.height() <= 0)
        return;
    centerScenePoint(QPointF(canvas.width() / 2, canvas.height() / 2), 0.5);
}

void WorkPanel::locateSelectedNode() {
    const auto& node = _state.curNodeVo();
    if (!node || !node->pathIndex || !node->indexInPath)
        return;
    centerScenePoint(graphCardCentre(_model.params, *node->pathIndex, *node->indexInPath), _scale);
}

void WorkPanel::wheel(QPointF pos, double deltaY, Qt::KeyboardModifiers modifiers) {
    if (_state.operationPreviewing() && (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        return;
    QTransform t = _root->transform();
    const double z = graphZoomOf(t);
    if (modifiers & Qt::ShiftModifier) {
        t.translate(-deltaY / z, 0);
        setTransformation(t);
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        t.translate(0, -deltaY / z);
        setTransformation(t);
        return;
    }
    const GraphViewportLimits l = limits();
    const double next = std::clamp(z * graphWheelZoomFactor(deltaY), l.minZoom, l.maxZoom);
    const QPointF scenePoint = t.inverted().map(pos);
    setTransformation(
        QTransform(next, 0, 0, next, pos.x() - next * scenePoint.x(), pos.y() - next * scenePoint.y()));
}

void WorkPanel::clickCard(const std::shared_ptr<NodeVo>& node) {
    if (!node)
        return;
    // Until the cards offer their own select-target button, a click picks the target.
    if (_state.isWaitingSelect() && _state.completeWaitingSelect(node))
        return;
    if (_state.editorInteraction().isSubmitting())
        return;
    // While an assemble connection is chosen, a tap previews the card as its target.
    if (_state.mode() != 0 && _state.editorInteraction().connection()) {
        _state.previewAssembleTarget(node);
        return;
    }
    _state.setCurNodeVo(node);
    _view->setFocus();
}

void WorkPanel::clickEmptyCanvas() {
    if (_state.operationPreviewing() || _state.editorInteraction().isSubmitting())
        return;
    _state.cancelNodeEditorTask();
    _state.setCurNodeVo(std::shared_ptr<NodeVo>());
    _state.setCurTaskVo(std::nullopt);
    _state.setFocusBatchId(std::optional<QString>(), std::nullopt, std::nullopt, std::nullopt);
    _state.cancelWaitingSelectListen();
    _view->clearFocus();
}

void WorkPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(_view->viewport()->size())));
    updateSchedule();
    if (_editorLayers)
        _editorLayers->update();
    refitAfterViewportChange();
}

void WorkPanel::hideEvent(QHideEvent* event) {
    saveCurrentProductView();
    QWidget::hideEvent(event);
}

void WorkPanel::refitAfterViewportChange() {
    const QSizeF size = visibleViewport();
    if (!(size.width() > 0 && size.height() > 0))
        return;
    if (_lastRefitSize == size)
        return;
    const bool first = !_lastRefitSize;
    _lastRefitSize = size;
    if (first || _refitScheduled)
        return;
    _refitScheduled = true;
    QPointer<WorkPanel> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->_refitScheduled = false;
        const double zoom = std::clamp(self->_scale, self->limits().minZoom, 2.0);
        self->setTransformation(QTransform::fromScale(zoom, zoom));
    });
}

bool WorkPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _view->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Wheel: {
            auto* wheelEvent = static_cast<QWheelEvent*>(event);
            const QPoint pixels = wheelEvent->pixelDelta();
            double delta = pixels.isNull() ? wheelEvent->angleDelta().y() : pixels.y();
            if (delta == 0)
                delta = pixels.isNull() ? wheelEvent->angleDelta().x() : pixels.x();
            wheel(wheelEvent->position(), delta, wheelEvent->modifiers());
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            QGraphicsItem* item = _view->itemAt(mouse->position().toPoint());
            while (item && item->acceptedMouseButtons() == Qt::NoButton)
                item = item->parentItem();
            if (item && item != _root && item != _content)
                return false;
            _dragging = true;
            _dragMoved = false;
            _dragStart = mouse->position();
            _dragStartTransform = _root->transform();
            return true;
        }
        case QEvent::MouseMove: {
            if (!_dragging)
                return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF delta = mouse->position() - _dragStart;
            if (!_dragMoved && delta.manhattanLength() < 4)
                return true;
            _dragMoved = true;
            QTransform t = _dragStartTransform;
            t = QTransform(t.m11(), 0, 0, t.m22(), t.dx() + delta.x(), t.dy() + delta.y());
            setTransformation(
                graphClampTransform(t, QSizeF(_view->viewport()->size()), _model.canvasSize, limits()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!_dragging)
                return false;
            _dragging = false;
            if (!_dragMoved)
                clickEmptyCanvas();
            else
                saveCurrentProductView();
            return true;
        }
        default:
            return false;
    }
}
