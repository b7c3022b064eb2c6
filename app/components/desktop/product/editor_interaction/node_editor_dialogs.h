#pragma once

#include "components/desktop/navigation/workspace_controls.h"
#include "components/desktop/product/editor_interaction/node_editor_interaction.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/dao_utils.h"
#include "model/sys/common_message.h"

#include <QCoroTask>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class NodeVo;
class QWidget;

// What the editor's dialogs reach outside themselves; app() wires the workspace, the node
// type registry and the confirm-post dialogs.
struct NodeEditorDialogPorts {
    // A business dialog in the caller's workspace; none when the workspace refused it.
    std::function<QCoro::Task<std::optional<QVariant>>(
        QWidget* context, std::function<QWidget*(QWidget*)> builder, WorkspaceControlSourcePtr source)>
        showDialog;
    // The form of a node type (the registry's); null while the type has none.
    std::function<QWidget*(NodeType type, ProductViewState* state, std::shared_ptr<NodeVo> node,
                           NodeDefinition::SaveCallback onSaved, QWidget* parent)>
        nodeForm;
    // Closes the dialog holding `context` with the result.
    std::function<void(QWidget* context, QVariant result)> closeDialog;
    // Confirms, then posts the parameters in the query of the path.
    std::function<QCoro::Task<std::optional<CommonMessage>>(QString path, QString message, JsonObject parame,
                                                            ConfirmPostRequest::ContentBuilder content)>
        confirmPost;
    // Confirms, then runs the action; none when cancelled.
    std::function<QCoro::Task<std::optional<CommonMessage>>(
        QWidget* context, QString title, QString text, std::function<QCoro::Task<CommonMessage>()> action)>
        confirmAction;
    std::function<void(const QString& text)> errorToast;

    static NodeEditorDialogPorts app();
};

// The dialogs of the structure editor: creation, modification, deletion, making a shared
// path private, hiding and restoring predecessors, and the canvas's creation flow.
class NodeEditorDialogs {
public:
    static QCoro::Task<std::shared_ptr<NodeVo>> openCreate(QWidget* context, NodeCreationIntent::Ptr intent,
                                                           NodeType type, ProductViewState& state,
                                                           WorkspaceControlSourcePtr source,
                                                           NodeEditorDialogPorts ports);
    // The create form's save: refuses a node already in the graph, else writes by relation.
    static QCoro::Task<bool> saveCreated(ProductViewState& state, NodeCreationIntent::Ptr intent,
                                         std::shared_ptr<NodeVo> node, NodeEditorDialogPorts ports);
    static QCoro::Task<> openUpdate(QWidget* context, std::shared_ptr<NodeVo> node, ProductViewState& state,
                                    NodeEditorDialogPorts ports);
    // The modify form's save.
    static QCoro::Task<bool> saveUpdated(ProductViewState& state, std::shared_ptr<NodeVo> node,
                                         NodeEditorDialogPorts ports);
    static QCoro::Task<> confirmDelete(std::shared_ptr<NodeVo> node, ProductViewState& state,
                                       NodeEditorDialogPorts ports);
    static QWidget* buildNodeDeleteConfirmation(QWidget* parent, std::shared_ptr<JsonObject> parame,
                                                const QString& message, std::function<void()> refresh,
                                                bool predecessorsHidden);
    static QCoro::Task<> confirmDetachGeneric(std::shared_ptr<NodeVo> node, ProductViewState& state,
                                              NodeEditorDialogPorts ports);
    static QCoro::Task<> confirmHiddenPredecessor(ProductViewState::HiddenPredecessorEditorAction action,
                                                  QWidget* context, std::shared_ptr<NodeVo> node,
                                                  ProductViewState& state, NodeEditorDialogPorts ports);
    // The creation flow the canvas and the toolbar start: the intent, then for a new part
    // (or a node without id) the type dialog, then the create form.
    static QCoro::Task<> startCreationFlow(QWidget* panel, ProductViewState& state,
                                           NodeCreationRelation relation, std::shared_ptr<NodeVo> source,
                                           NodeEditorDialogPorts ports);
    static NodeCreationIntent::Ptr creationIntent(ProductViewState& state, NodeCreationRelation relation,
                                                  const std::shared_ptr<NodeVo>& source);
    // The ids of the shared path from `node` and the private node it ends before.
    struct DetachPath {
        QStringList nodeIds;
        std::optional<QString> suffixId;
    };
    static DetachPath detachPath(const NodeVo& node);
};
