#include "components/desktop/product/forms/stock_correction_logic.h"

#include "app/components/common/tag/tag_test_support.h"
#include "components/common/product/node_operation_receipt.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "utils/iso_date_time.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

StockVo correctionNode(const char* id, const char* unit, const char* area = nullptr) {
    StockVo node;
    node.id = tagText(id);
    node.unitId = tagText(unit);
    node.managedAreaId = tagText(area);
    node.name = tagText(id);
    return node;
}

QString correctionText(const JsonValue& value) {
    return JsonWriter::write(value);
}

std::optional<Decimal> correctionNum(const char* text) {
    return text ? std::optional<Decimal>(tagDec(text)) : std::nullopt;
}

QString correctionShown(const std::optional<Decimal>& value) {
    return value ? value->toString() : QStringLiteral("none");
}

}  // namespace

TEST(StockCorrectionLogicTest, TransferPostsTheWholePairWithOneBatch) {
    TagTestUnits u;
    const StockVo source = correctionNode("S", "pc", "A1");
    const StockVo target = correctionNode("T", "pc", "A2");
    stock_correction::PairRecords pair = stock_correction::transferPair(QStringLiteral("I1"), source, target);
    pair.source->number = tagDec("-5");
    pair.source->batchId = QStringLiteral("B7");
    pair.target->batchId = QStringLiteral("B7");
    pair.target->number = stock_correction::followingTargetNumber(u.units, *pair.source, source.unitId,
                                                                  *pair.target, target.unitId);

    // The exact body: every key of both records, the source naming the target.
    StockAllocationVo out;
    out.nodeId = QStringLiteral("S");
    out.relatedNodeId = QStringLiteral("T");
    out.belongItemId = QStringLiteral("I1");
    out.allocType = QStringLiteral("CD");
    out.unitId = QStringLiteral("pc");
    out.number = tagDec("-5");
    out.batchId = QStringLiteral("B7");
    StockAllocationVo in;
    in.nodeId = QStringLiteral("T");
    in.belongItemId = QStringLiteral("I1");
    in.allocType = QStringLiteral("RD");
    in.unitId = QStringLiteral("pc");
    in.number = tagDec("5");
    in.batchId = QStringLiteral("B7");
    const JsonObject expected{{QStringLiteral("sourceAllocation"), out.toJson()},
                              {QStringLiteral("targetAllocation"), in.toJson()}};
    EXPECT_EQ(correctionText(JsonValue(stock_correction::pairBody(*pair.source, *pair.target))),
              correctionText(JsonValue(expected)));
    const JsonValue body = JsonValue(stock_correction::pairBody(*pair.source, *pair.target));
    EXPECT_EQ(correctionText(body[u"sourceAllocation"][u"number"]), QStringLiteral("\"-5\""));
    EXPECT_TRUE(body[u"targetAllocation"][u"relatedNodeId"].isNull());
    EXPECT_EQ(body[u"targetAllocation"][u"stockType"].toNumber().toInt(), 0);

    const std::optional<NodeOperationReceipt> receipt =
        stock_correction::pairReceipt(NodeOperationType::stockTransfer, *pair.source, *pair.target, u.units);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->nodeId(), QStringLiteral("S"));
    EXPECT_EQ(receipt->targetNodeId(), QStringLiteral("T"));
    EXPECT_EQ(receipt->amount(), tagDec("5"));
    EXPECT_EQ(receipt->targetAmount(), tagDec("5"));
    // No unit on one side: no receipt.
    pair.target->unitId.reset();
    EXPECT_FALSE(
        stock_correction::pairReceipt(NodeOperationType::stockTransfer, *pair.source, *pair.target, u.units));
}

TEST(StockCorrectionLogicTest, TheTargetQuantityFollowsTheSourceInItsOwnUnit) {
    TagTestUnits u;
    struct Case {
        const char* name;
        const char* sourceNumber;  // as stored (negative)
        const char* sourceUnit;
        const char* targetUnit;
        const char* expected;  // null: emptied
    };
    const std::vector<Case> cases{
        {"5 boxes of 12 into pieces", "-5", "box", "pc", "60"},
        {"1 piece into thirds", "-1", "pc", "tri", "0.3333"},
        {"cleared source", nullptr, "pc", "pc", nullptr},
        {"zero source", "0", "pc", "pc", nullptr},
        {"source without unit counts in its node's", "-2", nullptr, "pc", "24"},
    };
    const StockVo source = correctionNode("S", "box");
    const StockVo target = correctionNode("T", "pc");
    for (const Case& c : cases) {
        stock_correction::PairRecords pair = stock_correction::transferPair(std::nullopt, source, target);
        pair.source->number = correctionNum(c.sourceNumber);
        pair.source->unitId = tagText(c.sourceUnit);
        pair.target->unitId = tagText(c.targetUnit);
        EXPECT_EQ(correctionShown(stock_correction::followingTargetNumber(u.units, *pair.source, source.unitId,
                                                                          *pair.target, target.unitId)),
                  c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("none"))
            << c.name;
    }
    // The defect return follows only between units of one type.
    stock_correction::PairRecords pair = stock_correction::badReturnPair(std::nullopt, source, target);
    pair.target->unitId = QStringLiteral("kg");
    EXPECT_FALSE(stock_correction::sameUnitTypeInPlay(u.units, *pair.source, source.unitId, *pair.target,
                                                      target.unitId));
    pair.target->unitId.reset();
    EXPECT_TRUE(stock_correction::sameUnitTypeInPlay(u.units, *pair.source, source.unitId, *pair.target,
                                                     target.unitId));
}

TEST(StockCorrectionLogicTest, DefectReturnBooksTheResponsibleEmployeesProcessingRecord) {
    TagTestUnits u;
    const StockVo source = correctionNode("S", "pc");
    StockVo target = correctionNode("T", "pc");
    target.name = QStringLiteral("车削");
    target.sourceNodeId = QStringLiteral("SRC");
    target.teamId = QStringLiteral("TEAM-N");
    target.employeTypeId = QStringLiteral("ET-N");
    stock_correction::PairRecords pair = stock_correction::badReturnPair(QStringLiteral("I1"), source, target);
    EXPECT_EQ(pair.source->allocType, QStringLiteral("CB"));
    EXPECT_EQ(pair.source->stockType, 0);
    EXPECT_EQ(pair.source->relatedNodeId, QStringLiteral("T"));
    EXPECT_EQ(pair.target->allocType, QStringLiteral("RB"));
    EXPECT_EQ(pair.target->stockType, 1);
    pair.target->number = tagDec("3");
    pair.target->employeId = QStringLiteral("E1");

    BaseProcessVo step;
    step.id = QStringLiteral("S1");
    step.name = QStringLiteral("精车");
    step.templateId = QStringLiteral("TPL");
    step.teamId = QStringLiteral("TEAM-S");
    step.employeTypeId = QStringLiteral("ET-S");
    step.unacceptedUnitPrice = tagDec("1.2345678");
    step.nodeProcess = std::make_shared<NodeProcessVo>();
    step.nodeProcess->id = QStringLiteral("NP1");

    ProcessFeedbackVo expected;
    expected.nodeId = QStringLiteral("T");
    expected.sourceNodeId = QStringLiteral("SRC");
    expected.employeId = QStringLiteral("E1");
    expected.number = tagDec("3");
    expected.unitId = QStringLiteral("pc");
    expected.teamId = QStringLiteral("TEAM-S");
    expected.employeTypeId = QStringLiteral("ET-S");
    expected.processName = QStringLiteral("精车");
    expected.templateId = QStringLiteral("TPL");
    expected.baseProcessId = QStringLiteral("S1");
    expected.nodeProcessId = QStringLiteral("NP1");
    EXPECT_EQ(correctionText(stock_correction::badReturnFeedback(target, *pair.target, &step, std::nullopt).toJson()),
              correctionText(expected.toJson()));
    expected.singlePrice = tagDec("1.25");
    EXPECT_EQ(correctionText(stock_correction::badReturnFeedback(target, *pair.target, &step, tagDec("1.25")).toJson()),
              correctionText(expected.toJson()));
    EXPECT_EQ(stock_correction::unacceptedWageHint(&step), QStringLiteral("1.234568"));
    EXPECT_EQ(stock_correction::unacceptedWageHint(nullptr), QString());

    // Without a step: the node's own team, type and name, and no wage even when typed.
    ProcessFeedbackVo plain;
    plain.nodeId = QStringLiteral("T");
    plain.sourceNodeId = QStringLiteral("SRC");
    plain.employeId = QStringLiteral("E1");
    plain.number = tagDec("3");
    plain.unitId = QStringLiteral("pc");
    plain.teamId = QStringLiteral("TEAM-N");
    plain.employeTypeId = QStringLiteral("ET-N");
    plain.processName = QStringLiteral("车削");
    EXPECT_EQ(correctionText(stock_correction::badReturnFeedback(target, *pair.target, nullptr, tagDec("9")).toJson()),
              correctionText(plain.toJson()));

    // Only whole numbers of 1 and more are defect states.
    for (const auto& [value, defect] : std::vector<std::pair<QString, bool>>{
             {"0", false}, {"1", true}, {"2", true}, {"", false}, {"x", false}, {"-1", false}})
        EXPECT_EQ(stock_correction::isDefectStockTypeValue(value), defect) << value.toStdString();
}

TEST(StockCorrectionLogicTest, DefectRollbackPairsTheNodeWithItself) {
    const StockVo node = correctionNode("P", "pc");
    const stock_correction::PairRecords pair = stock_correction::scrapPair(QStringLiteral("I1"), node);
    EXPECT_EQ(pair.source->nodeId, QStringLiteral("P"));
    EXPECT_EQ(pair.source->relatedNodeId, QStringLiteral("P"));
    EXPECT_EQ(pair.source->allocType, QStringLiteral("CB"));
    EXPECT_EQ(pair.source->stockType, 0);
    EXPECT_EQ(pair.target->nodeId, QStringLiteral("P"));
    EXPECT_FALSE(pair.target->relatedNodeId);
    EXPECT_EQ(pair.target->allocType, QStringLiteral("RB"));
    EXPECT_EQ(pair.target->stockType, 1);
}

TEST(StockCorrectionLogicTest, InventoryBodiesAndReceiptsPerMode) {
    TagTestUnits u;
    const StockVo node = correctionNode("N", "pc");
    struct Case {
        const char* name;
        const char* type;
        bool count;
        const char* number;
        const char* unit;
        const char* postedNumber;
        bool hasAllocType;
        NodeOperationType receipt;
        const char* amount;
        const char* absolute;
    };
    const std::vector<Case> cases{
        {"loss of 3", "CP", false, "3", "pc", "\"-3\"", true, NodeOperationType::inventoryLoss, "3", nullptr},
        {"surplus of 2 boxes", "RP", false, "2", "box", "\"2\"", true, NodeOperationType::inventoryProfit, "24",
         nullptr},
        {"count of 40", "RP", true, "40", "pc", "\"40\"", false, NodeOperationType::inventoryCount, "0", "40"},
        {"count opened as loss", "CP", true, "7", "pc", "\"7\"", false, NodeOperationType::inventoryCount, "0",
         "7"},
    };
    for (const Case& c : cases) {
        auto record = stock_correction::inventoryRecord(QStringLiteral("I1"), QString::fromUtf8(c.type), node,
                                                        nullptr, std::nullopt, u.units);
        record->number = tagDec(c.number);
        record->unitId = QString::fromUtf8(c.unit);
        const JsonObject body = stock_correction::inventoryBody(*record, c.count);
        EXPECT_EQ(correctionText(body.value(u"number")), QString::fromUtf8(c.postedNumber)) << c.name;
        EXPECT_EQ(body.contains(u"allocType"), c.hasAllocType) << c.name;
        // The record keeps what was typed.
        EXPECT_EQ(record->number, tagDec(c.number)) << c.name;
        const auto receipt = stock_correction::inventoryReceipt(*record, c.count, u.units);
        ASSERT_TRUE(receipt) << c.name;
        EXPECT_EQ(receipt->type(), c.receipt) << c.name;
        EXPECT_EQ(receipt->amount(), tagDec(c.amount)) << c.name;
        EXPECT_EQ(correctionShown(receipt->absoluteAmount()),
                  c.absolute ? QString::fromUtf8(c.absolute) : QStringLiteral("none"))
            << c.name;
    }
    // The whole count body: the record's JSON without its type.
    auto record = stock_correction::inventoryRecord(QStringLiteral("I1"), QStringLiteral("RP"), node, nullptr,
                                                    std::nullopt, u.units);
    record->number = tagDec("40");
    JsonObject expected = record->toJson().toObject();
    expected.remove(u"allocType");
    EXPECT_EQ(correctionText(JsonValue(stock_correction::inventoryBody(*record, true))),
              correctionText(JsonValue(expected)));
}

TEST(StockCorrectionLogicTest, InventoryFixedBatchesPresetsAndBalances) {
    TagTestUnits u;
    MatBatchVo fixed{QString()};
    fixed.id = QStringLiteral("0");
    fixed.isDefault = true;
    EXPECT_EQ(stock_correction::inventoryDialogFixedBatchText(fixed), QStringLiteral("#默认批次"));
    fixed.isDefault = false;
    EXPECT_EQ(stock_correction::inventoryDialogFixedBatchText(fixed), QStringLiteral("#默认批次"));
    fixed.id = QStringLiteral("B9");
    fixed.code = QStringLiteral("  L-9 ");
    EXPECT_EQ(stock_correction::inventoryDialogFixedBatchText(fixed), QStringLiteral("#L-9"));
    fixed.code = QStringLiteral("  ");
    EXPECT_EQ(stock_correction::inventoryDialogFixedBatchText(fixed), QStringLiteral("#B9"));
    fixed.id.reset();
    EXPECT_EQ(stock_correction::inventoryDialogFixedBatchText(fixed), QStringLiteral("#"));

    // The reconciliation's default batch and 6 pieces on a node counted in boxes of 12.
    MatBatchVo defaultBatch{QString()};
    defaultBatch.id = QStringLiteral("0");
    defaultBatch.isDefault = true;
    const StockVo dozens = correctionNode("N", "box");
    auto record = stock_correction::inventoryRecord(QStringLiteral("I1"), QStringLiteral("RP"), dozens,
                                                    &defaultBatch, tagDec("6"), u.units);
    EXPECT_EQ(record->batchId, QStringLiteral("0"));
    EXPECT_EQ(record->batchCode, QString());
    EXPECT_EQ(record->number, tagDec("0.5"));
    EXPECT_EQ(record->unitId, QStringLiteral("box"));

    StockVo node = correctionNode("N", "pc");
    node.stockAmount = tagDec("30");
    std::vector<StockBatchVo> batches(3, StockBatchVo(QStringLiteral("N"), QString()));
    batches[0].stockType = 1;
    batches[0].amount = tagDec("2");
    batches[1].stockType = 1;
    batches[1].amount = tagDec("3");
    batches[2].stockType = 2;
    batches[2].amount = tagDec("9");
    EXPECT_EQ(stock_correction::inventoryBalanceOnRecord(node, 1, batches), tagDec("5"));
    EXPECT_EQ(stock_correction::inventoryBalanceOnRecord(node, 0, batches), tagDec("30"));
    EXPECT_EQ(stock_correction::inventoryBalanceOnRecord(node, 1, std::nullopt), Decimal());
    EXPECT_EQ(stock_correction::inventoryTypeLabel(QStringLiteral("RP")), QStringLiteral("盘盈"));
    EXPECT_EQ(stock_correction::inventoryTypeLabel(QStringLiteral("CP")), QStringLiteral("盘亏"));
}

TEST(StockCorrectionLogicTest, RepairStartRefusesQualifiedStockAndTooMuch) {
    TagTestUnits u;
    StockVo node = correctionNode("N", "pc");
    node.badAmount = tagDec("20");
    auto record = stock_correction::repairStartRecord(node, QStringLiteral("I1"));
    EXPECT_EQ(record->relatedNodeId, QStringLiteral("N"));
    EXPECT_EQ(record->stockType, 1);
    EXPECT_EQ(record->allocType, QStringLiteral("CX"));
    struct Case {
        const char* name;
        qint64 stockType;
        const char* number;
        const char* unit;
        const char* bad;
        QString refusal;
    };
    const std::vector<Case> cases{
        {"qualified stock", 0, "-1", "pc", "20", QStringLiteral("请勿选择合格品进行返修")},
        {"2 boxes against 20", 1, "-2", "box", "20", QStringLiteral("当前节点没有足够可供修理的不良品")},
        {"2 boxes against 24", 1, "-2", "box", "24", QString()},
        {"5 in the node's unit", 2, "-5", nullptr, "5", QString()},
    };
    for (const Case& c : cases) {
        record->stockType = c.stockType;
        record->number = tagDec(c.number);
        record->unitId = tagText(c.unit);
        node.badAmount = tagDec(c.bad);
        EXPECT_EQ(stock_correction::repairStartRefusal(*record, node, u.units), c.refusal) << c.name;
    }
    EXPECT_EQ(stock_correction::repairStartPath(false), QStringLiteral("biz/allocation/rew/add_repair.do"));
    EXPECT_EQ(stock_correction::repairStartPath(true), QStringLiteral("biz/benches/w/insert_task_repair.do"));
}

TEST(StockCorrectionLogicTest, RepairStartTaskCarriesAssignmentsOnlyWithAProcess) {
    TagTestUnits u;
    StockVo node = correctionNode("N", "pc");
    node.type = QStringLiteral("Production");
    node.processTemplateId = QStringLiteral("TPL");
    const IsoDateTime now(2026, 3, 5, 8, 30);
    TaskVo pending = stock_correction::repairPendingTask(node, QStringLiteral("I1"), QStringLiteral("U-M"), now);

    // No process: no process list and no assignment keys.
    TaskVo bare = pending;
    stock_correction::prepareRepairTask(bare, nullptr, node, QStringLiteral("E1"), QStringLiteral("M1"));
    const JsonValue bareJson = bare.toJson();
    EXPECT_FALSE(bareJson.toObject().contains(u"assignedEmployeId"));
    EXPECT_FALSE(bareJson.toObject().contains(u"assignedMachineId"));
    EXPECT_TRUE(bareJson[u"processList"].isNull());
    EXPECT_EQ(bareJson[u"sts"].toString(), QStringLiteral("P"));
    EXPECT_EQ(bareJson[u"ownerId"].toString(), QStringLiteral("U-M"));
    EXPECT_EQ(bareJson[u"nodeType"].toString(), QStringLiteral("Production"));
    EXPECT_EQ(bareJson[u"plannedStartTime"].toString(), QStringLiteral("2026-03-05T08:30:00.000"));

    // A substitute process without a name: the node's name, the keys sent even when empty.
    BaseProcessVo process;
    process.id = QStringLiteral("P2");
    process.parentId = QStringLiteral("P1");
    process.employeTypeId = QStringLiteral("ET");
    process.machineTypeId = QStringLiteral("MT");
    TaskVo withProcess = pending;
    stock_correction::prepareRepairTask(withProcess, &process, node, std::nullopt, QStringLiteral("M1"));
    const JsonValue json = withProcess.toJson();
    ASSERT_TRUE(json.toObject().contains(u"assignedEmployeId"));
    EXPECT_TRUE(json[u"assignedEmployeId"].isNull());
    EXPECT_EQ(json[u"assignedMachineId"].toString(), QStringLiteral("M1"));
    TaskProcessVo line;
    line.baseProcessId = QStringLiteral("P2");
    line.parentProcessId = QStringLiteral("P1");
    line.processName = QStringLiteral("N");
    line.employeTypeId = QStringLiteral("ET");
    line.machineTypeId = QStringLiteral("MT");
    EXPECT_EQ(correctionText(json[u"processList"]), correctionText(JsonValue(JsonArray{line.toJson()})));
    EXPECT_EQ(stock_correction::processLabel(process, node, true), QStringLiteral("N(替代)"));

    // The receipt previews a new repair task in the movement's unit.
    auto record = stock_correction::repairStartRecord(node, QStringLiteral("I1"));
    record->number = tagDec("-2");
    record->unitId = QStringLiteral("box");
    withProcess.planTime = IsoDateTime(2026, 3, 9);
    const auto receipt = stock_correction::repairStartReceipt(*record, &withProcess, u.units);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::repairStart);
    EXPECT_EQ(receipt->sourceStockType(), 1);
    EXPECT_EQ(receipt->amount(), tagDec("24"));
    ASSERT_TRUE(receipt->task());
    EXPECT_TRUE(receipt->task()->created);
    EXPECT_TRUE(receipt->task()->repairTask);
    EXPECT_EQ(receipt->task()->unitId, QStringLiteral("box"));
    EXPECT_EQ(receipt->task()->amount, tagDec("24"));
    EXPECT_FALSE(stock_correction::repairStartReceipt(*record, nullptr, u.units)->task());
}

TEST(StockCorrectionLogicTest, RepairFeedbackSignsItsLinesAndKeepsTheOpenersItem) {
    TagTestUnits u;
    StockVo node = correctionNode("N", "pc");
    node.name = QStringLiteral("装配");
    node.sourceNodeId = QStringLiteral("SRC");
    node.teamId = QStringLiteral("TEAM");
    node.employeTypeId = QStringLiteral("ET-N");

    struct WageCase {
        const char* name;
        qint64 after;
        const char* repair;
        const char* unaccepted;
        bool withProcess;
        QString expected;
    };
    const std::vector<WageCase> wages{
        {"repair price", 0, "3.1234567", "-1.5", true, QStringLiteral("3.123457")},
        {"negative unaccepted", 0, nullptr, "-1.5", true, QStringLiteral("1.5")},
        {"positive unaccepted", 0, nullptr, "2", true, QStringLiteral("0")},
        {"no process", 0, nullptr, nullptr, false, QStringLiteral("0")},
        {"defect after repair", 1, "3", nullptr, true, QString()},
    };
    for (const WageCase& c : wages) {
        BaseProcessVo process;
        process.repairUnitPrice = correctionNum(c.repair);
        process.unacceptedUnitPrice = correctionNum(c.unaccepted);
        EXPECT_EQ(stock_correction::repairDefaultWageText(c.after, c.withProcess ? &process : nullptr), c.expected)
            << c.name;
    }

    TaskVo task;
    task.id = QStringLiteral("T1");
    task.partnerId = QStringLiteral("PA");
    task.supplierId = QStringLiteral("SU");
    task.singlePrice = tagDec("2");
    task.belongItemId = QStringLiteral("I-TASK");
    auto record = stock_correction::repairFeedbackRecord(node, QStringLiteral("I-OPEN"), nullptr);
    stock_correction::takeOverRepairTask(*record, &task, QStringLiteral("I-OPEN"));
    EXPECT_EQ(record->taskId, QStringLiteral("T1"));
    EXPECT_EQ(record->belongItemId, QStringLiteral("I-TASK"));
    record->employeId = QStringLiteral("E1");
    // Clearing the task keeps the product the form was opened for.
    stock_correction::takeOverRepairTask(*record, nullptr, QStringLiteral("I-OPEN"));
    EXPECT_FALSE(record->taskId);
    EXPECT_FALSE(record->partnerId);
    EXPECT_FALSE(record->singlePrice);
    EXPECT_FALSE(record->employeId);
    EXPECT_EQ(record->belongItemId, QStringLiteral("I-OPEN"));

    // 4 come back: the movement positive, its conversion line negative.
    stock_correction::takeOverRepairTask(*record, &task, QStringLiteral("I-OPEN"));
    record->number = tagDec("4");
    record->batchId = QStringLiteral("B1");
    StockConvertVo convert = stock_correction::repairFeedbackConvert(node);
    convert.sourceType = 2;
    convert.batchId = QStringLiteral("B1");
    stock_correction::prepareRepairFeedback(*record, convert, node, nullptr, tagDec("1.5"));
    EXPECT_FALSE(record->feedbackList) << "no employee, no feedback line";
    StockConvertVo expectedConvert;
    expectedConvert.sourceNodeId = QStringLiteral("N");
    expectedConvert.targetNodeId = QStringLiteral("N");
    expectedConvert.convertType = QStringLiteral("X");
    expectedConvert.batchId = QStringLiteral("B1");
    expectedConvert.sourceType = 2;
    expectedConvert.partnerId = QStringLiteral("PA");
    expectedConvert.number = tagDec("-4");
    expectedConvert.unitId = QStringLiteral("pc");
    ASSERT_TRUE(record->convertList);
    EXPECT_EQ(correctionText(record->convertList->front().toJson()), correctionText(expectedConvert.toJson()));

    record->employeId = QStringLiteral("E1");
    stock_correction::prepareRepairFeedback(*record, convert, node, nullptr, tagDec("1.5"));
    ProcessFeedbackVo line;
    line.nodeId = QStringLiteral("N");
    line.sourceNodeId = QStringLiteral("SRC");
    line.employeId = QStringLiteral("E1");
    line.number = tagDec("4");
    line.unitId = QStringLiteral("pc");
    line.singlePrice = tagDec("1.5");
    line.teamId = QStringLiteral("TEAM");
    line.employeTypeId = QStringLiteral("ET-N");
    line.processName = QStringLiteral("装配");
    ASSERT_TRUE(record->feedbackList);
    EXPECT_EQ(correctionText(record->feedbackList->front().toJson()), correctionText(line.toJson()));
    EXPECT_EQ(record->toJson()[u"allocType"].toString(), QStringLiteral("RX"));
    EXPECT_EQ(correctionText(record->toJson()[u"number"]), QStringLiteral("\"4\""));

    const auto receipt = stock_correction::repairFeedbackReceipt(*record, u.units);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->type(), NodeOperationType::repairFeedback);
    EXPECT_EQ(receipt->amount(), tagDec("4"));
    ASSERT_TRUE(receipt->task());
    EXPECT_EQ(receipt->task()->taskId, QStringLiteral("T1"));
    EXPECT_FALSE(receipt->task()->created);
}

TEST(StockCorrectionLogicTest, CustomerMaterialRefillKeepsNoTiesToAnEarlierOrder) {
    TagTestUnits u;
    const StockVo node = correctionNode("N", "pc");
    stock_correction::CustomerMaterialDraft draft = stock_correction::customerMaterialDraft(node, QStringLiteral("I1"));
    MatBatchVo earlier{QString()};
    earlier.id = QStringLiteral("B1");
    earlier.code = QStringLiteral("C-1");
    earlier.manualNo = QStringLiteral("M-1");
    earlier.targetCustomerId = QStringLiteral("CU");
    earlier.targetOrderId = QStringLiteral("O1");
    earlier.unitId = QStringLiteral("box");
    EXPECT_FALSE(stock_correction::customerMaterialBatchEligible(&earlier, QStringLiteral("pc"), u.units));
    earlier.targetOrderId.reset();
    EXPECT_TRUE(stock_correction::customerMaterialBatchEligible(&earlier, QStringLiteral("pc"), u.units));
    EXPECT_FALSE(stock_correction::customerMaterialBatchEligible(&earlier, QStringLiteral("kg"), u.units));
    EXPECT_FALSE(stock_correction::customerMaterialBatchEligible(nullptr, QStringLiteral("pc"), u.units));

    earlier.targetOrderId = QStringLiteral("O1");
    stock_correction::pickCustomerMaterialBatch(draft, &earlier);
    EXPECT_EQ(draft.allocation->batchId, QStringLiteral("B1"));
    EXPECT_EQ(draft.allocation->batchCode, QStringLiteral("C-1"));
    EXPECT_EQ(draft.allocation->customerId, QStringLiteral("CU"));
    EXPECT_EQ(draft.batch->targetOrderId, QStringLiteral("O1"));

    stock_correction::leaveCustomerMaterialRefill(draft, true);
    EXPECT_EQ(draft.batch->code, QString());
    EXPECT_FALSE(draft.allocation->batchId);
    EXPECT_FALSE(draft.allocation->batchCode);
    EXPECT_FALSE(draft.batch->targetOrderId);
    EXPECT_TRUE(draft.batch->withOrder);

    // The body: the batch, the allocation as "ROM" and the order, also without an order wanted.
    draft.allocation->allocType = QStringLiteral("X");
    draft.batch->withOrder = false;
    const JsonObject body = stock_correction::customerMaterialBody(draft);
    EXPECT_EQ(body.keys(), (QStringList{"matBatchVo", "allocationVo", "orderVo"}));
    EXPECT_EQ(body.value(u"allocationVo")[u"allocType"].toString(), QStringLiteral("ROM"));
    EXPECT_EQ(correctionText(body.value(u"orderVo")), correctionText(OrderVo().toJson()));
    EXPECT_FALSE(body.value(u"matBatchVo")[u"withOrder"].toBool());
}
