#include "components/common/tag/biz_tag_binder_controller.h"

#include "app/components/common/tag/tag_test_support.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

// One form line holding a stock tag of 100 pieces at node N0, consumed into node N1.
class BizTagBinderSplitTest : public ::testing::Test {
protected:
    BizTagBinderSplitTest()
        : controller([](BizTagVo) -> QCoro::Task<BizTagDao::TagReply> { co_return BizTagDao::TagReply{}; }) {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices << text;
            return true;
        });
    }
    ~BizTagBinderSplitTest() override { InfoUtils::setNoticePresenter({}); }

    static BizTagRef source(const char* status = "STOCK", const char* number = "100",
                            const char* unit = "pc") {
        auto tag = makeTag("S1", number, unit);
        tag->tagNo = QStringLiteral("SRC");
        tag->nodeId = QStringLiteral("N0");
        tag->batchId = QStringLiteral("B1");
        tag->tagStatusType = tagText(status);
        return tag;
    }

    static StockConvertVo material(const char* number, const char* unit = "pc") {
        StockConvertVo m;
        m.sourceType = 0;
        m.convertType = QStringLiteral("S");
        m.sourceNodeId = QStringLiteral("N0");
        m.targetNodeId = QStringLiteral("N1");
        m.batchId = QStringLiteral("B1");
        m.number = tagDec(number);
        m.unitId = tagText(unit);
        return m;
    }

    BizTagBinderConfig config(BizTagList tags) {
        BizTagBinderConfig c;
        c.tags = std::move(tags);
        c.context.tagStatusType = QStringLiteral("STOCK");
        c.context.nodeId = QStringLiteral("N1");
        c.context.batchId = QStringLiteral("B1");
        c.context.quantityNormalizer = u.normalizer();
        c.context.amountConverter = u.converter();
        c.context.unitTypeMatcher = u.matcher();
        c.defaultUnitId = QStringLiteral("pc");
        c.numberConverter = u.numberConverter();
        c.splitMaterialMode = QStringLiteral("S");
        return c;
    }

    // Starts a split of `tag` consuming a preset real amount.
    void startWithPreset(const BizTagRef& tag, const char* consumed, const char* unit = "pc") {
        auto c = config({tag});
        c.presetSplitConsumeNumber = tagDec(consumed);
        c.presetSplitConsumeUnitId = tagText(unit);
        c.presetSplitConsumeRealAmount = u.converter()(tagDec(consumed), tagText(unit));
        controller.configure(c);
        ASSERT_TRUE(controller.startSplit());
    }

    TagTestUnits u;
    QStringList notices;
    BizTagBinderController controller;
};

TEST_F(BizTagBinderSplitTest, StartNeedsOneStockOrIssuedSourceTag) {
    struct Case {
        const char* name;
        BizTagList tags;
        QString warning;  // empty: the split starts
    };
    const auto withoutId = [] {
        auto tag = source();
        tag->id = QString();
        return tag;
    };
    const std::vector<Case> cases = {
        {"no tag", {}, QStringLiteral("拆分需要且只能选择一张来源标签")},
        {"two tags", {source(), makeTag("S2", "1", "pc")}, QStringLiteral("拆分需要且只能选择一张来源标签")},
        {"empty id", {withoutId()}, QStringLiteral("来源标签缺少ID，无法拆分")},
        {"no quantity", {source("STOCK", nullptr)}, QStringLiteral("来源标签必须为准确库存或已领物料")},
        {"no unit", {source("STOCK", "100", nullptr)}, QStringLiteral("来源标签必须为准确库存或已领物料")},
        {"task tag", {source("TASK")}, QStringLiteral("来源标签必须为准确库存或已领物料")},
        {"stock", {source()}, QString()},
        {"issued material", {source("STOCK_OUT")}, QString()},
    };
    for (const auto& c : cases) {
        BizTagBinderController binder(
            [](BizTagVo) -> QCoro::Task<BizTagDao::TagReply> { co_return BizTagDao::TagReply{}; });
        binder.configure(config(c.tags));
        notices.clear();
        const bool started = binder.startSplit();
        EXPECT_EQ(started, c.warning.isEmpty()) << c.name;
        EXPECT_EQ(binder.isSplitting(), c.warning.isEmpty()) << c.name;
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(binder.tags().empty()) << c.name;
            ASSERT_TRUE(binder.splitSourceTag()) << c.name;
            EXPECT_EQ(binder.splitSourceTag()->id, QStringLiteral("S1")) << c.name;
            EXPECT_EQ(binder.primarySourceTag()->id, QStringLiteral("S1")) << c.name;
            EXPECT_TRUE(binder.startSplit()) << c.name << ": a running split stays";
        } else {
            EXPECT_EQ(notices, QStringList{c.warning}) << c.name;
            EXPECT_EQ(binder.tags().size(), c.tags.size()) << c.name;
        }
    }
}

TEST_F(BizTagBinderSplitTest, SourceIsTheTagAsItArrived) {
    // The form changed the bound copy; the split works on the tag as the server sent it.
    const BizTagRef arrived = source();
    controller.configure(config({arrived}));
    controller.tags().front()->number = tagDec("7");
    ASSERT_TRUE(controller.startSplit());
    EXPECT_EQ(controller.splitSourceTag()->number, tagDec("100"));
}

TEST_F(BizTagBinderSplitTest, RemainingAndExcessOfThePresetConsumption) {
    struct Case {
        const char* consumed;
        const char* remaining;
        const char* excess;
    };
    for (const Case& c : {Case{"30", "70", "0"}, Case{"100", "0", "0"}, Case{"130", "0", "30"}}) {
        BizTagBinderController binder(
            [](BizTagVo) -> QCoro::Task<BizTagDao::TagReply> { co_return BizTagDao::TagReply{}; });
        auto cfg = config({source()});
        cfg.presetSplitConsumeNumber = tagDec(c.consumed);
        cfg.presetSplitConsumeUnitId = QStringLiteral("pc");
        cfg.presetSplitConsumeRealAmount = tagDec(c.consumed);
        binder.configure(cfg);
        ASSERT_TRUE(binder.startSplit());
        EXPECT_EQ(binder.splitSourceExpectedRealAmount(), Decimal(100));
        EXPECT_EQ(binder.splitSourceRemainingRealAmount(), tagDec(c.remaining)) << c.consumed;
        EXPECT_EQ(binder.splitSourceExcessRealAmount(), tagDec(c.excess)) << c.consumed;
        const auto split = binder.buildTagSplit();
        ASSERT_TRUE(split) << c.consumed;
        EXPECT_EQ(split->sourceTagId, QStringLiteral("S1"));
        EXPECT_FALSE(split->materialIndex);
        EXPECT_EQ(split->expectedNumber, Decimal(100));
        EXPECT_EQ(split->expectedRealAmount, Decimal(100));
        EXPECT_EQ(split->consumeNumber, tagDec(c.consumed));
        EXPECT_EQ(split->remainingNumber, tagDec(c.remaining)) << c.consumed;
        EXPECT_EQ(split->excessRealAmount, tagDec(c.excess)) << c.consumed;
    }
}

TEST_F(BizTagBinderSplitTest, ExcessOfTheRecordIsInTheConsumedUnitAndOnScreenInTheSourceUnit) {
    // 2 boxes (24 pieces) on the tag, 30 pieces consumed: 6 pieces too many, half a box.
    startWithPreset(source("STOCK", "2", "box"), "30");
    EXPECT_EQ(controller.splitSourceExpectedRealAmount(), Decimal(24));
    EXPECT_EQ(controller.splitSourceExcessNumber(), tagDec("0.5"));
    EXPECT_EQ(controller.splitSourceRemainingNumber(), Decimal(0));
    const auto split = controller.buildTagSplit();
    ASSERT_TRUE(split);
    EXPECT_EQ(split->excessNumber, Decimal(6));
    EXPECT_EQ(split->excessRealAmount, Decimal(6));
    EXPECT_EQ(split->expectedUnitId, QStringLiteral("box"));
    EXPECT_EQ(split->consumeUnitId, QStringLiteral("pc"));
}

TEST_F(BizTagBinderSplitTest, MaterialChoiceFollowsTheMatchingLines) {
    auto cfg = config({source()});
    StockConvertVo otherBatch = material("-5");
    otherBatch.batchId = QStringLiteral("B2");
    StockConvertVo defect = material("-5");
    defect.sourceType = 1;
    cfg.splitMaterials = std::vector<StockConvertVo>{material("-30"), otherBatch, defect, material("-40")};
    controller.configure(cfg);
    EXPECT_TRUE(controller.splitMatchingMaterialIndices().empty()) << "nothing matches outside a split";
    ASSERT_TRUE(controller.startSplit());
    EXPECT_EQ(controller.splitMatchingMaterialIndices(), std::vector<int>({0, 3}));
    EXPECT_FALSE(controller.splitMaterialIndex()) << "two candidates: the user chooses";
    EXPECT_FALSE(controller.buildTagSplit());

    controller.selectSplitMaterial(1);
    EXPECT_FALSE(controller.splitMaterialIndex()) << "a line that does not match cannot be chosen";
    QSignalSpy changed(&controller, &BizTagBinderController::changed);
    controller.selectSplitMaterial(3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(controller.splitMaterialIndex(), 3);
    EXPECT_EQ(controller.splitConsumeNumber(), Decimal(40));
    EXPECT_EQ(controller.splitConsumeRealAmount(), Decimal(40));
    const auto split = controller.buildTagSplit();
    ASSERT_TRUE(split);
    EXPECT_EQ(split->materialIndex, 3);
    EXPECT_EQ(split->remainingNumber, Decimal(60));

    // The form moved to another node: the chosen line no longer matches and nothing replaces it.
    cfg.tags.reset();
    cfg.context.nodeId = QStringLiteral("N2");
    controller.configure(cfg);
    EXPECT_FALSE(controller.splitMaterialIndex());
    EXPECT_FALSE(controller.splitConsumeNumber());
    EXPECT_FALSE(controller.buildTagSplit());
}

TEST_F(BizTagBinderSplitTest, MaterialMatchingRules) {
    struct Case {
        const char* name;
        const char* mode;
        const char* sourceStatus;
        const char* sourcePartner;
        const char* sourceNext;
        const char* materialPartner;
        const char* materialBatch;
        const char* contextPartner;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"stock split", "S", "STOCK", nullptr, nullptr, nullptr, "B1", nullptr, true},
        {"empty partners count as none", "S", "STOCK", "", nullptr, "", "B1", nullptr, true},
        {"stock tag of a partner", "S", "STOCK", "P1", nullptr, nullptr, "B1", nullptr, false},
        {"material of a partner", "S", "STOCK", nullptr, nullptr, "P1", "B1", nullptr, false},
        {"issued tag in stock mode", "S", "STOCK_OUT", nullptr, "N1", nullptr, "B1", nullptr, false},
        {"other batch", "S", "STOCK", nullptr, nullptr, nullptr, "B2", nullptr, false},
        {"issued to this node", "D", "STOCK_OUT", "P1", "N1", nullptr, "B1", "P1", true},
        {"issued, material of the partner", "D", "OUT_STOCK", "P1", "N1", "P1", "B1", "P1", true},
        {"issued, material of another partner", "D", "STOCK_OUT", "P1", "N1", "P2", "B1", "P1", false},
        {"issued to another node", "D", "STOCK_OUT", "P1", "N9", nullptr, "B1", "P1", false},
        {"issued to another partner", "D", "STOCK_OUT", "P2", "N1", nullptr, "B1", "P1", false},
        {"issued, empty partners", "D", "STOCK_OUT", "", "N1", "", "B1", nullptr, true},
        {"stock tag in issued mode", "D", "STOCK", nullptr, "N1", nullptr, "B1", nullptr, false},
        {"unknown mode", "X", "STOCK", nullptr, nullptr, nullptr, "B1", nullptr, false},
    };
    for (const auto& c : cases) {
        BizTagBinderController binder(
            [](BizTagVo) -> QCoro::Task<BizTagDao::TagReply> { co_return BizTagDao::TagReply{}; });
        auto tag = source(c.sourceStatus);
        tag->partnerId = tagText(c.sourcePartner);
        tag->nextNodeId = tagText(c.sourceNext);
        StockConvertVo m = material("-10");
        m.partnerId = tagText(c.materialPartner);
        m.batchId = tagText(c.materialBatch);
        auto cfg = config({tag});
        cfg.splitMaterialMode = tagText(c.mode);
        cfg.context.partnerId = tagText(c.contextPartner);
        cfg.splitMaterials = std::vector<StockConvertVo>{m};
        binder.configure(cfg);
        ASSERT_TRUE(binder.startSplit()) << c.name;
        EXPECT_EQ(binder.splitMaterialIndex() == 0, c.matches) << c.name;
    }
}

TEST_F(BizTagBinderSplitTest, ConsumedRealAmountNeedsAConsumptionInAComparableUnit) {
    struct Case {
        const char* number;
        const char* unit;
        std::optional<Decimal> realAmount;
    };
    const std::vector<Case> cases = {
        {"-2", "box", Decimal(24)},    {"0", "pc", Decimal(0)},
        {"5", "pc", std::nullopt},      // a positive line is no consumption
        {"-2", "kg", std::nullopt},     // weight against a count
        {"-2", "loopA", std::nullopt},  // a broken unit chain
    };
    for (const auto& c : cases) {
        BizTagBinderController binder(
            [](BizTagVo) -> QCoro::Task<BizTagDao::TagReply> { co_return BizTagDao::TagReply{}; });
        auto cfg = config({source()});
        cfg.splitMaterials = std::vector<StockConvertVo>{material(c.number, c.unit)};
        binder.configure(cfg);
        ASSERT_TRUE(binder.startSplit());
        EXPECT_EQ(binder.splitConsumeRealAmount(), c.realAmount) << c.number << ' ' << c.unit;
        EXPECT_EQ(binder.buildTagSplit().has_value(), c.realAmount.has_value()) << c.number << ' ' << c.unit;
    }
}

TEST_F(BizTagBinderSplitTest, StoredAmountThatNoLongerGivesTheQuantityBuildsNothing) {
    auto stale = source("STOCK", "2", "box");
    stale->realAmount = Decimal(30);  // 30 pieces are 2.5 boxes, not 2
    startWithPreset(stale, "10");
    EXPECT_FALSE(controller.buildTagSplit());

    BizTagBinderController fresh(
        [](BizTagVo) -> QCoro::Task<BizTagDao::TagReply> { co_return BizTagDao::TagReply{}; });
    auto exact = source("STOCK", "2", "box");
    exact->realAmount = Decimal(24);
    auto cfg = config({exact});
    cfg.presetSplitConsumeNumber = Decimal(10);
    cfg.presetSplitConsumeUnitId = QStringLiteral("pc");
    cfg.presetSplitConsumeRealAmount = Decimal(10);
    fresh.configure(cfg);
    ASSERT_TRUE(fresh.startSplit());
    const auto split = fresh.buildTagSplit();
    ASSERT_TRUE(split);
    EXPECT_EQ(split->remainingNumber, tagDec("1.166666666667"));
    EXPECT_EQ(split->remainingRealAmount, Decimal(14));
}

TEST_F(BizTagBinderSplitTest, SplitOffTagsShareTheTotalAndCancelRestoresTheSource) {
    auto cfg = config({source()});
    cfg.totalNumber = Decimal(10);
    cfg.intent = BizTagBinderIntent::readAppend;
    controller.configure(cfg);
    ASSERT_TRUE(controller.startSplit());

    auto same = makeTag("S1", "3", "pc");
    EXPECT_FALSE(controller.bindResolvedTag(same));
    EXPECT_EQ(notices.last(), QStringLiteral("拆分后的标签不能与来源标签相同"));
    ASSERT_TRUE(controller.bindResolvedTag(makeTag("T1", "3", "pc")));
    ASSERT_TRUE(controller.bindResolvedTag(makeTag("T2", "3", "pc")));
    EXPECT_EQ(tagNumbers(controller.tags()), QStringList({"5", "5"})) << "re-spread also under readAppend";
    EXPECT_FALSE(controller.bindResolvedTag(makeTag("T1", "3", "pc")));
    EXPECT_EQ(notices.last(), QStringLiteral("该卡片已经在当前表单中"));

    EXPECT_FALSE(controller.cancelSplit());
    EXPECT_EQ(notices.last(), QStringLiteral("请先移除拆分后绑定的标签，再取消拆分"));
    controller.removeTag(1);
    controller.removeTag(0);
    EXPECT_TRUE(controller.isSplitting()) << "removing split-off tags keeps the split";
    ASSERT_TRUE(controller.cancelSplit());
    EXPECT_FALSE(controller.isSplitting());
    EXPECT_FALSE(controller.splitSourceTag());
    ASSERT_EQ(controller.tags().size(), 1u);
    EXPECT_EQ(controller.tags().front()->id, QStringLiteral("S1"));
    EXPECT_EQ(controller.tags().front()->number, Decimal(100));
    EXPECT_TRUE(controller.cancelSplit()) << "outside a split";
}

TEST_F(BizTagBinderSplitTest, AllocationRowsTakeTheirBindersRecords) {
    const auto binder = [] {
        return std::make_unique<BizTagBinderController>(
            [](BizTagVo) -> QCoro::Task<BizTagDao::TagReply> { co_return BizTagDao::TagReply{}; });
    };
    auto splitting = binder();
    auto plain = binder();
    auto incomplete = binder();
    auto cfg = config({source()});
    cfg.presetSplitConsumeNumber = Decimal(30);
    cfg.presetSplitConsumeUnitId = QStringLiteral("pc");
    cfg.presetSplitConsumeRealAmount = Decimal(30);
    splitting->configure(cfg);
    ASSERT_TRUE(splitting->startSplit());
    plain->configure(config({source()}));
    incomplete->configure(config({source()}));  // no consumption given
    ASSERT_TRUE(incomplete->startSplit());

    std::vector<StockAllocationVo> rows(3);
    rows[1].tagSplit = std::make_shared<BizTagSplitVo>();
    EXPECT_EQ(BizTagSplitLogic::prepareAllocationSplits(rows, {splitting.get(), plain.get()}, true),
              QStringLiteral("标签拆分控制器数量与领料明细不一致"));

    EXPECT_EQ(BizTagSplitLogic::prepareAllocationSplits(
                  rows, {splitting.get(), plain.get(), incomplete.get()}, true),
              QStringLiteral("第 3 行标签拆分数据不完整，请检查数量和单位"));
    ASSERT_TRUE(rows[0].tagSplit);
    EXPECT_EQ(rows[0].tagSplit->remainingNumber, Decimal(70));
    EXPECT_FALSE(rows[1].tagSplit) << "a binder outside a split clears its row";

    std::vector<StockAllocationVo> two(2);
    EXPECT_FALSE(BizTagSplitLogic::prepareAllocationSplits(two, {splitting.get(), plain.get()}, true));
    ASSERT_TRUE(two[0].tagSplit);
    EXPECT_FALSE(BizTagSplitLogic::prepareAllocationSplits(two, {}, false)) << "no split: nothing to check";
    EXPECT_FALSE(two[0].tagSplit);
}

}  // namespace
