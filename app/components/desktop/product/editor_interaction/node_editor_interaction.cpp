#include "components/desktop/product/editor_interaction/node_editor_interaction.h"

#include "components/desktop/product/node/node_card_style.h"
#include "model/biz/node_vo.h"
#include "model/sys/common_message.h"
#include "utils/errors.h"

#include <algorithm>
#include <array>

namespace {

// The successor in the graph and whether the link to it is real.
std::shared_ptr<NodeVo> nodeEditorSuccessor(const NodeVo& node) {
    return node.nextNode.lock();
}

bool nodeEditorHasRealSuccessor(const NodeVo& node) {
    return nodeEditorSuccessor(node) && node.nextUnreal != QStringLiteral("Y");
}

}  // namespace

// ---- NodeEditorMutationResult -------------------------------------------------------------

NodeEditorMutationResult NodeEditorMutationResult::fromMessage(const CommonMessage& message) {
    NodeEditorMutationResult out;
    out.success = message.success;
    if (const QString* text = message.result.asString()) {
        if (!text->isEmpty())
            out.createdNodeId = *text;
    } else if (message.result.isObject()) {
        for (const QString& key : {QStringLiteral("nodeId"), QStringLiteral("id")}) {
            const JsonValue& value = message.result[key];
            QString written;
            if (const QString* s = value.asString())
                written = *s;
            else if (const JsonNumber* n = value.asNumber())
                written = n->text();
            if (!written.isEmpty()) {
                out.createdNodeId = written;
                break;
            }
        }
    }
    return out;
}

// ---- NodeCreationIntent -------------------------------------------------------------------

NodeCreationIntent::Ptr NodeCreationIntent::make(NodeCreationRelation relation,
                                                 std::optional<QString> anchorNodeId,
                                                 std::optional<QString> nextNodeId, bool atPathStart) {
    auto intent = std::make_shared<NodeCreationIntent>();
    intent->_relation = relation;
    intent->_anchorNodeId = std::move(anchorNodeId);
    intent->_nextNodeId = std::move(nextNodeId);
    intent->_atPathStart = atPathStart;
    return intent;
}

NodeCreationIntent::Ptr NodeCreationIntent::newPart() {
    return make(NodeCreationRelation::newPart, std::nullopt, std::nullopt, true);
}

NodeCreationIntent::Ptr NodeCreationIntent::after(const NodeVo& node) {
    const std::shared_ptr<NodeVo> next = nodeEditorSuccessor(node);
    std::optional<QString> nextId;
    if (next && node.nextUnreal != QStringLiteral("Y"))
        nextId = next->id;
    return make(NodeCreationRelation::next, node.id, std::move(nextId), false);
}

NodeCreationIntent::Ptr NodeCreationIntent::forSelected(NodeCreationRelation relation, const NodeVo& node,
                                                        bool hasPredecessor) {
    const std::shared_ptr<NodeVo> next = nodeEditorSuccessor(node);
    return make(relation, node.id, next ? next->id : std::nullopt,
                relation == NodeCreationRelation::previous && !hasPredecessor);
}

// ---- NodeAssembleConnectionSession -----------------------------------------------------------

NodeAssembleConnectionSession::Ptr NodeAssembleConnectionSession::withPreview(const QString& targetId) const {
    auto copy = std::make_shared<NodeAssembleConnectionSession>(*this);
    copy->previewTargetId = targetId;
    return copy;
}

// ---- NodeEditorInteractionState --------------------------------------------------------------

const NodeEditorInteractionState& NodeEditorInteractionState::idle() {
    static const NodeEditorInteractionState state;
    return state;
}

NodeEditorInteractionState NodeEditorInteractionState::startCreation(NodeCreationIntent::Ptr intent) const {
    NodeEditorInteractionState next;
    next._phase = NodeEditorPhase::choosingNodeType;
    next._intent = std::move(intent);
    return next;
}

NodeEditorInteractionState NodeEditorInteractionState::startConnection(
    NodeAssembleConnectionSession::Ptr connection) const {
    NodeEditorInteractionState next;
    next._phase = connection && connection->previewTargetId ? NodeEditorPhase::previewingAssemble
                                                            : NodeEditorPhase::choosingAssembleTarget;
    next._connection = std::move(connection);
    return next;
}

NodeEditorInteractionState NodeEditorInteractionState::previewAssembleTarget(const QString& targetId) const {
    if (!_connection)
        throw StateError(QStringLiteral("No assemble connection to preview"));
    NodeEditorInteractionState next;
    next._phase = NodeEditorPhase::previewingAssemble;
    next._connection = _connection->withPreview(targetId);
    return next;
}

NodeEditorInteractionState NodeEditorInteractionState::beginSubmitting() const {
    NodeEditorInteractionState next = *this;
    next._phase = NodeEditorPhase::submitting;
    return next;
}

// ---- NodeContextActionPolicy -----------------------------------------------------------------

QString nodeContextActionName(NodeContextActionType type) {
    switch (type) {
        case NodeContextActionType::addAfter:
            return QStringLiteral("addAfter");
        case NodeContextActionType::connectAssembly:
            return QStringLiteral("connectAssembly");
        case NodeContextActionType::more:
            return QStringLiteral("more");
        case NodeContextActionType::addPrevious:
            return QStringLiteral("addPrevious");
        case NodeContextActionType::createBranch:
            return QStringLiteral("createBranch");
        case NodeContextActionType::createIndependent:
            return QStringLiteral("createIndependent");
        case NodeContextActionType::history:
            return QStringLiteral("history");
    }
    return {};
}

NodeContextActionSet NodeContextActionPolicy::forNode(const NodeVo& node) {
    using T = NodeContextActionType;
    const bool realNext = nodeEditorHasRealSuccessor(node);
    NodeContextActionSet set;
    set.primary.append({T::addAfter, realNext ? QStringLiteral("插入节点") : QStringLiteral("添加节点")});
    if (node.lastInPath)
        set.primary.append({T::connectAssembly, QStringLiteral("连接组装")});
    set.primary.append({T::more, QStringLiteral("其他")});
    if (node.type != QStringLiteral("Purchase"))
        set.more.append({T::addPrevious, QStringLiteral("添加前置节点")});
    set.more.append({T::createBranch, QStringLiteral("创建分支节点")});
    if (!realNext)
        set.more.append({T::createIndependent, QStringLiteral("创建独立节点")});
    set.more.append({T::history, QStringLiteral("变更记录")});
    return set;
}

QList<NodeType> NodeContextActionPolicy::allowedNodeTypes(NodeCreationRelation relation, bool atPathStart) {
    static constexpr std::array kOrder{NodeType::Purchase,  NodeType::Cutting,  NodeType::Production,
                                       NodeType::Outsource, NodeType::Assemble, NodeType::Check};
    QList<NodeType> out;
    for (NodeType type : kOrder) {
        // A purchase node only opens a path.
        if (type == NodeType::Purchase && relation != NodeCreationRelation::newPart &&
            !(relation == NodeCreationRelation::previous && atPathStart))
            continue;
        if (NodeFactory::getInformation(type).allows(relation))
            out.append(type);
    }
    return out;
}

NodeTargetEligibility NodeContextActionPolicy::assemblyTarget(const NodeVo& source, const NodeVo& target) {
    if (!target.assemble)
        return NodeTargetEligibility::no(QStringLiteral("该节点不是组装节点"));
    if (target.id == source.id)
        return NodeTargetEligibility::no(QStringLiteral("连接后会形成循环"));
    if (NodeVo::checkNested(target, source))
        return NodeTargetEligibility::no(QStringLiteral("连接后会形成循环"));
    return NodeTargetEligibility::yes();
}

// ---- NodeContextActionLayout -----------------------------------------------------------------

QRectF NodeContextActionLayout::sceneRectForNode(const NodeVo& node, const NodeCardSize& size, double originX,
                                                 double originY) {
    const double column = double(node.indexInPath.value_or(0));
    const double row = double(node.pathIndex.value_or(0));
    return {originX + column * (size.width + size.columnGap), originY + row * (size.height + size.rowGap),
            size.width, size.height};
}

NodeContextOverlayPlacement NodeContextActionLayout::resolve(const QRectF& card, const QSizeF& viewport,
                                                             double topReserve) {
    const double width = viewport.width();
    const double height = viewport.height();
    NodeContextOverlayPlacement p;
    p.visible = card.right() > 0 && card.left() < width && card.bottom() > 0 && card.top() < height;
    const double right = card.right() + kGap;
    const double left = card.left() - kGap - kWidth;
    const bool leftFits = left >= kMargin;
    double x = right;
    if (right + kWidth > width - kMargin && leftFits)
        x = left;
    const double y = card.center().y() - kHeight / 2;
    p.left = std::clamp(x, kMargin, std::max(kMargin, width - kMargin - kWidth));
    const double top = std::max(kMargin, topReserve);
    p.top = std::clamp(y, top, std::max(top, height - kMargin - kHeight));
    return p;
}
