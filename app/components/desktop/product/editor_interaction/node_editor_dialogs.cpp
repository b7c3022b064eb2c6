#include "components/desktop/product/editor_interaction/node_editor_dialogs.h"

#include "components/desktop/common/adaptive_confirm_dialog.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/desktop_workspace_dialog.h"
#include "components/desktop/product/editor_interaction/node_editor_widgets.h"
#include "components/desktop/product/node/node_factory.h"
#include "dao/common_dao.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QCheckBox>
#include <QCoroFuture>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace {

// The node record read back from its written form, so that the form edits a copy.
std::shared_ptr<NodeVo> nodeEditorCopy(const NodeVo& node) {
    if (dynamic_cast<const StockVo*>(&node))
        return std::make_shared<StockVo>(StockVo::fromJson(node.toJson()));
    return std::make_shared<NodeVo>(NodeVo::fromJson(node.toNodeJson()));
}

QCoro::Task<CommonMessage> nodeEditorDetachAction(QPointer<ProductViewState> view, QStringList nodeIds,
                                                  QString suffixId, QString branched) {
    if (!view)
        co_return CommonMessage(false, QString());
    // The graph may have changed while the dialog was open.
    if (view->privatePathHasBranch(nodeIds))
        co_return CommonMessage(false, branched);
    JsonArray ids;
    for (const QString& id : nodeIds)
        ids.append(JsonValue(id));
    JsonObject parame;
    parame.insert(QStringLiteral("nodeIds"), JsonValue(std::move(ids)));
    parame.insert(QStringLiteral("suffixId"), suffixId);
    auto post =
        CommonDao::postByUrl(QStringLiteral("/basic/item_node/w/general_to_self.do"), std::move(parame));
    co_return co_await std::move(post);
}

QCoro::Task<CommonMessage> nodeEditorHiddenAction(QPointer<ProductViewState> view, QString nodeId,
                                                  bool hide) {
    bool ok = false;
    if (view) {
        auto run = hide ? view->hidePredecessors(nodeId) : view->restorePredecessors(nodeId);
        ok = co_await std::move(run);
    }
    co_return CommonMessage(
        ok, ok ? (hide ? QStringLiteral("隐藏成功") : QStringLiteral("取消隐藏成功")) : QString());
}

}  // namespace

NodeEditorDialogPorts NodeEditorDialogPorts::app() {
    NodeEditorDialogPorts ports;
    ports.showDialog = [](QWidget* context, std::function<QWidget*(QWidget*)> builder,
                          WorkspaceControlSourcePtr source) -> QCoro::Task<std::optional<QVariant>> {
        QFuture<QVariant> shown =
            showWorkspaceBusinessDialog(context, std::move(builder), true, std::move(source));
        try {
            const QVariant result = co_await shown;
            co_return result;
        } catch (const WorkspaceDialogUnavailable&) {
            co_return std::nullopt;
        }
    };
    ports.nodeForm = [](NodeType type, ProductViewState* state, std::shared_ptr<NodeVo> node,
                        NodeDefinition::SaveCallback onSaved, QWidget* parent) {
        return NodeFactory::createNode(type).getNodeForm(state, std::move(node), std::move(onSaved), parent);
    };
    ports.closeDialog = [](QWidget* context, QVariant result) { completeWorkspaceControl(context, result); };
    ports.confirmPost = [](QString path, QString message, JsonObject parame,
                           ConfirmPostRequest::ContentBuilder content) {
        return DaoUtils::postByUrl(std::move(path), std::move(message), std::move(parame),
                                   QStringLiteral("提示"), std::move(content));
    };
    ports.confirmAction = [](QWidget* context, QString title, QString text,
                             std::function<QCoro::Task<CommonMessage>()> action) {
        // Without a control to anchor to, the app's own shared-to-private confirmation.
        if (!context)
            return DaoUtils::postByAction(std::move(action));
        auto content = [text](QWidget* parent) -> QWidget* { return new QLabel(text, parent); };
        return showAdaptiveConfirmPostDialog(context, std::move(action), title, std::move(content));
    };
    ports.errorToast = [](const QString& text) { InfoUtils::error(text); };
    return ports;
}

// ---- creation ------------------------------------------------------------------------------------

NodeCreationIntent::Ptr NodeEditorDialogs::creationIntent(ProductViewState& state,
                                                          NodeCreationRelation relation,
                                                          const std::shared_ptr<NodeVo>& source) {
    if (relation == NodeCreationRelation::newPart || !source)
        return NodeCreationIntent::newPart();
    if (relation == NodeCreationRelation::next)
        return NodeCreationIntent::after(*source);
    return NodeCreationIntent::forSelected(relation, *source,
                                           source->id && state.hasAnyPredecessor(*source->id));
}

QCoro::Task<bool> NodeEditorDialogs::saveCreated(ProductViewState& state, NodeCreationIntent::Ptr intent,
                                                 std::shared_ptr<NodeVo> node, NodeEditorDialogPorts ports) {
    if (!intent || !node)
        co_return false;
    if (node->id && state.isNodeEffectivelyVisible(*node->id)) {
        ports.errorToast(QStringLiteral("添加的节点已存在，请使用分支节点"));
        co_return false;
    }
    const std::optional<QString> anchor = intent->anchorNodeId();
    switch (intent->relation()) {
        case NodeCreationRelation::newPart: {
            auto write = state.addNextRowNode(std::move(node));
            co_return co_await std::move(write);
        }
        case NodeCreationRelation::next: {
            auto write = state.addNextNode(std::move(node), anchor);
            co_return co_await std::move(write);
        }
        case NodeCreationRelation::independent: {
            auto write = state.addNextNode(std::move(node), anchor, {true, true});
            co_return co_await std::move(write);
        }
        case NodeCreationRelation::branch: {
            auto write = state.addNextNode(std::move(node), anchor, {false, false});
            co_return co_await std::move(write);
        }
        case NodeCreationRelation::previous: {
            auto write = state.addPreNode(std::move(node), anchor);
            co_return co_await std::move(write);
        }
    }
    co_return false;
}

QCoro::Task<std::shared_ptr<NodeVo>> NodeEditorDialogs::openCreate(QWidget* context,
                                                                   NodeCreationIntent::Ptr intent,
                                                                   NodeType type, ProductViewState& state,
                                                                   WorkspaceControlSourcePtr source,
                                                                   NodeEditorDialogPorts ports) {
    QPointer<QWidget> caller(context);
    QPointer<ProductViewState> view(&state);
    state.startNodeCreation(intent);
    auto builder = [view, intent, type, ports](QWidget* parent) -> QWidget* {
        auto form = std::make_shared<QPointer<QWidget>>();
        NodeDefinition::SaveCallback onSaved = [view, intent, ports, form](std::shared_ptr<NodeVo> node,
                                                                           std::function<void(bool)> stored) {
            auto save = [](QPointer<ProductViewState> v, NodeCreationIntent::Ptr i, std::shared_ptr<NodeVo> n,
                           NodeEditorDialogPorts p, std::shared_ptr<QPointer<QWidget>> f,
                           std::function<void(bool)> done) -> QCoro::Task<> {
                bool ok = false;
                if (v) {
                    auto write = saveCreated(*v, i, n, p);
                    ok = co_await std::move(write);
                }
                if (done)
                    done(ok);
                if (ok && *f && p.closeDialog)
                    p.closeDialog(*f, QVariant::fromValue(n));
            };
            startDetached(save(view, intent, std::move(node), ports, form, std::move(stored)));
        };
        QWidget* built =
            ports.nodeForm ? ports.nodeForm(type, view.data(), nullptr, std::move(onSaved), parent) : nullptr;
        *form = built;
        return built ? built : new QLabel(QStringLiteral("该节点类型暂无表单"), parent);
    };
    auto show = ports.showDialog(context, std::move(builder), std::move(source));
    const std::optional<QVariant> result = co_await std::move(show);
    if (!result)
        co_return std::shared_ptr<NodeVo>();
    const auto saved = result->value<std::shared_ptr<NodeVo>>();
    if (!saved && caller && view && view->editorInteraction().intent() == intent &&
        !view->editorInteraction().isSubmitting())
        view->cancelNodeEditorTask();
    co_return saved;
}

QCoro::Task<> NodeEditorDialogs::startCreationFlow(QWidget* panel, ProductViewState& state,
                                                   NodeCreationRelation relation,
                                                   std::shared_ptr<NodeVo> source,
                                                   NodeEditorDialogPorts ports) {
    QPointer<QWidget> host(panel);
    QPointer<ProductViewState> view(&state);
    const WorkspaceControlSourcePtr controls = DesktopWorkspaceControls::maybeOf(panel);
    const std::shared_ptr<ItemVo> item = state.curItemVo();
    if (!item || !item->id)
        co_return;
    const NodeCreationIntent::Ptr intent = creationIntent(state, relation, source);
    state.startNodeCreation(intent);
    if (state.editorInteraction().intent() != intent)
        co_return;  // refused (no write right, or a write is under way)
    if (relation != NodeCreationRelation::newPart && source && source->id)
        co_return;  // the overlay offers the types
    auto builder = [intent, ports](QWidget* parent) -> QWidget* {
        auto* holder = new QWidget(parent);
        holder->setObjectName(QStringLiteral("node-type-dialog"));
        holder->setWindowTitle(QStringLiteral("选择节点类型"));
        holder->setMaximumSize(368, 756);
        auto* column = new QVBoxLayout(holder);
        auto* title = new QLabel(QStringLiteral("选择节点类型"), holder);
        title->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;"));
        column->addWidget(title);
        QPointer<QWidget> self(holder);
        column->addWidget(new NodeTypePicker(*intent, [self, ports](NodeType type) {
            if (self && ports.closeDialog)
                ports.closeDialog(self, QVariant::fromValue(int(type)));
        }));
        return holder;
    };
    auto show = ports.showDialog(panel, std::move(builder), controls);
    const std::optional<QVariant> chosen = co_await std::move(show);
    if (!chosen)
        co_return;
    // Moved on meanwhile: the panel went, the workspace closed, another product or intent.
    if (!host || !view || (controls && !controls->owner()) || !view->curItemVo() ||
        view->curItemVo()->id != item->id || view->editorInteraction().intent() != intent)
        co_return;
    if (!chosen->isValid() || chosen->typeId() != QMetaType::Int) {
        view->cancelNodeEditorTask();
        co_return;
    }
    auto create = openCreate(panel, intent, NodeType(chosen->toInt()), *view, controls, ports);
    co_await std::move(create);
}

// ---- modification ----------------------------------------------------------------------------------

QCoro::Task<bool> NodeEditorDialogs::saveUpdated(ProductViewState& state, std::shared_ptr<NodeVo> node,
                                                 NodeEditorDialogPorts ports) {
    if (!node)
        co_return false;
    if (node->originId && node->originId != node->id && node->id &&
        state.isNodeEffectivelyVisible(*node->id)) {
        ports.errorToast(QStringLiteral("修改后的节点已存在，请使用分支节点"));
        co_return false;
    }
    auto write = state.updateNode(std::move(node));
    co_return co_await std::move(write);
}

QCoro::Task<> NodeEditorDialogs::openUpdate(QWidget* context, std::shared_ptr<NodeVo> node,
                                            ProductViewState& state, NodeEditorDialogPorts ports) {
    if (!node || !node->id || !node->type) {
        ports.errorToast(QStringLiteral("请选择要修改的节点"));
        co_return;
    }
    const std::optional<NodeType> type = NodeTypes::byName(*node->type);
    if (!type) {
        ports.errorToast(QStringLiteral("请选择要修改的节点"));
        co_return;
    }
    QPointer<ProductViewState> view(&state);
    std::shared_ptr<NodeVo> copy = nodeEditorCopy(*node);
    auto builder = [view, copy, type, ports](QWidget* parent) -> QWidget* {
        auto form = std::make_shared<QPointer<QWidget>>();
        NodeDefinition::SaveCallback onSaved = [view, ports, form](std::shared_ptr<NodeVo> edited,
                                                                   std::function<void(bool)> stored) {
            auto save = [](QPointer<ProductViewState> v, std::shared_ptr<NodeVo> n, NodeEditorDialogPorts p,
                           std::shared_ptr<QPointer<QWidget>> f,
                           std::function<void(bool)> done) -> QCoro::Task<> {
                bool ok = false;
                if (v) {
                    auto write = saveUpdated(*v, n, p);
                    ok = co_await std::move(write);
                }
                if (done)
                    done(ok);
                if (ok && *f && p.closeDialog)
                    p.closeDialog(*f, QVariant::fromValue(n));
            };
            startDetached(save(view, std::move(edited), ports, form, std::move(stored)));
        };
        QWidget* built =
            ports.nodeForm ? ports.nodeForm(*type, view.data(), copy, std::move(onSaved), parent) : nullptr;
        *form = built;
        return built ? built : new QLabel(QStringLiteral("该节点类型暂无表单"), parent);
    };
    auto show = ports.showDialog(context, std::move(builder), DesktopWorkspaceControls::maybeOf(context));
    co_await std::move(show);
}

// ---- deletion --------------------------------------------------------------------------------------

QWidget* NodeEditorDialogs::buildNodeDeleteConfirmation(QWidget* parent, std::shared_ptr<JsonObject> parame,
                                                        const QString& message, std::function<void()> refresh,
                                                        bool predecessorsHidden) {
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("node-delete-confirmation"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(message, body));
    auto* deep = new QCheckBox(QStringLiteral("同时删除此节点及之前所有相连节点"), body);
    deep->setObjectName(QStringLiteral("node-delete-deep"));
    column->addWidget(deep);
    if (predecessorsHidden) {
        // Hidden predecessors cannot stay behind: the deletion is always deep.
        parame->insert(QStringLiteral("deep"), JsonValue(true));
        deep->setChecked(true);
        deep->setEnabled(false);
        deep->setStyleSheet(QStringLiteral("color:#EC9832;"));
        auto* note =
            new QLabel(QStringLiteral("当前节点隐藏了前置节点，删除时必须同时删除此前所有相连节点。"), body);
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color:#EC9832;"));
        column->addWidget(note);
    } else {
        deep->setChecked(parame->value(QStringLiteral("deep")).isBool() &&
                         parame->value(QStringLiteral("deep")).toBool());
        QObject::connect(deep, &QCheckBox::toggled, body, [parame, refresh](bool on) {
            parame->insert(QStringLiteral("deep"), JsonValue(on));
            if (refresh)
                refresh();
        });
    }
    return body;
}

QCoro::Task<> NodeEditorDialogs::confirmDelete(std::shared_ptr<NodeVo> node, ProductViewState& state,
                                               NodeEditorDialogPorts ports) {
    if (!node || !node->id || !state.curItemVo() || !state.mayEditStructure())
        co_return;
    QPointer<ProductViewState> view(&state);
    JsonObject parame;
    parame.insert(QStringLiteral("itemMid"),
                  state.curItemVo()->itemMid ? JsonValue(*state.curItemVo()->itemMid) : JsonValue());
    parame.insert(QStringLiteral("nodeId"), *node->id);
    parame.insert(QStringLiteral("nextNodeId"),
                  node->nextNodeId ? JsonValue(*node->nextNodeId) : JsonValue());
    parame.insert(QStringLiteral("deep"), JsonValue(node->predecessorHidden));
    const bool hidden = node->predecessorHidden;
    auto lastParame = std::make_shared<std::shared_ptr<JsonObject>>();
    ConfirmPostRequest::ContentBuilder content = [hidden, lastParame](
                                                     QWidget* dialog, std::shared_ptr<JsonObject> p,
                                                     const QString& message, std::function<void()> refresh) {
        *lastParame = p;
        return buildNodeDeleteConfirmation(dialog, std::move(p), message, std::move(refresh), hidden);
    };
    auto ask = ports.confirmPost(QStringLiteral("/basic/item_node/w/delete_node.do"),
                                 QStringLiteral("是否删除该节点？\r\n删除后无法恢复，请谨慎操作！"),
                                 std::move(parame), std::move(content));
    const std::optional<CommonMessage> reply = co_await std::move(ask);
    if (!reply || !reply->success || !view)
        co_return;
    bool deep = hidden;
    if (*lastParame) {
        const JsonValue& d = (*lastParame)->value(QStringLiteral("deep"));
        deep = deep || (d.isBool() && d.toBool());
    }
    auto animate = view->completeDeletedNodeMutation(deep, node);
    co_await std::move(animate);
}

// ---- shared path to a private one --------------------------------------------------------------------

NodeEditorDialogs::DetachPath NodeEditorDialogs::detachPath(const NodeVo& node) {
    DetachPath out;
    out.suffixId = node.nextNodeId;
    // Stops at a repeated node: a loop in the links must not hang the walk.
    QSet<const NodeVo*> visited;
    std::shared_ptr<NodeVo> holder;
    const NodeVo* walked = &node;
    while (walked && walked->locked && !visited.contains(walked)) {
        visited.insert(walked);
        if (walked->id)
            out.nodeIds << *walked->id;
        out.suffixId = walked->nextNodeId;
        holder = walked->nextNode.lock();
        walked = holder.get();
    }
    return out;
}

QCoro::Task<> NodeEditorDialogs::confirmDetachGeneric(std::shared_ptr<NodeVo> node, ProductViewState& state,
                                                      NodeEditorDialogPorts ports) {
    if (!node || !state.mayEditStructure())
        co_return;
    const DetachPath path = detachPath(*node);
    if (!path.suffixId) {
        ports.errorToast(QStringLiteral("未找到终止节点，无法完成操作"));
        co_return;
    }
    if (path.nodeIds.isEmpty()) {
        ports.errorToast(QStringLiteral("未找到有效的转化节点，无法完成操作"));
        co_return;
    }
    const QString branched = QStringLiteral("取消通用的路径存在分支节点，暂不支持取消通用。");
    if (state.privatePathHasBranch(path.nodeIds)) {
        ports.errorToast(branched);
        co_return;
    }
    QPointer<ProductViewState> view(&state);
    const QStringList ids = path.nodeIds;
    const QString suffix = *path.suffixId;
    auto action = [view, ids, suffix, branched]() {
        return nodeEditorDetachAction(view, ids, suffix, branched);
    };
    auto ask = ports.confirmAction(
        nullptr, QStringLiteral("提示"),
        QStringLiteral("是否将通用节点转化为专用节点？\r\n同时影响当前节点以及后续节点"), std::move(action));
    const std::optional<CommonMessage> reply = co_await std::move(ask);
    if (!reply || !reply->success || !view)
        co_return;
    ProductViewState::RefreshOptions options;
    options.showLoading = false;
    auto reload = view->refresh(std::move(options));
    co_await std::move(reload);
}

// ---- hidden predecessors -------------------------------------------------------------------------------

QCoro::Task<> NodeEditorDialogs::confirmHiddenPredecessor(
    ProductViewState::HiddenPredecessorEditorAction action, QWidget* context, std::shared_ptr<NodeVo> node,
    ProductViewState& state, NodeEditorDialogPorts ports) {
    if (!node || !node->id)
        co_return;
    const bool hide = action == ProductViewState::HiddenPredecessorEditorAction::hide;
    QPointer<ProductViewState> view(&state);
    const QString nodeId = *node->id;
    auto write = [view, nodeId, hide]() { return nodeEditorHiddenAction(view, nodeId, hide); };
    auto ask = ports.confirmAction(
        context, hide ? QStringLiteral("隐藏前置") : QStringLiteral("取消隐藏"),
        hide ? QStringLiteral("是否隐藏当前节点的所有前置节点？\n隐藏后，当前节点保留显示，前置节点将不在当前"
                              "产品图中显示。")
             : QStringLiteral(
                   "是否取消隐藏当前节点的所有前置节点？\n取消后，前置节点将重新显示在当前产品图中。"),
        std::move(write));
    co_await std::move(ask);
}
