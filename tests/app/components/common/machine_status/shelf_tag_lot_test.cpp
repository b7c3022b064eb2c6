#include "components/common/machine_status/shelf_tag_lot_aggregator.h"
#include "components/common/machine_status/shelf_tag_lot_layout_resolver.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

BizTagVo lotTag(const QString& id, std::optional<QString> batchId = std::nullopt,
                std::optional<Decimal> number = std::nullopt) {
    BizTagVo tag;
    tag.id = id;
    tag.belongItemId = u"item"_qs;
    tag.nodeId = u"n1"_qs;
    tag.batchId = std::move(batchId);
    tag.number = number;
    tag.shelfId = u"s1"_qs;
    return tag;
}

QStringList lotKeys(const std::vector<ShelfTagLotSummary>& lots) {
    QStringList keys;
    for (const auto& lot : lots)
        keys.append(lot.batchText());
    return keys;
}

}  // namespace

TEST(ShelfTagLotAggregatorTest, EmptyInputsAndTheShelfFilter) {
    EXPECT_TRUE(ShelfTagLotAggregator::aggregate({}).empty());
    const std::vector<BizTagVo> tags = {lotTag(u"t1"_qs), lotTag(u"t2"_qs)};
    EXPECT_TRUE(ShelfTagLotAggregator::aggregate(tags, u"other"_qs).empty());
    EXPECT_TRUE(ShelfTagLotAggregator::aggregate(tags, u" s1"_qs).empty());  // exact, untrimmed
    EXPECT_EQ(ShelfTagLotAggregator::aggregate(tags, u""_qs).size(), 1u);
    auto elsewhere = lotTag(u"t0"_qs, u"B9"_qs);
    elsewhere.shelfId = u"s2"_qs;
    const auto lots = ShelfTagLotAggregator::aggregate({elsewhere, lotTag(u"t1"_qs)}, u"s1"_qs);
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_EQ(lots[0].order, 1);  // counted over the whole input
}

TEST(ShelfTagLotAggregatorTest, LotKeysGroupTheRightTags) {
    struct Case {
        const char* name;
        std::function<void(BizTagVo&, BizTagVo&)> shape;
        std::size_t lots;
    };
    const std::vector<Case> cases = {
        {"blanks around the node id", [](auto& a, auto&) { a.nodeId = u" n1 "_qs; }, 1},
        {"batch id and batch code name one batch",
         [](auto& a, auto& b) {
             a.batchId = u"B1"_qs;
             b.batchCode = u"B1"_qs;
         },
         1},
        {"no batch, different tasks",
         [](auto& a, auto& b) {
             a.taskId = u"T1"_qs;
             b.taskId = u"T2"_qs;
         },
         2},
        {"common batch, different tasks",
         [](auto& a, auto& b) {
             a.taskId = u"T1"_qs;
             b.taskId = u"T2"_qs;
             a.batchId = b.batchId = u"B"_qs;
         },
         1},
        {"different status", [](auto& a, auto&) { a.tagStatusType = u"Task"_qs; }, 2},
        {"different unit", [](auto& a, auto&) { a.unitId = u"kg"_qs; }, 2},
        {"different next node", [](auto& a, auto&) { a.nextNodeId = u"n2"_qs; }, 2},
        {"different partner", [](auto& a, auto&) { a.partnerId = u"p"_qs; }, 2},
        {"different part", [](auto& a, auto&) { a.partName = u"lid"_qs; }, 2},
    };
    for (const Case& c : cases) {
        BizTagVo a = lotTag(u"a"_qs);
        BizTagVo b = lotTag(u"b"_qs);
        c.shape(a, b);
        const auto lots = ShelfTagLotAggregator::aggregate({a, b});
        EXPECT_EQ(lots.size(), c.lots) << c.name;
    }
    BizTagVo spaced = lotTag(u"a"_qs);
    spaced.nodeId = u" n1 "_qs;
    const auto lots = ShelfTagLotAggregator::aggregate({spaced, lotTag(u"b"_qs)});
    EXPECT_EQ(lots[0].nodeId, u" n1 ");  // the first tag's untrimmed value
}

TEST(ShelfTagLotAggregatorTest, DerivedTexts) {
    const auto unknown = ShelfTagLotAggregator::aggregate({lotTag(u"a"_qs), lotTag(u"b"_qs)});
    EXPECT_EQ(unknown[0].quantity, Decimal(0));
    EXPECT_FALSE(unknown[0].hasKnownNumber());
    EXPECT_EQ(unknown[0].quantityText(), u"数量未知");
    const auto zero = ShelfTagLotAggregator::aggregate({lotTag(u"a"_qs, std::nullopt, Decimal(0))});
    EXPECT_EQ(zero[0].quantityText(), u"0");
    const auto sum =
        ShelfTagLotAggregator::aggregate({lotTag(u"a"_qs, std::nullopt, Decimal::parse(u"1.25")),
                                          lotTag(u"b"_qs, std::nullopt, Decimal::parse(u"0.00004"))});
    EXPECT_EQ(sum[0].quantityText(), u"1.25");

    BizTagVo purchase = lotTag(u"p"_qs);
    purchase.nodeType = u"Purchase"_qs;
    purchase.nodeName = u"  "_qs;
    BizTagVo named = lotTag(u"q"_qs);
    named.nodeName = u" 钢板 "_qs;
    const auto lots = ShelfTagLotAggregator::aggregate({purchase, named});
    ASSERT_EQ(lots.size(), 1u);
    EXPECT_TRUE(lots[0].isPurchase());
    EXPECT_EQ(lots[0].nodeName, u"钢板");  // first non-blank, trimmed
    EXPECT_EQ(lots[0].purchaseProductName(), u"钢板");
    const auto blank = ShelfTagLotAggregator::aggregate({purchase});
    EXPECT_FALSE(blank[0].purchaseProductName().has_value());
    EXPECT_EQ(blank[0].nodeText(), u"节点未知");

    BizTagVo batched = lotTag(u"x"_qs, u" B7 "_qs);
    EXPECT_EQ(ShelfTagLotAggregator::aggregate({batched})[0].reconciliationKey(), u"n1::B7");
    BizTagVo defaultBatch = lotTag(u"y"_qs, u"B7"_qs);
    defaultBatch.defaultBatch = true;
    EXPECT_EQ(ShelfTagLotAggregator::aggregate({batched, defaultBatch})[0].reconciliationKey(), u"n1::");
}

TEST(ShelfTagLotAggregatorTest, SortByQuantityThenCountThenBatchTextDescendingThenOrder) {
    const std::vector<BizTagVo> tags = {
        lotTag(u"1"_qs, u"A9"_qs, Decimal(5)), lotTag(u"2"_qs, u"B10"_qs, Decimal(5)),
        lotTag(u"3"_qs, u"B2"_qs, Decimal(5)), lotTag(u"4"_qs, u"Z"_qs, Decimal(2)),
        lotTag(u"5"_qs, u"Z"_qs, Decimal(3)),  lotTag(u"6"_qs, u"C"_qs, Decimal(9)),
        lotTag(u"7"_qs, u"Y"_qs, Decimal(4)),  lotTag(u"8"_qs, u"Y"_qs, Decimal(1)),
    };
    const auto lots = ShelfTagLotAggregator::aggregate(tags);
    EXPECT_EQ(lotKeys(lots), (QStringList{u"C"_qs, u"Z"_qs, u"Y"_qs, u"B2"_qs, u"B10"_qs, u"A9"_qs}));
    const auto source = ShelfTagLotAggregator::aggregate(tags, std::nullopt, ShelfTagLotSort::sourceOrder);
    EXPECT_EQ(lotKeys(source), (QStringList{u"A9"_qs, u"B10"_qs, u"B2"_qs, u"Z"_qs, u"C"_qs, u"Y"_qs}));
    // Same quantity, count and batch text: first occurrence first.
    BizTagVo first = lotTag(u"a"_qs, std::nullopt, Decimal(1));
    first.taskId = u"T1"_qs;
    BizTagVo second = lotTag(u"b"_qs, std::nullopt, Decimal(1));
    second.taskId = u"T2"_qs;
    const auto ties = ShelfTagLotAggregator::aggregate({first, second});
    EXPECT_EQ(ties[0].order, 0);
    EXPECT_EQ(ties[1].order, 1);
}

// ---------------------------------------------------------------- layout plan

TEST(ShelfTagLotLayoutResolverTest, PlansForTheNamedBoxes) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    using O = ShelfTagLotOverflowMode;
    using D = ShelfTagLotDensity;
    struct Case {
        int lots;
        QSizeF box;
        std::optional<D> density;
        QSizeF card;
        int visible;
        O overflow;
    };
    const std::vector<Case> cases = {
        {0, {500, 500}, std::nullopt, {0, 0}, 0, O::none},
        {3, {inf, 100}, std::nullopt, {0, 0}, 0, O::headerBadge},
        {3, {-5, -5}, std::nullopt, {0, 0}, 0, O::headerBadge},
        {1, {71, 100}, std::nullopt, {0, 0}, 0, O::headerBadge},
        {1, {72, 18}, std::nullopt, {0, 0}, 0, O::fallbackStrip},
        {1, {72, 42}, D::compact, {72, 42}, 1, O::none},
        {1, {72, 34}, D::compact, {72, 34}, 1, O::none},  // relaxed only
        {1, {200, 120}, D::comfortable, {172, 96}, 1, O::none},
    };
    for (const Case& c : cases) {
        const auto plan = ShelfTagLotLayoutResolver::resolve(c.lots, c.box);
        EXPECT_EQ(plan.density, c.density) << plan.toString().toStdString();
        EXPECT_EQ(plan.cardSize, c.card) << plan.toString().toStdString();
        EXPECT_EQ(plan.visible, c.visible) << plan.toString().toStdString();
        EXPECT_EQ(plan.overflow, c.overflow) << plan.toString().toStdString();
    }
}

TEST(ShelfTagLotLayoutResolverTest, OverflowModes) {
    // Room for one compact card only: the one card carries the badge.
    const auto single = ShelfTagLotLayoutResolver::resolve(4, QSizeF(80, 44));
    EXPECT_EQ(single.overflow, ShelfTagLotOverflowMode::inlineBadge);
    EXPECT_EQ(single.visible, 1);
    EXPECT_EQ(single.capacity, 1);
    // A grid too small for every lot: the last cell is the full-list tile.
    const auto grid = ShelfTagLotLayoutResolver::resolve(40, QSizeF(300, 200));
    EXPECT_EQ(grid.overflow, ShelfTagLotOverflowMode::separateTile);
    EXPECT_EQ(grid.visible, grid.capacity - 1);
    EXPECT_EQ(grid.capacity, grid.columns * grid.rows);
    const auto fits = ShelfTagLotLayoutResolver::resolve(4, QSizeF(400, 200));
    EXPECT_EQ(fits.overflow, ShelfTagLotOverflowMode::none);
    EXPECT_EQ(fits.visible, 4);
}

TEST(ShelfTagLotLayoutResolverTest, AddingLotsNeverGrowsTheCards) {
    for (const QSizeF box : {QSizeF(300, 200), QSizeF(160, 90), QSizeF(520, 330), QSizeF(90, 300)}) {
        double previous = std::numeric_limits<double>::infinity();
        for (int lots = 1; lots <= 30; ++lots) {
            const auto plan = ShelfTagLotLayoutResolver::resolve(lots, box);
            if (!plan.density)
                break;
            const double area = plan.cardSize.width() * plan.cardSize.height();
            EXPECT_LE(area, previous + 1e-9) << lots << " lots in " << box.width() << "x" << box.height();
            previous = area;
        }
    }
}

TEST(ShelfTagLotLayoutResolverTest, CardMetricsThresholds) {
    const auto plan = [](ShelfTagLotDensity density, double w, double h) {
        ShelfTagLotLayoutPlan p;
        p.density = density;
        p.cardSize = QSizeF(w, h);
        return ShelfTagLotCardMetrics::fromPlan(p);
    };
    EXPECT_EQ(plan(ShelfTagLotDensity::standard, 120, 55).titleMaxLines, 1);
    EXPECT_EQ(plan(ShelfTagLotDensity::standard, 120, 56).titleMaxLines, 2);
    EXPECT_EQ(plan(ShelfTagLotDensity::comfortable, 120, 50).titleMaxLines, 2);
    const auto low = plan(ShelfTagLotDensity::compact, 120, 41.9);
    EXPECT_FALSE(low.showNode || low.showBatch || low.showTagCount || low.showPartLine);
    const auto mid = plan(ShelfTagLotDensity::compact, 100, 42);
    EXPECT_TRUE(mid.showNode);
    EXPECT_TRUE(mid.showBatch);
    EXPECT_FALSE(mid.showTagCount);
    EXPECT_EQ(mid.padding, QMarginsF(4, 3, 4, 3));
    const auto wide = plan(ShelfTagLotDensity::standard, 112, 60);
    EXPECT_TRUE(wide.showPartLine && wide.showNode && wide.showBatch && wide.showTagCount);
    EXPECT_EQ(plan(ShelfTagLotDensity::standard, 87, 60).showBatch, false);
    const auto expanded = ShelfTagLotCardMetrics::expanded();
    EXPECT_EQ(expanded.cardSize, QSizeF(220, 76));
    EXPECT_EQ(expanded.metaFontSize, 9.5);
    EXPECT_EQ(expanded.titleMaxLines, 1);
}
