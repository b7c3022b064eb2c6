#include "components/common/machine_status/shelf_detail_rules.h"
#include "components/common/machine_status/machine_status_task_summary.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"

#include <gtest/gtest.h>

namespace {

BizTagVo shelfDetailRulesTag(std::optional<QString> id, std::optional<QString> tagNo = std::nullopt,
                             std::optional<QString> cardNo = std::nullopt) {
    BizTagVo tag;
    tag.id = std::move(id);
    tag.tagNo = std::move(tagNo);
    tag.cardNo = std::move(cardNo);
    return tag;
}

ShelfVo shelfDetailRulesShelf(std::optional<QString> id, std::optional<QString> name) {
    ShelfVo shelf;
    shelf.id = std::move(id);
    shelf.name = std::move(name);
    return shelf;
}

}  // namespace

TEST(ShelfDetailTextsTest, ShelfTitleAndCounters) {
    EXPECT_EQ(ShelfDetailTexts::shelfTitle(shelfDetailRulesShelf(u"S1"_qs, u"A-01"_qs)), u"A-01"_qs);
    EXPECT_EQ(ShelfDetailTexts::shelfTitle(shelfDetailRulesShelf(u"S1"_qs, u""_qs)), u"S1"_qs);
    EXPECT_EQ(ShelfDetailTexts::shelfTitle(shelfDetailRulesShelf(std::nullopt, std::nullopt)), u"库位"_qs);
    EXPECT_EQ(ShelfDetailTexts::headerCounter(0, 0), u"0批 / 0签"_qs);
    EXPECT_EQ(ShelfDetailTexts::headerCounter(2, 5), u"2批 / 5签"_qs);
    EXPECT_EQ(ShelfDetailTexts::stripCounter(2, 5), u"2批/5签"_qs);
}

TEST(ShelfDetailTextsTest, LotLines) {
    struct Case {
        const char* name;
        std::optional<QString> nodeType, nodeName, batchId, batchCode, partName;
        QString meta, part;
    };
    const Case cases[] = {
        {"node and batch code", u"Process"_qs, u" 冲压 "_qs, u"B1"_qs, u"LOT-7"_qs, u" 左件 "_qs,
         u"冲压  ·  #LOT-7"_qs, u"- 左件"_qs},
        {"batch id when no code", u"Process"_qs, u"冲压"_qs, u"B1"_qs, std::nullopt, std::nullopt,
         u"冲压  ·  #B1"_qs, u""_qs},
        {"purchase keeps only the batch", u"Purchase"_qs, u"钢板"_qs, u"B2"_qs, std::nullopt, u"  "_qs,
         u"#B2"_qs, u""_qs},
        {"unknown node, no batch", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         u"节点未知"_qs, u""_qs},
        {"purchase without batch", u"Purchase"_qs, u"钢板"_qs, std::nullopt, std::nullopt, std::nullopt,
         u""_qs, u""_qs},
    };
    for (const Case& c : cases) {
        ShelfTagLotSummary lot;
        lot.nodeType = c.nodeType;
        lot.nodeName = c.nodeName;
        lot.batchId = c.batchId;
        lot.batchCode = c.batchCode;
        lot.partName = c.partName;
        EXPECT_EQ(ShelfDetailTexts::metaText(lot), c.meta) << c.name;
        EXPECT_EQ(ShelfDetailTexts::partSuffix(lot), c.part) << c.name;
    }
}

TEST(ShelfDetailTextsTest, Quantities) {
    const auto lots = [](std::vector<std::optional<Decimal>> numbers) {
        std::vector<BizTagVo> tags;
        int i = 0;
        for (const auto& n : numbers) {
            BizTagVo tag = shelfDetailRulesTag(u"T"_qs + QString::number(++i));
            tag.number = n;
            tag.nodeId = u"N"_qs;
            tags.push_back(tag);
        }
        return ShelfTagLotAggregator::aggregate(tags);
    };
    const auto unknown = lots({std::nullopt, std::nullopt});
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(ShelfDetailTexts::lotQuantity(unknown.front(), u"件"_qs), u"数量未知"_qs);
    const auto partly = lots({std::nullopt, Decimal::parse(u"2.5"), Decimal::parse(u"3")});
    ASSERT_EQ(partly.size(), 1u);
    EXPECT_EQ(ShelfDetailTexts::lotQuantity(partly.front(), u"件"_qs), u"5.5 件"_qs);

    BizTagVo tag = shelfDetailRulesTag(u"T"_qs);
    EXPECT_EQ(ShelfDetailTexts::tagQuantity(tag, u"件"_qs), u"数量未知"_qs);
    tag.number = Decimal::parse(u"0");
    EXPECT_EQ(ShelfDetailTexts::tagQuantity(tag, u"件"_qs), u"数量未知"_qs);
    tag.number = Decimal::parse(u"4");
    EXPECT_EQ(ShelfDetailTexts::tagQuantity(tag, u"件"_qs), u"4 件"_qs);
}

TEST(ShelfDetailTextsTest, TagNumbers) {
    struct Case {
        BizTagVo tag;
        QString code, chooser;
    };
    const Case cases[] = {
        {shelfDetailRulesTag(u"id1"_qs, u" Q-1 "_qs, u"C1"_qs), u"Q-1"_qs, u" Q-1 "_qs},
        {shelfDetailRulesTag(u"id1"_qs, u"  "_qs, u" C1 "_qs), u"C1"_qs, u"  "_qs},
        {shelfDetailRulesTag(u"id1"_qs, std::nullopt, u"C1"_qs), u"C1"_qs, u"C1"_qs},
        {shelfDetailRulesTag(u"id1"_qs), u"-"_qs, u"id1"_qs},
        {shelfDetailRulesTag(u"id1"_qs, u""_qs), u"-"_qs, u"未生成编号"_qs},
        {shelfDetailRulesTag(std::nullopt), u"-"_qs, u"未生成编号"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShelfDetailTexts::tagCode(c.tag), c.code)
            << c.tag.tagNo.value_or(u"<none>"_qs).toStdString();
        EXPECT_EQ(ShelfDetailTexts::chooserTagNumber(c.tag), c.chooser);
    }
}

TEST(ShelfDetailTextsTest, ActionTexts) {
    EXPECT_EQ(ShelfDetailTexts::resetConfirmText(3),
              u"重置后将清空该批 3 张标签关联的业务信息，确定继续吗？"_qs);
    const std::vector<ShelfVo> shelves{shelfDetailRulesShelf(u"S1"_qs, u" A-01 "_qs),
                                       shelfDetailRulesShelf(u"S2"_qs, u"  "_qs),
                                       shelfDetailRulesShelf(u"S1"_qs, u"later"_qs)};
    EXPECT_EQ(ShelfDetailTexts::moveTargetText(shelves, u"S1"_qs), u"库位“A-01”"_qs);
    EXPECT_EQ(ShelfDetailTexts::moveTargetText(shelves, u"S2"_qs), u"目标库位"_qs);
    EXPECT_EQ(ShelfDetailTexts::moveTargetText(shelves, u"S9"_qs), u"目标库位"_qs);
    EXPECT_EQ(ShelfDetailTexts::moveConfirmText(2, u"目标库位"_qs),
              u"确定将该批 2 张标签移动到目标库位吗？"_qs);
    EXPECT_EQ(ShelfDetailTexts::resolveLoadingText(u"STOCK_OUT"_qs), u"正在加载出料数据…"_qs);
    EXPECT_EQ(ShelfDetailTexts::resolveLoadingText(u"DISPATCH"_qs), u"正在加载领料派工数据…"_qs);
}

TEST(ShelfLotActionRulesTest, QuantityChangeNeedsEveryValue) {
    BizTagVo full = shelfDetailRulesTag(u"T1"_qs);
    full.number = Decimal::parse(u"0");
    full.unitId = u"U1"_qs;
    full.realAmount = Decimal::parse(u"0");
    EXPECT_TRUE(ShelfLotActionRules::quantityChangeReady(full));
    struct Case {
        const char* name;
        void (*strip)(BizTagVo&);
    };
    const Case cases[] = {
        {"no id", [](BizTagVo& t) { t.id = u""_qs; }},
        {"no number", [](BizTagVo& t) { t.number.reset(); }},
        {"no unit", [](BizTagVo& t) { t.unitId = u""_qs; }},
        {"no real amount", [](BizTagVo& t) { t.realAmount.reset(); }},
    };
    for (const Case& c : cases) {
        BizTagVo tag = full;
        c.strip(tag);
        EXPECT_FALSE(ShelfLotActionRules::quantityChangeReady(tag)) << c.name;
    }
}

TEST(ShelfLotActionRulesTest, DispatchMaterialIssueFollowsTheFirstTag) {
    BizTagVo stock = shelfDetailRulesTag(u"T1"_qs);
    stock.tagStatusType = u"STOCK"_qs;
    BizTagVo other = shelfDetailRulesTag(u"T2"_qs);
    other.tagStatusType = u"WIP"_qs;
    EXPECT_TRUE(ShelfLotActionRules::dispatchIssuesMaterial({stock, other}));
    EXPECT_FALSE(ShelfLotActionRules::dispatchIssuesMaterial({other, stock}));
    EXPECT_FALSE(ShelfLotActionRules::dispatchIssuesMaterial({}));
}

TEST(ShelfLotActionRulesTest, PerTagMoveSendsEmptyForUnmappedTags) {
    const QMap<QString, std::optional<QString>> map{{u"T1"_qs, u"S1"_qs}, {u"T2"_qs, std::nullopt}};
    const auto move = ShelfLotActionRules::perTagMove(
        {shelfDetailRulesTag(u" T1 "_qs), shelfDetailRulesTag(u"T2"_qs), shelfDetailRulesTag(u"T3"_qs)}, map);
    EXPECT_EQ(move.tagIds, (QStringList{u"T1"_qs, u"T2"_qs, u"T3"_qs}));
    EXPECT_EQ(move.shelfIds, (QStringList{u"S1"_qs, u""_qs, u""_qs}));
}

TEST(ShelfTagDragPauseTrackerTest, OnePausePerDrag) {
    using Change = ShelfTagDragPauseTracker::Change;
    const auto payload = [](const QString& id) {
        return std::optional<MachineStatusShelfTagDragPayload>(
            MachineStatusShelfTagDragPayload{{shelfDetailRulesTag(id)}});
    };
    ShelfTagDragPauseTracker tracker;
    bool changed = true;
    EXPECT_EQ(tracker.update(std::nullopt, &changed), Change::none);
    EXPECT_FALSE(changed);
    EXPECT_EQ(tracker.update(payload(u"T1"_qs), &changed), Change::begin);
    EXPECT_TRUE(changed);
    EXPECT_EQ(tracker.update(payload(u"T1"_qs), &changed), Change::none);
    EXPECT_FALSE(changed);
    EXPECT_EQ(tracker.update(payload(u"T2"_qs), &changed), Change::none);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(tracker.dragging());
    EXPECT_EQ(tracker.update(std::nullopt, &changed), Change::end);
    EXPECT_TRUE(changed);
    EXPECT_EQ(tracker.update(std::nullopt), Change::none);
    EXPECT_FALSE(tracker.dragging());
}
