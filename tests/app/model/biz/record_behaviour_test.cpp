// What the production and stock records do beyond plain key mapping: writers that
// leave keys out or write them by the object's own class, nested and shared records,
// fields outside the JSON.
#include "model/biz/biz_tag_vo.h"
#include "model/biz/item_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/bom_local_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "qstring_printer.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

JsonValue recordBehaviourParse(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

QStringList recordBehaviourKeys(const JsonValue& json) {
    return json.toObject().keys();
}

// ---- TaskVo: assignments sent only when set or held -----------------------------

TEST(TaskVoWriter, UntouchedEmptyAssignmentsAreLeftOut) {
    const TaskVo task = TaskVo::fromJson(
        recordBehaviourParse(R"({"id":"t1","assignedEmployeId":null,"assignedMachineId":null})"));
    const QStringList keys = recordBehaviourKeys(task.toJson());
    EXPECT_FALSE(keys.contains(QStringLiteral("assignedEmployeId")));
    EXPECT_FALSE(keys.contains(QStringLiteral("assignedMachineId")));
    EXPECT_FALSE(keys.contains(QStringLiteral("assignedToolingIds")));
    EXPECT_EQ(keys.size(), 34);
}

TEST(TaskVoWriter, ClearedAssignmentIsSentAsNullAfterThePlainKeys) {
    TaskVo task = TaskVo::fromJson(recordBehaviourParse(R"({"id":"t1","assignedEmployeId":"e1"})"));
    task.assignedEmployeId.reset();
    task.assignedEmployeSet = true;
    task.assignedMachineId.reset();
    task.assignedMachineSet = true;
    const JsonValue json = task.toJson();
    const QStringList keys = recordBehaviourKeys(json);
    ASSERT_EQ(keys.size(), 36);
    EXPECT_EQ(keys.at(34), QStringLiteral("assignedEmployeId"));
    EXPECT_EQ(keys.at(35), QStringLiteral("assignedMachineId"));
    EXPECT_TRUE(json[u"assignedEmployeId"].isNull());
    EXPECT_TRUE(json[u"assignedMachineId"].isNull());
}

TEST(TaskVoWriter, HeldAssignmentIsSentWithoutASetter) {
    const TaskVo task =
        TaskVo::fromJson(recordBehaviourParse(R"({"assignedEmployeId":"e1","assignedMachineId":"m1"})"));
    const JsonValue json = task.toJson();
    EXPECT_EQ(json[u"assignedEmployeId"].toString(), QStringLiteral("e1"));
    EXPECT_EQ(json[u"assignedMachineId"].toString(), QStringLiteral("m1"));
}

TEST(TaskVoWriter, ToolingListKeepsItsPlaceAndAClearedOneIsSentAsNull) {
    TaskVo task = TaskVo::fromJson(
        recordBehaviourParse(R"({"assignedToolingIds":["k1","k2"],"assignedToolingKnown":true})"));
    JsonValue json = task.toJson();
    EXPECT_EQ(recordBehaviourKeys(json).indexOf(QStringLiteral("assignedToolingIds")), 2);
    EXPECT_EQ(JsonWriter::write(json[u"assignedToolingIds"]), QStringLiteral(R"(["k1","k2"])"));

    task.assignedToolingIds.reset();
    task.assignedToolingKnown = false;
    task.assignedToolingSet = true;
    json = task.toJson();
    const QStringList keys = recordBehaviourKeys(json);
    EXPECT_EQ(keys.last(), QStringLiteral("assignedToolingIds"));
    EXPECT_TRUE(json[u"assignedToolingIds"].isNull());
    EXPECT_FALSE(keys.contains(QStringLiteral("assignedToolingKnown")));
}

TEST(TaskVoWriter, CommonCycleFlagIsWrittenWhenSetButNeverRead) {
    TaskVo task =
        TaskVo::fromJson(recordBehaviourParse(R"({"updateCommonCycle":true,"externalCycleSeconds":"12.5"})"));
    EXPECT_FALSE(task.updateCommonCycle.has_value());
    JsonValue json = task.toJson();
    EXPECT_FALSE(json.toObject().contains(u"updateCommonCycle"));
    task.updateCommonCycle = false;
    json = task.toJson();
    const QStringList keys = recordBehaviourKeys(json);
    // "externalCycleSeconds", then the flag, then "finishTime"
    const qsizetype at = keys.indexOf(QStringLiteral("updateCommonCycle"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(keys.at(at - 1), QStringLiteral("externalCycleSeconds"));
    EXPECT_EQ(keys.at(at + 1), QStringLiteral("finishTime"));
    EXPECT_FALSE(json[u"updateCommonCycle"].toBool());
}

// ---- OrderVo: the delivery mode -------------------------------------------------

TEST(OrderVoWriter, NewOrderSendsItsDeliveryMode) {
    OrderVo order;
    order.deliveryMode = QStringLiteral("DIRECT");
    EXPECT_EQ(order.toJson()[u"deliveryMode"].toString(), QStringLiteral("DIRECT"));
    EXPECT_EQ(recordBehaviourKeys(order.toJson()).at(1), QStringLiteral("deliveryMode"));
}

TEST(OrderVoWriter, StoredOrderSendsTheModeOnlyAfterTheUserPickedOne) {
    OrderVo order = OrderVo::fromJson(
        recordBehaviourParse(R"({"id":"o1","deliveryMode":"DIRECT","effectiveDeliveryMode":"DIRECT"})"));
    EXPECT_FALSE(order.toJson().toObject().contains(u"deliveryMode"));
    order.deliveryMode = QStringLiteral("STOCK");
    order.deliveryModeChanged = true;
    EXPECT_EQ(order.toJson()[u"deliveryMode"].toString(), QStringLiteral("STOCK"));
}

TEST(OrderVoWriter, OrderWithoutModeNeverWritesTheKey) {
    for (const bool changed : {false, true}) {
        for (const char* id : {"", "o1"}) {
            OrderVo order;
            if (*id)
                order.id = QString::fromUtf8(id);
            order.deliveryModeChanged = changed;
            EXPECT_FALSE(order.toJson().toObject().contains(u"deliveryMode")) << changed << id;
        }
    }
}

TEST(OrderVoWriter, CustomPropertiesAreWrittenAsHeld) {
    OrderVo order;
    order.setDecimalValue(QStringLiteral("weight"), Decimal::parse(u"12.50"));
    order.setValue(QStringLiteral("color"), JsonValue(QStringLiteral("red")));
    EXPECT_EQ(JsonWriter::write(order.toJson()[u"customizeProps"]),
              QStringLiteral(R"({"weight":"12.5","color":"red"})"));
    const OrderVo copy = OrderVo::fromJson(order.toJson());
    EXPECT_EQ(copy.getDecimalValue(QStringLiteral("weight")), Decimal::parse(u"12.5"));
}

// ---- NodeVo and its steps: the writer of the object's own class --------------------

TEST(NodeVoWriter, StockRowChildrenWriteAllTheirStockKeys) {
    NodeVo node = NodeVo::fromJson(recordBehaviourParse(R"({"id":"n1","children":[{"id":"c1"}]})"));
    auto stockChild = std::make_shared<StockVo>();
    stockChild->id = QStringLiteral("c2");
    stockChild->stockAmount = Decimal::parse(u"4.5");
    node.children->push_back(stockChild);

    const JsonValue json = node.toJson();
    EXPECT_EQ(json.toObject().size(), 40);
    const JsonArray& children = json[u"children"].toArray();
    ASSERT_EQ(children.size(), 2);
    EXPECT_EQ(children[0].toObject().size(), 40);
    EXPECT_EQ(children[1].toObject().size(), 66);
    EXPECT_EQ(children[1][u"stockAmount"].toString(), QStringLiteral("4.5"));
    // Read back, every child is a plain node again.
    const NodeVo copy = NodeVo::fromJson(json);
    EXPECT_EQ(dynamic_cast<StockVo*>(copy.children->at(1).get()), nullptr);
}

TEST(NodeVoWriter, StepsAreWrittenByTheirOwnClass) {
    NodeVo node;
    auto plain = std::make_shared<BaseProcessVo>();
    auto nodeStep = std::make_shared<NodeProcessVo>();
    nodeStep->id = QStringLiteral("np1");
    nodeStep->nodeId = QStringLiteral("n1");
    node.nodeProcessList = std::vector<std::shared_ptr<BaseProcessVo>>{plain, nodeStep};

    const JsonValue json = node.toJson();
    const JsonArray& steps = json[u"nodeProcessList"].toArray();
    EXPECT_EQ(recordBehaviourKeys(steps[0]).size(), 30);
    EXPECT_EQ(recordBehaviourKeys(steps[0]).first(), QStringLiteral("id"));
    EXPECT_TRUE(steps[0][u"id"].isNull());
    const QStringList nodeStepKeys = recordBehaviourKeys(steps[1]);
    ASSERT_EQ(nodeStepKeys.size(), 32);
    EXPECT_EQ(nodeStepKeys.mid(29),
              (QStringList{QStringLiteral("id"), QStringLiteral("nodeId"), QStringLiteral("baseProcessId")}));
    EXPECT_EQ(steps[1][u"id"].toString(), QStringLiteral("np1"));

    // The step reader gives a node step back as a plain step with the node step's id.
    const BaseProcessVo asStep = BaseProcessVo::fromJson(steps[1]);
    EXPECT_EQ(asStep.id, QStringLiteral("np1"));
    EXPECT_EQ(recordBehaviourKeys(asStep.toJson()).first(), QStringLiteral("id"));
}

TEST(NodeVoWriter, NodeOverridesNestToAnyDepth) {
    const BaseProcessVo step = BaseProcessVo::fromJson(recordBehaviourParse(
        R"({"name":"车削","nodeProcess":{"id":"o1","unitPrice":"1.50","nodeProcess":{"id":"o2","baseProcessId":"b"}}})"));
    ASSERT_TRUE(step.nodeProcess);
    EXPECT_EQ(step.nodeProcess->unitPrice, Decimal::parse(u"1.5"));
    ASSERT_TRUE(step.nodeProcess->nodeProcess);
    EXPECT_EQ(step.nodeProcess->nodeProcess->baseProcessId, QStringLiteral("b"));
    const JsonValue json = step.toJson();
    EXPECT_EQ(json[u"nodeProcess"][u"nodeProcess"][u"id"].toString(), QStringLiteral("o2"));
    EXPECT_EQ(json[u"nodeProcess"][u"unitPrice"].toString(), QStringLiteral("1.5"));
}

TEST(NodeVoFields, ReadingLeavesTheFieldsOutsideJsonAtTheirStart) {
    NodeVo node = NodeVo::fromJson(recordBehaviourParse(
        R"({"id":"n1","requiredFlag":"Y","lastInPath":true,"unitPrice":"5","wagesWay":"P","repeated":true})"));
    EXPECT_EQ(node.requiredFlag, QStringLiteral("N"));
    EXPECT_FALSE(node.lastInPath);
    EXPECT_FALSE(node.unitPrice.has_value());
    EXPECT_FALSE(node.wagesWay.has_value());
    EXPECT_FALSE(node.repeated.has_value());

    // A copy through JSON drops them again.
    node.requiredFlag = QStringLiteral("Y");
    node.lastInPath = true;
    node.unitPrice = Decimal(3);
    auto next = std::make_shared<NodeVo>();
    node.nextNode = next;
    const NodeVo copy = NodeVo::fromJson(node.toJson());
    EXPECT_EQ(copy.requiredFlag, QStringLiteral("N"));
    EXPECT_FALSE(copy.lastInPath);
    EXPECT_FALSE(copy.unitPrice.has_value());
    EXPECT_TRUE(copy.nextNode.expired());
    EXPECT_EQ(node.nextNode.lock(), next);
}

TEST(NodeVoFields, OrderingControlBits) {
    struct Case {
        const char* json;
        bool up;
        bool down;
    };
    for (const Case& c : {Case{R"({"ctrl":3})", true, true}, Case{R"({"ctrl":1})", true, false},
                          Case{R"({"ctrl":2})", false, true}, Case{R"({"ctrl":0})", false, false},
                          Case{R"({})", false, false}}) {
        const NodeVo node = NodeVo::fromJson(recordBehaviourParse(c.json));
        EXPECT_EQ(node.canMoveUp(), c.up) << c.json;
        EXPECT_EQ(node.canMoveDown(), c.down) << c.json;
    }
}

// ---- Records that embed others -----------------------------------------------------

TEST(StockAllocationVoWriter, EmbeddedNodesAreWrittenAsPlainNodes) {
    StockAllocationVo allocation = StockAllocationVo::fromJson(recordBehaviourParse(
        R"({"nodeStock":{"id":"n1","stockAmount":"5","needAmount":"2"},"reportContext":{"groupNo":1,"processes":[{"name":"p"}]}})"));
    ASSERT_TRUE(allocation.reportContext);
    EXPECT_EQ(allocation.reportContext->processes->at(0).name, QStringLiteral("p"));
    auto related = std::make_shared<StockVo>();
    related->id = QStringLiteral("n2");
    allocation.relatedNodeStock = related;

    const JsonValue json = allocation.toJson();
    EXPECT_FALSE(json.toObject().contains(u"reportContext"));
    EXPECT_EQ(json[u"nodeStock"].toObject().size(), 40);
    EXPECT_FALSE(json[u"nodeStock"].toObject().contains(u"stockAmount"));
    EXPECT_EQ(json[u"relatedNodeStock"].toObject().size(), 40);
    EXPECT_EQ(json[u"relatedNodeStock"][u"id"].toString(), QStringLiteral("n2"));
}

TEST(StockAllocationVoWriter, OutputBatchChoiceTravelsOnlyToTheServer) {
    StockAllocationVo allocation;
    allocation.expandByBatchId = QStringLiteral("b1");
    allocation.expandBatchCode = QStringLiteral("A");
    allocation.expandBatchMemo = QStringLiteral("返修");
    const JsonValue json = allocation.toJson();
    EXPECT_EQ(json[u"expandByBatchId"].toString(), QStringLiteral("b1"));
    EXPECT_EQ(json[u"expandBatchCode"].toString(), QStringLiteral("A"));
    EXPECT_EQ(json[u"expandBatchMemo"].toString(), QStringLiteral("返修"));
    const StockAllocationVo back = StockAllocationVo::fromJson(json);
    EXPECT_FALSE(back.expandByBatchId || back.expandBatchCode || back.expandBatchMemo);
}

TEST(MatBatchVoJson, ParentChainThreeLevelsDeep) {
    const char* text =
        R"({"id":"b3","code":"C3","parentMatBatch":{"id":"b2","code":"C2","parentMatBatch":{"id":"b1","code":"C1","originAmount":"10.0"}}})";
    const MatBatchVo batch = MatBatchVo::fromJson(recordBehaviourParse(text));
    ASSERT_TRUE(batch.parentMatBatch && batch.parentMatBatch->parentMatBatch);
    EXPECT_EQ(batch.parentMatBatch->parentMatBatch->code, QStringLiteral("C1"));
    const JsonValue json = batch.toJson();
    const JsonValue& root = json[u"parentMatBatch"][u"parentMatBatch"];
    EXPECT_EQ(root[u"id"].toString(), QStringLiteral("b1"));
    EXPECT_EQ(root[u"originAmount"].toString(), QStringLiteral("10"));
    EXPECT_TRUE(root[u"parentMatBatch"].isNull());
    EXPECT_EQ(root.toObject().size(), 35);
}

TEST(StockDistributedVoJson, BatchRecordNeverTravels) {
    const StockDistributedVo read = StockDistributedVo::fromJson(
        recordBehaviourParse(R"({"batchId":"b1","matBatchVo":{"id":"b1","code":"C"}})"));
    EXPECT_FALSE(read.matBatchVo);

    auto batch = std::make_shared<MatBatchVo>(QStringLiteral("C"));
    batch->id = QStringLiteral("b1");
    const StockDistributedVo chosen(batch->id, batch);
    EXPECT_EQ(chosen.matBatchVo, batch);
    EXPECT_EQ(chosen.amount, Decimal(0));
    EXPECT_FALSE(chosen.toJson().toObject().contains(u"matBatchVo"));

    // Pickers handle both stock lines through their common batch view.
    StockBatchVo line(QStringLiteral("n1"), QString());
    const std::vector<StandardBatchVo*> choices{&line, const_cast<StockDistributedVo*>(&chosen)};
    choices[0]->matBatchVo = batch;
    EXPECT_EQ(line.toJson()[u"matBatchVo"][u"code"].toString(), QStringLiteral("C"));
}

TEST(ItemVoJson, PathsKeepStockRowsAndTheirKeys) {
    ItemVo item =
        ItemVo::fromJson(recordBehaviourParse(R"({"id":"i1","materials":[[{"id":"a"},{"id":"b"}],[]]})"));
    ASSERT_EQ(item.materials->size(), 2u);
    auto row = std::make_shared<StockVo>();
    row->id = QStringLiteral("b");
    row->availableStockAmount = Decimal::parse(u"7.25");
    item.materials->at(0)[1] = row;
    const JsonValue json = item.toJson();
    const JsonArray& path = json[u"materials"].toArray().at(0).toArray();
    EXPECT_EQ(path[0].toObject().size(), 40);
    EXPECT_EQ(path[1].toObject().size(), 66);
    EXPECT_EQ(path[1][u"availableStockAmount"].toString(), QStringLiteral("7.25"));
    EXPECT_EQ(JsonWriter::write(json[u"materials"].toArray().at(1)), QStringLiteral("[]"));
}

TEST(ItemVoJson, ScoresDefaultToZeroAndReadOnlyKeysStayHome) {
    const ItemVo item = ItemVo::fromJson(recordBehaviourParse(
        R"({"itemScore":{"id":"s1"},"lastSyncTime":"2024-05-01","lastSyncUserId":"u1"})"));
    EXPECT_EQ(item.lastSyncTime, QStringLiteral("2024-05-01"));
    ASSERT_TRUE(item.itemScore);
    EXPECT_EQ(item.itemScore->orderScore, 0);
    const JsonValue json = item.toJson();
    EXPECT_EQ(
        JsonWriter::write(json[u"itemScore"]),
        QStringLiteral(
            R"({"id":"s1","orderScore":0,"processScore":0,"heatScore":0,"lagScore":0,"customerScore":0,"createDate":null,"modifyDate":null})"));
    EXPECT_FALSE(json.toObject().contains(u"lastSyncTime"));
    EXPECT_FALSE(json.toObject().contains(u"lastSyncUserId"));
}

TEST(LocalRecordNamespaces, ItemAndBomAreReadByName) {
    const BasicLocalVoPtr item = BasicLocalVo::fromJsonByNamespace(
        QStringLiteral("item"), recordBehaviourParse(R"({"id":"i1","name":"齿轮"})"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ItemVo>(item));
    EXPECT_EQ(item->vname(), QStringLiteral("齿轮"));
    const BasicLocalVoPtr bom = BasicLocalVo::fromJsonByNamespace(
        QStringLiteral("bom"), recordBehaviourParse(R"({"id":"b1","version":"v2"})"));
    ASSERT_TRUE(std::dynamic_pointer_cast<BomLocalVo>(bom));
    EXPECT_EQ(JsonWriter::write(bom->toJson()),
              QStringLiteral(R"({"id":"b1","name":null,"sts":null,"tenantId":null,"version":"v2"})"));
}

// ---- Tag state codes --------------------------------------------------------------

TEST(BizTagStatusType, IssuedMaterialHasTwoSpellings) {
    struct Case {
        std::optional<QString> code;
        bool outStock;
    };
    const Case cases[] = {
        {QStringLiteral("STOCK_OUT"), true},  {QStringLiteral("OUT_STOCK"), true},
        {QStringLiteral("out_stock"), false}, {QStringLiteral("Stock_Out"), false},
        {QStringLiteral("STOCK"), false},     {QStringLiteral("TASK"), false},
        {QStringLiteral("SHIPPED"), false},   {std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BizTagStatusType::isOutStock(c.code), c.outStock)
            << c.code.value_or(QStringLiteral("<null>")).toStdString();
    EXPECT_EQ(BizTagStatusType::code(BizTagStatusType::Value::StockOut), QStringLiteral("STOCK_OUT"));
    EXPECT_EQ(BizTagStatusType::table().entries().size(), 5u);
}

}  // namespace
