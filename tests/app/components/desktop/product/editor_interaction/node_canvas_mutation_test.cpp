#include "components/desktop/product/editor_interaction/node_canvas_mutation.h"

#include "fake_clock.h"
#include "model/biz/node_vo.h"

#include <gtest/gtest.h>
#include <QStringList>

namespace {

using Rows = NodeCanvasMutationPlanner::Rows;

// Rows written as text: "A B C" per row; a node "x>Y" names Y as its next node, a trailing
// "*" marks a repeated occurrence. Each node gets its row and column.
Rows canvasRows(const QStringList& lines) {
    Rows rows;
    QHash<QString, std::shared_ptr<NodeVo>> seen;
    for (int r = 0; r < lines.size(); ++r) {
        ItemVo::NodePath path;
        const QStringList cells = lines[r].split(u' ', Qt::SkipEmptyParts);
        for (int c = 0; c < cells.size(); ++c) {
            QString cell = cells[c];
            const bool repeated = cell.endsWith(u'*');
            if (repeated)
                cell.chop(1);
            const QStringList parts = cell.split(u'>');
            auto node = std::make_shared<NodeVo>(QStringLiteral("Production"));
            node->id = parts[0];
            if (parts.size() > 1)
                node->nextNodeId = parts[1];
            else if (c + 1 < cells.size())
                node->nextNodeId = cells[c + 1].split(u'>')[0].remove(u'*');
            node->pathIndex = r;
            node->indexInPath = c;
            node->repeated = repeated;
            path.push_back(node);
        }
        rows.push_back(path);
    }
    return rows;
}

// "A:entering 1,0.12->1,0" per visual.
QStringList described(const NodeCanvasMutationTransition& t) {
    QStringList out;
    for (const auto& v : t.visuals) {
        const char* role = v.role == NodeCanvasMutationVisualRole::entering  ? "entering"
                           : v.role == NodeCanvasMutationVisualRole::exiting ? "exiting"
                                                                             : "moving";
        out << QStringLiteral("%1:%2 %3,%4->%5,%6")
                   .arg(v.node->id.value_or(QStringLiteral("?")), QString::fromUtf8(role))
                   .arg(v.fromColumn)
                   .arg(v.fromRow)
                   .arg(v.toColumn)
                   .arg(v.toRow);
    }
    return out;
}

std::shared_ptr<NodeVo> canvasFind(const Rows& rows, const QString& id) {
    for (const auto& row : rows)
        for (const auto& n : row)
            if (n->id == id && !n->repeated.value_or(false))
                return n;
    return nullptr;
}

TEST(NodeCanvasMutationPlannerTest, CreationEntersAndSlidesTheAnchorRow) {
    // Row 0: A B C→Z; row 1: D E (E goes to C).
    const Rows rows = canvasRows({QStringLiteral("A B C"), QStringLiteral("D E>C")});
    auto created = std::make_shared<NodeVo>();
    created->id = QStringLiteral("N");
    const auto a = canvasFind(rows, QStringLiteral("A"));
    const auto c = canvasFind(rows, QStringLiteral("C"));
    // `after` reads the successor through the graph link.
    a->nextNode = canvasFind(rows, QStringLiteral("B"));
    using R = NodeCreationRelation;
    struct Case {
        const char* name;
        NodeCreationIntent::Ptr intent;
        QStringList visuals;
    };
    const Case cases[] = {
        {"new part", NodeCreationIntent::newPart(), {"N:entering 0,2.12->0,2"}},
        {"after a node with a successor",
         NodeCreationIntent::after(*a),
         {"B:moving 1,0->2,0", "C:moving 2,0->3,0", "N:entering 1,0.12->1,0"}},
        {"after the last node",
         NodeCreationIntent::make(R::next, c->id, std::nullopt, false),
         {"N:entering 3,0.12->3,0"}},
        {"independent",
         NodeCreationIntent::make(R::independent, c->id, std::nullopt, false),
         {"N:entering 3,0.12->3,0"}},
        {"branch",
         NodeCreationIntent::make(R::branch, a->id, QStringLiteral("B"), false),
         {"N:entering 1,2.12->1,2"}},
        {"previous slides the anchor too",
         NodeCreationIntent::make(R::previous, QStringLiteral("B"), QStringLiteral("C"), false),
         {"B:moving 1,0->2,0", "C:moving 2,0->3,0", "N:entering 1,0.12->1,0"}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        const auto t = NodeCanvasMutationPlanner::creation(*cs.intent, QStringLiteral("P"), rows, created, 7);
        EXPECT_EQ(t.id, 7);
        EXPECT_EQ(t.itemId, QStringLiteral("P"));
        EXPECT_EQ(described(t), cs.visuals);
    }
}

TEST(NodeCanvasMutationPlannerTest, DeletionRemovesAndClosesTheGap) {
    const Rows rows =
        canvasRows({QStringLiteral("A B C D E"), QStringLiteral("F"), QStringLiteral("G H C*")});
    struct Case {
        const char* name;
        bool deep;
        const char* id;
        QStringList visuals;
    };
    const Case cases[] = {
        {"middle of a row",
         false,
         "B",
         {"B:exiting 1,0->1,0", "C:moving 2,0->1,0", "D:moving 3,0->2,0", "E:moving 4,0->3,0"}},
        {"deep removes the row prefix",
         true,
         "C",
         {"A:exiting 0,0->0,0", "B:exiting 1,0->1,0", "C:exiting 2,0->2,0", "D:moving 3,0->0,0",
          "E:moving 4,0->1,0"}},
        {"only node of its row lifts later rows",
         false,
         "F",
         {"F:exiting 0,1->0,1", "G:moving 0,2->0,1", "H:moving 1,2->1,1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto t = NodeCanvasMutationPlanner::deletion(c.deep, QStringLiteral("P"), rows,
                                                           canvasFind(rows, QString::fromUtf8(c.id)), 1);
        EXPECT_EQ(described(t), c.visuals);
    }
    auto stray = std::make_shared<NodeVo>();
    stray->id = QStringLiteral("X");
    stray->pathIndex = 9;
    EXPECT_TRUE(
        NodeCanvasMutationPlanner::deletion(false, QStringLiteral("P"), rows, stray, 1).visuals.empty());
    stray->pathIndex = 1;  // a row without that node
    EXPECT_TRUE(
        NodeCanvasMutationPlanner::deletion(false, QStringLiteral("P"), rows, stray, 1).visuals.empty());
}

TEST(NodeCanvasMutationPlannerTest, ReorderingSwapsSiblingSubtreeBlocks) {
    // Z is fed by X (rows 0-1: X and its feeder W) and by Y (row 2); V is fed by U.
    const Rows rows = canvasRows(
        {QStringLiteral("X>Z Z"), QStringLiteral("W>X"), QStringLiteral("Y>Z"), QStringLiteral("U>V V")});
    const auto x = canvasFind(rows, QStringLiteral("X"));
    const auto y = canvasFind(rows, QStringLiteral("Y"));
    EXPECT_EQ(
        described(NodeCanvasMutationPlanner::reordering(1, QStringLiteral("P"), rows, *x, 1)),
        (QStringList{"X:moving 0,0->0,1", "Z:moving 1,0->1,1", "W:moving 0,1->0,2", "Y:moving 0,2->0,0"}));
    EXPECT_EQ(
        described(NodeCanvasMutationPlanner::reordering(-1, QStringLiteral("P"), rows, *y, 1)),
        (QStringList{"Y:moving 0,2->0,0", "X:moving 0,0->0,1", "Z:moving 1,0->1,1", "W:moving 0,1->0,2"}));
    // Already last (down) or first (up): nothing plays.
    EXPECT_TRUE(NodeCanvasMutationPlanner::reordering(1, QStringLiteral("P"), rows, *y, 1).visuals.empty());
    EXPECT_TRUE(NodeCanvasMutationPlanner::reordering(-1, QStringLiteral("P"), rows, *x, 1).visuals.empty());
    // A cycle in the predecessor links ends the walk.
    const Rows looped = canvasRows({QStringLiteral("K>L"), QStringLiteral("L>K")});
    NodeTreeRowIndex index(looped);
    EXPECT_EQ(index.subtreeRows(QStringLiteral("K")), (QList<int>{0, 1}));
    EXPECT_TRUE(index.subtreeRows(std::nullopt).isEmpty());
}

TEST(NodeCanvasMutationPlannerTest, PastePrefixesShareIdsAndPushRows) {
    const Rows rows = canvasRows({QStringLiteral("A T B"), QStringLiteral("C D")});
    // The copied node Q closes two source paths that share S.
    const Rows source = canvasRows({QStringLiteral("S R Q O"), QStringLiteral("S Q")});
    NodeVo copied;
    copied.id = QStringLiteral("Q");
    const auto t = canvasFind(rows, QStringLiteral("T"));
    // Target without a real predecessor: first prefix into its row, the second below.
    EXPECT_EQ(described(NodeCanvasMutationPlanner::paste(source, copied, QStringLiteral("P"), rows, t.get(),
                                                         false, 1)),
              (QStringList{"T:moving 1,0->4,0", "B:moving 2,0->5,0", "C:moving 0,1->0,2", "D:moving 1,1->1,2",
                           "S:entering 1,0.12->1,0", "R:entering 2,0.12->2,0", "Q:entering 3,0.12->3,0"}));
    // Target with a real predecessor: new rows after its subtree.
    EXPECT_EQ(described(NodeCanvasMutationPlanner::paste(source, copied, QStringLiteral("P"), rows, t.get(),
                                                         true, 1)),
              (QStringList{"C:moving 0,1->0,3", "D:moving 1,1->1,3", "S:entering 0,1.12->0,1",
                           "R:entering 1,1.12->1,1", "Q:entering 2,1.12->2,1"}));
    // No target, no path holding the node: the node alone at the end.
    NodeVo lonely;
    lonely.id = QStringLiteral("L");
    EXPECT_EQ(described(NodeCanvasMutationPlanner::paste(source, lonely, QStringLiteral("P"), rows, nullptr,
                                                         false, 1)),
              QStringList{"L:entering 0,2.12->0,2"});
}

TEST(NodeCanvasMutationControllerTest, CompleteNeverClearsANewerTransition) {
    FakeClock clock;
    NodeCanvasMutationController controller(clock);
    int notices = 0;
    QObject::connect(&controller, &NodeCanvasMutationController::changed, [&] { ++notices; });
    const auto first = controller.start([](int id) {
        return NodeCanvasMutationTransition{id, QStringLiteral("P"), {}};
    });
    EXPECT_EQ(first.id, 1);
    EXPECT_FALSE(first.finished.isFinished());
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_FALSE(first.finished.isFinished());
    const auto second = controller.start([](int id) {
        return NodeCanvasMutationTransition{id, QStringLiteral("P"), {}};
    });
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(first.finished.isFinished());
    EXPECT_FALSE(second.finished.isFinished());
    controller.complete(first.id);
    ASSERT_TRUE(controller.value());
    EXPECT_EQ(controller.value()->id, 2);
    controller.complete(second.id);
    EXPECT_FALSE(controller.value());
    EXPECT_EQ(notices, 3);
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(second.finished.isFinished());
}

TEST(NodeCanvasMutationFrameTest, EnteringFadesInExitingFadesOut) {
    const NodeCanvasMutationVisual in{nullptr, 1, 0.12, 1, 0, NodeCanvasMutationVisualRole::entering};
    const NodeCanvasMutationVisual out{nullptr, 2, 1, 2, 1, NodeCanvasMutationVisualRole::exiting};
    const NodeCanvasMutationVisual move{nullptr, 0, 2, 0, 1, NodeCanvasMutationVisualRole::moving};
    struct Case {
        double t;
        double inOpacity, inScale, outOpacity, outScale, moveRow;
    };
    for (const Case& c : {Case{0, 0, 0.88, 1, 1, 2}, Case{1, 1, 1, 0, 0.88, 1}}) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(NodeCanvasMutationFrame::at(in, c.t).opacity, c.inOpacity, 1e-9);
        EXPECT_NEAR(NodeCanvasMutationFrame::at(in, c.t).scale, c.inScale, 1e-9);
        EXPECT_NEAR(NodeCanvasMutationFrame::at(out, c.t).opacity, c.outOpacity, 1e-9);
        EXPECT_NEAR(NodeCanvasMutationFrame::at(out, c.t).scale, c.outScale, 1e-9);
        EXPECT_NEAR(NodeCanvasMutationFrame::at(move, c.t).row, c.moveRow, 1e-9);
        EXPECT_DOUBLE_EQ(NodeCanvasMutationFrame::at(move, c.t).opacity, 1);
    }
    const auto mid = NodeCanvasMutationFrame::at(in, 0.5);
    EXPECT_NEAR(mid.row, 0.06, 1e-9);
    EXPECT_GT(mid.opacity, 0.5);  // ease-out: ahead of linear
    EXPECT_LT(NodeCanvasMutationFrame::at(out, 0.5).opacity, 1.0);
    EXPECT_GT(NodeCanvasMutationFrame::at(out, 0.5).opacity, 0.5);  // ease-in: behind linear
    EXPECT_DOUBLE_EQ(NodeCanvasMutationFrame::easeInOutCubic(0.5), 0.5);
    EXPECT_DOUBLE_EQ(NodeCanvasMutationFrame::easeInOutCubic(0.25), 0.0625);
}

}  // namespace
