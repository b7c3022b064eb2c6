#include "components/desktop/product/state/editor_graph_projection.h"
#include "model/biz/node_vo.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<ItemVo::NodePath>;

std::shared_ptr<NodeVo> projectionNode(const char* id, const char* next, bool hidden = false,
                                       bool virtualLink = false) {
    auto n = std::make_shared<NodeVo>(QStringLiteral("Production"));
    n->id = QString::fromUtf8(id);
    if (next)
        n->nextNodeId = QString::fromUtf8(next);
    n->predecessorHidden = hidden;
    if (virtualLink)
        n->nextUnreal = QStringLiteral("Y");
    return n;
}

QStringList projectionIds(const ItemVo::NodePath& path) {
    QStringList out;
    for (const auto& n : path)
        out << *n->id;
    return out;
}

TEST(EditorGraphProjectionTest, HiddenPredecessorsCutPathsAndDropFeeders) {
    // A → B → C → D; B hides its predecessors; E → B feeds into the hidden node; F → X (unknown).
    Paths paths{{projectionNode("A", "B"), projectionNode("B", "C", true), projectionNode("C", "D"),
                 projectionNode("D", nullptr)},
                {projectionNode("E", "B")},
                {projectionNode("G", "C")}};
    const EditorGraphProjection p = buildEditorGraphProjection(paths);
    ASSERT_EQ(p.visiblePaths.size(), 2u);
    EXPECT_EQ(projectionIds(p.visiblePaths[0]), (QStringList{"B", "C", "D"}));
    EXPECT_EQ(projectionIds(p.visiblePaths[1]), QStringList{"G"});
    EXPECT_FALSE(p.nodesById.contains(QStringLiteral("A")));
    EXPECT_FALSE(p.nodesById.contains(QStringLiteral("E")));
    EXPECT_TRUE(p.nodesById.contains(QStringLiteral("B")));
}

TEST(EditorGraphProjectionTest, PathIntoUnreachableNodeDisappearsAndHiddenFlagSpreads) {
    // H hides predecessors on one occurrence only; K → H → L; M → K is unreachable through H.
    Paths paths{{projectionNode("K", "H"), projectionNode("H", "L", true), projectionNode("L", nullptr)},
                {projectionNode("M", "K")},
                {projectionNode("H", "L"), projectionNode("L", nullptr)}};
    const EditorGraphProjection p = buildEditorGraphProjection(paths);
    ASSERT_EQ(p.visiblePaths.size(), 2u);
    EXPECT_EQ(projectionIds(p.visiblePaths[0]), (QStringList{"H", "L"}));
    EXPECT_EQ(projectionIds(p.visiblePaths[1]), (QStringList{"H", "L"}));
    EXPECT_TRUE(paths[2][0]->predecessorHidden);
    // Walking each visible path from its end, the first path's occurrences come first.
    EXPECT_EQ(p.nodesById.value(QStringLiteral("H")), paths[0][1]);
    EXPECT_TRUE(paths[2][0]->repeated.value_or(false));
    EXPECT_FALSE(paths[0][1]->repeated.value_or(true));
}

TEST(EditorGraphProjectionTest, LayoutSetsRowsColumnsSuccessorsAndRealChildrenOnly) {
    Paths paths{{projectionNode("A", "B"), projectionNode("B", "C"), projectionNode("C", nullptr)},
                {projectionNode("V", "B", false, true)},
                {projectionNode("S", "C")}};
    const EditorGraphProjection p = buildEditorGraphProjection(paths);
    const auto selected = applyGraphLayout(paths, p, 0, QStringLiteral("S"));
    EXPECT_EQ(selected, paths[2][0]);
    EXPECT_EQ(paths[0][2]->indexInPath, 2);
    EXPECT_EQ(paths[1][0]->pathIndex, 1);
    EXPECT_TRUE(paths[0][2]->lastInPath);
    EXPECT_EQ(paths[1][0]->nextNode.lock(), paths[0][1]);
    ASSERT_TRUE(paths[0][1]->children);
    EXPECT_EQ(paths[0][1]->children->size(), 1u);  // V's virtual link gives no child
    ASSERT_TRUE(paths[0][2]->children);
    EXPECT_EQ(paths[0][2]->children->size(), 2u);  // B and S
    EXPECT_EQ(applyGraphLayout(paths, p, 0), nullptr);
}

TEST(EditorGraphProjectionTest, RightAlignmentSettlesNestedBranches) {
    // Row 0: A B C D E; row 1: F → D; row 2: G → F (G feeds F, which moves only in pass one).
    Paths paths{{projectionNode("A", "B"), projectionNode("B", "C"), projectionNode("C", "D"),
                 projectionNode("D", "E"), projectionNode("E", nullptr)},
                {projectionNode("F", "D")},
                {projectionNode("G", "F")}};
    const EditorGraphProjection p = buildEditorGraphProjection(paths);
    applyGraphLayout(paths, p, 1);
    EXPECT_EQ(paths[0][0]->indexInPath, 0);  // already adjacent
    EXPECT_EQ(paths[1][0]->indexInPath, 2);  // left of D (column 3)
    EXPECT_EQ(paths[2][0]->indexInPath, 1);  // left of F, although F moved after G was walked
    applyGraphLayout(paths, p, 0);
    EXPECT_EQ(paths[2][0]->indexInPath, 0);
}

TEST(EditorGraphProjectionTest, EmptyProductGivesEmptyProjection) {
    Paths none;
    const EditorGraphProjection p = buildEditorGraphProjection(none);
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(applyGraphLayout(none, p, 1, QStringLiteral("A")), nullptr);
}

}  // namespace
