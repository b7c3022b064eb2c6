#include "components/desktop/product/node_evo/canvas/node_evo_canvas_card.h"

#include "components/desktop/product/node_evo/node_evo_tasks.h"
#include "components/desktop/common/lazy_tooltip.h"
#include "components/desktop/product/node/node_card_painter.h"
#include "components/desktop/product/node_evo/button/card_button_controls.h"
#include "components/desktop/product/node_evo/motion/node_evo_card_motions.h"
#include "components/desktop/product/node_evo/motion/node_evo_card_transitions.h"
#include "components/desktop/product/node_evo/node_evo_inventory_snapshot.h"
#include "components/desktop/product/node_evo/node_evo_view_card_painter.h"
#include "components/desktop/product/node_evo/operation/node_operation_preview.h"
#include "components/desktop/product/node_evo/parts/batch_tooltips.h"
#include "components/desktop/product/node_evo/parts/common_processes.h"
#include "components/desktop/product/node_evo/parts/node_drawing_viewer.h"
#include "components/desktop/product/node_evo/parts/node_evo_action_section.h"
#include "components/desktop/product/node_evo/parts/node_evo_cover_image.h"
#include "components/desktop/product/node_evo/parts/node_evo_identity.h"
#include "components/desktop/product/node_evo/parts/node_evo_item_switcher.h"
#include "components/desktop/product/node_evo/parts/stock_extra_flyout.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/common_dao.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"
#include "utils/app_clock.h"
#include "utils/app_const.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {

const int kNodeEvoCanvasTableVisibleButtons = 3;

struct NodeEvoCanvasUnitNames {
    Decimal quantity = 1;
    QString name;
};

// A broken unit chain must not break the canvas: that card counts in base units.
NodeEvoCanvasUnitNames nodeEvoCanvasUnit(const std::optional<QString>& unitId) {
    NodeEvoCanvasUnitNames out;
    BlocProvider* provider = BlocProvider::instance();
    if (!provider)
        return out;
    const LocalUnitBloc& units = provider->unitBloc();
    try {
        out.quantity = units.getUnitQuantity(unitId);
    } catch (...) {
        debugPrint(QStringLiteral("canvas card unit: ") + describeError(std::current_exception()));
        out.quantity = Decimal(1);
    }
    if (const std::shared_ptr<UnitVo> unit = units.unit(unitId))
        out.name = unit->vname();
    return out;
}

QString nodeEvoCanvasName(const QString& ns, const std::optional<QString>& id) {
    BlocProvider* provider = BlocProvider::instance();
    const LocalBLoC* local = provider ? provider->local(ns) : nullptr;
    return local && id ? local->getVoName(id) : QString();
}

QCoro::Task<std::optional<JsonArray>> nodeEvoCanvasLoadList(QString path) {
    auto request = CommonDao::loadList(std::move(path));
    co_return co_await std::move(request);
}

QString nodeEvoCanvasSeriesName(const std::optional<QString>& seriesId) {
    return nodeEvoCanvasName(QStringLiteral("series"), seriesId);
}

}  // namespace

NodeEvoCanvasCard::NodeEvoCanvasCard(ProductViewState& view, QWidget* context, std::function<void()> repaint)
    : _view(&view), _context(context), _repaint(std::move(repaint)) {
    QObject::connect(&_cardState, &CardState::changed, &_cardState, [this] {
        // The figures a hovered button moves show their arrows.
        if (_content)
            _content->viewInput.hoverActions = _cardState.hoverActions();
        if (_repaint)
            _repaint();
    });
}

NodeEvoCanvasCard::~NodeEvoCanvasCard() {
    delete _overflowButton.data();
    delete _coverPreview.data();
    delete _itemSwitcher.data();
    delete _figureLink.data();
    delete _figureTip.data();
}

void NodeEvoCanvasCard::fill(const std::shared_ptr<NodeVo>& node, int mode, int cardSizeStyle,
                             NodeCardContent& content) {
    _partition.reset();
    _actionSection.reset();
    _minOverflow = false;
    _layout.reset();
    _content = nullptr;
    _viewRow.reset();
    _editRow.reset();
    _hovered.reset();
    _stock = std::dynamic_pointer_cast<StockVo>(node);
    _table = cardSizeStyle == 2;
    if (!node || !_view)
        return;
    if (_table) {
        fillTableRow(*node, mode);
        return;
    }
    if (mode != 0 || !content.viewCard || !_stock)
        return;
    NodeOperationPreview& preview = NodeOperationPreview::of(*_view);
    if (!_motions) {
        _motions = std::make_unique<NodeEvoCardMotions>(&preview.coordinator());
        QObject::connect(_motions.get(), &NodeEvoCardMotions::repaintRequested, _motions.get(), [this] {
            if (_repaint)
                _repaint();
        });
        // A task the operation adds or takes away shows on the card until the reload applies.
        QObject::connect(&preview, &NodeOperationPreview::taskStructureChanged, _motions.get(), [this] {
            if (!_content || !_view)
                return;
            _content->viewInput.taskStructure = NodeOperationPreview::of(*_view).taskStructureImpact();
            followTasks(*_content);
            if (_repaint)
                _repaint();
        });
    }
    content.viewInput.taskStructure = preview.taskStructureImpact();
    content.viewInput.transitions = &transitionsFor();
    content.viewInput.focusBatchId = _view->focusBatchId();
    content.viewInput.selectedTaskId = _view->curTaskVo() ? _view->curTaskVo()->id : std::nullopt;
    content.viewInput.hoverActions = _cardState.hoverActions();
    _content = &content;
    _layout = content.viewCard;
    _cell = content.viewCard->cell;
    followTasks(content);
    fillCover(*node, content);
    NodeEvoCardMotions* motions = _motions.get();
    content.viewInput.quantityFrame = [motions](const NodeQuantityKey& key, const Decimal& value,
                                                const Decimal& step) { return motions->frame(key, value, step); };
    const NodeEvoViewCardLayout& layout = *content.viewCard;
    // The minimal card has no row: every button waits behind the trigger in its corner box.
    const NodeEvoCardSection* minBox = layout.find(QStringLiteral("node-evo-min-overflow"));
    const NodeEvoCardSection* actions = minBox ? minBox : layout.find(QStringLiteral("node-evo-actions"));
    _minOverflow = minBox != nullptr;
    content.viewInput.minOverflowShown = minOverflowShown();
    if (!actions)
        return;
    const std::vector<CardButtonDefine> buttons =
        _planner ? _planner(_stock) : cardButtonsForNode(*_view, _stock, _context);
    // The small and minimal cards keep the drawings and dispatch orders in the overflow menu.
    const std::vector<CardButtonDefine> overflowOnly =
        overflowOnlyButtons(minBox || layout.card == u"NodeEvoSmallViewCard");
    _partition = CardButtonPartition::resolve(buttons, overflowOnly, minBox ? 0 : layout.visibleButtons);
    content.viewInput.buttons = _partition;
    _actionSection = actions->rect;
    _cell = layout.cell;
    _ratio = nodeEvoActionRatio(layout.card);
}

void NodeEvoCanvasCard::fillCover(const NodeVo& node, NodeCardContent& content) {
    const QString host = AppConst::instance().ossDomain();
    const std::optional<QUrl> thumbnail = nodeEvoThumbnailUrl(host, node.picPath);
    _originalUrl = nodeEvoOriginalUrl(host, node.picPath);
    if (!thumbnail || !_layout || !_layout->find(QStringLiteral("node-evo-identity"))) {
        _coverUrl.clear();
        _coverWatch.reset();
        return;
    }
    PictureCache& cache = PictureCache::instance();
    const QString url = thumbnail->toString();
    if (cache.state(url) == PictureCache::State::loaded) {
        content.viewInput.cover = cache.image(url);
        return;
    }
    if (url == _coverUrl && _coverWatch)
        return;
    _coverUrl = url;
    _coverWatch = std::make_unique<QObject>();
    QObject::connect(&cache, &PictureCache::finished, _coverWatch.get(), [this, url](const QString& done) {
        if (done != url || !_content || _coverUrl != url)
            return;
        // A failed picture keeps the type's mark.
        _content->viewInput.cover = PictureCache::instance().image(url);
        if (_repaint)
            _repaint();
    });
    cache.request(url);
}

void NodeEvoCanvasCard::fillTableRow(const NodeVo& node, int mode) {
    const NodeEvoCanvasUnitNames unit = nodeEvoCanvasUnit(node.unitId);
    if (mode == 0 && _stock) {
        TableViewRowNames names;
        names.unitQuantity = unit.quantity;
        names.unitName = unit.name;
        names.areaName = nodeEvoCanvasName(QStringLiteral("managedArea"), node.managedAreaId);
        names.focusBatchCode = _view->focusBatchCode();
        const NodeEvoInventorySnapshot snapshot =
            NodeEvoInventorySnapshot::resolve(NodeEvoInventorySelection::of(*_view), *_stock);
        TableViewRow row = tableViewRow(*_stock, snapshot, names);
        const std::vector<CardButtonDefine> buttons =
            _planner ? _planner(_stock) : cardButtonsForNode(*_view, _stock, _context);
        _partition = CardButtonPartition::resolve(buttons, {}, kNodeEvoCanvasTableVisibleButtons);
        for (const CardButtonDefine& b : _partition->visible)
            row.buttonLabels << b.label;
        row.hasOverflow = !_partition->overflow.empty();
        _viewRow = std::move(row);
        return;
    }
    TableEditRowNames names;
    names.unitName = unit.name;
    names.weightUnitName = nodeEvoCanvasUnit(node.singleWeightUnitId).name;
    names.areaName = nodeEvoCanvasName(QStringLiteral("managedArea"), node.managedAreaId);
    names.processNames = nodeEvoMainProcessNames(node, commonProcessSystemTemplate(node.processTemplateId));
    _editRow = tableEditRow(node, names);
}

void NodeEvoCanvasCard::paintRow(QPainter& painter, const QRectF& rect) const {
    if (_viewRow)
        paintTableViewRow(painter, rect, *_viewRow, _cardState.hoverActions());
    else if (_editRow)
        paintTableEditRow(painter, rect, *_editRow);
}

std::vector<QRectF> NodeEvoCanvasCard::buttonRects(QSizeF size) const {
    if (!_partition)
        return {};
    if (_table) {
        if (!_viewRow)
            return {};
        const std::vector<QRectF> cells =
            tableCellRects(QRectF(QPointF(0, 0), size), ProductViewState::productionTableColumns());
        return cells.empty()
                   ? std::vector<QRectF>()
                   : tableRowButtonRects(cells.back(), _viewRow->buttonLabels, _viewRow->hasOverflow);
    }
    if (!_actionSection || _cell.isEmpty() || size.isEmpty())
        return {};
    // The painter scales the cell onto the placed card.
    const double sx = size.width() / _cell.width();
    const double sy = size.height() / _cell.height();
    // A hidden box does not react to the pointer.
    if (_minOverflow && !minOverflowShown())
        return {};
    std::vector<QRectF> rects = _minOverflow ? std::vector<QRectF>{*_actionSection}
                                             : nodeEvoActionButtonRects(*_actionSection, *_partition, _ratio);
    for (QRectF& r : rects)
        r = QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy);
    return rects;
}

std::optional<size_t> NodeEvoCanvasCard::hit(QPointF pos, QSizeF size) const {
    if (!_partition)
        return std::nullopt;
    const std::vector<QRectF> rects = buttonRects(size);
    // With an overflow the trigger is the last rectangle; the direct ones come before it.
    const bool trigger = !_partition->overflow.empty() && !rects.empty();
    const size_t directCount = std::min(rects.size() - (trigger ? 1 : 0), _partition->visible.size());
    for (size_t i = 0; i < directCount; ++i) {
        if (rects[i].contains(pos))
            return i;
    }
    if (trigger && rects.back().contains(pos))
        return _partition->visible.size();
    return std::nullopt;
}

bool NodeEvoCanvasCard::release(QPointF pos, QSizeF size, QPoint globalPos) {
    const std::optional<size_t> index = hit(pos, size);
    if (!index)
        return openDrawingButton(pos, size) || openFigure(pos, size) || pressTasks(pos, size) ||
               openItemSwitcher(pos, size, globalPos);
    if (*index < _partition->visible.size()) {
        // A disabled button still takes the click, so that the card does not select under it.
        // The button runs after the canvas has handled the release: what it opens may rebuild
        // the canvas and drop this card.
        const std::function<void()> run = _partition->visible[*index].onPressed;
        if (run && _context)
            QMetaObject::invokeMethod(_context, run, Qt::QueuedConnection);
        return true;
    }
    if (!_context)
        return true;
    delete _overflowButton.data();
    QPointer<CardState> alive(&_cardState);
    auto* trigger = new CardDropDownButton(
        _ratio, _partition->overflow, &_cardState,
        [this, alive](bool open) {
            if (alive)
                setMinOverflow(&_menuOpen, open);
        },
        _context);
    trigger->setObjectName(QStringLiteral("node-evo-canvas-overflow"));
    trigger->resize(1, 1);
    trigger->move(_context->mapFromGlobal(globalPos));
    trigger->hide();
    _overflowButton = trigger;
    trigger->openMenu();
    return true;
}

QString NodeEvoCanvasCard::hover(QPointF pos, QSizeF size, QPoint globalPos) {
    setMinOverflow(&_pointerOver, true);
    const std::optional<size_t> index = hit(pos, size);
    if (index != _hovered) {
        _hovered = index;
        if (index && *index < _partition->visible.size() && _partition->visible[*index].actions &&
            _partition->visible[*index].enabled())
            _cardState.hover(*_partition->visible[*index].actions);
        else if (_cardState.hoverActions())
            _cardState.exit();
    }
    if (index) {
        restOnFigure(std::nullopt, globalPos);
        return *index < _partition->visible.size() ? _partition->visible[*index].label
                                                   : QStringLiteral("更多");
    }
    if (!_layout || _cell.isEmpty() || size.isEmpty()) {
        restOnCover(false, globalPos);
        restOnFigure(std::nullopt, globalPos);
        return {};
    }
    const QPointF cellPos(pos.x() * _cell.width() / size.width(), pos.y() * _cell.height() / size.height());
    std::optional<int> figure;
    if (_stock) {
        for (const NodeEvoStockFigureArea& area :
             nodeEvoStockFigureAreas(*_layout, NodeEvoCardPolicy::fromName(_stock->type))) {
            if (area.rect.contains(cellPos))
                figure = int(area.mode);
        }
    }
    restOnFigure(figure, globalPos);
    const NodeEvoCardSection* section = sectionAt(cellPos);
    const bool identity = section && section->key == u"node-evo-identity";
    const bool cover = identity && nodeEvoIdentityCoverRect(*_layout, section->rect).contains(cellPos);
    restOnCover(cover, globalPos);
    if (identity && !cover && _content)
        return nodeEvoIdentityToolTip(_content->viewInput, _layout->card == u"NodeEvoMidViewCard");
    return {};
}

const NodeEvoCardSection* NodeEvoCanvasCard::sectionAt(QPointF cellPos) const {
    if (!_layout)
        return nullptr;
    for (const NodeEvoCardSection& s : _layout->sections) {
        if (s.rect.contains(cellPos))
            return &s;
    }
    return nullptr;
}

void NodeEvoCanvasCard::restOnCover(bool over, QPoint globalPos) {
    if (over == _overCover)
        return;
    _overCover = over;
    if (!over) {
        if (_coverTimer && !_coverPreview)
            _coverTimer->cancel();
        return;
    }
    if (!_originalUrl || _coverPreview)
        return;
    AppClock& clock = _clock ? *_clock : AppClock::system();
    const QUrl original = *_originalUrl;
    _coverTimer = clock.singleShot(NodeEvoCoverImage::hoverDelay, [this, original, globalPos, &clock] {
        delete _coverPreview.data();
        _coverPreview = new NodeEvoCoverPreview(original, _context);
        _coverPreview->move(globalPos + QPoint(16, 16));
        _coverPreview->show();
        _previewTimer =
            clock.singleShot(NodeEvoCoverImage::previewDuration, [this] { delete _coverPreview.data(); });
    });
}

void NodeEvoCanvasCard::leave() {
    setMinOverflow(&_pointerOver, false);
    restOnFigure(std::nullopt, {});
    _hovered.reset();
    restOnCover(false, {});
    if (_cardState.hoverActions())
        _cardState.exit();
}

bool NodeEvoCanvasCard::openItemSwitcher(QPointF pos, QSizeF size, QPoint globalPos) {
    // The name of a common node lists the products sharing it; any other press is the card's.
    if (!_stock || !_stock->locked || !_stock->id || !_layout || !_context || _cell.isEmpty() ||
        size.isEmpty())
        return false;
    const QPointF cellPos(pos.x() * _cell.width() / size.width(), pos.y() * _cell.height() / size.height());
    const NodeEvoCardSection* section = sectionAt(cellPos);
    if (!section || !(section->key == u"node-evo-header" || section->key == u"node-evo-min-name" ||
                      section->key == u"node-evo-identity-rail"))
        return false;
    delete _itemSwitcher.data();
    auto* switcher = new NodeEvoItemSwitcher(*_stock, _view, _loadList ? _loadList : nodeEvoCanvasLoadList,
                                             nodeEvoCanvasSeriesName, _context);
    switcher->hide();
    switcher->move(_context->mapFromGlobal(globalPos));
    _itemSwitcher = switcher;
    switcher->openMenu();
    return true;
}

NodeEvoCoverPreview* NodeEvoCanvasCard::coverPreview() const {
    return _coverPreview;
}

NodeEvoItemSwitcher* NodeEvoCanvasCard::itemSwitcher() const {
    return _itemSwitcher;
}

CardDropDownButton* NodeEvoCanvasCard::overflowMenuButton() const {
    return _overflowButton;
}

void NodeEvoCanvasCard::setClock(AppClock& clock) {
    if (_clock == &clock)
        return;
    _clock = &clock;
    // Transitions run on one clock; a new one starts them afresh.
    _transitions.reset();
    if (_content)
        _content->viewInput.transitions = &transitionsFor();
}

NodeEvoCardTransitions& NodeEvoCanvasCard::transitionsFor() {
    if (!_transitions) {
        _transitions = std::make_unique<NodeEvoCardTransitions>(_clock ? *_clock : AppClock::system());
        QObject::connect(_transitions.get(), &NodeEvoCardTransitions::repaintRequested, _transitions.get(),
                         [this] {
                             if (_repaint)
                                 _repaint();
                         });
    }
    return *_transitions;
}

void NodeEvoCanvasCard::setFocused(bool focused) {
    setMinOverflow(&_focused, focused);
}

void NodeEvoCanvasCard::setMinOverflow(bool* flag, bool value) {
    if (*flag == value)
        return;
    *flag = value;
    // Only the minimal card shows the box; the others keep the flags without repainting.
    if (!_minOverflow || !_content)
        return;
    _content->viewInput.minOverflowShown = minOverflowShown();
    if (_repaint)
        _repaint();
}

void NodeEvoCanvasCard::followTasks(NodeCardContent& content) {
    NodeEvoViewCardInput& in = content.viewInput;
    std::vector<TaskVo> shown = nodeEvoShownTasks(in.stock, in.node, in.taskStructure);
    const std::optional<QString> nodeId = in.node ? in.node->id : std::nullopt;
    // Another node in this item starts without a transition.
    if (_tasks && _taskNodeId == nodeId && _tasks->size() != shown.size()) {
        _previousTasks = std::move(*_tasks);
        ++_taskChange;
    } else if (_taskNodeId != nodeId) {
        _previousTasks.clear();
        _taskChange = 0;
        _taskScroll = 0;
    }
    _taskNodeId = nodeId;
    _tasks = std::move(shown);
    in.previousTasks = _previousTasks;
    in.taskChange = _taskChange;
    in.taskScroll = _taskScroll;
}

std::vector<CardButtonDefine> NodeEvoCanvasCard::overflowOnlyButtons(bool offered) {
    if (!offered || !_stock)
        return {};
    // Dispatch orders open in the work-task screens, by their screen name.
    QPointer<QWidget> context = _context;
    const std::shared_ptr<StockVo> stock = _stock;
    return nodeEvoActionOverflowButtons(*_stock, true, true, [this] { openDrawings(); }, [context, stock] {
        if (context && stock)
            showNodeEvoTasks(context, *stock);
    });
}

void NodeEvoCanvasCard::openDrawings() {
    if (!_context || !_stock)
        return;
    QPointer<CardState> alive(&_cardState);
    const std::shared_ptr<StockVo> stock = _stock;
    auto onCount = [this, alive, stock](int count) {
        // A count for a card that is gone or shows another record is dropped; otherwise the
        // record keeps it, so every card showing it has it when next built.
        if (!alive || _stock != stock)
            return;
        stock->nodeFileCount = count;
        if (!_partition)
            return;
        for (CardButtonDefine& b : _partition->overflow) {
            if (b.id == NodeCardButtonId::unknown && b.label.endsWith(QStringLiteral(" 图纸")))
                b.label = QString::number(count) + QStringLiteral(" 图纸");
        }
        if (_repaint)
            _repaint();
    };
    startDetached(showNodeDrawingViewer(_context, std::move(onCount), false, stock,
                                        _drawingPorts ? _drawingPorts() : NodeDrawingViewerPorts::app()));
}

bool NodeEvoCanvasCard::openFigure(QPointF pos, QSizeF size) {
    if (!_stock || !_layout || !_context || !_view || _cell.isEmpty() || size.isEmpty())
        return false;
    const QPointF cellPos(pos.x() * _cell.width() / size.width(), pos.y() * _cell.height() / size.height());
    const NodeEvoCardPolicy policy = NodeEvoCardPolicy::fromName(_stock->type);
    for (const NodeEvoStockFigureArea& area : nodeEvoStockFigureAreas(*_layout, policy)) {
        if (!area.rect.contains(cellPos))
            continue;
        delete _figureLink.data();
        auto* link =
            new StockExtraFlyout(nullptr, _stock, area.mode, _view,
                                 _figurePorts ? _figurePorts() : StockExtraFlyoutPorts::app(), _context);
        link->hide();
        _figureLink = link;
        // The records make the node current, which rebuilds the canvas: open them after the
        // canvas has handled the release.
        QPointer<StockExtraFlyout> pressed(link);
        QMetaObject::invokeMethod(
            _context,
            [pressed] {
                if (pressed)
                    pressed->click();
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

StockExtraFlyout* NodeEvoCanvasCard::figureLink() const {
    return _figureLink;
}

bool NodeEvoCanvasCard::openDrawingButton(QPointF pos, QSizeF size) {
    if (!_stock || !_layout || !_context || _cell.isEmpty() || size.isEmpty())
        return false;
    const NodeEvoCardSection* header = _layout->find(QStringLiteral("node-evo-header"));
    const std::optional<QRectF> button =
        header ? nodeEvoHeaderDrawingRect(*_layout, header->rect, _stock->nodeFileCount.value_or(0))
               : std::nullopt;
    const QPointF cellPos(pos.x() * _cell.width() / size.width(), pos.y() * _cell.height() / size.height());
    if (!button || !button->contains(cellPos))
        return false;
    // The viewer opens after the canvas has handled the release.
    QPointer<CardState> alive(&_cardState);
    QMetaObject::invokeMethod(
        _context,
        [this, alive] {
            if (alive)
                openDrawings();
        },
        Qt::QueuedConnection);
    return true;
}

void NodeEvoCanvasCard::restOnFigure(std::optional<int> figure, QPoint globalPos) {
    if (figure == _tipFigure) {
        if (_figureTip && figure)
            _figureTip->tooltip()->handlePointerMove(QPointF(globalPos));
        return;
    }
    _tipFigure = figure;
    if (_figureTip) {
        _figureTip->tooltip()->handleMouseExit(false, true);
        _figureTip->deleteLater();
        _figureTip.clear();
    }
    if (!figure || !_stock || !_context)
        return;
    // The batches behind the figure: good or defective entries, or what went on to the next node.
    const auto mode = ExtraMode(*figure);
    CommonStockBatchTooltip::Lines lines;
    if (mode == ExtraMode::distributedList) {
        for (const StockDistributedVo& entry : _stock->getAllValidDistributedList(_stock->nextNodeId))
            lines.push_back(std::make_shared<StockDistributedVo>(entry));
    } else if (_stock->allStockBatchList) {
        for (const StockBatchVo& entry : *_stock->allStockBatchList) {
            if ((entry.stockType > 0) == (mode == ExtraMode::stockBadList))
                lines.push_back(std::make_shared<StockBatchVo>(entry));
        }
    }
    if (lines.empty())
        return;
    AppClock& clock = _clock ? *_clock : AppClock::system();
    auto* tip = new CommonStockBatchTooltip(
        new QWidget, std::move(lines), _stock->unitId,
        mode == ExtraMode::distributedList ? _stock->nextNodeId : std::nullopt, clock, {}, {}, _context);
    tip->setObjectName(QStringLiteral("node-evo-figure-batches"));
    // An anchor at the pointer that never takes the canvas's pointer events.
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget* w : tip->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setGeometry(QRect(_context->mapFromGlobal(globalPos) - QPoint(4, 4), QSize(8, 8)));
    tip->show();
    _figureTip = tip;
    tip->tooltip()->handlePointerEnter(QPointF(globalPos));
}

CommonStockBatchTooltip* NodeEvoCanvasCard::figureTooltip() const {
    return _figureTip;
}

bool NodeEvoCanvasCard::pressTasks(QPointF pos, QSizeF size) {
    if (!_layout || !_tasks || !_context || !_view || _cell.isEmpty() || size.isEmpty())
        return false;
    const NodeEvoCardSection* section = _layout->find(QStringLiteral("node-evo-tasks"));
    if (!section)
        return false;
    const QPointF cellPos(pos.x() * _cell.width() / size.width(), pos.y() * _cell.height() / size.height());
    const QRectF body = nodeEvoTaskBodyRect(section->rect);
    if (!body.contains(cellPos))
        return false;
    // Where the strip stands now, also while it is still moving.
    const double shown =
        _transitions ? _transitions->current(QStringLiteral("node-evo-task-scroll")).value_or(0) : 0;
    const NodeEvoTaskStrip strip = nodeEvoTaskStrip(body, _tasks->size(), shown);
    const bool forward = strip.more && strip.more->contains(cellPos);
    if (forward || (strip.back && strip.back->contains(cellPos))) {
        _taskScroll = nodeEvoTaskScrollTarget(shown, strip.maxOffset, forward);
        if (_content)
            _content->viewInput.taskScroll = _taskScroll;
        _repaint();
        return true;
    }
    for (size_t i = 0; i < strip.tiles.size(); ++i) {
        if (!strip.tiles[i].contains(cellPos))
            continue;
        // Choosing a task notifies the view, which rebuilds the canvas: after the release.
        QPointer<ProductViewState> view = _view;
        const TaskVo task = (*_tasks)[i];
        QMetaObject::invokeMethod(
            _context,
            [view, task] {
                if (view)
                    view->setCurTaskVo(task);
            },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}
