#include "components/common/machine_status/machine_floor_plan_scene.h"
#include "components/common/machine_status/machine_floor_plan_painter.h"
#include "components/common/machine_status/machine_status_global_query_matcher.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

JsonObject sceneTagJson(const QString& id, const QString& node, std::optional<QString> batch = std::nullopt,
                        const QString& shelfId = u"s1"_qs) {
    BizTagVo tag;
    tag.id = id;
    tag.nodeId = node;
    tag.batchId = std::move(batch);
    tag.shelfId = shelfId;
    tag.belongItemId = u"i1"_qs;
    tag.number = Decimal(1);
    return tag.toJson().toObject();
}

ShelfVo sceneShelf(const QString& id, std::optional<QString> group = std::nullopt,
                   std::optional<qint64> column = {}, std::optional<qint64> row = {}) {
    ShelfVo shelf;
    shelf.id = id;
    shelf.name = id;
    shelf.layoutGroupId = std::move(group);
    shelf.layoutColumn = column;
    shelf.layoutRow = row;
    shelf.layoutX = 1000;
    shelf.layoutY = 100;
    shelf.layoutWidth = 200;
    shelf.layoutHeight = 120;
    return shelf;
}

MachineFloorPlanInputs sceneInputs() {
    MachineFloorPlanInputs in;
    MachineAreaRegionVo region;
    region.id = u"r1"_qs;
    region.layoutX = 0;
    region.layoutY = 0;
    region.layoutWidth = 1900;
    region.layoutHeight = 1100;
    in.areaRegions = std::vector<MachineAreaRegionVo>{region};
    ShelfLayoutGroupVo group;
    group.id = u"g1"_qs;
    group.prefix = u"A"_qs;
    group.columnCount = 2;
    group.rowCount = 1;
    group.layoutX = 100;
    group.layoutY = 100;
    group.layoutWidth = 400;
    group.layoutHeight = 200;
    in.shelfLayoutGroups = std::vector<ShelfLayoutGroupVo>{group};
    ShelfVo cellShelf = sceneShelf(u"c1"_qs, u"g1"_qs, 1, 1);
    cellShelf.tagList = std::vector<JsonObject>{sceneTagJson(u"t1"_qs, u"n1"_qs, u"B1"_qs, u"c1"_qs)};
    ShelfVo standalone = sceneShelf(u"s1"_qs);
    standalone.tagList = std::vector<JsonObject>{sceneTagJson(u"t2"_qs, u"n1"_qs, u"B1"_qs),
                                                 sceneTagJson(u"t3"_qs, u"n2"_qs, u"B2"_qs)};
    in.shelves = std::vector<ShelfVo>{cellShelf, standalone};
    in.standaloneShelves = std::vector<ShelfVo>{standalone};
    MachineVo machine;
    machine.id = u"m1"_qs;
    machine.layoutX = 1000;
    machine.layoutY = 100;
    in.machines = std::vector<MachineVo>{machine};
    return in;
}

const FloorPlanItem& sceneItem(const MachineFloorPlanScene& scene, FloorPlanItemKind kind,
                               const QString& id) {
    for (const auto& item : scene.items()) {
        if (item.kind == kind && item.id == id)
            return item;
    }
    throw std::logic_error("no item");
}

}  // namespace

TEST(MachineFloorPlanPainterTest, GateBarsAndRepaint) {
    struct Case {
        QString direction;
        QSizeF size;
        QRectF gate;
    };
    const std::vector<Case> cases = {
        {u"south"_qs, {2000, 1200}, {910, 1182, 180, 18}}, {u"east"_qs, {2000, 1200}, {1982, 510, 18, 180}},
        {u"west"_qs, {2000, 1200}, {0, 510, 18, 180}},     {u"north"_qs, {2000, 1200}, {910, 0, 180, 18}},
        {u"sideways"_qs, {800, 480}, {310, 462, 180, 18}}, {u"south"_qs, {0, 480}, {0, 480, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MachineFloorPlanPainter(c.size.width(), c.size.height(), c.direction).gateRect(c.size),
                  c.gate)
            << c.direction.toStdString();

    const MachineFloorPlanPainter base(2000, 1200, u"south"_qs);
    EXPECT_FALSE(MachineFloorPlanPainter(2000, 1200, u"south"_qs).shouldRepaint(base));
    EXPECT_TRUE(MachineFloorPlanPainter(2000, 1200, u"east"_qs).shouldRepaint(base));
    EXPECT_TRUE(MachineFloorPlanPainter(2000, 1300, u"south"_qs).shouldRepaint(base));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(MachineFloorPlanPainter(nan, 1200, u"south"_qs)
                    .shouldRepaint(MachineFloorPlanPainter(nan, 1200, u"south"_qs)));
}

TEST(MachineFloorPlanPainterTest, PaintsGridOutlineAndGate) {
    QImage image(2001, 1201, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        MachineFloorPlanPainter(2000, 1200, u"south"_qs).paint(painter, QSizeF(2000, 1200));
    }
    const QColor grid(0xE2, 0xE8, 0xF0);
    int verticalLines = 0;
    for (int x = 0; x <= 2000; ++x) {
        if (image.pixelColor(x, 600) == grid)
            ++verticalLines;
    }
    // 0 and 2000 lie under the outline: the 24 lines between are grey-blue.
    EXPECT_EQ(verticalLines, 24);
    EXPECT_EQ(image.pixelColor(1000, 1190), QColor(0x1D, 0x4E, 0xD8));
    EXPECT_EQ(image.pixelColor(0, 600), QColor(0x94, 0xA3, 0xB8));
    EXPECT_EQ(image.pixelColor(1000, 1100), QColor(Qt::white));
}

TEST(MachineFloorPlanSceneTest, ColorFromHex) {
    const QColor fallback(0x34, 0x7D, 0xE4);
    const std::vector<std::pair<std::optional<QString>, QColor>> cases = {
        {u"#10A0FF"_qs, QColor(0x10, 0xA0, 0xFF)},
        {u"10a0ff"_qs, QColor(0x10, 0xA0, 0xFF)},
        {u"10#a0ff"_qs, QColor(0x10, 0xA0, 0xFF)},
        {u"#abc"_qs, fallback},
        {u"#aabbccdd"_qs, fallback},
        {std::nullopt, fallback},
        {u"#gg0000"_qs, fallback},
    };
    for (const auto& [text, color] : cases)
        EXPECT_EQ(MachineFloorPlanScene::colorFromHex(text), color)
            << text.value_or(u"null"_qs).toStdString();
}

TEST(MachineFloorPlanSceneTest, LayersDimmingAndFocus) {
    auto in = sceneInputs();
    auto scene = MachineFloorPlanScene::build(in);
    // Regions, then the group and its cells, then standalone shelves, then machines.
    std::vector<FloorPlanItemKind> kinds;
    for (const auto& item : scene.items())
        kinds.push_back(item.kind);
    EXPECT_EQ(kinds, (std::vector<FloorPlanItemKind>{
                         FloorPlanItemKind::region, FloorPlanItemKind::shelfGroup,
                         FloorPlanItemKind::groupCell, FloorPlanItemKind::groupCell,
                         FloorPlanItemKind::standaloneShelf, FloorPlanItemKind::machine}));
    const auto& emptyCell = scene.items()[3];
    EXPECT_EQ(emptyCell.id, u"");
    EXPECT_EQ(emptyCell.content->label, u"A2");
    EXPECT_TRUE(emptyCell.content->lots.empty());
    EXPECT_EQ(emptyCell.content->statText, u"");
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::standaloneShelf, u"s1"_qs).content->statText, u"2批/2签");

    in.isTaskDragActive = true;
    scene = MachineFloorPlanScene::build(in);
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::shelfGroup, u"g1"_qs).opacity, 0.42);
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::standaloneShelf, u"s1"_qs).opacity, 0.42);
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::machine, u"m1"_qs).opacity, 1);

    // A search dims non-matching shelves, but not one holding the focused group's tags.
    in.isTaskDragActive = false;
    in.hasKeywords = true;
    in.matchedShelfIds = {u"c1"_qs};
    scene = MachineFloorPlanScene::build(in);
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::standaloneShelf, u"s1"_qs).opacity, 0.42);
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::groupCell, u"c1"_qs).opacity, 1);
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::groupCell, u"c1"_qs).border, QColor(0x4D, 0x8D, 0xFF));
    in.reconciliationFocusActive = true;
    in.focusedShelfIds = {u"s1"_qs};
    in.focusedReconciliationKey = u"n1::B1"_qs;
    in.conflictKeys = {u"n1::B1"_qs};
    scene = MachineFloorPlanScene::build(in);
    const auto& focused = sceneItem(scene, FloorPlanItemKind::standaloneShelf, u"s1"_qs);
    EXPECT_EQ(focused.opacity, 1);
    EXPECT_EQ(focused.border, QColor(0xE8, 0xA5, 0xA0));
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::groupCell, u"c1"_qs).opacity,
              0.42);  // matched but not focused
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::region, u"r1"_qs).opacity, 0.42);
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::machine, u"m1"_qs).opacity, 0.42);
    EXPECT_LT(sceneItem(scene, FloorPlanItemKind::shelfGroup, u"g1"_qs).border.alphaF(), 0.31);
    // Only the focused lot stays opaque.
    const auto& flow = focused.content->flow;
    ASSERT_EQ(flow.cards.size(), 2u);
    for (const auto& card : flow.cards) {
        const bool isFocused = focused.content->lots[card.lotIndex].reconciliationKey() == u"n1::B1";
        EXPECT_EQ(card.opacity, isFocused ? 1 : 0.42);
        EXPECT_EQ(card.mark,
                  isFocused ? ShelfTagReconciliationMark::conflict : ShelfTagReconciliationMark::none);
    }
    EXPECT_NE(scene.findByKey(u"reconciliation-shelf-opacity-s1"_qs), nullptr);

    in.showShelfLayer = false;
    scene = MachineFloorPlanScene::build(in);
    EXPECT_EQ(scene.items().size(), 2u);
}

TEST(MachineFloorPlanSceneTest, HeaderTiersByBoxHeight) {
    struct Case {
        double height;
        double header;
        double title;
    };
    for (const Case& c : std::vector<Case>{{63.9, 18, 9.5}, {64, 22, 10.5}, {159, 22, 10.5}, {160, 26, 12}}) {
        const auto content =
            FloorPlanShelfContent::of(nullptr, u"库位"_qs, QRectF(0, 0, 200, c.height), {}, {});
        EXPECT_EQ(content.headerHeight, c.header) << c.height;
        EXPECT_EQ(content.titleSize, c.title) << c.height;
    }
    // Too small for any lot: the header badge counts them and opens the detail.
    ShelfVo tiny = sceneShelf(u"s9"_qs);
    tiny.tagList = std::vector<JsonObject>{sceneTagJson(u"t"_qs, u"n"_qs, std::nullopt, u"s9"_qs)};
    const auto content = FloorPlanShelfContent::of(&tiny, u"库位"_qs, QRectF(0, 0, 8, 26), {u"t"_qs}, {});
    EXPECT_EQ(content.lotArea.size(), QSizeF(0, 0));
    EXPECT_EQ(content.plan.overflow, ShelfTagLotOverflowMode::headerBadge);
    EXPECT_EQ(content.badgeKey, u"shelf-lot-header-overflow-matched");
    EXPECT_EQ(content.label, u"s9");
}

TEST(MachineFloorPlanSceneTest, TapsPassThroughBoxesWithoutActions) {
    using T = MachineFloorPlanHit::Target;
    auto in = sceneInputs();
    MachineFloorPlanCallbacks cb;
    cb.onShelfLayoutGroupTap = [](const QString&) {};
    cb.onAreaRegionTap = [](const QString&) {};
    cb.onShelfSelected = [](const QString&) {};
    auto scene = MachineFloorPlanScene::build(in);
    const auto noMachine = [](std::size_t, QPointF) { return false; };
    struct Case {
        const char* name;
        bool editing;
        QPointF point;
        T target;
        QString id;
    };
    const std::vector<Case> cases = {
        {"view: region takes no tap", false, {50, 50}, T::background, {}},
        {"edit: region selects", true, {50, 50}, T::region, u"r1"_qs},
        {"view: cell without onShelfTap falls to the group", false, {400, 150}, T::shelfGroup, u"g1"_qs},
        {"edit: cell selects the group", true, {150, 150}, T::shelfGroup, u"g1"_qs},
        {"view: standalone without onShelfTap falls to the region behind",
         false,
         {1190, 110},
         T::background,
         {}},
        {"edit: standalone selects", true, {1190, 110}, T::standaloneShelf, u"s1"_qs},
    };
    for (const Case& c : cases) {
        in.isEditing = c.editing;
        scene = MachineFloorPlanScene::build(in);
        const auto hit = scene.hitTest(c.point, in, cb, noMachine);
        EXPECT_EQ(hit.target, c.target) << c.name;
        EXPECT_EQ(hit.id, c.id) << c.name;
    }
    // The machine card lies above the shelf it covers.
    in.isEditing = false;
    scene = MachineFloorPlanScene::build(in);
    EXPECT_EQ(scene.hitTest({1010, 110}, in, cb).target, T::machine);
    // An empty group id switches its taps off.
    auto blank = sceneInputs();
    auto groups = blank.shelfLayoutGroups.items();
    groups[0].id = u""_qs;
    blank.shelfLayoutGroups = groups;
    const auto blankScene = MachineFloorPlanScene::build(blank);
    EXPECT_EQ(blankScene.hitTest({400, 150}, blank, cb, noMachine).target, T::background);
    // A blank group id finds shelves of any group for its cells.
    EXPECT_EQ(sceneItem(blankScene, FloorPlanItemKind::groupCell, u"c1"_qs).title, u"A1");
}

// A new state reuses a shelf's content only while its tags, box and marks are as they were.
TEST(MachineFloorPlanSceneTest, TheContentCacheReusesOnlyUnchangedShelves) {
    FloorPlanShelfContentCache cache;
    auto in = sceneInputs();
    const auto contentOf = [](const MachineFloorPlanScene& scene, FloorPlanItemKind kind, const QString& id) {
        return sceneItem(scene, kind, id).content;
    };
    const auto first = MachineFloorPlanScene::build(in, &cache);
    const auto cell = contentOf(first, FloorPlanItemKind::groupCell, u"c1"_qs);
    const auto standalone = contentOf(first, FloorPlanItemKind::standaloneShelf, u"s1"_qs);

    // A state that changed only machines: the same contents.
    auto machines = in.machines.items();
    machines[0].layoutX = 1200;
    in.machines = machines;
    auto second = MachineFloorPlanScene::build(in, &cache);
    EXPECT_EQ(contentOf(second, FloorPlanItemKind::groupCell, u"c1"_qs), cell);
    EXPECT_EQ(contentOf(second, FloorPlanItemKind::standaloneShelf, u"s1"_qs), standalone);

    // Equal shelves in new lists are reused too; a shelf whose tags changed is aggregated again.
    auto shelves = in.shelves.items();
    shelves[1].tagList->push_back(sceneTagJson(u"t4"_qs, u"n3"_qs, u"B3"_qs));
    in.shelves = shelves;
    in.standaloneShelves = std::vector<ShelfVo>{shelves[1]};
    second = MachineFloorPlanScene::build(in, &cache);
    EXPECT_EQ(contentOf(second, FloorPlanItemKind::groupCell, u"c1"_qs), cell);
    const auto grown = contentOf(second, FloorPlanItemKind::standaloneShelf, u"s1"_qs);
    EXPECT_NE(grown, standalone);
    EXPECT_EQ(grown->statText, u"3批/3签");

    // A search mark lays the lots out again; a renamed shelf takes its new label.
    in.matchedTagKeys = {
        MachineStatusGlobalQueryMatcher::tagKeyOf(BizTagVo::fromJson(JsonValue(*shelves[1].tagList->begin())))};
    second = MachineFloorPlanScene::build(in, &cache);
    const auto marked = contentOf(second, FloorPlanItemKind::standaloneShelf, u"s1"_qs);
    EXPECT_NE(marked, grown);
    EXPECT_TRUE(std::any_of(marked->flow.cards.begin(), marked->flow.cards.end(),
                            [](const ShelfTagLotFlowCard& card) { return card.matched; }));
    shelves[1].name = u"北侧"_qs;
    in.shelves = shelves;
    in.standaloneShelves = std::vector<ShelfVo>{shelves[1]};
    second = MachineFloorPlanScene::build(in, &cache);
    EXPECT_EQ(contentOf(second, FloorPlanItemKind::standaloneShelf, u"s1"_qs)->label, u"北侧"_qs);

    // Whatever the cache holds, a build equals one without it.
    const auto plain = MachineFloorPlanScene::build(in);
    for (std::size_t i = 0; i < plain.items().size(); ++i) {
        const auto& a = plain.items()[i].content;
        const auto& b = second.items()[i].content;
        ASSERT_EQ(bool(a), bool(b));
        if (!a)
            continue;
        EXPECT_EQ(a->label, b->label);
        EXPECT_EQ(a->statText, b->statText);
        EXPECT_EQ(a->lots.size(), b->lots.size());
        EXPECT_EQ(a->flow.cards.size(), b->flow.cards.size());
        EXPECT_EQ(a->lotArea, b->lotArea);
    }
}

TEST(MachineFloorPlanSceneTest, DropTargetsAndHandles) {
    auto in = sceneInputs();
    MachineFloorPlanCallbacks cb;
    auto scene = MachineFloorPlanScene::build(in);
    EXPECT_FALSE(scene.dropTargetAt({150, 150}, in, cb));  // no drop callback
    cb.onShelfTagDropped = [](const MachineStatusShelfTagDragPayload&, const QString&) {};
    EXPECT_EQ(scene.dropTargetAt({150, 150}, in, cb), u"c1");
    EXPECT_FALSE(scene.dropTargetAt({400, 150}, in, cb));  // a cell without shelf
    in.isEditing = true;
    EXPECT_FALSE(scene.dropTargetAt({150, 150}, in, cb));

    in.selectedShelfLayoutGroupId = u"g1"_qs;
    scene = MachineFloorPlanScene::build(in);
    ASSERT_EQ(scene.handles().size(), 2u);
    EXPECT_EQ(scene.handles()[0].rect, QRectF(79, 79, 18, 18));
    EXPECT_EQ(scene.handles()[1].rect, QRectF(503, 303, 18, 18));
    EXPECT_EQ(sceneItem(scene, FloorPlanItemKind::shelfGroup, u"g1"_qs).border, QColor(0x2D, 0x7F, 0x83));
    in.isEditing = false;
    EXPECT_TRUE(MachineFloorPlanScene::build(in).handles().empty());
}

// ---------------------------------------------------------------- lot flow

namespace {

std::vector<ShelfTagLotSummary> flowLots(int count) {
    std::vector<BizTagVo> tags;
    for (int i = 0; i < count; ++i) {
        BizTagVo tag;
        tag.id = u"t%1"_qs.arg(i);
        tag.nodeId = u"n"_qs;
        tag.batchId = u"B%1"_qs.arg(i);
        tag.number = Decimal(100 - i);  // lot i is the i-th largest
        tags.push_back(tag);
        if (i % 2 == 0)
            tags.push_back(tag);  // two tags for even lots
    }
    return ShelfTagLotAggregator::aggregate(tags);
}

}  // namespace

TEST(ShelfTagLotFlowTest, OverflowKeepsMatchedLotsVisible) {
    const auto lots = flowLots(9);
    ShelfTagLotLayoutPlan plan;
    plan.density = ShelfTagLotDensity::compact;
    plan.cardSize = QSizeF(72, 42);
    plan.visible = 5;
    plan.capacity = 6;
    plan.overflow = ShelfTagLotOverflowMode::separateTile;
    ShelfTagLotFlowInputs inputs;
    auto flow = ShelfTagLotFlowLayout::build(lots, plan, inputs, 300);
    EXPECT_EQ(flow.cards.size(), 5u);
    EXPECT_EQ(flow.hiddenLots, 4);
    EXPECT_EQ(flow.hiddenTags, 4);  // the four smallest lots hold one tag each
    ASSERT_TRUE(flow.separateTile);
    EXPECT_EQ(*flow.separateTile, QRectF(76, 46, 72, 42));  // the sixth slot, four cards a row
    EXPECT_FALSE(flow.hiddenMatched);

    inputs.matchedTagKeys = {u"t7"_qs};  // the smallest lot, hidden without the search
    flow = ShelfTagLotFlowLayout::build(lots, plan, inputs, 300);
    EXPECT_EQ(flow.cards.front().lotIndex, 8u);  // moved to the front
    EXPECT_TRUE(flow.cards.front().matched);

    plan.overflow = ShelfTagLotOverflowMode::none;
    plan.visible = 9;
    flow = ShelfTagLotFlowLayout::build(lots, plan, inputs, 300);
    EXPECT_EQ(flow.cards.front().lotIndex, 0u);  // keeps its place when everything fits
    EXPECT_EQ(flow.cards[8].lotIndex, 8u);

    plan.overflow = ShelfTagLotOverflowMode::inlineBadge;
    plan.visible = 1;
    inputs.matchedTagKeys.clear();
    flow = ShelfTagLotFlowLayout::build(lots, plan, inputs, 300);
    EXPECT_EQ(flow.cards.size(), 1u);
    EXPECT_EQ(flow.hiddenLots, 8);
    ASSERT_TRUE(flow.inlineBadge);
    EXPECT_EQ(flow.inlineBadge->bottomRight(), QPointF(70, 40));

    plan.overflow = ShelfTagLotOverflowMode::headerBadge;
    EXPECT_TRUE(ShelfTagLotFlowLayout::build(lots, plan, inputs, 300).cards.empty());
}

TEST(ShelfTagLotFlowTest, CardTexts) {
    BizTagVo tag;
    tag.id = u"t"_qs;
    tag.nodeName = u"热处理"_qs;
    tag.batchCode = u"BC"_qs;
    tag.partName = u"  盖板 "_qs;
    tag.number = Decimal(3);
    const auto lot = ShelfTagLotAggregator::aggregate({tag})[0];
    ShelfTagLotLayoutPlan plan;
    plan.density = ShelfTagLotDensity::compact;
    plan.cardSize = QSizeF(120, 41);
    auto texts = ShelfTagLotCardTexts::of(lot, ShelfTagLotCardMetrics::fromPlan(plan), QString(), u"件"_qs);
    EXPECT_EQ(texts.title, u"未知产品");
    EXPECT_EQ(texts.quantity, u"3 件");
    EXPECT_EQ(texts.meta, u"");  // a compact card 41 high shows title and quantity only
    EXPECT_EQ(texts.part, u"");
    plan.density = ShelfTagLotDensity::comfortable;
    plan.cardSize = QSizeF(150, 90);
    texts = ShelfTagLotCardTexts::of(lot, ShelfTagLotCardMetrics::fromPlan(plan), u"齿轮"_qs, QString());
    EXPECT_EQ(texts.title, u"齿轮");
    EXPECT_EQ(texts.part, u"盖板");
    EXPECT_EQ(texts.meta, u"热处理  #BC  1签");
}
