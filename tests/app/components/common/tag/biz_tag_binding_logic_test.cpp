#include "components/common/tag/biz_tag_binding_logic.h"

#include "app/components/common/tag/tag_test_support.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <functional>
#include <vector>

namespace {

class BizTagBindingLogicTest : public ::testing::Test {
protected:
    TagTestUnits u;

    BizTagList tagsIn(std::vector<const char*> units, std::vector<const char*> numbers = {}) {
        BizTagList tags;
        for (std::size_t i = 0; i < units.size(); ++i)
            tags.push_back(makeTag(nullptr, i < numbers.size() ? numbers[i] : nullptr, units[i]));
        return tags;
    }

    static void expectStateError(const std::function<void()>& call, const QString& message) {
        try {
            call();
            ADD_FAILURE() << "no error, expected " << message.toStdString();
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
};

struct SplitCase {
    const char* name;
    std::vector<const char*> units;
    const char* total;
    QStringList expected;
};

TEST_F(BizTagBindingLogicTest, SplitEvenlyFrontLoadsTheRemainder) {
    const std::vector<SplitCase> cases = {
        {"10 count over 3", {"pc", "pc", "pc"}, "10", {"4", "3", "3"}},
        {"10 kg over 3", {"kg", "kg", "kg"}, "10", {"3.34", "3.33", "3.33"}},
        {"2 count over 3", {"pc", "pc", "pc"}, "2", {"1", "1", "0"}},
        {"0 over 3", {"pc", "kg", "pc"}, "0", {"0", "0", "0"}},
        {"negative total", {"pc", "pc"}, "-5", {"0", "0"}},
        // One step per share and sweep, at most one sweep more than shares: the rest is dropped.
        {"mixed units", {"pc", "kg"}, "5", {"2", "2.53"}},
    };
    for (const auto& c : cases) {
        const BizTagList tags = tagsIn(c.units);
        const BizTagList out =
            BizTagBindingLogic::splitEvenly(tags, tagDec(c.total), u.normalizer(), tagText("pc"));
        EXPECT_EQ(tagNumbers(out), c.expected) << c.name;
        ASSERT_EQ(out.size(), tags.size());
        EXPECT_EQ(out[0].get(), tags[0].get()) << "same records";
    }
}

TEST_F(BizTagBindingLogicTest, SplitEvenlyUnitsAndRealAmounts) {
    BizTagList tags = tagsIn({"box", nullptr});
    tags[0]->realAmount = tagDec("99");
    auto out = BizTagBindingLogic::splitEvenly(tags, tagDec("4"), u.normalizer(), tagText("pc"));
    EXPECT_EQ(out[0]->unitId, tagText("box"));
    EXPECT_EQ(out[1]->unitId, tagText("pc"));
    EXPECT_EQ(out[0]->realAmount, tagDec("99")) << "untouched without converter";

    out = BizTagBindingLogic::splitEvenly(tags, tagDec("4"), u.normalizer(), tagText("pc"), u.converter(),
                                          true);
    EXPECT_EQ(out[0]->unitId, tagText("pc"));
    EXPECT_EQ(out[0]->realAmount, tagDec("2"));
    EXPECT_EQ(out[1]->realAmount, tagDec("2"));

    tags = tagsIn({"box"});
    out = BizTagBindingLogic::splitEvenly(tags, tagDec("2"), u.normalizer(), tagText("box"), u.converter());
    EXPECT_EQ(out[0]->realAmount, tagDec("24"));
    EXPECT_TRUE(BizTagBindingLogic::splitEvenly({}, tagDec("2"), u.normalizer(), tagText("pc")).empty());
    EXPECT_EQ(tagNumbers(BizTagBindingLogic::splitEvenly(tagsIn({"pc"}, {"7"}), std::nullopt, u.normalizer(),
                                                         tagText("pc"))),
              QStringList({"7"}));
}

struct SplitByFirstCase {
    const char* name;
    std::vector<const char*> numbers;
    int count;
    const char* total;
    QStringList expected;
};

TEST_F(BizTagBindingLogicTest, SplitByFirst) {
    const std::vector<SplitByFirstCase> cases = {
        {"first 4", {"4"}, 3, "10", {"4", "4", "2"}},
        {"first 6", {"6"}, 3, "10", {"5", "5", "0"}},
        {"first empty", {}, 3, "10", {"0", "0", "10"}},
        {"one tag", {"3"}, 1, "10", {"10"}},
    };
    for (const auto& c : cases) {
        std::vector<const char*> units(c.count, "pc");
        const auto out = BizTagBindingLogic::splitByFirst(tagsIn(units, c.numbers), tagDec(c.total),
                                                          u.normalizer(), tagText("pc"));
        EXPECT_EQ(tagNumbers(out), c.expected) << c.name;
    }
}

TEST_F(BizTagBindingLogicTest, FrontLoadedSharesTakeFromTheBackWhenOver) {
    const auto shares = BizTagBindingLogic::frontLoadedNormalizedShares(
        u.normalizer(), {tagDec("4"), tagDec("4"), tagDec("4")}, tagDec("10"),
        {tagText("pc"), tagText("pc"), tagText("pc")});
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0], Decimal(4));
    EXPECT_EQ(shares[1], Decimal(3));
    EXPECT_EQ(shares[2], Decimal(3));
    EXPECT_TRUE(BizTagBindingLogic::frontLoadedNormalizedShares(u.normalizer(), {}, tagDec("3"), {}).empty());
}

struct AutoQuantityCase {
    const char* quantity;
    const char* unit;
    bool withNormalizer;
    const char* expected;
};

TEST_F(BizTagBindingLogicTest, NormalizeAutoQuantity) {
    const std::vector<AutoQuantityCase> cases = {
        {"3.7", "pc", true, "3"},       {"3.789", "kg", true, "3.78"}, {"-2", "kg", true, "0"},
        {"3.789", "pc", false, "3.78"}, {"-0.5", "pc", false, "0"},
    };
    for (const auto& c : cases) {
        const auto normalizer = c.withNormalizer ? u.normalizer() : BizTagQuantityNormalizer();
        EXPECT_EQ(BizTagBindingLogic::normalizeAutoQuantity(tagDec(c.quantity), normalizer, tagText(c.unit)),
                  tagDec(c.expected))
            << c.quantity << " " << c.unit;
    }
}

TEST_F(BizTagBindingLogicTest, ApplyContextWritesTheBinding) {
    BizTagBindingContext context;
    context.taskId = tagText("T1");
    context.nodeId = tagText("N1");
    context.shelfId = tagText("S1");
    context.belongItemId = tagText("I1");
    context.batchId = tagText("B1");
    context.batchCode = tagText("BC1");
    context.nextNodeId = tagText("N2");
    context.unitId = tagText("pc");
    context.tagStatusType = QStringLiteral("STOCK");
    context.amountConverter = u.converter();

    auto tag = makeTag("1", "2", "box");
    tag->partnerId = QStringLiteral("P0");
    tag->shelfId = QStringLiteral("OLD");
    BizTagBindingLogic::applyContext(*tag, context);
    EXPECT_EQ(tag->taskId, tagText("T1"));
    EXPECT_EQ(tag->partnerId, tagText("P0")) << "kept without a context partner";
    EXPECT_EQ(tag->shelfId, tagText("S1"));
    EXPECT_EQ(tag->batchCode, tagText("BC1"));
    EXPECT_EQ(tag->unitId, tagText("box")) << "own unit kept";
    EXPECT_EQ(tag->sts, tagText("Y"));
    EXPECT_EQ(tag->realAmount, tagDec("24"));

    // keepTagShelf keeps the tag's shelf; any other kind clears it.
    tag->shelfId = QStringLiteral("MINE");
    context.keepTagShelf = true;
    BizTagBindingLogic::applyContext(*tag, context);
    EXPECT_EQ(tag->shelfId, tagText("MINE"));
    context.tagStatusType = QStringLiteral("STOCK_OUT");
    BizTagBindingLogic::applyContext(*tag, context);
    EXPECT_FALSE(tag->shelfId);

    // TASK takes quantity and unit from the context and drops batch and target node.
    context.tagStatusType = QStringLiteral("TASK");
    context.number = tagDec("5");
    BizTagBindingLogic::applyContext(*tag, context);
    EXPECT_EQ(tag->number, tagDec("5"));
    EXPECT_EQ(tag->unitId, tagText("pc"));
    EXPECT_FALSE(tag->batchId);
    EXPECT_FALSE(tag->batchCode);
    EXPECT_FALSE(tag->nextNodeId);
    EXPECT_EQ(tag->realAmount, tagDec("5"));
}

TEST_F(BizTagBindingLogicTest, ApplyContextUnitChecks) {
    BizTagBindingContext context;
    context.unitId = tagText("kg");
    context.checkUnitType = true;
    context.unitTypeMatcher = u.matcher();
    context.amountConverter = u.converter();
    auto tag = makeTag("1", "3", "pc");
    tag->realAmount = tagDec("3");
    BizTagBindingLogic::applyContext(*tag, context);
    EXPECT_EQ(tag->unitId, tagText("kg"));
    EXPECT_FALSE(tag->number);
    EXPECT_FALSE(tag->realAmount);

    // A comparable unit is kept; forceUnit replaces it.
    context.unitId = tagText("pc");
    tag = makeTag("1", "2", "box");
    BizTagBindingLogic::applyContext(*tag, context);
    EXPECT_EQ(tag->unitId, tagText("box"));
    context.forceUnit = true;
    BizTagBindingLogic::applyContext(*tag, context);
    EXPECT_EQ(tag->unitId, tagText("pc"));
    EXPECT_EQ(tag->realAmount, tagDec("2"));

    // A broken chain clears the real amount.
    context.forceUnit = false;
    tag = makeTag("1", "2", "loopA");
    tag->realAmount = tagDec("7");
    context.checkUnitType = false;
    BizTagBindingLogic::applyContext(*tag, context);
    EXPECT_FALSE(tag->realAmount);
}

TEST_F(BizTagBindingLogicTest, UnitTypeMismatch) {
    BizTagBindingContext noMatcher;
    noMatcher.unitId = tagText("pc");
    EXPECT_TRUE(BizTagBindingLogic::hasUnitTypeMismatch(*makeTag("1", "1", "box"), noMatcher));
    EXPECT_FALSE(BizTagBindingLogic::hasUnitTypeMismatch(*makeTag("1", "1", "pc"), noMatcher));
    EXPECT_FALSE(BizTagBindingLogic::hasUnitTypeMismatch(*makeTag("1", "1", nullptr), noMatcher));
    const BizTagList tags = {makeTag("1", "1", "box"), makeTag("2", "1", "kg")};
    EXPECT_TRUE(BizTagBindingLogic::hasAnyUnitTypeMismatch(tags, tagText("pc"), u.matcher()));
    EXPECT_FALSE(BizTagBindingLogic::hasAnyUnitTypeMismatch({tags[0]}, tagText("pc"), u.matcher()));
    EXPECT_FALSE(BizTagBindingLogic::hasAnyUnitTypeMismatch(tags, QString(), u.matcher()));
}

TEST_F(BizTagBindingLogicTest, SumsShelvesAndCopies) {
    BizTagList tags = tagsIn({"pc", "pc", "pc"}, {"2", nullptr, "3.5"});
    tags[1]->shelfId = QString();
    tags[2]->shelfId = QStringLiteral("S9");
    EXPECT_EQ(BizTagBindingLogic::sumNumber(tags), tagDec("5.5"));
    EXPECT_TRUE(BizTagBindingLogic::exceedsTotal(tags, tagDec("5")));
    EXPECT_FALSE(BizTagBindingLogic::exceedsTotal(tags, std::nullopt));
    EXPECT_EQ(BizTagBindingLogic::firstNonEmptyShelfId(tags), tagText("S9"));
    const BizTagList copies = BizTagBindingLogic::copyTagsForBinding(tags);
    copies[0]->number = tagDec("100");
    EXPECT_EQ(tags[0]->number, tagDec("2"));
}

TEST_F(BizTagBindingLogicTest, UnitChains) {
    EXPECT_EQ(BizTagSplitLogic::baseUnit(tagText("box"), u.units), QStringLiteral("pc"));
    for (const char* broken : {"loopA", "zero", "ghost"})
        expectStateError([&] { BizTagSplitLogic::baseUnit(tagText(broken), u.units); },
                         QStringLiteral("拆分单位链缺失、循环或换算率无效"));
    expectStateError([&] { BizTagSplitLogic::baseUnit(std::nullopt, u.units); },
                     QStringLiteral("拆分单位链缺失、循环或换算率无效"));
    EXPECT_TRUE(BizTagSplitLogic::sameBaseUnit(tagText("box"), tagText("tri"), u.units));
    EXPECT_FALSE(BizTagSplitLogic::sameBaseUnit(tagText("loopA"), tagText("loopB"), u.units));
    EXPECT_FALSE(BizTagSplitLogic::sameBaseUnit(tagText("box"), tagText("kg"), u.units));
    EXPECT_FALSE(BizTagSplitLogic::sameBaseUnit(std::nullopt, tagText("kg"), u.units));
    EXPECT_EQ(BizTagSplitLogic::byAmount(Decimal(1), tagText("tri"), u.units), tagDec("0.333333333333"));
    EXPECT_EQ(BizTagSplitLogic::toAmount(Decimal(2), tagText("box"), u.units), Decimal(24));
    EXPECT_EQ(BizTagSplitLogic::changeUnit(Decimal(2), tagText("box"), tagText("pc"), u.units), Decimal(24));
    EXPECT_EQ(BizTagSplitLogic::changeUnit(Decimal(2), tagText("box"), tagText("box"), u.units), Decimal(2));
    EXPECT_EQ(BizTagSplitLogic::changeUnit(std::nullopt, tagText("box"), tagText("pc"), u.units),
              std::nullopt);
    expectStateError(
        [&] { BizTagSplitLogic::changeUnit(Decimal(2), tagText("box"), tagText("kg"), u.units); },
        QStringLiteral("数量单位维度不一致"));
}

TEST_F(BizTagBindingLogicTest, FeedbackBadRealAmount) {
    std::vector<ProcessFeedbackVo> records(3);
    records[0].badNumber = tagDec("-2");
    records[0].unitId = QStringLiteral("box");
    records[1].number = tagDec("5");  // no bad quantity: skipped
    records[2].badNumber = tagDec("3");
    EXPECT_EQ(BizTagSplitLogic::feedbackBadRealAmount(u.converter(), tagText("pc"), records), Decimal(27));
    expectStateError([&] { BizTagSplitLogic::feedbackBadRealAmount(u.converter(), std::nullopt, records); },
                     QStringLiteral("不良数量单位缺失"));
}

TEST_F(BizTagBindingLogicTest, TargetNumberFromSourceTags) {
    std::vector<StockVo> materials(2);
    materials[0].id = QStringLiteral("M1");
    materials[0].number = Decimal(2);
    materials[0].baseNum = Decimal(1);
    materials[1].id = QStringLiteral("M2");
    materials[1].baseNum = Decimal(0);
    auto source = [](const char* node, const char* number, const char* unit) {
        auto tag = makeTag(nullptr, number, unit);
        tag->nodeId = tagText(node);
        return tag;
    };
    const auto byAmount = u.numberConverter();
    const auto toAmount = u.converter();
    // 2 boxes (24) + 6 pieces = 30 pieces of material; 2 of it make 1 → 15 pieces → 1.25 boxes.
    EXPECT_EQ(BizTagQuantityFlow::targetNumberFromSourceTags(
                  byAmount, materials, {source("M1", "2", "box"), source("M1", "6", "pc")}, tagText("box"),
                  toAmount),
              tagDec("1.25"));
    const std::vector<std::pair<const char*, BizTagList>> absent = {
        {"two materials", {source("M1", "2", "pc"), source("M2", "2", "pc")}},
        {"baseNum 0", {source("M2", "2", "pc")}},
        {"no node", {source(nullptr, "2", "pc")}},
        {"unknown node", {source("M9", "2", "pc")}},
        {"broken chain", {source("M1", "2", "loopA")}},
        {"no quantity", {source("M1", nullptr, "pc")}},
        {"zero", {source("M1", "0", "pc")}},
        {"none", {}},
    };
    for (const auto& [name, tags] : absent)
        EXPECT_EQ(BizTagQuantityFlow::targetNumberFromSourceTags(byAmount, materials, tags, tagText("pc"),
                                                                 toAmount),
                  std::nullopt)
            << name;
    expectStateError([&] { BizTagQuantityFlow::sourceAmountToTargetAmount(Decimal(1), materials[1]); },
                     QStringLiteral("材料关系基本量必须大于零"));
    EXPECT_EQ(BizTagQuantityFlow::sourceAmountToTargetAmount(Decimal(1),
                                                             [] {
                                                                 StockVo m;
                                                                 m.number = Decimal(3);
                                                                 return m;
                                                             }()),
              tagDec("0.333333"));
}

}  // namespace
