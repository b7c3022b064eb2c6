#include "components/desktop/product/editor_interaction/node_editor_interaction.h"

#include "components/desktop/product/node/node_card_style.h"
#include "model/biz/node_vo.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<NodeVo> editorNode(const char* id, const char* type, bool assemble = false) {
    auto n = std::make_shared<NodeVo>(QString::fromUtf8(type));
    n->id = QString::fromUtf8(id);
    n->name = QString::fromUtf8(id);
    n->assemble = assemble;
    return n;
}

void editorLink(const std::shared_ptr<NodeVo>& from, const std::shared_ptr<NodeVo>& to,
                bool virtualLink = false) {
    from->nextNodeId = to->id;
    from->nextNode = to;
    if (virtualLink)
        from->nextUnreal = QStringLiteral("Y");
}

QStringList actionLabels(const QList<NodeContextActionDefinition>& list) {
    QStringList out;
    for (const auto& d : list) {
        out << d.label;
        EXPECT_TRUE(d.enabled);
    }
    return out;
}

TEST(NodeContextActionPolicyTest, ActionsFollowSuccessorRowEndAndType) {
    auto a = editorNode("A", "Production");
    auto b = editorNode("B", "Assemble", true);
    auto v = editorNode("V", "Production");
    auto p = editorNode("P", "Purchase");
    editorLink(a, b);
    editorLink(v, b, true);
    b->lastInPath = true;
    v->lastInPath = true;
    struct Case {
        const char* name;
        std::shared_ptr<NodeVo> node;
        QStringList primary;
        QStringList more;
    };
    const Case cases[] = {
        {"real successor, inside its row",
         a,
         {"插入节点", "其他"},
         {"添加前置节点", "创建分支节点", "变更记录"}},
        {"last of its row without successor",
         b,
         {"添加节点", "连接组装", "其他"},
         {"添加前置节点", "创建分支节点", "创建独立节点", "变更记录"}},
        {"virtual link counts as no successor",
         v,
         {"添加节点", "连接组装", "其他"},
         {"添加前置节点", "创建分支节点", "创建独立节点", "变更记录"}},
        {"purchase offers no predecessor",
         p,
         {"添加节点", "其他"},
         {"创建分支节点", "创建独立节点", "变更记录"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeContextActionSet set = NodeContextActionPolicy::forNode(*c.node);
        EXPECT_EQ(actionLabels(set.primary), c.primary);
        EXPECT_EQ(actionLabels(set.more), c.more);
    }
    EXPECT_EQ(nodeContextActionName(NodeContextActionPolicy::forNode(*b).primary[1].type),
              QStringLiteral("connectAssembly"));
}

TEST(NodeContextActionPolicyTest, AllowedTypesPerRelation) {
    using R = NodeCreationRelation;
    using T = NodeType;
    const QList<T> all{T::Cutting, T::Production, T::Outsource, T::Assemble, T::Check};
    struct Case {
        R relation;
        bool atPathStart;
        QList<T> types;
    };
    const Case cases[] = {
        // Outsource, Assemble and Check never start a new part.
        {R::newPart, true, {T::Purchase, T::Cutting, T::Production}},
        {R::next, false, all},
        {R::next, true, all},
        {R::independent, true, all},
        {R::branch, true, all},
        {R::previous, true, {T::Purchase, T::Cutting, T::Production, T::Outsource, T::Assemble, T::Check}},
        {R::previous, false, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.relation) * 10 + int(c.atPathStart));
        EXPECT_EQ(NodeContextActionPolicy::allowedNodeTypes(c.relation, c.atPathStart), c.types);
    }
}

TEST(NodeContextActionPolicyTest, AssemblyTargetRefusesNonAssemblyBeforeCycles) {
    // S → M → T(assembly); X is an assembly elsewhere; Q (not assembly) lies after S.
    auto s = editorNode("S", "Production");
    auto m = editorNode("M", "Assemble", true);
    auto t = editorNode("T", "Assemble", true);
    auto x = editorNode("X", "Assemble", true);
    auto loopA = editorNode("LA", "Assemble", true);
    auto loopB = editorNode("LB", "Production");
    editorLink(s, m);
    editorLink(m, t);
    editorLink(loopA, loopB);
    editorLink(loopB, loopA);  // a broken graph with a loop
    auto plain = editorNode("Q", "Production");
    editorLink(plain, s);  // S is reached from Q, but Q is no assembly
    struct Case {
        const char* name;
        std::shared_ptr<NodeVo> source, target;
        bool eligible;
        const char* reason;
    };
    const Case cases[] = {
        {"not an assembly, even with a cycle", s, plain, false, "该节点不是组装节点"},
        {"itself", m, m, false, "连接后会形成循环"},
        {"upstream assembly: source after target", t, m, false, "连接后会形成循环"},
        {"downstream assembly", s, t, true, ""},
        {"unrelated assembly", s, x, true, ""},
        {"loop in the links counts as reached", s, loopA, false, "连接后会形成循环"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeTargetEligibility e = NodeContextActionPolicy::assemblyTarget(*c.source, *c.target);
        EXPECT_EQ(e.eligible, c.eligible);
        EXPECT_EQ(e.reason, QString::fromUtf8(c.reason));
    }
}

TEST(NodeCreationIntentTest, IntentsCarryAnchorSuccessorAndPathStart) {
    auto a = editorNode("A", "Production");
    auto b = editorNode("B", "Assemble", true);
    editorLink(a, b, true);
    const auto after = NodeCreationIntent::after(*a);
    EXPECT_EQ(after->relation(), NodeCreationRelation::next);
    EXPECT_EQ(after->anchorNodeId(), QStringLiteral("A"));
    EXPECT_FALSE(after->nextNodeId());  // virtual link: no successor to insert before
    EXPECT_FALSE(after->atPathStart());
    const auto branch = NodeCreationIntent::forSelected(NodeCreationRelation::branch, *a, false);
    EXPECT_EQ(branch->nextNodeId(), QStringLiteral("B"));
    EXPECT_FALSE(branch->atPathStart());
    EXPECT_TRUE(NodeCreationIntent::forSelected(NodeCreationRelation::previous, *a, false)->atPathStart());
    EXPECT_FALSE(NodeCreationIntent::forSelected(NodeCreationRelation::previous, *b, true)->atPathStart());
    const auto part = NodeCreationIntent::newPart();
    EXPECT_TRUE(part->atPathStart());
    EXPECT_FALSE(part->anchorNodeId());
    a->nextUnreal.reset();
    EXPECT_EQ(NodeCreationIntent::after(*a)->nextNodeId(), QStringLiteral("B"));
}

TEST(NodeEditorInteractionStateTest, TransitionsKeepIdentityAndNeverChangeTheReceiver) {
    const NodeEditorInteractionState& idle = NodeEditorInteractionState::idle();
    EXPECT_EQ(idle.phase(), NodeEditorPhase::idle);
    const auto intent = NodeCreationIntent::newPart();
    const NodeEditorInteractionState choosing = idle.startCreation(intent);
    EXPECT_EQ(choosing.phase(), NodeEditorPhase::choosingNodeType);
    EXPECT_EQ(choosing.intent(), intent);
    EXPECT_EQ(idle.phase(), NodeEditorPhase::idle);
    // Equal intents made apart are different intents.
    EXPECT_FALSE(choosing == idle.startCreation(NodeCreationIntent::newPart()));
    EXPECT_TRUE(choosing == idle.startCreation(intent));

    auto session = std::make_shared<NodeAssembleConnectionSession>();
    session->itemId = QStringLiteral("P");
    session->sourceNodeId = QStringLiteral("S");
    EXPECT_EQ(idle.startConnection(session).phase(), NodeEditorPhase::choosingAssembleTarget);
    session->currentTargetId = session->previewTargetId = QStringLiteral("T");
    const NodeEditorInteractionState previewing = idle.startConnection(session);
    EXPECT_EQ(previewing.phase(), NodeEditorPhase::previewingAssemble);
    const NodeEditorInteractionState moved = previewing.previewAssembleTarget(QStringLiteral("U"));
    EXPECT_EQ(moved.connection()->previewTargetId, QStringLiteral("U"));
    EXPECT_EQ(moved.connection()->currentTargetId, QStringLiteral("T"));
    EXPECT_EQ(previewing.connection()->previewTargetId, QStringLiteral("T"));
    EXPECT_FALSE(moved.intent());

    const NodeEditorInteractionState submitting = moved.beginSubmitting();
    EXPECT_TRUE(submitting.isSubmitting());
    EXPECT_EQ(submitting.connection(), moved.connection());
    EXPECT_THROW(idle.previewAssembleTarget(QStringLiteral("U")), StateError);
}

TEST(NodeContextActionLayoutTest, PlacementFlipsOnlyWithRoomAndClampsToTheNominalSize) {
    const QSizeF viewport(1000, 600);
    struct Case {
        const char* name;
        QRectF card;
        double left, top;
        bool visible;
    };
    const Case cases[] = {
        {"right of the card", {100, 200, 300, 100}, 408, 183, true},
        {"flips left near the right edge", {700, 200, 250, 100}, 556, 183, true},
        // No room on the left (700 - 8 - 136 < 12 is false here, so pick a card at x 100).
        {"stays right and clamps when the left has no room", {100, 200, 880, 100}, 852, 183, true},
        {"top clamp", {100, -90, 300, 100}, 408, 12, true},
        {"bottom clamp", {100, 560, 300, 100}, 408, 454, true},
        {"partly outside still visible", {-250, 200, 300, 100}, 58, 183, true},
        {"wholly outside", {-400, 200, 300, 100}, 12, 183, false},
        {"touching the right edge is outside", {1000, 200, 300, 100}, 852, 183, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NodeContextOverlayPlacement p = NodeContextActionLayout::resolve(c.card, viewport);
        EXPECT_DOUBLE_EQ(p.left, c.left);
        EXPECT_DOUBLE_EQ(p.top, c.top);
        EXPECT_EQ(p.visible, c.visible);
    }
    // A viewport smaller than the overlay keeps it at the margin.
    const auto tiny = NodeContextActionLayout::resolve({0, 0, 50, 50}, QSizeF(100, 100));
    EXPECT_DOUBLE_EQ(tiny.left, 12);
    EXPECT_DOUBLE_EQ(tiny.top, 12);
    // A first-row card right under the bar over the canvas: the overlay starts below the bar,
    // not inside it; lower cards keep their centred place.
    const auto firstRow = NodeContextActionLayout::resolve({100, 90, 300, 90}, viewport, 90);
    EXPECT_DOUBLE_EQ(firstRow.top, 90);
    const auto lower = NodeContextActionLayout::resolve({100, 400, 300, 90}, viewport, 90);
    EXPECT_DOUBLE_EQ(lower.top, 400 + 45 - 67);

    NodeVo node;
    node.pathIndex = 2;
    node.indexInPath = 3;
    NodeCardSize size;
    size.width = 200;
    size.height = 120;
    size.columnGap = 40;
    size.rowGap = 30;
    EXPECT_EQ(NodeContextActionLayout::sceneRectForNode(node, size, 36, 10),
              QRectF(36 + 3 * 240, 10 + 2 * 150, 200, 120));
}

}  // namespace
