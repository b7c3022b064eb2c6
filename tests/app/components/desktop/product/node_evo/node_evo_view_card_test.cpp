#include "components/desktop/product/node/node_card_painter.h"
#include "components/desktop/product/node_evo/button/card_button_define.h"
#include "components/desktop/product/node_evo/node_evo_inventory_snapshot.h"
#include "components/desktop/product/node_evo/node_evo_view_card_layout.h"
#include "components/desktop/product/node_evo/node_evo_view_card_painter.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <functional>

namespace {

double sectionHeight(const NodeEvoViewCardLayout& layout, const char* key) {
    const NodeEvoCardSection* s = layout.find(QString::fromUtf8(key));
    return s ? s->rect.height() : -1;
}

TEST(NodeEvoViewCardLayoutTest, NormalCardSectionsFollowTheNodeType) {
    struct Case {
        NodeType type;
        double identity;
        double inventory;
        double tasks;
        double process;  // -1: none
    };
    const Case cases[] = {
        {NodeType::Purchase, 86, 92, 112, -1},
        {NodeType::Production, 62, 120, 92, 36},
        {NodeType::Cutting, 62, 120, 102, -1},
        {NodeType::Outsource, 62, 120, 112, -1},
    };
    for (const Case& c : cases) {
        const NodeEvoViewCardLayout l = nodeEvoViewCardLayout(1, CardLevel::normal, c.type, true);
        SCOPED_TRACE(int(c.type));
        EXPECT_EQ(l.card, QStringLiteral("NodeEvoNormalViewCard"));
        EXPECT_EQ(sectionHeight(l, "node-evo-header"), 52);
        EXPECT_EQ(sectionHeight(l, "node-evo-identity"), c.identity);
        EXPECT_EQ(sectionHeight(l, "node-evo-inventory"), c.inventory);
        EXPECT_EQ(sectionHeight(l, "node-evo-demand"), 42);
        EXPECT_EQ(sectionHeight(l, "node-evo-tasks"), c.tasks);
        EXPECT_EQ(sectionHeight(l, "node-evo-process"), c.process);
        // Sections stack with gaps of 6 and never reach the action row pinned to the bottom.
        const QRectF header = l.find(QStringLiteral("node-evo-header"))->rect;
        const QRectF identity = l.find(QStringLiteral("node-evo-identity"))->rect;
        EXPECT_EQ(header, QRectF(14, 7, 372, 52));
        EXPECT_EQ(identity.top(), header.bottom() + 6);
        const QRectF actions = l.find(QStringLiteral("node-evo-actions"))->rect;
        EXPECT_EQ(actions, QRectF(14, 500 - 7 - 6 - 34, 372, 34));
        const QRectF last =
            l.find(QString::fromUtf8(c.process > 0 ? "node-evo-process" : "node-evo-tasks"))->rect;
        EXPECT_LE(last.bottom() + 6, actions.top());
        EXPECT_EQ(l.visibleButtons, 4);
    }
}

TEST(NodeEvoViewCardLayoutTest, LowerLevelsShowFewerLargerSections) {
    const NodeEvoViewCardLayout mid = nodeEvoViewCardLayout(1, CardLevel::mid, NodeType::Purchase, true);
    EXPECT_EQ(mid.card, QStringLiteral("NodeEvoMidViewCard"));
    EXPECT_EQ(sectionHeight(mid, "node-evo-identity"), 104);
    EXPECT_EQ(sectionHeight(mid, "node-evo-inventory"), 116);
    EXPECT_EQ(sectionHeight(mid, "node-evo-task-summary"), 50);
    EXPECT_EQ(mid.find(QStringLiteral("node-evo-actions"))->rect, QRectF(16, 500 - 10 - 8 - 46, 368, 46));

    const NodeEvoViewCardLayout small =
        nodeEvoViewCardLayout(1, CardLevel::small, NodeType::Production, false);
    EXPECT_EQ(small.card, QStringLiteral("NodeEvoSmallViewCard"));
    EXPECT_EQ(small.find(QStringLiteral("node-evo-small-identity")), nullptr);
    // Without the identity band the inventory follows the header directly.
    EXPECT_EQ(small.find(QStringLiteral("node-evo-small-inventory"))->rect.top(), 12 + 78 + 8);
    const NodeEvoViewCardLayout smallWithIdentity =
        nodeEvoViewCardLayout(1, CardLevel::small, NodeType::Production, true);
    EXPECT_EQ(smallWithIdentity.find(QStringLiteral("node-evo-small-inventory"))->rect.top(),
              12 + 78 + 8 + 60 + 8);

    const NodeEvoViewCardLayout min = nodeEvoViewCardLayout(1, CardLevel::min, NodeType::Check, true);
    EXPECT_EQ(min.card, QStringLiteral("NodeEvoMinViewCard"));
    EXPECT_EQ(min.find(QStringLiteral("node-evo-min-stock"))->rect.bottom(), 500 - 40);
    EXPECT_EQ(min.find(QStringLiteral("node-evo-min-overflow"))->rect, QRectF(320, 0, 80, 80));
}

TEST(NodeEvoViewCardLayoutTest, HorizontalColumnsFillTheCell) {
    for (CardLevel level : {CardLevel::normal, CardLevel::mid, CardLevel::small, CardLevel::min}) {
        const NodeEvoViewCardLayout l = nodeEvoViewCardLayout(0, level, NodeType::Assemble, true);
        const bool full = level == CardLevel::normal || level == CardLevel::mid;
        EXPECT_EQ(l.card, full ? QStringLiteral("NodeEvoHorizontalMidViewCard")
                               : QStringLiteral("NodeEvoHorizontalSmallViewCard"));
        const QRectF rail = l.find(QStringLiteral("node-evo-identity-rail"))->rect;
        const QRectF data = l.find(QStringLiteral("node-evo-horizontal-data"))->rect;
        const QRectF decision = l.find(QStringLiteral("node-evo-horizontal-decision"))->rect;
        EXPECT_EQ(rail.width() + data.width() + decision.width(), 800);
        EXPECT_EQ(decision.width(), full ? 112 : 170);
        EXPECT_EQ(decision.right(), 800);
        const QRectF inventory =
            l.find(QString::fromUtf8(full ? "node-evo-inventory" : "node-evo-small-inventory"))->rect;
        EXPECT_EQ(inventory.bottom(), 192 - 11);
        EXPECT_EQ(inventory.left(), rail.right() + 13);
        if (full) {
            const QRectF demand = l.find(QStringLiteral("node-evo-demand"))->rect;
            const QRectF tasks = l.find(QStringLiteral("node-evo-task-summary"))->rect;
            EXPECT_EQ(demand.width(), 200);
            EXPECT_EQ(tasks.right() + 8, demand.left());
            EXPECT_EQ(demand.right(), data.right() - 13);
        }
    }
}

TEST(NodeEvoViewCardLayoutTest, SmallIdentityHasContent) {
    NodeVo bare(QStringLiteral("Production"));
    EXPECT_FALSE(nodeEvoSmallIdentityHasContent(bare, NodeType::Production));
    EXPECT_FALSE(nodeEvoSmallIdentityHasContent(bare, std::nullopt));
    // A part feeding an assembly without a part name: the band warns about it.
    EXPECT_TRUE(nodeEvoSmallIdentityHasContent(bare, NodeType::Assemble));
    NodeVo blank = bare;
    blank.managedAreaId = QStringLiteral("  ");
    EXPECT_FALSE(nodeEvoSmallIdentityHasContent(blank, std::nullopt));
    for (auto field : {&NodeVo::partName, &NodeVo::managedAreaId, &NodeVo::unitId}) {
        NodeVo n = bare;
        n.*field = QStringLiteral("x");
        EXPECT_TRUE(nodeEvoSmallIdentityHasContent(n, std::nullopt));
    }
}

TEST(NodeEvoViewCardPainterTest, TaskDeadlinesWarnUnderSeventyTwoHours) {
    const QDateTime now(QDate(2026, 3, 10), QTime(8, 0));
    struct Case {
        qint64 secondsAhead;
        NodeEvoTaskDeadline expected;
    };
    const Case cases[] = {
        {-1, NodeEvoTaskDeadline::overdue},
        {0, NodeEvoTaskDeadline::warning},
        {72 * 3600 - 1, NodeEvoTaskDeadline::warning},
        {72 * 3600, NodeEvoTaskDeadline::normal},
    };
    for (const Case& c : cases) {
        TaskVo task;
        task.planTime = IsoDateTime::fromDateTime(now.addSecs(c.secondsAhead));
        EXPECT_EQ(nodeEvoTaskDeadline(task, now), c.expected) << c.secondsAhead;
    }
    EXPECT_EQ(nodeEvoTaskDeadline(TaskVo(), now), NodeEvoTaskDeadline::normal);
}

TEST(NodeEvoViewCardPainterTest, SafetyStockInTheNodesUnit) {
    struct Case {
        const char* base;
        int unitQuantity;
        const char* text;
    };
    const Case cases[] = {
        {"100", 1, "100"},  {"250", 10, "25"}, {"1", 128, "≈0.007813"},  // 0.0078125 needs a seventh place
        {"1", 3, "0.3333"},  // no end: cut to 4 places, nothing left to round
        {"1.5", 1, "1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nodeEvoSafetyAmountText(Decimal::parse(QString::fromUtf8(c.base)), Decimal(c.unitQuantity)),
                  QString::fromUtf8(c.text))
            << c.base << "/" << c.unitQuantity;
}

class NodeEvoViewCardPaintTest : public ::testing::Test {
protected:
    static StockVo stock(const char* type) {
        StockVo s;
        s.type = QString::fromUtf8(type);
        s.id = QStringLiteral("n1");
        s.name = QStringLiteral("法兰盘毛坯");
        s.partName = QStringLiteral("上盖");
        s.spec = QStringLiteral("Φ120×20");
        s.stockAmount = Decimal::parse(u"1250.5");
        s.badAmount = Decimal(12);
        s.watingAmount = Decimal(300);
        s.enabledAmount = Decimal(180);
        s.needAmount = Decimal(2000);
        s.safeAmount = Decimal(100);
        s.availableStockAmount = Decimal(1250);
        std::vector<TaskVo> tasks;
        const char* codes[] = {"PG-0001", "PG-0002", "PG-0003", "PG-0004", "PG-0005"};
        int hours[] = {-20, 30, 200, 400, 500};
        for (int i = 0; i < 5; ++i) {
            TaskVo t;
            t.code = QString::fromUtf8(codes[i]);
            t.number = Decimal(100 * (i + 1));
            t.realAmount = t.number;
            t.finishAmount = Decimal(20);
            t.planTime = IsoDateTime::fromDateTime(kNow.addSecs(hours[i] * 3600));
            t.repairTask = i == 2;
            tasks.push_back(t);
        }
        s.taskList = tasks;
        std::vector<std::shared_ptr<BaseProcessVo>> steps;
        for (const char* name : {"下料", "车削", "钻孔"}) {
            auto step = std::make_shared<BaseProcessVo>();
            step->groupNo = 1;
            step->name = QString::fromUtf8(name);
            steps.push_back(step);
        }
        s.nodeProcessList = steps;
        return s;
    }

    static std::vector<CardButtonDefine> sampleButtons() {
        std::vector<CardButtonDefine> out;
        for (const char* label : {"发起", "领料", "报工", "派单", "盘点", "标签绑定"}) {
            CardButtonDefine b;
            b.label = QString::fromUtf8(label);
            b.highlighted = out.empty();
            if (out.size() != 1)
                b.onPressed = [] {};
            out.push_back(std::move(b));
        }
        return out;
    }

    static QImage render(const StockVo& s, int style, CardLevel level, const QString& unitName = {},
                         const NodeEvoInventorySelection& selection = {}) {
        const NodeCardSize size = NodeCardSize::sized(0, style);
        NodeCardFrameInput in;
        in.mode = 0;
        in.cardSizeStyle = style;
        in.level = level;
        in.nodeType = s.type;
        NodeCardContent content = nodeCardContent(s, 0);
        const std::optional<NodeType> type = NodeTypes::byName(*s.type);
        content.viewCard = nodeEvoViewCardLayout(style, level, type, true);
        content.viewInput.node = &s;
        content.viewInput.stock = &s;
        content.viewInput.unitName = unitName;
        content.viewInput.now = kNow;
        content.viewInput.snapshot = NodeEvoInventorySnapshot::resolve(selection, s);
        content.viewInput.buttons =
            CardButtonPartition::resolve(sampleButtons(), {}, content.viewCard->visibleButtons);
        content.viewInput.accentHighlighted = s.type == QStringLiteral("Purchase");
        QImage image(int(size.width) + 40, int(size.height) + 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(0xFFF2F4F7));
        QPainter p(&image);
        NodeCardShadowCache shadows;
        paintNodeCardFrame(p, QRectF(20, 20, size.width, size.height), nodeCardFrameLook(in), &shadows,
                           NodeEvoStyles::fromName(s.type), &content, level);
        p.end();
        return image;
    }

    static void save(const QImage& image, const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + u'/' + name));
    }

    static int countColor(const QImage& image, const QRectF& r, QRgb color) {
        int n = 0;
        for (int y = int(r.top()); y < int(r.bottom()); ++y)
            for (int x = int(r.left()); x < int(r.right()); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
        return n;
    }

    static inline const QDateTime kNow{QDate(2026, 3, 10), QTime(8, 0)};
};

TEST_F(NodeEvoViewCardPaintTest, EveryLevelAndStylePaintsItsSections) {
    const struct {
        const char* type;
        int style;
        CardLevel level;
    } shots[] = {
        {"Production", 1, CardLevel::normal}, {"Purchase", 1, CardLevel::normal},
        {"Assemble", 1, CardLevel::mid},      {"Cutting", 1, CardLevel::small},
        {"Check", 1, CardLevel::min},         {"Outsource", 0, CardLevel::mid},
        {"Production", 0, CardLevel::small},
    };
    for (const auto& s : shots) {
        const StockVo node = stock(s.type);
        const QImage image = render(node, s.style, s.level, QStringLiteral("件"));
        save(image, QStringLiteral("node_evo_%1_%2_%3.png")
                        .arg(QString::fromUtf8(s.type),
                             s.style == 0 ? QStringLiteral("horizontal") : QStringLiteral("vertical"),
                             QString::fromUtf8(cardLevelName(s.level))));
        // The card's accent reaches its inventory (the current stock figure) in every card.
        const NodeEvoViewCardLayout layout =
            nodeEvoViewCardLayout(s.style, s.level, NodeTypes::byName(QString::fromUtf8(s.type)), true);
        const NodeEvoCardSection* inv = layout.find(QStringLiteral("node-evo-inventory"));
        if (!inv)
            inv = layout.find(QStringLiteral("node-evo-small-inventory"));
        if (!inv)
            inv = layout.find(QStringLiteral("node-evo-min-stock"));
        ASSERT_NE(inv, nullptr) << s.type;
        const QColor accent = NodeEvoStyles::fromName(QString::fromUtf8(s.type)).accent;
        EXPECT_GT(countColor(image, inv->rect.translated(20, 20), accent.rgb()), 20)
            << s.type << int(s.level);
    }
}

TEST_F(NodeEvoViewCardPaintTest, NegativeStockTurnsRed) {
    StockVo node = stock("Cutting");
    const QRectF inv = nodeEvoViewCardLayout(1, CardLevel::normal, NodeType::Cutting, true)
                           .find(QStringLiteral("node-evo-inventory"))
                           ->rect.translated(20, 20);
    EXPECT_EQ(countColor(render(node, 1, CardLevel::normal), inv, 0xFFE84D37), 0);
    node.stockAmount = Decimal(-35);
    EXPECT_GT(countColor(render(node, 1, CardLevel::normal), inv, 0xFFE84D37), 20);
}

TEST_F(NodeEvoViewCardPaintTest, AFocusedBatchShowsItsShareUnderTheFigures) {
    StockVo node = stock("Production");
    node.allStockBatchList = std::vector<StockBatchVo>{};
    StockBatchVo good(QStringLiteral("n1"), QStringLiteral("B-7"));
    good.batchId = QStringLiteral("b7");
    good.amount = Decimal(40);
    node.allStockBatchList->push_back(good);
    NodeEvoInventorySelection selection;
    selection.focusBatchId = QStringLiteral("b7");
    const QImage plain = render(node, 1, CardLevel::mid);
    const QImage focused = render(node, 1, CardLevel::mid, QStringLiteral("件"), selection);
    save(focused, QStringLiteral("node_evo_Production_vertical_mid_focused_batch.png"));
    EXPECT_NE(plain, focused);
}

NodeVo nodeEvoSnapshotNode(const char* id, const char* type) {
    NodeVo n;
    n.id = QString::fromUtf8(id);
    n.type = QString::fromUtf8(type);
    return n;
}

StockDistributedVo nodeEvoSnapshotMove(const char* next, int stockType, int amount,
                                       const char* batch = nullptr) {
    StockDistributedVo d(batch ? std::optional<QString>(QString::fromUtf8(batch)) : std::nullopt);
    d.nextNodeId = QString::fromUtf8(next);
    d.stockType = stockType;
    d.amount = Decimal(amount);
    return d;
}

TEST(NodeEvoInventorySnapshotTest, TransferredFollowsTheSelection) {
    StockVo stock;
    stock.id = QStringLiteral("a");
    stock.nextNodeId = QStringLiteral("s");
    // To the selected node 30, to another 20, back to itself 5 (not counted), a negative -4 (always counted),
    // defect stock 7 (not counted).
    stock.distributedList = std::vector<StockDistributedVo>{
        nodeEvoSnapshotMove("s", 0, 30), nodeEvoSnapshotMove("o", 0, 20), nodeEvoSnapshotMove("a", 0, 5),
        nodeEvoSnapshotMove("o", 0, -4), nodeEvoSnapshotMove("s", 2, 7)};
    EXPECT_EQ(NodeEvoInventorySnapshot::resolve({}, stock).transferredAmount, Decimal(46));
    EXPECT_FALSE(NodeEvoInventorySnapshot::resolve({}, stock).transferredAccent);

    auto selected = std::make_shared<NodeVo>(nodeEvoSnapshotNode("s", "Assemble"));
    selected->children = std::vector<std::shared_ptr<NodeVo>>{
        std::make_shared<NodeVo>(nodeEvoSnapshotNode("x", "Cutting")), std::make_shared<NodeVo>(stock)};
    NodeEvoInventorySelection selection;
    selection.selected = selected;
    const NodeEvoInventorySnapshot fed = NodeEvoInventorySnapshot::resolve(selection, stock);
    EXPECT_EQ(fed.transferredAmount, Decimal(30));
    EXPECT_EQ(fed.transferredAccent, NodeEvoStyles::of(NodeType::Assemble).accent);

    // Not a predecessor of the selection, or without a successor of its own: the total stays.
    selection.selected = std::make_shared<NodeVo>(nodeEvoSnapshotNode("o", "Check"));
    EXPECT_EQ(NodeEvoInventorySnapshot::resolve(selection, stock).transferredAmount, Decimal(46));
    selection.selected = selected;
    stock.nextNodeId.reset();
    EXPECT_EQ(NodeEvoInventorySnapshot::resolve(selection, stock).transferredAmount, Decimal(46));
}

TEST(NodeEvoInventorySnapshotTest, FocusedBatchShares) {
    StockVo stock;
    stock.id = QStringLiteral("a");
    StockBatchVo good(QStringLiteral("a"), QStringLiteral("B1"));
    good.batchId = QStringLiteral("b1");
    good.amount = Decimal(12);
    StockBatchVo bad = good;
    bad.stockType = 3;
    bad.amount = Decimal(2);
    StockBatchVo other = good;
    other.batchId = QStringLiteral("b2");
    stock.allStockBatchList = std::vector<StockBatchVo>{good, bad, other};
    stock.distributedList = std::vector<StockDistributedVo>{nodeEvoSnapshotMove("n", 0, 5, "b1")};

    NodeEvoInventorySelection selection;
    EXPECT_FALSE(NodeEvoInventorySnapshot::resolve(selection, stock).focusedBatch.matched);
    selection.focusBatchId = QStringLiteral("b1");
    const NodeEvoFocusedBatchInventory share =
        NodeEvoInventorySnapshot::resolve(selection, stock).focusedBatch;
    EXPECT_TRUE(share.matched);
    EXPECT_EQ(share.goodAmount, Decimal(12));
    EXPECT_EQ(share.badAmount, Decimal(2));
    EXPECT_EQ(share.transferredAmount, Decimal(5));

    // A batch found only elsewhere is no match here, unless this node is its target (then a share of 0).
    selection.focusBatchId = QStringLiteral("b9");
    EXPECT_FALSE(NodeEvoInventorySnapshot::resolve(selection, stock).focusedBatch.matched);
    selection.focusBatchTargetNodeId = QStringLiteral("a");
    const NodeEvoFocusedBatchInventory target =
        NodeEvoInventorySnapshot::resolve(selection, stock).focusedBatch;
    EXPECT_TRUE(target.matched);
    EXPECT_TRUE(target.goodAmount.isZero() && target.badAmount.isZero() && target.transferredAmount.isZero());
}

TEST(NodeEvoInventorySnapshotTest, QuantityKeysCompareAllThreeFields) {
    const NodeQuantityKey node{QStringLiteral("n"), NodeQuantityField::taskRemaining, std::nullopt};
    const NodeQuantityKey task{QStringLiteral("n"), NodeQuantityField::taskRemaining, QStringLiteral("t")};
    EXPECT_NE(node, task);
    EXPECT_EQ(task,
              (NodeQuantityKey{QStringLiteral("n"), NodeQuantityField::taskRemaining, QStringLiteral("t")}));
    QSet<NodeQuantityKey> keys{node, task,
                               NodeQuantityKey{QStringLiteral("n"), NodeQuantityField::taskCount, {}}};
    EXPECT_EQ(keys.size(), 3);
    EXPECT_TRUE(keys.contains(task));
}

TEST(NodeEvoActionRowTest, ButtonsShareTheRowAndTheTriggerTakesTheEnd) {
    CardButtonPartition partition;
    partition.visible.resize(4);
    partition.overflow.resize(2);
    const QRectF section(14, 459, 372, 34);
    const auto rects = nodeEvoActionButtonRects(section, partition, 1.0);
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[4], QRectF(386 - 30, 459, 30, 34));
    EXPECT_DOUBLE_EQ(rects[1].left(), 14 + (372 - 30) / 4.0);
    EXPECT_DOUBLE_EQ(rects[0].width(), (372 - 30) / 4.0 - 10);
    partition.overflow.clear();
    EXPECT_EQ(nodeEvoActionButtonRects(section, partition, 1.0).size(), 4u);
    EXPECT_EQ(nodeEvoActionRatio(QStringLiteral("NodeEvoSmallViewCard")), 2.0);
}

TEST_F(NodeEvoViewCardPaintTest, MovingFiguresTakeTheAccentWhileTheyCount) {
    const StockVo node = stock("Production");
    const NodeCardSize size = NodeCardSize::sized(0, 1);
    const NodeEvoViewCardLayout layout =
        nodeEvoViewCardLayout(1, CardLevel::normal, NodeType::Production, true);
    const QColor accent = NodeEvoStyles::fromName(node.type).accent;
    auto paint = [&](bool moving) {
        NodeEvoViewCardInput in;
        in.node = &node;
        in.stock = &node;
        in.now = kNow;
        // The bad stock counts from 12 towards 20; at rest it is drawn in the body colour.
        if (moving)
            in.quantityFrame = [](const NodeQuantityKey& key, const Decimal& value, const Decimal&) {
                NodeEvoQuantityFrame f;
                f.value = value;
                if (key.field == NodeQuantityField::badAmount && key.nodeId == QStringLiteral("n1")) {
                    f.value = Decimal(16);
                    f.tone = NodeEvoQuantityFrame::Tone::increase;
                }
                return f;
            };
        QImage image(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        paintNodeEvoViewCard(p, QRectF(0, 0, size.width, size.height), layout, in,
                             NodeEvoStyles::fromName(node.type));
        p.end();
        return image;
    };
    const NodeEvoCardSection* inv = layout.find(QStringLiteral("node-evo-inventory"));
    ASSERT_TRUE(inv);
    const QRectF inner = inv->rect.adjusted(12, 6, -12, -6);
    const double unit = inner.width() / 11;
    const QRectF badColumn(inner.left() + 5 * unit + 4, inner.top(), 3 * unit - 8, 60);
    const QImage resting = paint(false);
    const QImage moving = paint(true);
    save(moving, QStringLiteral("node_evo_Production_vertical_normal_motion.png"));
    EXPECT_EQ(countColor(resting, badColumn, accent.rgba()), 0);
    EXPECT_GT(countColor(moving, badColumn, accent.rgba()), 10);
}

}  // namespace

namespace {

class NodeEvoViewCardPreviewTest : public NodeEvoViewCardPaintTest {
protected:
    QImage renderWith(const StockVo& s, CardLevel level,
                      const std::function<void(NodeEvoViewCardInput&)>& adjust) {
        NodeCardContent content = nodeCardContent(s, 0);
        content.viewCard = nodeEvoViewCardLayout(1, level, NodeTypes::byName(*s.type), true);
        content.viewInput.node = &s;
        content.viewInput.stock = &s;
        content.viewInput.now = kNow;
        adjust(content.viewInput);
        const NodeCardSize size = NodeCardSize::sized(0, 1);
        QImage image(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        paintNodeEvoViewCard(p, QRectF(0, 0, size.width, size.height), *content.viewCard, content.viewInput,
                             NodeEvoStyles::fromName(s.type));
        p.end();
        return image;
    }
};

TEST_F(NodeEvoViewCardPreviewTest, TaskStructurePreviewShowsTheAddedTaskAndHidesTheRemovedOne) {
    StockVo s = stock("Cutting");
    s.taskList->resize(2);
    (*s.taskList)[0].id = QStringLiteral("T1");
    (*s.taskList)[1].id = QStringLiteral("T2");
    const NodeEvoViewCardLayout layout = nodeEvoViewCardLayout(1, CardLevel::normal, NodeType::Cutting, true);
    const NodeEvoCardSection* tasks = layout.find(QStringLiteral("node-evo-tasks"));
    ASSERT_TRUE(tasks);
    const auto section = [&](const QImage& image) { return image.copy(tasks->rect.toRect()); };
    const QImage plain = renderWith(s, CardLevel::normal, [](NodeEvoViewCardInput&) {});

    NodeTaskStructureImpact created;
    created.action = NodeTaskStructureAction::create;
    created.nodeId = QStringLiteral("n1");
    created.amount = Decimal(40);
    created.planTime = IsoDateTime::fromDateTime(kNow.addSecs(10 * 3600));
    const TaskVo preview = nodeEvoPreviewTask(created);
    EXPECT_EQ(preview.id, QStringLiteral("__node_evo_preview_task__n1"));
    EXPECT_EQ(preview.realAmount, Decimal(40));
    EXPECT_EQ(preview.lackedAmount(), Decimal(40));
    const QImage withCreated =
        renderWith(s, CardLevel::normal, [&](NodeEvoViewCardInput& in) { in.taskStructure = created; });
    EXPECT_NE(section(withCreated), section(plain));
    save(withCreated, QStringLiteral("node_evo_task_preview_created.png"));

    NodeTaskStructureImpact removed;
    removed.action = NodeTaskStructureAction::remove;
    removed.nodeId = QStringLiteral("n1");
    removed.taskId = QStringLiteral("T2");
    const QImage withRemoved =
        renderWith(s, CardLevel::normal, [&](NodeEvoViewCardInput& in) { in.taskStructure = removed; });
    EXPECT_NE(section(withRemoved), section(plain));
    // The same strip as a node that has only the first task (the title counts the server's list).
    StockVo one = s;
    one.taskList->resize(1);
    const QRect body = nodeEvoTaskBodyRect(tasks->rect).toRect();
    EXPECT_EQ(withRemoved.copy(body),
              renderWith(one, CardLevel::normal, [](NodeEvoViewCardInput&) {}).copy(body));

    // Another node's change leaves this card alone.
    created.nodeId = QStringLiteral("other");
    EXPECT_EQ(section(renderWith(s, CardLevel::normal,
                                 [&](NodeEvoViewCardInput& in) { in.taskStructure = created; })),
              section(plain));
}

TEST_F(NodeEvoViewCardPreviewTest, TaskTilesBarTheirDeadlinesAndPurchaseOnlyThoseNeedingAttention) {
    constexpr QRgb kOverdue = 0xFFE74C3C;
    constexpr QRgb kWarning = 0xFFF39C12;
    const struct {
        const char* type;
        bool normalBar;
    } cases[] = {{"Production", true}, {"Purchase", false}, {"Outsource", true}};
    for (const auto& c : cases) {
        StockVo s = stock(c.type);
        // In list order: due in 200 h (normal), overdue by 20 h, due in 71 h (warning).
        std::vector<TaskVo> tasks(3);
        const int hours[] = {200, -20, 71};
        for (int i = 0; i < 3; ++i) {
            tasks[size_t(i)].id = QStringLiteral("T%1").arg(i);
            tasks[size_t(i)].realAmount = Decimal(10);
            tasks[size_t(i)].planTime = IsoDateTime::fromDateTime(kNow.addSecs(hours[i] * 3600));
        }
        tasks[0].supplierId = QStringLiteral("S1");
        tasks[0].partnerId = QStringLiteral("P1");
        s.taskList = tasks;
        const std::optional<NodeType> type = NodeTypes::byName(QString::fromUtf8(c.type));
        const NodeEvoViewCardLayout layout = nodeEvoViewCardLayout(1, CardLevel::normal, type, true);
        const QRectF body = nodeEvoTaskBodyRect(layout.find(QStringLiteral("node-evo-tasks"))->rect);
        const NodeEvoTaskStrip strip = nodeEvoTaskStrip(body, 3, 0);
        const auto bar = [&](size_t i) {
            const QRectF t = strip.tiles[i];
            return QRectF(t.left() + 3, t.top() + 10, 5, t.height() - 20);
        };
        // Purchase tiles name the supplier, outsourcing tiles the partner, the others neither.
        QStringList asked;
        const QImage image = renderWith(s, CardLevel::normal, [&](NodeEvoViewCardInput& in) {
            in.dictionaryName = [&](const QString& dictionary, const QString& id) -> std::optional<QString> {
                asked << dictionary + u':' + id;
                return id == u"S1" ? QStringLiteral("华东钢材供应") : QStringLiteral("精工协作厂");
            };
        });
        save(image, QStringLiteral("node_evo_%1_task_tiles.png").arg(QString::fromUtf8(c.type)));
        const QString expected = type == NodeType::Purchase    ? QStringLiteral("supplier:S1")
                                 : type == NodeType::Outsource ? QStringLiteral("partner:P1")
                                                               : QString();
        EXPECT_EQ(asked.contains(expected), !expected.isEmpty()) << c.type;
        EXPECT_EQ(asked.isEmpty(), expected.isEmpty()) << c.type;
        const QRgb accent = NodeEvoStyles::fromName(s.type).accent.rgb();
        EXPECT_EQ(countColor(image, bar(0), accent) > 10, c.normalBar) << c.type;
        EXPECT_GT(countColor(image, bar(1), kOverdue), 10) << c.type;
        EXPECT_GT(countColor(image, bar(2), kWarning), 10) << c.type;
        EXPECT_EQ(countColor(image, bar(2), kOverdue), 0) << c.type;
    }
}

TEST(NodeEvoViewCardPainterTest, TaskTotalsInTheNodesUnitAndABareZeroInTheSummary) {
    const struct {
        const char* total;
        bool hasTasks;
        int unitQuantity;
        const char* unit;
        bool plainZero;
        const char* text;
    } cases[] = {
        {"0", false, 1, "件", true, "0"},     // the mid cards' summary of a node without tasks
        {"0", false, 1, "件", false, "0件"},  // the task section keeps the unit
        {"0", false, 1, "", false, "0"},
        {"0", true, 1, "件", true, "0件"},  // tasks that are all done still name the unit
        {"30", true, 10, "箱", true, "3箱"},
        {"25", true, 10, "箱", false, "2.5箱"},
        {"1", true, 3, "", false, "0.33"},  // two decimals
    };
    for (const auto& c : cases)
        EXPECT_EQ(nodeEvoTaskTotalText(Decimal::parse(QString::fromUtf8(c.total)), c.hasTasks,
                                       Decimal(c.unitQuantity), QString::fromUtf8(c.unit), c.plainZero),
                  QString::fromUtf8(c.text))
            << c.total << "/" << c.unitQuantity << " " << c.plainZero;
}

TEST(NodeEvoViewCardPainterTest, TheTaskStripOffersMoreOnlyBeyondThreeTiles) {
    for (const NodeType type : {NodeType::Production, NodeType::Purchase, NodeType::Cutting}) {
        const NodeEvoViewCardLayout layout = nodeEvoViewCardLayout(1, CardLevel::normal, type, true);
        const QRectF body = nodeEvoTaskBodyRect(layout.find(QStringLiteral("node-evo-tasks"))->rect);
        EXPECT_FALSE(nodeEvoTaskStrip(body, 3, 0).more) << int(type);
        EXPECT_TRUE(nodeEvoTaskStrip(body, 4, 0).more) << int(type);
    }
    // A body of exactly three tiles and two gaps.
    const QRectF body(10, 0, 3 * 104 + 2 * 8, 60);
    const struct {
        size_t count;
        double offset;
        bool back;
        bool more;
        double maxOffset;
        double forward;
        double backward;
    } cases[] = {
        {0, 0, false, false, 0, 0, 0},
        {3, 0, false, false, 0, 0, 0},
        {4, 0, false, true, 112, 112, 0},
        {4, 112, true, false, 112, 112, 0},
        {10, 0, false, true, 784, 336, 0},
        {10, 336, true, true, 784, 672, 0},
        {10, 700, true, true, 784, 784, 364},
        {10, 900, true, false, 784, 784, 448},  // beyond the end: clamped
    };
    for (const auto& c : cases) {
        const NodeEvoTaskStrip strip = nodeEvoTaskStrip(body, c.count, c.offset);
        const double at = std::min(c.offset, strip.maxOffset);
        EXPECT_EQ(strip.tiles.size(), c.count);
        EXPECT_EQ(strip.back.has_value(), c.back) << c.count << " at " << c.offset;
        EXPECT_EQ(strip.more.has_value(), c.more) << c.count << " at " << c.offset;
        EXPECT_EQ(strip.maxOffset, c.maxOffset) << c.count;
        EXPECT_EQ(nodeEvoTaskScrollTarget(at, strip.maxOffset, true), c.forward)
            << c.count << " at " << c.offset;
        EXPECT_EQ(nodeEvoTaskScrollTarget(at, strip.maxOffset, false), c.backward)
            << c.count << " at " << c.offset;
        if (c.count > 1) {
            EXPECT_EQ(strip.tiles[0].left(), body.left() - at);
            EXPECT_EQ(strip.tiles[1].left() - strip.tiles[0].right(), 8);
            EXPECT_EQ(strip.tiles[0].width(), 104);
        }
    }
}

TEST_F(NodeEvoViewCardPreviewTest, ATaskTileCountsInTheTasksOwnUnit) {
    StockVo s = stock("Production");
    std::vector<TaskVo> tasks(1);
    tasks[0].id = QStringLiteral("T1");
    tasks[0].realAmount = Decimal(120);
    s.taskList = tasks;
    const NodeEvoViewCardLayout layout =
        nodeEvoViewCardLayout(1, CardLevel::normal, NodeType::Production, true);
    const QRectF body = nodeEvoTaskBodyRect(layout.find(QStringLiteral("node-evo-tasks"))->rect);
    const QRect tile = nodeEvoTaskStrip(body, 1, 0).tiles[0].toRect();
    const auto render = [&](std::optional<QString> unitId, Decimal taskUnit, Decimal nodeUnit) {
        StockVo copy = s;
        (*copy.taskList)[0].unitId = unitId;
        return renderWith(copy, CardLevel::normal,
                          [&](NodeEvoViewCardInput& in) {
                              in.unitQuantity = nodeUnit;
                              in.taskUnitQuantity = [taskUnit](const QString& id) -> std::optional<Decimal> {
                                  return id == u"box" ? std::optional<Decimal>(taskUnit) : std::nullopt;
                              };
                          })
            .copy(tile);
    };
    // 120 in boxes of 12 reads 10, as does 120 in a node unit of 12 for a task without a unit.
    EXPECT_EQ(render(QStringLiteral("box"), Decimal(12), Decimal(1)),
              render(std::nullopt, Decimal(1), Decimal(12)));
    EXPECT_NE(render(QStringLiteral("box"), Decimal(12), Decimal(1)),
              render(std::nullopt, Decimal(1), Decimal(1)));
    // An unknown unit falls back to the node's.
    EXPECT_EQ(render(QStringLiteral("lost"), Decimal(12), Decimal(1)),
              render(std::nullopt, Decimal(1), Decimal(1)));
}

// Each figure counts in steps of the unit it is shown in: stock and task totals in the node's
// unit, a tile's remaining quantity in its task's unit (the node's when the task has none).
TEST_F(NodeEvoViewCardPreviewTest, MotionsStepInTheUnitTheFigureIsShownIn) {
    StockVo s = stock("Production");
    std::vector<TaskVo> tasks(2);
    tasks[0].id = QStringLiteral("T-box");
    tasks[0].unitId = QStringLiteral("box");
    tasks[0].realAmount = Decimal(120);
    tasks[1].id = QStringLiteral("T-plain");
    tasks[1].realAmount = Decimal(30);
    s.taskList = tasks;
    QMap<QString, Decimal> steps;
    renderWith(s, CardLevel::normal, [&](NodeEvoViewCardInput& in) {
        in.unitQuantity = Decimal(12);
        in.taskUnitQuantity = [](const QString& id) -> std::optional<Decimal> {
            return id == u"box" ? std::optional<Decimal>(Decimal(6)) : std::nullopt;
        };
        in.quantityFrame = [&steps](const NodeQuantityKey& key, const Decimal& value, const Decimal& step) {
            steps.insert(QString::number(int(key.field)) + u'/' + key.taskId.value_or(QString()), step);
            NodeEvoQuantityFrame f;
            f.value = value;
            return f;
        };
    });
    const auto stepOf = [&](NodeQuantityField field, const QString& taskId = {}) {
        const QString key = QString::number(int(field)) + u'/' + taskId;
        EXPECT_TRUE(steps.contains(key)) << key.toStdString();
        return steps.value(key);
    };
    EXPECT_EQ(stepOf(NodeQuantityField::stockAmount), Decimal(12));
    EXPECT_EQ(stepOf(NodeQuantityField::taskTotal), Decimal(12));
    EXPECT_EQ(stepOf(NodeQuantityField::taskCount), Decimal(1));
    EXPECT_EQ(stepOf(NodeQuantityField::taskRemaining, QStringLiteral("T-box")), Decimal(6));
    EXPECT_EQ(stepOf(NodeQuantityField::taskRemaining, QStringLiteral("T-plain")), Decimal(12));
}

// With dispatch tooling shown, every tile names its task's tooling above the quantity.
TEST_F(NodeEvoViewCardPreviewTest, TaskTilesShowTheToolingSummaryWhenTheTenantShowsTooling) {
    for (const char* type : {"Production", "Purchase"}) {
        StockVo s = stock(type);
        s.taskList->resize(2);
        (*s.taskList)[0].id = QStringLiteral("T1");
        (*s.taskList)[1].id = QStringLiteral("T2");
        const NodeEvoViewCardLayout layout =
            nodeEvoViewCardLayout(1, CardLevel::normal, NodeTypes::byName(*s.type), true);
        const QRect tile =
            nodeEvoTaskStrip(nodeEvoTaskBodyRect(layout.find(QStringLiteral("node-evo-tasks"))->rect), 2, 0)
                .tiles[0]
                .toRect();
        const QRect top(tile.left() + 10, tile.top() + 4, tile.width() - 16, 14);
        QStringList summarised;
        const QImage with = renderWith(s, CardLevel::normal, [&](NodeEvoViewCardInput& in) {
            in.taskToolingSummary = [&summarised](const TaskVo& task) {
                summarised << task.id.value_or(QString());
                return QStringLiteral("已选工装：压铸模A");
            };
        });
        const QImage without = renderWith(s, CardLevel::normal, [](NodeEvoViewCardInput&) {});
        save(with, QStringLiteral("node_evo_%1_task_tooling.png").arg(QString::fromUtf8(type)));
        EXPECT_EQ(summarised, (QStringList{QStringLiteral("T1"), QStringLiteral("T2")})) << type;
        // The summary takes the tile's top line and pushes the rest down.
        EXPECT_NE(with.copy(top), without.copy(top)) << type;
        const QRect rest(tile.left(), top.bottom() + 1, tile.width(), tile.bottom() - top.bottom());
        EXPECT_NE(with.copy(rest), without.copy(rest)) << type;
    }
}

TEST_F(NodeEvoViewCardPreviewTest, TheLoadedThumbnailFillsTheCoverSquare) {
    const StockVo s = stock("Production");
    QImage thumbnail(40, 40, QImage::Format_ARGB32);
    thumbnail.fill(QColor::fromRgba(0xFF12AB34));
    const NodeEvoViewCardLayout layout =
        nodeEvoViewCardLayout(1, CardLevel::normal, NodeType::Production, true);
    const NodeEvoCardSection* identity = layout.find(QStringLiteral("node-evo-identity"));
    ASSERT_TRUE(identity);
    const QRectF cover = nodeEvoIdentityCoverRect(layout, identity->rect);
    EXPECT_DOUBLE_EQ(cover.width(), 58);
    const QImage without = renderWith(s, CardLevel::normal, [](NodeEvoViewCardInput&) {});
    const QImage with =
        renderWith(s, CardLevel::normal, [&](NodeEvoViewCardInput& in) { in.cover = thumbnail; });
    EXPECT_EQ(countColor(without, cover, 0xFF12AB34), 0);
    EXPECT_GT(countColor(with, cover, 0xFF12AB34), int(cover.width() * cover.height() * 0.8));
    save(with, QStringLiteral("node_evo_cover_thumbnail.png"));
}

}  // namespace
