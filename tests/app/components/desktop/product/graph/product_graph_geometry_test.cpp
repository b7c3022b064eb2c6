#include "components/desktop/product/graph/product_graph_geometry.h"
#include "components/desktop/product/state/editor_graph_projection.h"
#include "model/biz/node_vo.h"

#include <gtest/gtest.h>

namespace {

using Paths = std::vector<ItemVo::NodePath>;

std::shared_ptr<NodeVo> geometryNode(const char* id, const char* next) {
    auto n = std::make_shared<NodeVo>(QStringLiteral("Production"));
    n->id = QString::fromUtf8(id);
    if (next)
        n->nextNodeId = QString::fromUtf8(next);
    return n;
}

PaintLine geometryLine(qint64 sc, qint64 sr, qint64 ec, qint64 er, bool bezier = false) {
    return PaintLine::make(Qt::black, sc, sr, false, ec, 36, er, NodeCardSize::sized(0, 1), false, 2, bezier);
}

TEST(ProductGraphGeometryTest, PlacementInsetAndCanvasSize) {
    GraphCanvasParams p = graphCanvasParams(1, 1, 0.5, false);
    EXPECT_DOUBLE_EQ(p.topInset, 180);  // (78 + 12) / 0.5
    EXPECT_EQ(graphCardTopLeft(p, 2, 3), QPointF(36 + 3 * 380, 2 * 244));
    EXPECT_DOUBLE_EQ(graphCanvasParams(0, 1, 5.0, false).topInset, 38);  // zoom clamped to 2

    // Totals in table style: the first table starts at 256 and the canvas is 560 wider.
    const GraphCanvasParams plain = graphCanvasParams(0, 2, 1, false);
    const GraphCanvasParams totals = graphCanvasParams(0, 2, 1, true);
    EXPECT_EQ(graphCardTopLeft(totals, 0, 0), QPointF(256, 50));
    EXPECT_EQ(graphCardTopLeft(totals, 1, 2), QPointF(256 + 1910, 150));
    EXPECT_DOUBLE_EQ(graphCanvasSize(totals, 3, 5).width() - graphCanvasSize(plain, 3, 5).width(), 560);
    EXPECT_DOUBLE_EQ(graphCanvasSize(plain, 3, 5).height(), 60 + 50 + 5 * 50 + plain.topInset);
    // Other styles: 90 wider, cards unmoved.
    const GraphCanvasParams vertical = graphCanvasParams(0, 1, 1, true);
    EXPECT_DOUBLE_EQ(graphCanvasSize(vertical, 2, 4).width(), 4 * 540 + 90);
    EXPECT_EQ(graphCardTopLeft(vertical, 0, 0), QPointF(36, 0));
}

TEST(ProductGraphGeometryTest, CurvedEdgesByCase) {
    // Neighbours in one row: straight, right chevron.
    PaintLine l = geometryLine(0, 0, 1, 0);
    CurvedEdgeShape s = DirectedCurvedLineStrategy::shape(l);
    ASSERT_EQ(s.points.size(), 2u);
    EXPECT_EQ(s.points[0], QPointF(436, 250));
    EXPECT_EQ(s.points[1], QPointF(36 + 540 - 2, 250));
    EXPECT_EQ(s.arrow, GraphArrow::left);
    EXPECT_EQ(graphArrowOffsets(GraphArrow::left).first, QPointF(-5, 4));

    // One column right, two rows up: three points into the bottom centre, label 30 above.
    l = geometryLine(0, 2, 1, 0);
    s = DirectedCurvedLineStrategy::shape(l);
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points[1], l.right() + QPointF(540 - 200, 0));
    EXPECT_EQ(s.points[2], l.nbuttom());
    EXPECT_EQ(s.points[1].x(), l.nbuttom().x());
    EXPECT_EQ(s.arrow, GraphArrow::bottom);
    EXPECT_EQ(DirectedCurvedLineStrategy::getNumOffset(l), l.right() + QPointF(0, -30));

    // Same column one row down: straight, top chevron, label at the bottom centre + 2.
    l = geometryLine(1, 0, 1, 1);
    s = DirectedCurvedLineStrategy::shape(l);
    EXPECT_EQ(s.points, (std::vector<QPointF>{l.buttom(), l.ntop()}));
    EXPECT_EQ(DirectedCurvedLineStrategy::getNumOffset(l), l.buttom() + QPointF(0, 2));
    EXPECT_EQ(DirectedCurvedLineStrategy::getLockOffset(l), l.buttom() + QPointF(-50, 2));

    // A repeated occurrence: out of the bottom, curving under the start into the left side.
    l = geometryLine(0, 0, 2, 1, true);
    s = DirectedCurvedLineStrategy::shape(l);
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points[0], l.buttom());
    EXPECT_DOUBLE_EQ(s.points[1].x(), l.buttom().x() - 2);  // nleft lies 2 left of the card
    EXPECT_DOUBLE_EQ(s.points[1].y(), l.nleft().y());

    // Down and to the left: four points turning halfway into the row gap.
    l = geometryLine(2, 0, 0, 1);
    s = DirectedCurvedLineStrategy::shape(l);
    ASSERT_EQ(s.points.size(), 4u);
    EXPECT_DOUBLE_EQ(s.points[1].y(), 500 + 31.5);
    EXPECT_DOUBLE_EQ(s.points[2].x(), s.points[1].x() - 2 * 540);

    // Same row, end to the left: nothing.
    EXPECT_TRUE(DirectedCurvedLineStrategy::shape(geometryLine(2, 0, 1, 0)).points.empty());
    EXPECT_EQ(DirectedCurvedLineStrategy::getNumOffset(geometryLine(2, 0, 1, 0)),
              geometryLine(2, 0, 1, 0).left() + QPointF(-140, -20));
}

TEST(ProductGraphGeometryTest, TensionAndTablePathsAndStubs) {
    const QPainterPath three =
        DirectedCurvedLineStrategy::tensionedPath({QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)});
    ASSERT_EQ(three.elementCount(), 4);
    EXPECT_EQ(QPointF(three.elementAt(1)), QPointF(9, 0));
    EXPECT_EQ(QPointF(three.elementAt(2)), QPointF(10, 1));

    const NodeCardSize table = NodeCardSize::sized(0, 2);
    PaintLine right = PaintLine::make(Qt::black, 0, 0, true, 3, 36, 1, table);
    QPointF tip;
    GraphArrow arrow = GraphArrow::none;
    const QPainterPath path = TableLineDrawStrategy::path(right, &tip, &arrow);
    EXPECT_EQ(tip, right.nleft());
    EXPECT_EQ(arrow, GraphArrow::left);
    EXPECT_EQ(QPointF(path.elementAt(1)), right.buttom() + QPointF(0, 25));
    PaintLine left = PaintLine::make(Qt::black, 0, 1, true, 3, 36, 0, table);
    TableLineDrawStrategy::path(left, &tip, &arrow);
    EXPECT_EQ(tip, left.nright());
    EXPECT_EQ(arrow, GraphArrow::right);
    EXPECT_EQ(TableLineDrawStrategy::getNumOffset(left), left.buttom() + QPointF(-120, 5));

    const PaintLine stub =
        PaintLine::make(Qt::black, 1, 0, false, 1, 36, 0, NodeCardSize::sized(0, 1), true, 1.5);
    const QPainterPath stubPath = hiddenPredecessorStubPath(stub);
    EXPECT_EQ(QPointF(stubPath.elementAt(0)), QPointF(576 - 2 - 0.55 * 140, 250));
    EXPECT_EQ(QPointF(stubPath.elementAt(1)), QPointF(574, 250));
}

TEST(ProductGraphGeometryTest, HighlightSetAndCanvasModel) {
    // A → B → C ← D, E → D; X → Y unrelated. Select B.
    Paths paths{{geometryNode("A", "B"), geometryNode("B", "C"), geometryNode("C", nullptr)},
                {geometryNode("E", "D"), geometryNode("D", "C")},
                {geometryNode("X", "Y"), geometryNode("Y", nullptr)}};
    const EditorGraphProjection projection = buildEditorGraphProjection(paths);
    applyGraphLayout(paths, projection, 0);
    EXPECT_EQ(collectHighlightedEdges(projection.visiblePaths, paths[0][1]), (QSet<QString>{"A->B", "B->C"}));
    EXPECT_EQ(collectHighlightedEdges(projection.visiblePaths, paths[0][2]),
              (QSet<QString>{"A->B", "B->C", "D->C", "E->D"}));
    EXPECT_TRUE(collectHighlightedEdges(projection.visiblePaths, nullptr).isEmpty());

    GraphCanvasInput in;
    in.rows = &projection.visiblePaths;
    in.nodesById = &projection.nodesById;
    in.params = graphCanvasParams(0, 1, 0.5, false);
    GraphCanvasModel model = buildGraphCanvasModel(in);
    EXPECT_EQ(model.cards.size(), 7u);
    ASSERT_EQ(model.edges.size(), 5u);
    for (const PaintLine& e : model.edges) {
        EXPECT_EQ(e.color, QColor::fromRgba(0xFFB8C2D1));
        EXPECT_EQ(e.strokeWidth, 1.5);
    }
    EXPECT_EQ(model.rowNumbers.size(), 3u);
    in.current = paths[0][1];
    model = buildGraphCanvasModel(in);
    int strong = 0;
    for (const PaintLine& e : model.edges) {
        if (e.color == QColor::fromRgba(0xFF475467) && e.strokeWidth == 3)
            ++strong;
        else
            EXPECT_EQ(e.color, QColor::fromRgba(0x7AC7D0DD));
    }
    EXPECT_EQ(strong, 2);
    EXPECT_TRUE(model.cards[1].selected);
}

TEST(ProductGraphGeometryTest, RepeatedNodesLockedEdgesAndTableRows) {
    // S is shared: it feeds B in row 0 and Q in row 1.
    auto s1 = geometryNode("S", "B");
    auto s2 = geometryNode("S", "Q");
    Paths paths{{s1, geometryNode("B", nullptr)}, {s2, geometryNode("Q", "B")}};
    paths[0][0]->locked = true;
    paths[0][1]->locked = true;
    const EditorGraphProjection projection = buildEditorGraphProjection(paths);
    applyGraphLayout(paths, projection, 0);
    GraphCanvasInput in;
    in.rows = &projection.visiblePaths;
    in.nodesById = &projection.nodesById;
    in.params = graphCanvasParams(1, 1, 1, false);
    GraphCanvasModel model = buildGraphCanvasModel(in);
    EXPECT_EQ(model.cards.size(), 3u);  // the second S shows no card
    const auto bezier =
        std::find_if(model.edges.begin(), model.edges.end(), [](const PaintLine& e) { return e.useBezier; });
    ASSERT_NE(bezier, model.edges.end());
    EXPECT_EQ(bezier->startRow, 0);
    EXPECT_EQ(bezier->endRow, 1);
    EXPECT_EQ(bezier->strokeWidth, 1.0);
    ASSERT_EQ(model.lockMarks.size(), 1u);
    const auto locked =
        std::find_if(model.edges.begin(), model.edges.end(), [](const PaintLine& e) { return e.locked; });
    ASSERT_NE(locked, model.edges.end());
    EXPECT_EQ(locked->strokeWidth, 3);
    in.params = graphCanvasParams(0, 1, 1, false);
    EXPECT_TRUE(buildGraphCanvasModel(in).lockMarks.empty());

    // Table style: every occurrence has a card; rows of one table have no edge between them.
    in.params = graphCanvasParams(0, 2, 1, false);
    model = buildGraphCanvasModel(in);
    EXPECT_EQ(model.cards.size(), 4u);
    EXPECT_EQ(model.headerStrips.size(), 2u);
    const auto label = std::find_if(model.labels.begin(), model.labels.end(),
                                    [&](const GraphLabelPlacement& l) { return l.node == s1; });
    ASSERT_NE(label, model.labels.end());
    EXPECT_EQ(label->topLeft, QPointF(36 + 1670, 50 + 50 - 15));
}

TEST(ProductGraphGeometryTest, AssembleConnectionMasksAndPreviewEdge) {
    Paths paths{{geometryNode("A", "B"), geometryNode("B", "C"), geometryNode("C", nullptr)},
                {geometryNode("D", "C")}};
    paths[0][0]->assemble = true;
    paths[0][2]->assemble = true;
    const EditorGraphProjection projection = buildEditorGraphProjection(paths);
    applyGraphLayout(paths, projection, 0);
    GraphCanvasInput in;
    in.rows = &projection.visiblePaths;
    in.nodesById = &projection.nodesById;
    in.params = graphCanvasParams(1, 1, 1, false);
    in.assembleSourceId = QStringLiteral("B");
    in.assemblePreviewTargetId = QStringLiteral("C");
    const GraphCanvasModel model = buildGraphCanvasModel(in);
    QHash<QString, QString> reasons;
    for (const GraphCardPlacement& c : model.cards)
        reasons.insert(*c.node->id, c.selectable ? QStringLiteral("ok") : c.maskReason);
    EXPECT_EQ(reasons.value("A"), QStringLiteral("连接后会形成循环"));
    EXPECT_EQ(reasons.value("B"), QStringLiteral("该节点不是组装节点"));
    EXPECT_EQ(reasons.value("C"), QStringLiteral("ok"));
    EXPECT_EQ(model.edges.back().color, QColor::fromRgba(0xFF2196F3));
}

TEST(ProductGraphGeometryTest, ViewportLimitsLevelsAndCentring) {
    EXPECT_DOUBLE_EQ(graphFitZoom(QSizeF(1000, 800), QSizeF(4000, 2000)), 0.22);
    const GraphViewportLimits l =
        graphViewportLimits(QSizeF(1000, 800), QSizeF(1000, 800), QSizeF(4000, 2000));
    EXPECT_DOUBLE_EQ(l.fitRatio, 0.25);
    EXPECT_DOUBLE_EQ(l.minZoom, 0.2);
    EXPECT_DOUBLE_EQ(l.marginX, 500 / 0.2);
    struct Case {
        double zoom;
        bool mobile;
        CardLevel level;
    };
    const Case cases[] = {
        {0.95, false, CardLevel::normal}, {0.9, false, CardLevel::mid},    {0.6, false, CardLevel::mid},
        {0.59, false, CardLevel::small},  {0.35, false, CardLevel::small}, {0.34, false, CardLevel::min},
        {0.65, true, CardLevel::normal},  {0.43, true, CardLevel::mid},    {0.25, true, CardLevel::small}};
    for (const Case& c : cases)
        EXPECT_EQ(resolveScaleLevel(c.zoom, c.mobile), c.level) << c.zoom;
    EXPECT_NEAR(graphWheelZoomFactor(600), std::exp(-1.0), 1e-12);
    const QTransform t = graphCenteredTransform(QSizeF(800, 600), QPointF(100, 50), 0.05);
    EXPECT_DOUBLE_EQ(graphZoomOf(t), 0.1);
    EXPECT_EQ(t.map(QPointF(100, 50)), QPointF(400, 300));
    EXPECT_DOUBLE_EQ(graphZoomOf(graphCenteredTransform(QSizeF(800, 600), QPointF(), 1.9 / 0.85)), 2.0);
}

}  // namespace
