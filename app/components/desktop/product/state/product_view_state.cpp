#include "components/desktop/product/state/product_view_state.h"

#include "components/desktop/product/editor_interaction/node_canvas_mutation.h"

#include "components/desktop/product/editor_interaction/node_editor_widgets.h"
#include "components/desktop/product/state/item_order_carrier.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_preferences.h"
#include "utils/async.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString productViewEncoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<QString> productViewText(const JsonObject& object, QStringView key) {
    const JsonValue& value = object.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

}  // namespace

ProductViewPorts ProductViewPorts::app() {
    ProductViewPorts ports;
    ports.load = [](QString path) { return CommonDao::load(std::move(path)); };
    ports.loadList = [](QString path) { return CommonDao::loadList(std::move(path)); };
    ports.hasResource = [](const QString& right) {
        BlocProvider* provider = BlocProvider::instance();
        return provider && provider->userDetailBLoC().hasResource(right);
    };
    ports.findItem = [](const QString& itemId) -> std::shared_ptr<ItemVo> {
        BlocProvider* provider = BlocProvider::instance();
        LocalBLoC* items = provider ? provider->local(QStringLiteral("item")) : nullptr;
        return items ? std::dynamic_pointer_cast<ItemVo>(items->get(itemId)) : nullptr;
    };
    ports.infoToast = [](const QString& text) { InfoUtils::info(text); };
    ports.errorToast = [](const QString& text) { InfoUtils::error(text); };
    ports.readPreference = [](const QString& key) -> std::optional<qint64> {
        return AppSp::hasPresf() ? AppSp::presf().getInt(key) : std::nullopt;
    };
    ports.writePreference = [](const QString& key, qint64 value) {
        if (AppSp::hasPresf())
            AppSp::presf().setInt(key, value);
    };
    ports.postByUrl = [](QString path, JsonObject parame) {
        return CommonDao::postByUrl(std::move(path), std::move(parame));
    };
    ports.doSave = [](QString path, JsonValue body) {
        return CommonDao::doSave(std::move(path), std::move(body));
    };
    ports.warningToast = [](const QString& text) { InfoUtils::warning(text); };
    ports.confirmImport = [](std::shared_ptr<NodeImportRequest> request) {
        ConfirmPostRequest::ContentBuilder content =
            [request](QWidget* dialog, std::shared_ptr<JsonObject> parame, const QString& message,
                      std::function<void()> refresh) -> QWidget* {
            auto* body = new QWidget(dialog);
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(0, 0, 0, 0);
            auto* text = new QLabel(message, body);
            text->setWordWrap(true);
            column->addWidget(text);
            column->addSpacing(10);
            column->addWidget(new NodeImportModeSelector(
                request->options, request->selectedMode(),
                [request, parame, refresh](NodeImportMode mode) {
                    request->selectMode(mode);
                    parame->insert(QStringLiteral("mode"), request->parame.value(QStringLiteral("mode")));
                    if (refresh)
                        refresh();
                },
                body));
            return body;
        };
        return DaoUtils::postByUrl(request->path, request->message, request->parame, request->title,
                                   std::move(content));
    };
    return ports;
}

ProductViewState::ProductViewState(ProductViewStateOptions options, ProductViewPorts ports, QObject* parent)
    : QObject(parent), _ports(std::move(ports)) {
    _canvasMutationController = std::make_unique<NodeCanvasMutationController>(clock());
    _mode = options.initialMode;
    _focusBatchId = options.initFocusBatchId;
    _focusBatchCode = options.initFocusBatchCode;
    _focusBatchEventId = options.initFocusBatchEventId;
    if (_ports.readPreference) {
        _alignment = int(_ports.readPreference(kAlignmentKey).value_or(0));
        _cardSizeStyle = int(_ports.readPreference(kCardSizeStyleKey).value_or(1));
    }
    if (!options.initItemId)
        return;
    std::shared_ptr<ItemVo> item = _ports.findItem ? _ports.findItem(*options.initItemId) : nullptr;
    if (!item) {
        item = std::make_shared<ItemVo>();
        item->id = options.initItemId;
    }
    _curItemVo = item;
    if (options.orderList)
        _itemOrderCarrier = std::make_unique<ItemOrderCarrier>(*options.initItemId, *options.orderList);
    startRefresh(options.initCurNodeId);
}

void ProductViewState::setItemOrderCarrier(std::unique_ptr<ItemOrderCarrier> carrier) {
    _itemOrderCarrier = std::move(carrier);
}

ProductViewState::~ProductViewState() {
    dispose();
}

const std::vector<TableColumnDef>& ProductViewState::productionTableColumns() {
    static const std::vector<TableColumnDef> columns{
        {QStringLiteral("节点"), 210},    {QStringLiteral("图纸"), 95},      {QStringLiteral("结存数"), 100},
        {QStringLiteral("不良数"), 100},  {QStringLiteral("已转交数"), 100}, {QStringLiteral("净需求"), 100},
        {QStringLiteral("待生产"), 100},  {QStringLiteral("可生产"), 100},   {QStringLiteral("返修数"), 100},
        {QStringLiteral("单位"), 90},     {QStringLiteral("工单数"), 90},    {QStringLiteral("辖区"), 150},
        {QStringLiteral("操作"), 0, true}};
    return columns;
}

const std::vector<TableColumnDef>& ProductViewState::structureTableColumns() {
    static const std::vector<TableColumnDef> columns{{QStringLiteral("节点"), 200},
                                                     {QStringLiteral("单位"), 150},
                                                     {QStringLiteral("只重"), 100},
                                                     {QStringLiteral("辖区"), 150},
                                                     {QStringLiteral("工艺"), 0, true}};
    return columns;
}

void ProductViewState::notify() {
    if (!_disposed)
        Q_EMIT changed();
}

void ProductViewState::retireNodeMutationForSource(const std::optional<QString>& itemId) {
    // Editor work in flight for the product being left is no longer applied.
    if (_disposed || (_curItemVo && _curItemVo->id == itemId))
        return;
    ++_nodeMutationEpoch;
    _editorInteraction = NodeEditorInteractionState::idle();
    if (const auto& shown = _canvasMutationController->value())
        _canvasMutationController->complete(shown->id);
}

void ProductViewState::insertOrSelect(std::shared_ptr<ItemVo> item, bool parseCached) {
    auto found = std::find_if(_itemList.rbegin(), _itemList.rend(),
                              [&](const std::shared_ptr<ItemVo>& open) { return open->id == item->id; });
    if (found == _itemList.rend()) {
        _curItemVo = item;
        _itemList.insert(_itemList.begin(), item);
        if (_itemList.size() > size_t(kMaxOpenItems))
            _itemList.pop_back();
    } else {
        _curItemVo = *found;
        if (parseCached && _curItemVo->materials && !_curItemVo->materials->empty())
            parsePosition();
    }
}

void ProductViewState::setItemVo(std::shared_ptr<ItemVo> item) {
    if (!item)
        return;
    retireNodeMutationForSource(item->id);
    insertOrSelect(std::move(item), true);
    _focusBatchId.reset();
    _focusBatchCode.reset();
    startRefresh();
    notify();
}

QCoro::Task<> ProductViewState::openItemVo(std::shared_ptr<ItemVo> item, std::optional<QString> nodeId) {
    if (!item)
        co_return;
    retireNodeMutationForSource(item->id);
    if (_mode != 0) {
        _mode = 0;
        dropCachedMaterials();
    }
    insertOrSelect(std::move(item), false);
    _focusBatchId.reset();
    _focusBatchCode.reset();
    _focusBatchEventId.reset();
    _focusBatchTargetNodeId.reset();
    RefreshOptions options;
    options.initCurNodeId = std::move(nodeId);
    co_await refresh(std::move(options));
}

void ProductViewState::limitCurItemVo(const std::shared_ptr<ItemVo>& item) {
    if (!item)
        return;
    retireNodeMutationForSource(item->id);
    _curItemVo = item;
    if (!item->materials)
        startRefresh();
    else
        parsePosition();
    notify();
}

void ProductViewState::removeItemVo(const std::shared_ptr<ItemVo>& item) {
    auto found = std::find(_itemList.begin(), _itemList.end(), item);
    if (found == _itemList.end())
        return;
    const size_t index = size_t(found - _itemList.begin());
    _itemList.erase(found);
    if (_curItemVo && _curItemVo->id == item->id) {
        if (index < _itemList.size()) {
            _curItemVo = _itemList[index];
            parsePosition();
        } else if (!_itemList.empty()) {
            _curItemVo = _itemList.back();
            parsePosition();
        }
    }
    notify();
}

void ProductViewState::cleanItemList(bool retainFirst) {
    _itemList.clear();
    if (retainFirst && _curItemVo)
        _itemList.push_back(_curItemVo);
    else
        _curItemVo.reset();
    notify();
}

void ProductViewState::tabReorder(int oldIndex, int newIndex) {
    if (oldIndex < 0 || oldIndex >= int(_itemList.size()))
        return;
    auto item = _itemList[size_t(oldIndex)];
    _itemList.erase(_itemList.begin() + oldIndex);
    if (newIndex >= oldIndex)
        --newIndex;
    newIndex = std::clamp(newIndex, 0, int(_itemList.size()));
    _itemList.insert(_itemList.begin() + newIndex, item);
    notify();
}

void ProductViewState::dropCachedMaterials() {
    for (const auto& item : _itemList)
        item->materials.reset();
    if (_curItemVo)
        _curItemVo->materials.reset();
}

void ProductViewState::setMode(int mode) {
    _mode = mode;
    dropCachedMaterials();
    startRefresh();
    notify();
}

void ProductViewState::setAlignment(int alignment) {
    _alignment = alignment;
    if (_ports.writePreference)
        _ports.writePreference(kAlignmentKey, alignment);
    parsePosition();
    notify();
}

void ProductViewState::setCardSizeStyle(int style) {
    _cardSizeStyle = style;
    if (_ports.writePreference)
        _ports.writePreference(kCardSizeStyleKey, style);
    parsePosition();
    notify();
}

void ProductViewState::setSidebarVisible(bool visible) {
    _sidebarVisible = visible;
    notify();
}

void ProductViewState::setCurNodeVo(std::shared_ptr<NodeVo> node) {
    if (_operationPreviewing)
        return;
    _curNodeVo = std::move(node);
    notify();
}

void ProductViewState::setCurTaskVo(std::optional<TaskVo> task) {
    if (_operationPreviewing)
        return;
    _curTaskVo = std::move(task);
    notify();
}

std::optional<TaskVo> ProductViewState::getVisibaleTaskVo(const QString& nodeId) const {
    if (_curTaskVo && _curTaskVo->nodeId == nodeId)
        return _curTaskVo;
    return std::nullopt;
}

void ProductViewState::setFocusBatchId(const std::optional<QString>& batchId,
                                       const std::optional<QString>& batchCode,
                                       const std::optional<QString>& eventNodeId,
                                       const std::optional<QString>& targetNodeId, NodeTest test) {
    _focusBatchId = batchId;
    _focusBatchCode = batchCode;
    _focusBatchEventId = eventNodeId;
    _focusBatchTargetNodeId = targetNodeId;
    _curNodeVo.reset();
    _nodeTest = batchId ? std::move(test) : NodeTest();
    notify();
}

void ProductViewState::setWaitingSelectListen(std::shared_ptr<NodeVo> stock, WaitingSelectCallback callback,
                                              NodeTest test) {
    if (_operationPreviewing)
        return;
    if (_ports.infoToast)
        _ports.infoToast(QStringLiteral("请选择目标节点"));
    _curNodeVo.reset();
    _waitingStockVo = std::move(stock);
    _waitingSelectCallback = std::move(callback);
    _nodeTest = std::move(test);
    notify();
}

bool ProductViewState::completeWaitingSelect(const std::shared_ptr<NodeVo>& node) {
    if (!_waitingSelectCallback || !node || (_nodeTest && !_nodeTest(*node)))
        return false;
    WaitingSelectCallback callback = std::move(_waitingSelectCallback);
    cancelWaitingSelectListen();
    callback(node);
    return true;
}

void ProductViewState::cancelWaitingSelectListen() {
    _waitingStockVo.reset();
    _waitingSelectCallback = {};
    _nodeTest = {};
    notify();
}

void ProductViewState::requestNodeLocate(const QString& nodeId) {
    _locateNodeId = nodeId;
    ++_locateRequestCount;
    notify();
}

bool ProductViewState::isStockSendEnabled() const {
    return _curItemVo && _itemOrderCarrier && _curItemVo->id == _itemOrderCarrier->initItemId;
}

void ProductViewState::setWorkPanelTransformation(const QString& itemId, const QTransform& matrix) {
    _workPanelTransformations.insert(itemId, matrix);
    _lastWorkPanelTransformation = matrix;
}

std::optional<QTransform> ProductViewState::getWorkPanelTransformation(const QString& itemId) const {
    if (auto found = _workPanelTransformations.constFind(itemId); found != _workPanelTransformations.cend())
        return *found;
    return _lastWorkPanelTransformation;
}

bool ProductViewState::canApplyMutationResult(const QString& itemId) const {
    return !_disposed && _curItemVo && _curItemVo->id == itemId;
}

void ProductViewState::startRefresh(std::optional<QString> initCurNodeId) {
    RefreshOptions options;
    options.initCurNodeId = std::move(initCurNodeId);
    startDetached(refresh(std::move(options)));
}

QCoro::Task<> ProductViewState::refresh(RefreshOptions options) {
    QPointer<ProductViewState> self(this);
    // A refresh of the same product and mode joins the running one; any other waits for it
    // and then loads for itself, so that a product switch or a mode change is never lost.
    while (self && !_disposed && _pendingRefresh) {
        const bool same =
            _curItemVo && _curItemVo->id == _pendingRefresh->itemId && _pendingRefresh->mode == _mode;
        QFuture<void> running = _pendingRefresh->done;
        if (same) {
            co_await running;
            co_return;
        }
        try {
            co_await running;
        } catch (...) {
            // That refresh's caller hears of its failure.
        }
    }
    if (!self || _disposed)
        co_return;
    if (!_curItemVo || !_curItemVo->id)
        co_return;
    if (!hasRight(QStringLiteral("basic_node_r")))
        co_return;
    const QString itemId = *_curItemVo->id;
    const int mode = _mode;
    QFuture<void> done = shareTask(runRefresh(std::move(options), itemId, mode));
    if (!done.isFinished())
        _pendingRefresh = PendingRefresh{itemId, mode, done};
    co_await done;
}

QCoro::Task<> ProductViewState::runRefresh(RefreshOptions options, QString itemId, int mode) {
    QPointer<ProductViewState> self(this);
    const bool showLoading = options.showLoading;
    if (showLoading) {
        _loading = true;
        notify();
    }
    _stockSummaries.clear();
    _stockSummaryLoaded = _stockSummaryLoading = _stockSummaryVisible = false;
    ++_stockSummaryGeneration;

    // Clears the marks whatever happened; the running future is the one to clear.
    auto finish = [self, showLoading, itemId, mode] {
        if (!self)
            return;
        if (showLoading)
            self->_loading = false;
        if (self->_pendingRefresh && self->_pendingRefresh->itemId == itemId &&
            self->_pendingRefresh->mode == mode)
            self->_pendingRefresh.reset();
        self->notify();
    };
    try {
        const QString path =
            mode != 0
                ? QStringLiteral("/basic/item_node/r/load_basic.ajax?itemId=") + productViewEncoded(itemId)
                : QStringLiteral("/biz/stock/r/load_stocks.ajax?itemId=") + productViewEncoded(itemId);
        auto load = _ports.load(path);
        std::optional<JsonObject> reply = co_await std::move(load);
        if (self && !_disposed && reply && _curItemVo && _curItemVo->id == itemId && _mode == mode) {
            if (options.beforeApply) {
                auto before = options.beforeApply();
                co_await std::move(before);
            }
            if (self && !_disposed && _curItemVo && _curItemVo->id == itemId) {
                if (mode != 0) {
                    auto fresh = std::make_shared<ItemVo>(ItemVo::fromJson(JsonValue(*reply)));
                    _curItemVo = fresh;
                    parsePosition(options.initCurNodeId);
                    auto same = std::find_if(
                        _itemList.rbegin(), _itemList.rend(),
                        [&](const std::shared_ptr<ItemVo>& open) { return open->id == fresh->id; });
                    if (same != _itemList.rend())
                        *same = fresh;
                    else
                        _itemList.push_back(fresh);
                } else {
                    std::vector<ItemVo::NodePath> materials;
                    for (const JsonValue& path : reply->value(u"materials").toArray()) {
                        ItemVo::NodePath nodes;
                        for (const JsonValue& node : path.toArray())
                            nodes.push_back(std::make_shared<StockVo>(StockVo::fromJson(node)));
                        materials.push_back(std::move(nodes));
                    }
                    _curItemVo->materials = std::move(materials);
                    _curItemVo->typeId = productViewText(*reply, u"typeId");
                    _curItemVo->realRootId = productViewText(*reply, u"realRootId");
                    if (auto name = productViewText(*reply, u"name"))
                        _curItemVo->name = name;
                    _curItemVo->picPath = productViewText(*reply, u"picPath");
                    parsePosition(options.initCurNodeId);
                }
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

QCoro::Task<> ProductViewState::previewAndRefresh(BeforeApply beforeApply) {
    if (_disposed || _operationPreviewing)
        co_return;
    QPointer<ProductViewState> self(this);
    _operationPreviewing = true;
    notify();
    auto finish = [self] {
        if (!self)
            return;
        self->_operationPreviewing = false;
        self->notify();
    };
    try {
        if (_pendingRefresh) {
            QFuture<void> running = _pendingRefresh->done;
            try {
                co_await running;
            } catch (...) {
                // Its own caller hears of it.
            }
        }
        if (self && !_disposed) {
            RefreshOptions options;
            options.showLoading = false;
            options.beforeApply = std::move(beforeApply);
            co_await refresh(std::move(options));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

QCoro::Task<> ProductViewState::toggleStockSummary() {
    if (_stockSummaryVisible) {
        _stockSummaryVisible = false;
        notify();
        co_return;
    }
    if (!_curItemVo || !_curItemVo->id || _mode != 0 || _stockSummaryLoading)
        co_return;
    if (_stockSummaryLoaded) {
        _stockSummaryVisible = true;
        notify();
        co_return;
    }
    QPointer<ProductViewState> self(this);
    const int generation = ++_stockSummaryGeneration;
    const QString itemId = *_curItemVo->id;
    _stockSummaryLoading = true;
    notify();
    try {
        auto load = _ports.loadList(QStringLiteral("/biz/stock/r/load_stock_summary.ajax?itemId=") +
                                    productViewEncoded(itemId));
        std::optional<JsonArray> rows = co_await std::move(load);
        if (self && !_disposed && generation == _stockSummaryGeneration && _curItemVo &&
            _curItemVo->id == itemId) {
            std::vector<StockSummaryVo> summaries;
            for (const JsonValue& row : rows.value_or(JsonArray())) {
                if (row.isObject())
                    summaries.push_back(StockSummaryVo::fromJson(row));
            }
            _stockSummaries = std::move(summaries);
            _stockSummaryLoaded = true;
            _stockSummaryVisible = true;
        }
    } catch (...) {
        debugPrint(QStringLiteral("load_stock_summary: ") + describeError(std::current_exception()));
        if (self && _ports.errorToast)
            _ports.errorToast(QStringLiteral("加载库存合计失败"));
    }
    if (self && generation == _stockSummaryGeneration) {
        _stockSummaryLoading = false;
        notify();
    }
}

// ---- projection

const std::vector<ItemVo::NodePath>& ProductViewState::completeApplicableNodePaths() const {
    static const std::vector<ItemVo::NodePath> none;
    return _curItemVo && _curItemVo->materials ? *_curItemVo->materials : none;
}

const EditorGraphProjection& ProductViewState::currentEditorGraphProjection() {
    const auto& paths = completeApplicableNodePaths();
    if (!_editorGraphProjection || _editorGraphProjection->item != _curItemVo.get() ||
        _editorGraphProjection->paths != &paths || _editorGraphProjection->mode != _mode) {
        _editorGraphProjection = buildEditorGraphProjection(paths);
        _editorGraphProjection->item = _curItemVo.get();
        _editorGraphProjection->mode = _mode;
    }
    return *_editorGraphProjection;
}

void ProductViewState::parsePosition(const std::optional<QString>& initCurNodeId) {
    const auto& paths = completeApplicableNodePaths();
    _editorGraphProjection = buildEditorGraphProjection(paths);
    _editorGraphProjection->item = _curItemVo.get();
    _editorGraphProjection->mode = _mode;
    _curNodeVo.reset();
    _curTaskVo.reset();
    _curNodeVo = applyGraphLayout(paths, *_editorGraphProjection, _alignment, initCurNodeId);
}

bool ProductViewState::isNodeEffectivelyVisible(const QString& nodeId) {
    return currentEditorGraphProjection().nodesById.contains(nodeId);
}

bool ProductViewState::hasAnyPredecessor(const QString& nodeId) const {
    for (const auto& path : completeApplicableNodePaths()) {
        for (const auto& node : path) {
            if (node->nextNodeId == nodeId)
                return true;
        }
    }
    return false;
}

bool ProductViewState::hasRealPredecessor(const QString& nodeId) const {
    for (const auto& path : completeApplicableNodePaths()) {
        for (const auto& node : path) {
            if (node->nextNodeId == nodeId && node->nextUnreal != QStringLiteral("Y"))
                return true;
        }
    }
    return false;
}

qint64 ProductViewState::nextRealChildPosition(const QString& nodeId) const {
    qint64 next = 0;
    for (const auto& path : completeApplicableNodePaths()) {
        for (const auto& node : path) {
            if (node->nextNodeId == nodeId && node->nextUnreal != QStringLiteral("Y"))
                next = std::max(next, node->position.value_or(0) + 1);
        }
    }
    return next;
}

QSet<QString> ProductViewState::collectCompletePredecessorIds(const QString& nodeId) const {
    QSet<QString> ids{nodeId};
    bool grown = true;
    while (grown) {
        grown = false;
        for (const auto& path : completeApplicableNodePaths()) {
            for (const auto& node : path) {
                if (node->id && node->nextNodeId && ids.contains(*node->nextNodeId) &&
                    !ids.contains(*node->id)) {
                    ids.insert(*node->id);
                    grown = true;
                }
            }
        }
    }
    return ids;
}

QHash<QString, QString> ProductViewState::visibleDistributedTargetIds() {
    QHash<QString, QString> out;
    if (!_curNodeVo || !_curNodeVo->id || !_curNodeVo->children)
        return out;
    const auto& nodes = currentEditorGraphProjection().nodesById;
    for (const auto& child : *_curNodeVo->children) {
        if (!child || !child->id)
            continue;
        auto stock = std::dynamic_pointer_cast<StockVo>(nodes.value(*child->id));
        if (stock && stock->nextNodeId)
            out.insert(*child->id, *_curNodeVo->id);
    }
    return out;
}

// ---- the card input's view

void ProductViewState::setFocusBatchId(const QString& batchId, const std::optional<QString>& batchCode,
                                       const std::optional<QString>& nodeId,
                                       const std::optional<QString>& targetNodeId) {
    setFocusBatchId(std::optional<QString>(batchId), batchCode, nodeId, targetNodeId, NodeTest());
}

std::optional<StockVo> ProductViewState::currentGraphStock(const QString& nodeId) const {
    if (!_editorGraphProjection)
        return std::nullopt;
    auto stock = std::dynamic_pointer_cast<StockVo>(_editorGraphProjection->nodesById.value(nodeId));
    return stock ? std::optional<StockVo>(*stock) : std::nullopt;
}

void ProductViewState::setCurNodeVo(const StockVo& node) {
    if (!node.id || !_editorGraphProjection)
        return;
    if (auto shown = _editorGraphProjection->nodesById.value(*node.id))
        setCurNodeVo(shown);
}

void ProductViewState::refresh(const QString& nodeId) {
    startRefresh(nodeId);
}

void ProductViewState::refreshFeedbackList() {
    Q_EMIT feedbackListRefreshRequested();
}

void ProductViewState::dispose() {
    if (_disposed)
        return;
    debugPrint(QStringLiteral("product view state dispose !!"));
    _disposed = true;
}
