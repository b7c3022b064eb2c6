// The structure editing of the product view: the editor's task, the writes of a structure
// edit, and the animated transition that bridges a write and its reload.
#include "components/desktop/product/editor_interaction/node_assemble_connection.h"
#include "components/desktop/product/editor_interaction/node_canvas_mutation.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/node_private_path_guard.h"

#include <QCoroFuture>
#include <QPointer>
#include <chrono>
#include <exception>

namespace {

const QString kStructureNoProduct = QStringLiteral("请选择要编辑的产品");

JsonValue structureOptional(const std::optional<QString>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

JsonValue structureDecimal(const Decimal& value) {
    return JsonValue(*JsonNumber::fromText(value.toString()));
}

void structureLogFailure(const QString& what) {
    debugPrint(QStringLiteral("structure edit ") + what + QStringLiteral(": ") +
               describeError(std::current_exception()));
}

}  // namespace

AppClock& ProductViewState::clock() const {
    return _ports.clock ? *_ports.clock : AppClock::system();
}

void ProductViewState::setEditorInteraction(NodeEditorInteractionState state) {
    _editorInteraction = std::move(state);
}

bool ProductViewState::nodeMutationCurrent(qint64 epoch, const QString& itemId,
                                           const NodeCreationIntent::Ptr& intent) const {
    return !_disposed && epoch == _nodeMutationEpoch && _curItemVo && _curItemVo->id == itemId &&
           _editorInteraction.intent() == intent;
}

void ProductViewState::dropCachedMaterialsOf(const QString& itemId) {
    for (const auto& item : _itemList) {
        if (item->id == itemId)
            item->materials.reset();
    }
}

// ---- editor tasks ---------------------------------------------------------------------------

void ProductViewState::startNodeCreation(NodeCreationIntent::Ptr intent) {
    if (_editorInteraction.isSubmitting() || !intent || !mayEditStructure())
        return;
    setEditorInteraction(_editorInteraction.startCreation(std::move(intent)));
    notify();
}

void ProductViewState::startAssembleConnection(const std::shared_ptr<NodeVo>& node) {
    if (_editorInteraction.isSubmitting() || !node || !node->id || !mayEditStructure() || !_curItemVo ||
        !_curItemVo->id)
        return;
    const std::shared_ptr<NodeVo> successor =
        node->nextUnreal == QStringLiteral("Y") ? nullptr : node->nextNode.lock();
    auto session = std::make_shared<NodeAssembleConnectionSession>();
    session->itemId = *_curItemVo->id;
    session->sourceNodeId = *node->id;
    session->sourceName = node->name.value_or(QString());
    session->currentTargetId = successor ? successor->id : std::nullopt;
    session->previewTargetId = session->currentTargetId;
    setEditorInteraction(_editorInteraction.startConnection(std::move(session)));
    _curNodeVo = node;
    notify();
}

void ProductViewState::previewAssembleTarget(const std::shared_ptr<NodeVo>& node) {
    const auto& connection = _editorInteraction.connection();
    if (!connection || !node || !node->id || _editorInteraction.isSubmitting())
        return;
    const std::shared_ptr<NodeVo> source =
        currentEditorGraphProjection().nodesById.value(connection->sourceNodeId);
    if (!source || !NodeContextActionPolicy::assemblyTarget(*source, *node).eligible)
        return;
    setEditorInteraction(_editorInteraction.previewAssembleTarget(*node->id));
    notify();
}

void ProductViewState::cancelNodeEditorTask() {
    if (_editorInteraction.isSubmitting())
        return;
    setEditorInteraction(NodeEditorInteractionState::idle());
    notify();
}

void ProductViewState::dismissEditorRecovery() {
    _editorRecoveryMessage.reset();
    _editorRecoveryNodeId.reset();
    notify();
}

QCoro::Task<> ProductViewState::retryEditorRefresh() {
    QPointer<ProductViewState> self(this);
    const std::optional<QString> nodeId = _editorRecoveryNodeId;
    RefreshOptions options;
    options.initCurNodeId = nodeId;
    options.showLoading = false;
    auto reload = refresh(std::move(options));
    co_await std::move(reload);
    if (!self)
        co_return;
    if (nodeId && !currentEditorGraphProjection().nodesById.contains(*nodeId))
        co_return;
    _editorRecoveryMessage.reset();
    _editorRecoveryNodeId.reset();
    if (nodeId)
        requestNodeLocate(*nodeId);
    notify();
}

// ---- animated endings -------------------------------------------------------------------------

QCoro::Task<> ProductViewState::holdAfterAnimation(NodeCanvasMutationHandle handle) {
    AppClock& timers = clock();
    co_await handle.finished;
    auto pause = timers.sleep(std::chrono::milliseconds(NodeCanvasMutationController::kHoldMs));
    co_await std::move(pause);
}

QCoro::Task<> ProductViewState::finishCanvasMutation(NodeCanvasMutationHandle handle) {
    QPointer<ProductViewState> self(this);
    std::exception_ptr failure;
    try {
        RefreshOptions options;
        options.showLoading = false;
        // The reloaded graph is applied only once the animation has played.
        const QFuture<void> finished = handle.finished;
        options.beforeApply = [finished]() -> QCoro::Task<> {
            QFuture<void> played = finished;
            co_await played;
        };
        auto reload = refresh(std::move(options));
        co_await std::move(reload);
    } catch (...) {
        failure = std::current_exception();
    }
    auto hold = holdAfterAnimation(handle);
    co_await std::move(hold);
    if (self) {
        if (!_disposed)
            _canvasMutationController->complete(handle.id);
        setEditorInteraction(NodeEditorInteractionState::idle());
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> ProductViewState::finishCreatedNodeMutation(qint64 epoch, NodeCanvasMutationHandle handle,
                                                          NodeCreationIntent::Ptr intent,
                                                          std::optional<QString> createdId, QString itemId) {
    QPointer<ProductViewState> self(this);
    std::exception_ptr failure;
    if (nodeMutationCurrent(epoch, itemId, intent)) {
        try {
            RefreshOptions options;
            options.initCurNodeId = createdId;
            options.showLoading = false;
            const QFuture<void> finished = handle.finished;
            options.beforeApply = [finished]() -> QCoro::Task<> {
                QFuture<void> played = finished;
                co_await played;
            };
            auto reload = refresh(std::move(options));
            co_await std::move(reload);
            if (self && nodeMutationCurrent(epoch, itemId, intent)) {
                if (createdId && !currentEditorGraphProjection().nodesById.contains(*createdId)) {
                    _editorRecoveryMessage = QStringLiteral("操作已保存，节点图刷新失败");
                    _editorRecoveryNodeId = createdId;
                } else {
                    _editorRecoveryMessage.reset();
                    _editorRecoveryNodeId.reset();
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    auto hold = holdAfterAnimation(handle);
    co_await std::move(hold);
    if (self) {
        if (!_disposed)
            _canvasMutationController->complete(handle.id);
        if (nodeMutationCurrent(epoch, itemId, intent)) {
            setEditorInteraction(NodeEditorInteractionState::idle());
            notify();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- creation writes ------------------------------------------------------------------------

QCoro::Task<bool> ProductViewState::createNode(QString path, JsonObject body, std::shared_ptr<NodeVo> node) {
    QPointer<ProductViewState> self(this);
    if (_disposed || !_curItemVo || !_curItemVo->id || !_ports.doSave)
        co_return false;
    const NodeCreationIntent::Ptr intent = _editorInteraction.intent();
    if (!intent)
        co_return false;
    const qint64 epoch = ++_nodeMutationEpoch;
    const std::shared_ptr<ItemVo> record = _curItemVo;
    const QString itemId = *record->id;
    setEditorInteraction(_editorInteraction.beginSubmitting());
    notify();
    // Whatever happens below, an editor still waiting on this write goes back to idle.
    auto release = [self, intent] {
        if (self && self->_editorInteraction.isSubmitting() && self->_editorInteraction.intent() == intent) {
            self->setEditorInteraction(NodeEditorInteractionState::idle());
            self->notify();
        }
    };
    CommonMessage reply;
    try {
        auto post = _ports.doSave(std::move(path), JsonValue(std::move(body)));
        reply = co_await std::move(post);
    } catch (...) {
        structureLogFailure(QStringLiteral("creation"));
        release();
        co_return false;
    }
    if (!self)
        co_return reply.success;
    if (_curItemVo != record || !nodeMutationCurrent(epoch, itemId, intent)) {
        if (reply.success && (!_curItemVo || _curItemVo->id != itemId))
            dropCachedMaterialsOf(itemId);
        release();
        co_return reply.success;
    }
    const NodeEditorMutationResult result = NodeEditorMutationResult::fromMessage(reply);
    if (!result.success) {
        release();
        co_return false;
    }
    const auto rows = currentEditorGraphProjection().visiblePaths;
    NodeCanvasMutationHandle handle = _canvasMutationController->start(
        [&](int id) { return NodeCanvasMutationPlanner::creation(*intent, itemId, rows, node, id); });
    startDetached(finishCreatedNodeMutation(epoch, handle, intent,
                                            result.createdNodeId ? result.createdNodeId : node->id, itemId));
    co_return true;
}

QCoro::Task<bool> ProductViewState::addNextNode(std::shared_ptr<NodeVo> node,
                                                std::optional<QString> baseNodeId, AddNextOptions options) {
    if (!_curItemVo) {
        _ports.errorToast(kStructureNoProduct);
        co_return false;
    }
    std::shared_ptr<NodeVo> base =
        baseNodeId ? currentEditorGraphProjection().nodesById.value(*baseNodeId) : _curNodeVo;
    if (!base) {
        _ports.errorToast(QStringLiteral("请选择节点后添加"));
        co_return false;
    }
    if (!mayEditStructure() || !node)
        co_return false;
    const qint64 paths = _curItemVo->materials ? qint64(_curItemVo->materials->size()) : 0;
    JsonObject body;
    body.insert(QStringLiteral("nodeVo"), node->toJson());
    body.insert(QStringLiteral("itemMid"), structureOptional(_curItemVo->itemMid));
    body.insert(QStringLiteral("curNodeId"), structureOptional(base->id));
    body.insert(QStringLiteral("nextNodeId"),
                options.addToNext ? structureOptional(base->nextNodeId) : JsonValue());
    body.insert(QStringLiteral("addToNext"), JsonValue(options.addToNext));
    body.insert(QStringLiteral("addToSingle"), JsonValue(options.addToSingle));
    body.insert(QStringLiteral("position"), JsonValue(options.addToNext ? qint64(0) : paths));
    auto create =
        createNode(QStringLiteral("basic/item_node/w/add_node.do"), std::move(body), std::move(node));
    co_return co_await std::move(create);
}

QCoro::Task<bool> ProductViewState::addPreNode(std::shared_ptr<NodeVo> node,
                                               std::optional<QString> nextNodeId) {
    if (!_curItemVo) {
        _ports.errorToast(kStructureNoProduct);
        co_return false;
    }
    const std::optional<QString> successor =
        nextNodeId ? nextNodeId : (_curNodeVo ? _curNodeVo->id : std::nullopt);
    if (successor) {
        const std::shared_ptr<NodeVo> next = currentEditorGraphProjection().nodesById.value(*successor);
        if (next && next->type == QStringLiteral("Purchase")) {
            _ports.errorToast(QStringLiteral("采购节点不能继续添加前置节点"));
            co_return false;
        }
    }
    if (!mayEditStructure() || !node)
        co_return false;
    JsonObject body;
    body.insert(QStringLiteral("nodeVo"), node->toJson());
    body.insert(QStringLiteral("itemMid"), structureOptional(_curItemVo->itemMid));
    body.insert(QStringLiteral("nextNodeId"), structureOptional(successor));
    auto create =
        createNode(QStringLiteral("basic/item_node/w/add_pre_node.ajax"), std::move(body), std::move(node));
    co_return co_await std::move(create);
}

QCoro::Task<bool> ProductViewState::addNextRowNode(std::shared_ptr<NodeVo> node) {
    if (!_curItemVo) {
        _ports.errorToast(kStructureNoProduct);
        co_return false;
    }
    if (!mayEditStructure() || !node)
        co_return false;
    JsonObject body;
    body.insert(QStringLiteral("nodeVo"), node->toJson());
    body.insert(QStringLiteral("itemMid"), structureOptional(_curItemVo->itemMid));
    body.insert(QStringLiteral("position"),
                JsonValue(_curItemVo->materials ? qint64(_curItemVo->materials->size()) : qint64(0)));
    auto create =
        createNode(QStringLiteral("basic/item_node/w/add_node.do"), std::move(body), std::move(node));
    co_return co_await std::move(create);
}

// ---- update and replacement -------------------------------------------------------------------

QCoro::Task<bool> ProductViewState::updateNode(std::shared_ptr<NodeVo> node) {
    QPointer<ProductViewState> self(this);
    if (!node || !node->id) {
        _ports.errorToast(QStringLiteral("未选择正确的节点"));
        co_return false;
    }
    if (_disposed || !_curItemVo || !_curItemVo->id || !mayEditStructure() || !_ports.doSave)
        co_return false;
    const qint64 epoch = ++_nodeMutationEpoch;
    const std::shared_ptr<ItemVo> record = _curItemVo;
    const QString itemId = *record->id;
    const NodeCreationIntent::Ptr intent = _editorInteraction.intent();
    // A stock record writes its stock form, any other node its node form.
    auto post = _ports.doSave(QStringLiteral("basic/item_node/w/update_node.do"), node->toJson());
    const CommonMessage reply = co_await std::move(post);
    if (!self || _curItemVo != record || !nodeMutationCurrent(epoch, itemId, intent))
        co_return reply.success;
    if (reply.success) {
        auto reload = refresh();
        co_await std::move(reload);
    }
    co_return reply.success;
}

QCoro::Task<bool> ProductViewState::replacePurchaseNode(std::shared_ptr<NodeVo> origin,
                                                        std::shared_ptr<NodeVo> replacement) {
    QPointer<ProductViewState> self(this);
    if (!_curItemVo) {
        _ports.errorToast(kStructureNoProduct);
        co_return false;
    }
    if (!origin || !origin->id || !replacement || !replacement->id) {
        _ports.errorToast(QStringLiteral("未选择正确的采购节点"));
        co_return false;
    }
    if (*origin->id == *replacement->id)
        co_return true;
    if (!origin->nextNodeId) {
        _ports.errorToast(QStringLiteral("未找到采购节点的后续节点"));
        co_return false;
    }
    if (_disposed || !_curItemVo->id || !mayEditStructure() || !_ports.doSave)
        co_return false;
    const qint64 epoch = ++_nodeMutationEpoch;
    const std::shared_ptr<ItemVo> record = _curItemVo;
    const QString itemId = *record->id;
    const NodeCreationIntent::Ptr intent = _editorInteraction.intent();
    JsonObject body;
    body.insert(QStringLiteral("itemMid"), structureOptional(record->itemMid));
    body.insert(QStringLiteral("originNodeId"), *origin->id);
    body.insert(QStringLiteral("replacementNodeId"), *replacement->id);
    body.insert(QStringLiteral("nextNodeId"), *origin->nextNodeId);
    body.insert(QStringLiteral("number"), structureDecimal(replacement->number));
    body.insert(QStringLiteral("baseNum"), structureDecimal(replacement->baseNum));
    body.insert(QStringLiteral("connectUnitId"), structureOptional(replacement->connectUnitId));
    auto post = _ports.doSave(QStringLiteral("basic/item_node/w/replace_pre_purchase_node.ajax"),
                              JsonValue(std::move(body)));
    const CommonMessage reply = co_await std::move(post);
    if (!self || _curItemVo != record || !nodeMutationCurrent(epoch, itemId, intent))
        co_return reply.success;
    if (reply.success) {
        if (reply.result.isObject() && reply.result[u"needRelationReview"].isBool() &&
            reply.result[u"needRelationReview"].toBool() && _ports.warningToast)
            _ports.warningToast(reply.message.isEmpty()
                                    ? QStringLiteral("采购节点已替换，请核对组成数和连接单位")
                                    : reply.message);
        auto reload = refresh();
        co_await std::move(reload);
    }
    co_return reply.success;
}

// ---- order, connection, deletion ---------------------------------------------------------------

QCoro::Task<> ProductViewState::toggleNodeOrder(int position, QString nodeId) {
    QPointer<ProductViewState> self(this);
    const std::shared_ptr<NodeVo> node = currentEditorGraphProjection().nodesById.value(nodeId);
    if (!node || !node->nextNodeId || !_curItemVo || !_curItemVo->id || !mayEditStructure() ||
        _editorInteraction.isSubmitting() || !_ports.postByUrl)
        co_return;
    const QString itemId = *_curItemVo->id;
    setEditorInteraction(_editorInteraction.beginSubmitting());
    notify();
    JsonObject parame;
    parame.insert(QStringLiteral("nodeId"), nodeId);
    parame.insert(QStringLiteral("nextNodeId"), *node->nextNodeId);
    parame.insert(QStringLiteral("position"), JsonValue(qint64(position)));
    bool success = false;
    try {
        auto post = _ports.postByUrl(QStringLiteral("basic/item_node/w/toggle_order.do"), std::move(parame));
        success = (co_await std::move(post)).success;
    } catch (...) {
        structureLogFailure(QStringLiteral("order"));
    }
    if (!self)
        co_return;
    if (success && canApplyMutationResult(itemId)) {
        const auto rows = currentEditorGraphProjection().visiblePaths;
        NodeCanvasMutationHandle handle = _canvasMutationController->start(
            [&](int id) { return NodeCanvasMutationPlanner::reordering(position, itemId, rows, *node, id); });
        auto finish = finishCanvasMutation(std::move(handle));
        co_await std::move(finish);
        co_return;
    }
    if (success)
        dropCachedMaterialsOf(itemId);
    setEditorInteraction(NodeEditorInteractionState::idle());
    notify();
}

QCoro::Task<bool> ProductViewState::submitAssembleConnection() {
    QPointer<ProductViewState> self(this);
    const NodeAssembleConnectionSession::Ptr connection = _editorInteraction.connection();
    if (!connection || !connection->previewTargetId || !mayEditStructure() ||
        _editorInteraction.isSubmitting() || !_ports.postByUrl)
        co_return false;
    const auto& nodes = currentEditorGraphProjection().nodesById;
    const std::shared_ptr<NodeVo> source = nodes.value(connection->sourceNodeId);
    if (!source)
        co_return false;
    const std::shared_ptr<NodeVo> target = nodes.value(*connection->previewTargetId);
    const bool removing = connection->previewTargetId == connection->currentTargetId;
    JsonObject parame = NodeAssembleConnectionRequest::fromGraph(
        removing, _curItemVo ? _curItemVo->itemMid : std::nullopt, *source, target.get());
    setEditorInteraction(_editorInteraction.beginSubmitting());
    notify();
    bool success = false;
    try {
        auto post =
            _ports.postByUrl(QStringLiteral("basic/item_node/w/connect_assemble.do"), std::move(parame));
        success = (co_await std::move(post)).success;
        if (self && success) {
            if (canApplyMutationResult(connection->itemId)) {
                RefreshOptions options;
                options.initCurNodeId = connection->sourceNodeId;
                options.showLoading = false;
                auto reload = refresh(std::move(options));
                co_await std::move(reload);
            } else {
                dropCachedMaterialsOf(connection->itemId);
            }
        }
    } catch (...) {
        structureLogFailure(QStringLiteral("connection"));
    }
    if (self) {
        setEditorInteraction(NodeEditorInteractionState::idle());
        notify();
    }
    co_return success;
}

QCoro::Task<> ProductViewState::completeDeletedNodeMutation(bool deep, std::shared_ptr<NodeVo> node) {
    if (!_curItemVo || !_curItemVo->id || !node)
        co_return;
    const QString itemId = *_curItemVo->id;
    setEditorInteraction(_editorInteraction.beginSubmitting());
    notify();
    const auto rows = currentEditorGraphProjection().visiblePaths;
    NodeCanvasMutationHandle handle = _canvasMutationController->start(
        [&](int id) { return NodeCanvasMutationPlanner::deletion(deep, itemId, rows, node, id); });
    auto finish = finishCanvasMutation(std::move(handle));
    co_await std::move(finish);
}

// ---- hidden predecessors ----------------------------------------------------------------------

std::optional<ProductViewState::HiddenPredecessorEditorAction> ProductViewState::hiddenPredecessorActionFor(
    const NodeVo& node) {
    if (_mode != 1 || !node.id || !isNodeEffectivelyVisible(*node.id))
        return std::nullopt;
    if (node.predecessorHidden)
        return HiddenPredecessorEditorAction::restore;
    if (node.locked && hasRealPredecessor(*node.id))
        return HiddenPredecessorEditorAction::hide;
    return std::nullopt;
}

QSet<QString> ProductViewState::restorablePredecessorIds(const QString& nodeId) const {
    QSet<QString> others;
    QHash<QString, QStringList> predecessors;
    for (const auto& path : completeApplicableNodePaths()) {
        for (const auto& node : path) {
            if (!node || !node->id)
                continue;
            if (node->predecessorHidden && *node->id != nodeId)
                others.insert(*node->id);
            if (node->nextNodeId && node->nextUnreal != QStringLiteral("Y")) {
                QStringList& list = predecessors[*node->nextNodeId];
                if (!list.contains(*node->id))
                    list.append(*node->id);
            }
        }
    }
    QSet<QString> result;
    QSet<QString> visited{nodeId};
    QStringList stack{nodeId};
    while (!stack.isEmpty()) {
        const QString id = stack.takeLast();
        for (const QString& predecessor : predecessors.value(id)) {
            const bool added = !result.contains(predecessor);
            result.insert(predecessor);
            // A node that hides its own predecessors comes back, its predecessors do not.
            if (added && !others.contains(predecessor) && !visited.contains(predecessor)) {
                visited.insert(predecessor);
                stack.append(predecessor);
            }
        }
    }
    result.remove(nodeId);
    return result;
}

bool ProductViewState::hasRestorePredecessorConflict(const QString& nodeId) {
    const auto& nodes = currentEditorGraphProjection().nodesById;
    for (const QString& id : restorablePredecessorIds(nodeId)) {
        if (nodes.contains(id))
            return true;
    }
    return false;
}

bool ProductViewState::privatePathHasBranch(const QStringList& nodeIds) const {
    std::vector<NodePrivatePathGuard::Link> links;
    for (const auto& path : completeApplicableNodePaths()) {
        for (const auto& node : path) {
            if (node)
                links.emplace_back(node->id, node->nextNodeId);
        }
    }
    return NodePrivatePathGuard::hasBranch(nodeIds, links);
}

QCoro::Task<bool> ProductViewState::hidePredecessors(QString nodeId) {
    const std::shared_ptr<NodeVo> node = currentEditorGraphProjection().nodesById.value(nodeId);
    if (!node || hiddenPredecessorActionFor(*node) != HiddenPredecessorEditorAction::hide)
        co_return false;
    auto write =
        mutateHiddenPredecessor(std::move(nodeId), QStringLiteral("basic/item_node/w/hide_predecessors.do"));
    co_return co_await std::move(write);
}

QCoro::Task<bool> ProductViewState::restorePredecessors(QString nodeId) {
    const std::shared_ptr<NodeVo> node = currentEditorGraphProjection().nodesById.value(nodeId);
    if (!node || hiddenPredecessorActionFor(*node) != HiddenPredecessorEditorAction::restore)
        co_return false;
    if (hasRestorePredecessorConflict(nodeId)) {
        _ports.errorToast(QStringLiteral("取消隐藏会与当前可见节点重复，请先调整其它节点路径"));
        co_return false;
    }
    auto write = mutateHiddenPredecessor(std::move(nodeId),
                                         QStringLiteral("basic/item_node/w/restore_predecessors.do"));
    co_return co_await std::move(write);
}

QCoro::Task<bool> ProductViewState::mutateHiddenPredecessor(QString nodeId, QString path) {
    QPointer<ProductViewState> self(this);
    if (!_curItemVo || !_curItemVo->id || !_curItemVo->itemMid || !mayEditStructure() || !_ports.postByUrl)
        co_return false;
    const QString itemId = *_curItemVo->id;
    JsonObject parame;
    parame.insert(QStringLiteral("itemMid"), *_curItemVo->itemMid);
    parame.insert(QStringLiteral("nodeId"), nodeId);
    auto post = _ports.postByUrl(std::move(path), std::move(parame));
    const CommonMessage reply = co_await std::move(post);
    if (!self || !reply.success)
        co_return false;
    if (canApplyMutationResult(itemId)) {
        RefreshOptions options;
        options.initCurNodeId = nodeId;
        options.showLoading = false;
        auto reload = refresh(std::move(options));
        co_await std::move(reload);
    } else {
        dropCachedMaterialsOf(itemId);
    }
    co_return true;
}

// ---- copy and import ------------------------------------------------------------------------------------

void ProductViewState::setCopyNode() {
    if (!_curNodeVo || !_curNodeVo->id)
        return;
    _copyNodeVo = _curNodeVo;
    _copySourceItemVo = _curItemVo;
    _pasteMode = true;
    _pasteNodeIds = collectCompletePredecessorIds(*_curNodeVo->id);
    notify();
}

bool ProductViewState::checkPasteTarget() {
    if (!_curNodeVo)
        return true;
    if (_curNodeVo->type == QStringLiteral("Purchase"))
        return false;
    if (_curNodeVo->id && hasRealPredecessor(*_curNodeVo->id) && !_curNodeVo->assemble)
        return _curNodeVo->type == QStringLiteral("Outsource");
    return true;
}

bool ProductViewState::isPasteEnabled() {
    return _copyNodeVo && _copyNodeVo->id &&
           !currentEditorGraphProjection().nodesById.contains(*_copyNodeVo->id) && checkPasteTarget();
}

NodeImportModeOptions ProductViewState::importModeOptions() {
    NodeImportModeOptions options;
    const QString copied = _copyNodeVo && _copyNodeVo->id ? *_copyNodeVo->id : QString();
    const auto& nodes = currentEditorGraphProjection().nodesById;
    QSet<QString> shared;
    for (const QString& id : _pasteNodeIds) {
        if (id != copied && nodes.contains(id))
            shared.insert(id);
    }
    bool sharedPurchase = false;
    bool realPredecessor = false;
    if (_copySourceItemVo && _copySourceItemVo->materials) {
        for (const auto& path : *_copySourceItemVo->materials) {
            for (const auto& node : path) {
                if (!node)
                    continue;
                if (node->type == QStringLiteral("Purchase") && node->id && shared.contains(*node->id))
                    sharedPurchase = true;
                if (node->nextNodeId == copied && node->nextUnreal != QStringLiteral("Y"))
                    realPredecessor = true;
            }
        }
    }
    options.defaultMode = !shared.isEmpty() && realPredecessor ? NodeImportMode::sharedNodeHiddenPredecessors
                                                               : NodeImportMode::reference;
    options.referenceAllowed = shared.isEmpty();
    options.deepCopyAllowed = !sharedPurchase;
    options.sharedAllowed = realPredecessor;
    return options;
}

QCoro::Task<> ProductViewState::doPasteNode() {
    QPointer<ProductViewState> self(this);
    if (!isPasteEnabled() || !_curItemVo || !_curItemVo->id || !mayEditStructure() ||
        _editorInteraction.isSubmitting() || !_ports.confirmImport)
        co_return;
    const std::shared_ptr<NodeVo> copied = _copyNodeVo;
    const std::vector<ItemVo::NodePath> source = _copySourceItemVo && _copySourceItemVo->materials
                                                     ? *_copySourceItemVo->materials
                                                     : std::vector<ItemVo::NodePath>{};
    const std::shared_ptr<NodeVo> target = _curNodeVo;
    const bool targetHasRealPredecessor = target && target->id && hasRealPredecessor(*target->id);
    const qint64 position = target && target->id
                                ? nextRealChildPosition(*target->id)
                                : qint64(_curItemVo->materials ? _curItemVo->materials->size() : 0);
    const NodeImportModeOptions options = importModeOptions();
    // The server's default may be a mode the options forbid: start from an allowed one, and
    // refuse outright when none is.
    const std::optional<NodeImportMode> initial = options.initialMode();
    if (!initial) {
        _ports.errorToast(QStringLiteral("当前节点没有可用的引入方式"));
        co_return;
    }
    auto request = std::make_shared<NodeImportRequest>();
    request->path = QStringLiteral("basic/item_node/w/copy_nodes.do");
    request->options = options;
    request->parame.insert(QStringLiteral("itemMid"), structureOptional(_curItemVo->itemMid));
    request->parame.insert(QStringLiteral("targetNodeId"),
                           target ? structureOptional(target->id) : JsonValue());
    request->parame.insert(QStringLiteral("itemId"), JsonValue());
    request->parame.insert(QStringLiteral("position"), JsonValue(position));
    request->parame.insert(QStringLiteral("copyNodeId"), *copied->id);
    request->parame.insert(QStringLiteral("mode"), JsonValue(nodeImportRequestValue(*initial)));
    request->title = QStringLiteral("引入通用件确认");
    const QString sourceName =
        _copySourceItemVo ? _copySourceItemVo->name.value_or(QString()) : QStringLiteral("未知");
    request->message = QStringLiteral("您即将从【") + sourceName + QStringLiteral("】引入【") +
                       copied->partName.value_or(QStringLiteral("未定义部件")) + u':' +
                       copied->name.value_or(QString()) + QStringLiteral("】及其子节点。请确认引入方式：");
    const QString itemId = *_curItemVo->id;
    auto ask = _ports.confirmImport(request);
    const std::optional<CommonMessage> reply = co_await std::move(ask);
    if (!self || !reply || !reply->success)
        co_return;
    // The dialog cannot post a forbidden mode.
    _pasteMode = false;
    if (!canApplyMutationResult(itemId)) {
        dropCachedMaterialsOf(itemId);
        notify();
        co_return;
    }
    setEditorInteraction(_editorInteraction.beginSubmitting());
    notify();
    const std::vector<ItemVo::NodePath> material =
        request->selectedMode() == NodeImportMode::sharedNodeHiddenPredecessors
            ? std::vector<ItemVo::NodePath>{ItemVo::NodePath{copied}}
            : source;
    const auto rows = currentEditorGraphProjection().visiblePaths;
    NodeCanvasMutationHandle handle = _canvasMutationController->start([&](int id) {
        return NodeCanvasMutationPlanner::paste(material, *copied, itemId, rows, target.get(),
                                                targetHasRealPredecessor, id);
    });
    auto finish = finishCanvasMutation(std::move(handle));
    co_await std::move(finish);
}
