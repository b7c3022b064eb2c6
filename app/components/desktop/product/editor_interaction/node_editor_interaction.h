#pragma once

#include "components/desktop/product/node/node_factory.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class CommonMessage;
class NodeVo;
struct NodeCardSize;

// What a creation reply says: success, and the new node's id from a text result or from a
// map's "nodeId" or "id".
struct NodeEditorMutationResult {
    bool success = false;
    std::optional<QString> createdNodeId;
    static NodeEditorMutationResult fromMessage(const CommonMessage& message);
};

enum class NodeEditorPhase { idle, choosingNodeType, choosingAssembleTarget, previewingAssemble, submitting };

// Where a new node goes. Immutable and shared: a late write result compares the intent it
// started with to the current one by identity.
class NodeCreationIntent {
public:
    using Ptr = std::shared_ptr<const NodeCreationIntent>;

    NodeCreationRelation relation() const { return _relation; }
    const std::optional<QString>& anchorNodeId() const { return _anchorNodeId; }
    const std::optional<QString>& nextNodeId() const { return _nextNodeId; }
    bool atPathStart() const { return _atPathStart; }

    static Ptr newPart();
    // After `node`; a virtual link to its successor gives no successor.
    static Ptr after(const NodeVo& node);
    // `independent`, `branch` or `previous` for the selected node. `hasPredecessor` says
    // whether some node of the product names it as its next node.
    static Ptr forSelected(NodeCreationRelation relation, const NodeVo& node, bool hasPredecessor);
    static Ptr make(NodeCreationRelation relation, std::optional<QString> anchorNodeId,
                    std::optional<QString> nextNodeId, bool atPathStart);

private:
    NodeCreationRelation _relation = NodeCreationRelation::newPart;
    std::optional<QString> _anchorNodeId;
    std::optional<QString> _nextNodeId;
    bool _atPathStart = true;
};

// An assemble connection under way: the source node and the target previewed for it.
class NodeAssembleConnectionSession {
public:
    using Ptr = std::shared_ptr<const NodeAssembleConnectionSession>;

    QString itemId;
    QString sourceNodeId;
    QString sourceName;
    std::optional<QString> currentTargetId;
    std::optional<QString> previewTargetId;

    Ptr withPreview(const QString& targetId) const;
};

// The one value saying which structure-editing task is under way. Compared by phase and by
// the identity of its intent and connection.
class NodeEditorInteractionState {
public:
    static const NodeEditorInteractionState& idle();

    NodeEditorPhase phase() const { return _phase; }
    const NodeCreationIntent::Ptr& intent() const { return _intent; }
    const NodeAssembleConnectionSession::Ptr& connection() const { return _connection; }
    bool isSubmitting() const { return _phase == NodeEditorPhase::submitting; }

    NodeEditorInteractionState startCreation(NodeCreationIntent::Ptr intent) const;
    NodeEditorInteractionState startConnection(NodeAssembleConnectionSession::Ptr connection) const;
    // Needs a connection (throws StateError without one).
    NodeEditorInteractionState previewAssembleTarget(const QString& targetId) const;
    NodeEditorInteractionState beginSubmitting() const;

    bool operator==(const NodeEditorInteractionState& other) const {
        return _phase == other._phase && _intent == other._intent && _connection == other._connection;
    }

private:
    NodeEditorPhase _phase = NodeEditorPhase::idle;
    NodeCreationIntent::Ptr _intent;
    NodeAssembleConnectionSession::Ptr _connection;
};

enum class NodeContextActionType {
    addAfter,
    connectAssembly,
    more,
    addPrevious,
    createBranch,
    createIndependent,
    history
};

QString nodeContextActionName(NodeContextActionType type);

struct NodeContextActionDefinition {
    NodeContextActionType type;
    QString label;
    bool enabled = true;
    bool operator==(const NodeContextActionDefinition&) const = default;
};

struct NodeContextActionSet {
    QList<NodeContextActionDefinition> primary;
    QList<NodeContextActionDefinition> more;
};

struct NodeTargetEligibility {
    bool eligible = true;
    QString reason;
    static NodeTargetEligibility yes() { return {}; }
    static NodeTargetEligibility no(QString reason) { return {false, std::move(reason)}; }
};

struct NodeContextOverlayPlacement {
    double left = 0;
    double top = 0;
    bool visible = false;
};

// Which context actions a node offers, which types a relation may create, and which nodes
// may receive an assemble connection.
class NodeContextActionPolicy {
public:
    static NodeContextActionSet forNode(const NodeVo& node);
    static QList<NodeType> allowedNodeTypes(NodeCreationRelation relation, bool atPathStart);
    static NodeTargetEligibility assemblyTarget(const NodeVo& source, const NodeVo& target);
};

// Where the floating action overlay sits beside the selected card.
class NodeContextActionLayout {
public:
    static constexpr double kWidth = 136;
    static constexpr double kHeight = 134;
    static constexpr double kTypePickerWidth = 224;
    static constexpr double kExpandedWidth = 159;
    static constexpr double kGap = 8;
    static constexpr double kMargin = 12;

    static QRectF sceneRectForNode(const NodeVo& node, const NodeCardSize& size, double originX,
                                   double originY);
    // `card` in viewport coordinates.
    // topReserve: the band at the viewport's top that the bar over the canvas covers; the
    // overlay never starts inside it, where its first actions could not be reached.
    static NodeContextOverlayPlacement resolve(const QRectF& card, const QSizeF& viewport, double topReserve = 0);
};
