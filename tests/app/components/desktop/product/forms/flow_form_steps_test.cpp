#include "components/desktop/product/forms/flow_form_steps.h"

#include "app/components/common/tag/tag_test_support.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

std::optional<Decimal> stepsNum(const char* text) {
    return text ? std::optional<Decimal>(tagDec(text)) : std::nullopt;
}

ProcessFeedbackVo stepsRow(const char* base, const char* parent, const char* number) {
    ProcessFeedbackVo row;
    row.baseProcessId = tagText(base);
    row.processParentId = tagText(parent);
    row.number = stepsNum(number);
    return row;
}

QStringList stepsNumbers(const std::vector<ProcessFeedbackVo>& rows) {
    QStringList out;
    for (const auto& row : rows)
        out << (row.number ? row.number->toString() : QStringLiteral("null"));
    return out;
}

std::shared_ptr<StockVo> stepsMaterial(const char* number, const char* baseNum) {
    auto material = std::make_shared<StockVo>();
    material->id = QStringLiteral("M");
    material->number = tagDec(number);
    material->baseNum = tagDec(baseNum);
    return material;
}

TEST(FlowFormStepsTest, BalancingKeepsTheSumOfAProcess) {
    // A main row A and its alternative A2 in a report of 10 (balanced mode).
    struct Case {
        const char* name;
        std::vector<ProcessFeedbackVo> rows;
        int index;
        const char* value;
        bool group;
        const char* report;
        FlowFormBalanceCopy copy;
        QStringList expected;
        FlowFormRedraw redraw;
    };
    const std::vector<ProcessFeedbackVo> start{stepsRow("A", nullptr, "10"), stepsRow("A2", "A", "0")};
    const std::vector<ProcessFeedbackVo> split{stepsRow("A", nullptr, "6"), stepsRow("A2", "A", "4")};
    const FlowFormBalanceCopy form = FlowFormBalanceCopy::ReportForm;
    const FlowFormBalanceCopy card = FlowFormBalanceCopy::ProcessCard;
    const std::vector<Case> cases{
        {"alternative takes 4", start, 1, "4", false, "10", form, {"6", "4"}, FlowFormRedraw::Form},
        {"alternative asks 12", start, 1, "12", false, "10", form, {"0", "10"}, FlowFormRedraw::Form},
        {"lowering gives back", split, 1, "1", false, "10", form, {"9", "1"}, FlowFormRedraw::Form},
        {"main row edited", split, 0, "10", false, "10", form, {"10", "0"}, FlowFormRedraw::Form},
        {"negative is 0", split, 1, "-3", false, "10", form, {"10", "0"}, FlowFormRedraw::Form},
        {"unchanged", split, 1, "4", false, "10", form, {"6", "4"}, FlowFormRedraw::None},
        {"group stores as typed", start, 1, "12", true, "10", form, {"10", "12"}, FlowFormRedraw::None},
        {"group on the card", start, 1, "12", true, "10", card, {"10", "12"}, FlowFormRedraw::SheetAndCard},
        {"no report on the form", start, 1, "4", false, nullptr, form, {"10", "0"}, FlowFormRedraw::None},
        {"no report on the card",
         start,
         1,
         nullptr,
         false,
         "0",
         card,
         {"10", "0"},
         FlowFormRedraw::SheetAndCard},
        {"single row capped",
         {stepsRow("B", nullptr, "8")},
         0,
         "9",
         false,
         "8",
         form,
         {"8"},
         FlowFormRedraw::Form},
        {"single row on the card",
         {stepsRow("B", nullptr, "8")},
         0,
         "3",
         false,
         "8",
         card,
         {"3"},
         FlowFormRedraw::Card},
        {"out of range", start, 5, "3", false, "10", form, {"10", "0"}, FlowFormRedraw::None},
    };
    for (const Case& c : cases) {
        std::vector<ProcessFeedbackVo> rows = c.rows;
        const FlowFormRedraw redraw = FlowFormSteps::balanceQuantity(rows, c.index, stepsNum(c.value),
                                                                     c.group, stepsNum(c.report), c.copy);
        EXPECT_EQ(stepsNumbers(rows), c.expected) << c.name;
        EXPECT_EQ(redraw, c.redraw) << c.name;
    }
}

TEST(FlowFormStepsTest, BalancingTakesFromTheMainRowFirstWhereverItStands) {
    // Alternatives listed before their main row; other processes stay untouched.
    std::vector<ProcessFeedbackVo> rows{stepsRow("A2", "A", "5"), stepsRow("A3", "A", "0"),
                                        stepsRow("A", nullptr, "5"), stepsRow("B", nullptr, "10")};
    FlowFormSteps::balanceQuantity(rows, 1, tagDec("3"), false, tagDec("10"),
                                   FlowFormBalanceCopy::ReportForm);
    EXPECT_EQ(stepsNumbers(rows), (QStringList{"5", "3", "2", "10"}));
    // Lowering gives the amount back to the main row, the first of the collection.
    FlowFormSteps::balanceQuantity(rows, 0, tagDec("1"), false, tagDec("10"),
                                   FlowFormBalanceCopy::ReportForm);
    EXPECT_EQ(stepsNumbers(rows), (QStringList{"1", "3", "6", "10"}));
    // Rows without any process id are keyed by their place and balance alone.
    std::vector<ProcessFeedbackVo> bare{stepsRow(nullptr, nullptr, "4"), stepsRow(nullptr, nullptr, "4")};
    FlowFormSteps::balanceQuantity(bare, 1, tagDec("7"), false, tagDec("5"), FlowFormBalanceCopy::ReportForm);
    EXPECT_EQ(stepsNumbers(bare), (QStringList{"4", "5"}));
}

TEST(FlowFormStepsTest, MaterialQuantityCutsOnlyQuotientsThatDoNotEnd) {
    struct Case {
        const char* base;
        const char* number;
        const char* baseNum;
        const char* factor;
        const char* expected;  // null: none
    };
    const std::vector<Case> cases{
        {"10", "2", "1", "12", "1.6666"},            // 20 ÷ 12, cut not rounded
        {"0.333333", "1", "1", "12", "0.02777775"},  // ends: kept whole
        {"3.333333", "1", "1", "7", "0.4761"},
        {"1", "1", "3", "1", "0.333333"},  // 6 places for the relation
        {"20", "1", "1", "3", "6.6666"},
        {"10", "2", "0", "1", nullptr},  // no relation to divide by
        {"10", "2", "1", "0", nullptr},
    };
    for (const Case& c : cases) {
        const auto q = FlowFormSteps::materialQuantity(tagDec(c.base), *stepsMaterial(c.number, c.baseNum),
                                                       tagDec(c.factor));
        EXPECT_EQ(q ? q->toString() : QStringLiteral("none"),
                  c.expected ? QString(c.expected) : QStringLiteral("none"))
            << c.base << " " << c.factor;
    }
}

TEST(FlowFormStepsTest, OutsourcingMaterialRowsConsumeForTheProducedQuantity) {
    TagTestUnits units;
    StockAllocationVo record;
    record.number = tagDec("10");
    record.convertList = std::vector<StockConvertVo>(2);
    (*record.convertList)[0].unitId = QStringLiteral("box");
    (*record.convertList)[1].unitId = QStringLiteral("pc");
    const std::vector<std::shared_ptr<StockVo>> materials{stepsMaterial("2", "1"), stepsMaterial("0", "1")};
    FlowFormSteps::changeNumber(record, materials, QStringLiteral("pc"), units.units);
    EXPECT_EQ((*record.convertList)[0].number, tagDec("-1.6666"));
    EXPECT_FALSE((*record.convertList)[1].number);  // 0 is stored as none

    record.number.reset();
    FlowFormSteps::changeNumber(record, materials, QStringLiteral("pc"), units.units);
    EXPECT_FALSE((*record.convertList)[0].number);
}

TEST(FlowFormStepsTest, TakingOverATaskCopiesWhatEachFormCopies) {
    const TaskVo task = TaskVo::fromJson(JsonReader::parse(QStringLiteral(
        R"({"id":"T","partnerId":"P","supplierId":"S","employeId":"E","singlePrice":"2.5","belongItemId":"I2"})")));
    auto fresh = [] {
        StockAllocationVo record;
        record.unitId = QStringLiteral("pc");
        record.belongItemId = QStringLiteral("I1");
        record.employeId = QStringLiteral("E0");
        record.pricingUnitId = QStringLiteral("kg");
        return record;
    };
    StockAllocationVo purchase = fresh();
    FlowFormSteps::takeOverTask(purchase, &task, {});
    EXPECT_EQ(purchase.taskId, QStringLiteral("T"));
    EXPECT_EQ(purchase.partnerId, QStringLiteral("P"));
    EXPECT_EQ(purchase.supplierId, QStringLiteral("S"));
    EXPECT_EQ(purchase.singlePrice, tagDec("2.5"));
    EXPECT_EQ(purchase.pricingUnitId, QStringLiteral("pc"));  // the task has none: the record's unit
    EXPECT_EQ(purchase.belongItemId, QStringLiteral("I2"));
    EXPECT_EQ(purchase.employeId, QStringLiteral("E0"));

    FlowFormSteps::takeOverTask(purchase, nullptr, {});
    EXPECT_FALSE(purchase.taskId);
    EXPECT_FALSE(purchase.partnerId);
    EXPECT_FALSE(purchase.supplierId);
    EXPECT_FALSE(purchase.singlePrice);
    EXPECT_FALSE(purchase.belongItemId);

    StockAllocationVo report = fresh();
    FlowFormSteps::takeOverTask(report, &task,
                                {.openedWithItem = true, .copyEmployee = true, .touchPricingUnit = false});
    EXPECT_EQ(report.employeId, QStringLiteral("E"));
    EXPECT_EQ(report.pricingUnitId, QStringLiteral("kg"));
    EXPECT_EQ(report.belongItemId, QStringLiteral("I1"));
}

TEST(FlowFormStepsTest, ReadableTagTotalTakesOnlyComparableNonEmptySums) {
    TagTestUnits units;
    struct Case {
        const char* name;
        BizTagList tags;
        FlowFormTagTotal copy;
        const char* number;  // expected record number after, "5" untouched
        const char* real;
        bool changed;
    };
    const std::vector<Case> cases{
        {"empty", {}, FlowFormTagTotal::Stock, "5", nullptr, false},
        {"weight tags on a count record",
         {makeTag("a", "3", "kg")},
         FlowFormTagTotal::Stock,
         "5",
         nullptr,
         false},
        {"zero sum", {makeTag("a", "0", "box"), makeTag("b")}, FlowFormTagTotal::Stock, "5", nullptr, false},
        {"boxes",
         {makeTag("a", "1", "box"), makeTag("b", "2", "box")},
         FlowFormTagTotal::Stock,
         "3",
         "36",
         true},
        {"stock-out negates", {makeTag("a", "2", "box")}, FlowFormTagTotal::StockOut, "-2", nullptr, true},
        // One unit type read in two units: summed as base amounts, not as they stand.
        {"a box and pieces",
         {makeTag("a", "1", "box"), makeTag("b", "6", "pc")},
         FlowFormTagTotal::Stock,
         "1.5",
         "18",
         true},
    };
    for (const Case& c : cases) {
        StockAllocationVo record;
        record.number = tagDec("5");
        record.unitId = QStringLiteral("box");
        EXPECT_EQ(
            FlowFormSteps::applyReadableTagTotal(record, c.tags, QStringLiteral("pc"), units.units, c.copy),
            c.changed)
            << c.name;
        EXPECT_EQ(record.number, tagDec(c.number)) << c.name;
        EXPECT_EQ(record.realAmount, stepsNum(c.real)) << c.name;
    }
}

TEST(FlowFormStepsTest, AskingAboutNoTaskOnlyWhenTheNodeOffersTasks) {
    StockAllocationVo none;
    StockAllocationVo withTask;
    withTask.taskId = QStringLiteral("T");
    StockAllocationVo blankTask;
    blankTask.taskId = QString();
    EXPECT_TRUE(FlowFormSteps::shouldAskWithoutTask(false, false, none, 2));
    EXPECT_TRUE(FlowFormSteps::shouldAskWithoutTask(false, false, blankTask, 1));
    EXPECT_FALSE(FlowFormSteps::shouldAskWithoutTask(true, false, none, 2));  // return mode
    EXPECT_FALSE(FlowFormSteps::shouldAskWithoutTask(false, true, none, 2));  // fixed task
    EXPECT_FALSE(FlowFormSteps::shouldAskWithoutTask(false, false, withTask, 2));
    EXPECT_FALSE(FlowFormSteps::shouldAskWithoutTask(false, false, none, 0));
}

TEST(FlowFormStepsTest, TaskContextReachesEveryTagAndTheReportForcesItsUnit) {
    TagTestUnits units;
    StockAllocationVo record;
    record.taskId = QStringLiteral("T");
    record.shelfId = QStringLiteral("SH");
    record.batchCode = QStringLiteral("B-1");
    record.unitId = QStringLiteral("pc");
    BizTagVo tag;
    tag.id = QStringLiteral("t1");
    tag.number = tagDec("2");
    tag.unitId = QStringLiteral("box");
    record.tagList = std::vector<BizTagVo>{tag, tag};
    FlowFormSteps::applyTaskContextToTags(record, QStringLiteral("N"), units.units, false);
    for (const BizTagVo& t : *record.tagList) {
        EXPECT_EQ(t.taskId, QStringLiteral("T"));
        EXPECT_EQ(t.nodeId, QStringLiteral("N"));
        EXPECT_EQ(t.shelfId, QStringLiteral("SH"));
        EXPECT_EQ(t.batchCode, QStringLiteral("B-1"));
        EXPECT_EQ(t.unitId, QStringLiteral("box"));
    }
    FlowFormSteps::applyTaskContextToTags(record, QStringLiteral("N"), units.units, true);
    EXPECT_EQ(record.tagList->front().unitId, QStringLiteral("pc"));
    EXPECT_EQ(record.tagList->back().unitId, QStringLiteral("pc"));

    StockAllocationVo noTags;
    FlowFormSteps::applyTaskContextToTags(noTags, QStringLiteral("N"), units.units, true);
    EXPECT_FALSE(noTags.tagList);
}

}  // namespace
