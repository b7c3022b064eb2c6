// The rules the production and stock records add to their JSON: derived amounts,
// copies, display names, single-step overrides, graph checks, tags and enumerations.
#include "model/basic/local/tooling_vo.h"
#include "model/biz/alloc_type.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/copyable_vo.h"
#include "model/biz/item_score_weight_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_type.h"
#include "model/biz/node_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/purchase_vo.h"
#include "model/biz/qum_process_field.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_summary_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "qstring_printer.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

JsonValue recordRulesJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

Decimal recordRulesDec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

static_assert(CopyableVo<TaskVo> && CopyableVo<BaseProcessVo> && CopyableVo<ItemVo> && CopyableVo<OrderVo> &&
              CopyableVo<PurchaseVo> && CopyableVo<StockConvertVo>);

// ---- Tasks -------------------------------------------------------------------

TEST(TaskVoRules, LackedAmountNeverFallsBelowZero) {
    TaskVo task;
    EXPECT_EQ(task.lackedAmount(), Decimal(0));
    task.realAmount = Decimal(10);
    task.finishAmount = Decimal(12);
    EXPECT_EQ(task.lackedAmount(), Decimal(0));
    task.finishAmount = recordRulesDec("3.5");
    EXPECT_EQ(task.lackedAmount(), recordRulesDec("6.5"));
}

TEST(TaskVoRules, ClearedAssignmentsTravelAsNull) {
    TaskVo task = TaskVo::fromJson(recordRulesJson(R"({"id":"t1","assignedMachineId":"M1"})"));
    task.setAssignedMachine(std::nullopt);
    task.setAssignedTooling(std::nullopt);
    const JsonValue json = task.toJson();
    ASSERT_TRUE(json.toObject().contains(u"assignedMachineId"));
    EXPECT_TRUE(json[u"assignedMachineId"].isNull());
    ASSERT_TRUE(json.toObject().contains(u"assignedToolingIds"));
    EXPECT_TRUE(json[u"assignedToolingIds"].isNull());
    EXPECT_EQ(task.assignedToolingKnown, false);
    EXPECT_FALSE(json.toObject().contains(u"assignedEmployeId"));

    task.setAssignedTooling(QStringList{});
    EXPECT_EQ(task.assignedToolingKnown, true);
    EXPECT_TRUE(task.toJson()[u"assignedToolingIds"].isArray());
    const TaskVo blank = task.copy();
    EXPECT_FALSE(blank.id || blank.assignedMachineSet || blank.assignedToolingSet ||
                 blank.assignedEmployeSet);
}

// ---- Process steps -----------------------------------------------------------

TEST(BaseProcessVoRules, CopyKeepsGroupAndRulesButNotNamePricesOrIds) {
    BaseProcessVo step = BaseProcessVo::fromJson(recordRulesJson(R"({
        "id":"p1","name":"车削","memo":"粗车","groupNo":2,"unitPrice":"1.5","machineRequired":true,
        "toolingCount":0,"requiredFlag":"Y","employeTypeId":"E1","templateId":"T1",
        "toolingCandidates":[{"id":"tool1","name":"刀具"}],"nodeProcess":{"id":"np1","unitPrice":"2"}})"));
    step.localKey = QStringLiteral("1");
    const BaseProcessVo copy = step.copy();
    EXPECT_FALSE(copy.id || copy.name || copy.memo || copy.unitPrice || copy.templateId);
    EXPECT_EQ(copy.groupNo, 2);
    EXPECT_EQ(copy.machineRequired, true);
    EXPECT_EQ(copy.toolingCount, 0);
    EXPECT_EQ(copy.requiredFlag, QStringLiteral("Y"));
    EXPECT_EQ(copy.employeTypeId, QStringLiteral("E1"));
    ASSERT_TRUE(copy.toolingCandidates && copy.toolingCandidates->size() == 1);
    ASSERT_TRUE(copy.nodeProcess);
    EXPECT_NE(copy.nodeProcess.get(), step.nodeProcess.get());  // deep, not shared
    EXPECT_EQ(copy.nodeProcess->unitPrice, Decimal(2));
    EXPECT_NE(copy.localKey, step.localKey);
    EXPECT_FALSE(copy.localKey.isEmpty());

    const auto strict = step.copyStrict();
    EXPECT_EQ(JsonWriter::write(strict->toJson()), JsonWriter::write(step.toJson()));
    EXPECT_EQ(strict->localKey, QStringLiteral("1"));
}

TEST(BaseProcessVoRules, NamesAndGroupLabels) {
    BaseProcessVo step;
    EXPECT_EQ(step.vname(), QString());
    EXPECT_EQ(step.groupLabel(), QStringLiteral("未分组"));
    step.name = QStringLiteral("车削");
    step.memo = QString();
    step.groupNo = 1;
    EXPECT_EQ(step.vname(), QStringLiteral("车削"));
    EXPECT_EQ(step.groupLabel(), QStringLiteral("主工序"));
    step.memo = QStringLiteral("粗车");
    step.groupNo = 2;
    EXPECT_EQ(step.vname(), QStringLiteral("车削[粗车]"));
    EXPECT_EQ(step.groupLabel(), QStringLiteral("替代工序2"));

    ProcessFeedbackVo feedback;
    feedback.stockVo = std::make_shared<StockVo>();
    feedback.stockVo->name = QStringLiteral("齿轮");
    feedback.processMemo = QStringLiteral("返工");
    EXPECT_EQ(feedback.vname(), QStringLiteral("齿轮[返工]"));
    feedback.processName = QStringLiteral("热处理");
    EXPECT_EQ(feedback.vname(), QStringLiteral("热处理[返工]"));
}

TEST(NodeProcessVoRules, RetainingRulesNeedsARuleOrACandidate) {
    NodeProcessVo step;
    step.id = QStringLiteral("np1");
    step.name = QStringLiteral("车削");
    step.toolingCandidates = std::vector<ToolingVo>{};
    EXPECT_EQ(step.retainingQumRules(), nullptr);  // only an empty tooling list
    step.toolingCount = 0;
    const auto kept = step.retainingQumRules();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->id, QStringLiteral("np1"));
    EXPECT_EQ(kept->toolingCount, 0);
    EXPECT_FALSE(kept->name);
}

// ---- Stock -------------------------------------------------------------------

StockVo recordRulesStock() {
    return StockVo::fromJson(recordRulesJson(R"({"id":"N1","nextNodeId":"N2",
        "needAmount":"5","safeAmount":"2","availableStockAmount":"4",
        "taskList":[{"id":"t1","realAmount":"2"},{"id":"t2","realAmount":"2"}],
        "distributedList":[
          {"nodeId":"N1","nextNodeId":"N1","stockType":1,"amount":"3","batchId":"B9"},
          {"nodeId":"N1","nextNodeId":"N1","stockType":1,"amount":"-1"},
          {"nodeId":"N1","nextNodeId":"N1","stockType":0,"amount":"7"},
          {"nodeId":"N1","nextNodeId":"N2","stockType":0,"amount":"4","partnerId":"P1"},
          {"nodeId":"N1","nextNodeId":"N2","stockType":0,"amount":"6","partnerId":"P2"},
          {"nodeId":"N1","nextNodeId":"N3","stockType":0,"amount":"1"}],
        "allStockBatchList":[{"nodeId":"N1","batchId":"B1","amount":"1"}]})"));
}

TEST(StockVoRules, LackedAndRealNeedAmounts) {
    StockVo stock = recordRulesStock();
    EXPECT_EQ(stock.lackedAmount(), Decimal(3));
    EXPECT_EQ(stock.realNeedAmount(), Decimal(-1));  // two open tasks of 2
    stock.availableStockAmount = Decimal(10);
    EXPECT_EQ(stock.lackedAmount(), Decimal(0));
}

TEST(StockVoRules, RepairAndValidDistributedEntries) {
    const StockVo stock = recordRulesStock();
    // Both repair entries count as repairing; the negative one is also valid distributed stock,
    // and the ordinary entry back to the node itself is not.
    EXPECT_EQ(stock.getRepairDistributedList().size(), 2u);
    EXPECT_EQ(stock.repairingAmount(), Decimal(2));
    EXPECT_EQ(stock.totalValidDistributedAmount(), Decimal(-1 + 4 + 6 + 1));
    const auto preferred = stock.getAllValidDistributedList(QStringLiteral("N3"));
    ASSERT_EQ(preferred.size(), 4u);
    EXPECT_EQ(preferred[0].nextNodeId, QStringLiteral("N3"));
}

TEST(StockVoRules, DistributedSelectionByNextNodeAndPartner) {
    const StockVo stock = recordRulesStock();
    EXPECT_EQ(stock.getDistributedList(std::nullopt, std::nullopt).size(), 2u);  // the node's own next node
    EXPECT_EQ(stock.getDistributedAmount(std::nullopt), Decimal(10));
    EXPECT_EQ(stock.getDistributedAmount(std::nullopt, QStringLiteral("P2")), Decimal(6));
    EXPECT_EQ(stock.getDistributedAmount(QStringLiteral("N3")), Decimal(1));
    EXPECT_EQ(StockVo().getDistributedAmount(QStringLiteral("N3")), Decimal(0));
}

TEST(StockVoRules, BatchExistence) {
    const StockVo stock = recordRulesStock();
    EXPECT_TRUE(StockVo().checkBatchExists(std::nullopt, std::nullopt));
    EXPECT_TRUE(stock.checkBatchExists(QStringLiteral("B1"), std::nullopt));
    EXPECT_TRUE(stock.checkBatchExists(QStringLiteral("B9"), std::nullopt));
    EXPECT_TRUE(stock.checkBatchExists(QStringLiteral("B7"), QStringLiteral("N1")));
    EXPECT_FALSE(stock.checkBatchExists(QStringLiteral("B7"), QStringLiteral("N2")));
}

TEST(StockSummaryVoRules, LenientReadingAndWriting) {
    const StockSummaryVo s = StockSummaryVo::fromJson(recordRulesJson(
        R"({"pathIndex":"7","segmentIndex":2.9,"nodeIds":["a",null,"b","c"],"unitId":"","startNodeName":"坯料",
            "stockAmount":"10","distributedAmount":5,"purchaseStockAmount":"3"})"));
    EXPECT_EQ(s.pathIndex, 7);
    EXPECT_EQ(s.segmentIndex, 2);
    EXPECT_EQ(s.nodeCount, 3);
    EXPECT_FALSE(s.unitId);
    EXPECT_FALSE(s.hasSingleUnit());
    EXPECT_EQ(s.effectiveAmount(), Decimal(15));
    EXPECT_EQ(s.inProcessAmount(), Decimal(12));
    EXPECT_EQ(
        JsonWriter::write(s.toJson()),
        QStringLiteral(
            R"({"pathIndex":7,"segmentIndex":2,"nodeCount":3,"nodeIds":["a","b","c"],)"
            R"("startNodeId":null,"startNodeName":"坯料","startNodeType":null,"endNodeId":null,)"
            R"("endNodeName":null,"endNodeType":null,"unitId":null,"unitType":null,)"
            R"("stockAmount":"10","badAmount":"0","distributedAmount":"5","purchaseStockAmount":"3"})"));
    EXPECT_THROW(StockSummaryVo::fromJson(recordRulesJson(R"({"badAmount":"abc"})")), FormatException);
    EXPECT_EQ(SummaryAmountVo::fromJson(recordRulesJson(R"({"unitId":"u","amountSum":"abc"})")).amountSum,
              Decimal(0));
    const SummaryAmountVo sum =
        SummaryAmountVo::fromJson(recordRulesJson(R"({"unitName":"件","amountSum":2.5})"));
    EXPECT_EQ(sum.unitName, QStringLiteral("件"));
    EXPECT_EQ(sum.amountSum, recordRulesDec("2.5"));
}

// ---- Nodes -------------------------------------------------------------------

std::shared_ptr<BaseProcessVo> recordRulesStep(const char* price) {
    auto step = std::make_shared<BaseProcessVo>();
    step->unitPrice = recordRulesDec(price);
    step->requiredFlag = QStringLiteral("Y");
    return step;
}

TEST(NodeVoRules, NodeWithoutStepsGetsABlankStepAndNoOverride) {
    NodeVo node;
    node.extractSingleProcessFieldsFromProcessList();
    EXPECT_EQ(node.requiredFlag, QStringLiteral("N"));
    EXPECT_FALSE(node.unitPrice || node.wagesWay || node.employeTypeId);
    node.requiredFlag = QString();  // every single-step field empty
    node.syncSingleProcessFieldsToProcessList();
    ASSERT_TRUE(node.nodeProcessList && node.nodeProcessList->size() == 1);
    EXPECT_EQ(node.nodeProcessList->front()->nodeProcess, nullptr);
}

TEST(NodeVoRules, OverrideHoldsOnlyValuesThatDifferFromTheStep) {
    NodeVo node;
    node.nodeProcessList.emplace({recordRulesStep("1.0")});
    node.extractSingleProcessFieldsFromProcessList();
    EXPECT_EQ(node.requiredFlag, QStringLiteral("Y"));
    node.unitPrice = Decimal(1);  // equal by value to 1.0
    node.syncSingleProcessFieldsToProcessList();
    EXPECT_EQ(node.nodeProcessList->front()->nodeProcess, nullptr);

    node.unitPrice = Decimal(2);
    node.syncSingleProcessFieldsToProcessList();
    const auto& override = node.nodeProcessList->front()->nodeProcess;
    ASSERT_NE(override, nullptr);
    EXPECT_EQ(override->unitPrice, Decimal(2));
    node.extractPricesFromProcessList();
    EXPECT_EQ(node.unitPrice, Decimal(2));  // the override wins when read back

    node.unitPrice = Decimal(1);
    node.syncSingleProcessFieldsToProcessList();
    EXPECT_EQ(node.nodeProcessList->front()->nodeProcess, nullptr);  // nothing left in it
}

TEST(NodeVoRules, OverrideWithSchedulingRuleOrExcludedPriceStays) {
    NodeVo node;
    node.nodeProcessList.emplace({recordRulesStep("1")});
    auto override = std::make_shared<NodeProcessVo>();
    override->machineRequired = true;
    override->repairUnitPrice = Decimal(9);
    node.nodeProcessList->front()->nodeProcess = override;
    node.extractSingleProcessFieldsFromProcessList();
    node.repairUnitPrice = Decimal(3);
    node.syncSingleProcessFieldsToProcessList(false, false);
    ASSERT_EQ(node.nodeProcessList->front()->nodeProcess, override);
    EXPECT_EQ(override->repairUnitPrice, Decimal(9));  // not included: unchanged
    EXPECT_EQ(override->machineRequired, true);
    node.syncSingleProcessFieldsToProcessList(true, true);
    EXPECT_EQ(override->repairUnitPrice, Decimal(3));
}

std::vector<std::shared_ptr<NodeVo>> recordRulesChain(int length) {
    std::vector<std::shared_ptr<NodeVo>> nodes;
    for (int i = 0; i < length; ++i) {
        nodes.push_back(std::make_shared<NodeVo>());
        nodes.back()->id = QStringLiteral("n%1").arg(i);
        if (i > 0)
            nodes[static_cast<size_t>(i - 1)]->nextNode = nodes.back();
    }
    return nodes;
}

TEST(NodeVoRules, CheckNestedFollowsTheWholeChainAndStopsAtLoops) {
    NodeVo outsider;
    outsider.id = QStringLiteral("x");
    const auto short3 = recordRulesChain(3);
    EXPECT_FALSE(NodeVo::checkNested(*short3[0], outsider));
    EXPECT_TRUE(NodeVo::checkNested(*short3[0], *short3[1]));
    // A chain longer than 21 links is walked to its end: a far target is found, an
    // absent one is not taken for a loop.
    const auto long30 = recordRulesChain(30);
    EXPECT_TRUE(NodeVo::checkNested(*long30[0], *long30[29]));
    EXPECT_FALSE(NodeVo::checkNested(*long30[0], outsider));
    // A loop without the target counts as downstream: no link is added to a broken graph.
    const auto loop = recordRulesChain(4);
    loop[3]->nextNode = loop[1];
    EXPECT_TRUE(NodeVo::checkNested(*loop[0], outsider));
}

// ---- Tags --------------------------------------------------------------------

TEST(BizTagVoRules, TypeFromValueFallsBackToNfc) {
    struct Case {
        std::optional<QString> value;
        BizTagType type;
    };
    const Case cases[] = {{QStringLiteral("qr"), BizTagType::qr},
                          {QStringLiteral("Nfc"), BizTagType::nfc},
                          {std::nullopt, BizTagType::nfc},
                          {QStringLiteral("BAR"), BizTagType::nfc}};
    for (const Case& c : cases)
        EXPECT_EQ(BizTagTypes::fromValue(c.value), c.type)
            << c.value.value_or(QStringLiteral("null")).toStdString();
    EXPECT_EQ(BizTagTypes::table().label(BizTagType::qr), QStringLiteral("二维码"));
    EXPECT_EQ(BizTagTypes::table().label(BizTagType::nfc), QStringLiteral("NFC卡片"));
}

TEST(BizTagVoRules, LastOperationSkipsBlankTexts) {
    BizTagVo tag;
    tag.createDate = QStringLiteral("2024-05-01");
    tag.modifyDate = QStringLiteral("  ");
    tag.createUserId = QStringLiteral("u1");
    tag.modifyUserId = QStringLiteral("u2");
    EXPECT_EQ(tag.lastOperationDate(), QStringLiteral("2024-05-01"));
    EXPECT_EQ(tag.lastOperationUserId(), QStringLiteral("u2"));
    EXPECT_FALSE(BizTagVo().lastOperationDate());
}

TEST(BizTagVoRules, CopyWithCannotClearAndMergeFillsOnlyGaps) {
    BizTagVo tag;
    tag.id = QStringLiteral("T1");
    tag.memo = QStringLiteral("旧");
    tag.shelfName = QStringLiteral("A-01");
    BizTagVo::Changes changes;
    changes.memo = QStringLiteral("新");
    const BizTagVo changed = tag.copyWith(changes);
    EXPECT_EQ(changed.memo, QStringLiteral("新"));
    EXPECT_EQ(changed.shelfName, QStringLiteral("A-01"));
    EXPECT_EQ(tag.copyWith({}).memo, QStringLiteral("旧"));

    BizTagVo created;
    created.id = QStringLiteral("S1");
    created.tagNo = QStringLiteral("server");
    BizTagVo sent;
    sent.tagNo = QStringLiteral("sent");
    sent.memo = QStringLiteral("备注");
    sent.shelfName = QStringLiteral("not merged");
    const BizTagVo merged = BizTagVo::mergeCreated(sent, created);
    EXPECT_EQ(merged.id, QStringLiteral("S1"));
    EXPECT_EQ(merged.tagNo, QStringLiteral("server"));
    EXPECT_EQ(merged.memo, QStringLiteral("备注"));
    EXPECT_FALSE(merged.shelfName);
}

// ---- Enumerations ------------------------------------------------------------

TEST(RecordEnumerations, NamesAreExactWireCodes) {
    EXPECT_EQ(NodeTypes::byName(u"Purchase"), NodeType::Purchase);
    EXPECT_FALSE(NodeTypes::byName(u"purchase"));
    EXPECT_EQ(NodeTypes::toString(NodeType::Check), QStringLiteral("NodeType.Check"));
    EXPECT_EQ(nodeTypes().label(NodeType::Cutting), QStringLiteral("下料"));
    EXPECT_EQ(nodeTypes().entries().size(), 6u);
    EXPECT_EQ(AllocTypes::byName(u"ROM"), AllocType::ROM);
    EXPECT_THROW(AllocTypes::byName(u"rom"), ArgumentError);
    EXPECT_EQ(allocTypes().entries().size(), 21u);
    EXPECT_EQ(AllocTypes::toString(AllocType::CWT), QStringLiteral("AllocType.CWT"));
}

TEST(RecordEnumerations, VisibleProcessFieldsKeepDeclaredOrderAndUnknownEntries) {
    EXPECT_TRUE(QumProcessFields::visible(JsonValue("toolingCount")).empty());
    EXPECT_TRUE(QumProcessFields::visible(JsonValue()).empty());
    const auto visible = QumProcessFields::visible(recordRulesJson(R"(["toolingCount","machineRequired"])"));
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_EQ(visible[0], QumProcessField::machineRequired);
    EXPECT_EQ(visible[1], QumProcessField::toolingCount);
    const JsonArray stored = QumProcessFields::withSelection(
        recordRulesJson(R"(["batchQuantity","futureRule",3])"), {QumProcessField::toolingCount});
    EXPECT_EQ(JsonWriter::write(JsonValue(stored)), QStringLiteral(R"(["toolingCount","futureRule",3])"));
}

TEST(ItemScoreWeightVoRules, AllWeightsStartAtOne) {
    ItemScoreWeightVo weights;
    weights.orderWeight = 0.5;
    EXPECT_EQ(
        JsonWriter::write(weights.toJson()),
        QStringLiteral(
            R"({"orderWeight":0.5,"processWeight":1,"heatWeight":1,"lagWeight":1,"customerWeight":1})"));
}

}  // namespace
