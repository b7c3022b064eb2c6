#include "components/desktop/product/node_evo/operation/node_evo_operation_impact_strategy.h"
#include "components/common/product/node_operation_receipt.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QString>

namespace {

using Field = NodeQuantityField;

struct Expect {
    const char* node;
    Field field;
    int before;
    int after;
    const char* taskId = nullptr;
};

TaskVo impactTask(const char* id, int lacked) {
    TaskVo task;
    task.id = QString::fromLatin1(id);
    task.realAmount = Decimal(lacked);
    task.finishAmount = Decimal(0);
    task.unitId = QStringLiteral("u-task");
    return task;
}

StockDistributedVo handedOn(const char* node, const char* next, int stockType, int amount) {
    StockDistributedVo entry;
    entry.nodeId = QString::fromLatin1(node);
    entry.nextNodeId = QString::fromLatin1(next);
    entry.stockType = stockType;
    entry.amount = Decimal(amount);
    return entry;
}

StockRelationVo relation(const char* unreal) {
    StockRelationVo r;
    r.nextUnreal = QString::fromLatin1(unreal);
    return r;
}

class ImpactStrategyTest : public ::testing::Test {
protected:
    std::shared_ptr<StockVo> add(const char* id, int stock = 0, int bad = 0) {
        auto node = std::make_shared<StockVo>();
        node->id = QString::fromLatin1(id);
        node->type = QStringLiteral("Production");
        node->unitId = QStringLiteral("u-node");
        node->stockAmount = Decimal(stock);
        node->badAmount = Decimal(bad);
        nodes.insert(*node->id, node);
        return node;
    }

    void expectImpacts(const NodeOperationReceipt& receipt, const std::vector<Expect>& expected,
                       const NodeEvoOperationImpactStrategy::DistributionTargets& targets = {}) {
        const auto impacts = strategy.resolve(nodes, receipt, targets);
        ASSERT_EQ(impacts.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Expect& e = expected[i];
            EXPECT_EQ(impacts[i].quantityKey.nodeId, QString::fromLatin1(e.node));
            EXPECT_EQ(impacts[i].quantityKey.field, e.field);
            EXPECT_EQ(impacts[i].quantityKey.taskId,
                      e.taskId ? std::optional<QString>(QString::fromLatin1(e.taskId)) : std::nullopt);
            EXPECT_EQ(impacts[i].before, Decimal(e.before));
            EXPECT_EQ(impacts[i].after, Decimal(e.after));
        }
    }

    NodeEvoOperationImpactStrategy strategy;
    NodeEvoOperationImpactStrategy::Nodes nodes;
};

TEST_F(ImpactStrategyTest, ProductionReportConsumesItsTask) {
    struct Case {
        int lacked;
        int good;
        int bad;
        std::vector<Expect> impacts;
        bool removes;
    };
    const std::vector<Case> cases = {
        // Everything the task lacked is reported: the task leaves the list.
        {10,
         8,
         2,
         {{"N1", Field::stockAmount, 5, 13},
          {"N1", Field::badAmount, 1, 3},
          {"N1", Field::taskRemaining, 10, 0, "T1"},
          {"N1", Field::taskTotal, 14, 4},
          {"N1", Field::taskCount, 2, 1}},
         true},
        // Part of it: the task stays.
        {15,
         8,
         2,
         {{"N1", Field::stockAmount, 5, 13},
          {"N1", Field::badAmount, 1, 3},
          {"N1", Field::taskRemaining, 15, 5, "T1"},
          {"N1", Field::taskTotal, 19, 9}},
         false},
        // More than it lacked: only what it lacked is consumed.
        {10,
         12,
         0,
         {{"N1", Field::stockAmount, 5, 17},
          {"N1", Field::taskRemaining, 10, 0, "T1"},
          {"N1", Field::taskTotal, 14, 4},
          {"N1", Field::taskCount, 2, 1}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lacked);
        nodes.clear();
        auto node = add("N1", 5, 1);
        node->taskList = std::vector<TaskVo>{impactTask("T1", c.lacked), impactTask("T2", 4)};
        const NodeOperationReceipt receipt(
            QStringLiteral("N1"), NodeOperationType::productionFeedback,
            {.amount = Decimal(c.good + c.bad),
             .qualifiedAmount = Decimal(c.good),
             .badAmount = Decimal(c.bad),
             .task = NodeTaskOperation::reported(QStringLiteral("T1"), Decimal(c.good + c.bad))});
        expectImpacts(receipt, c.impacts);
        const auto structure = strategy.resolveTaskStructure(nodes, receipt);
        ASSERT_EQ(structure.has_value(), c.removes);
        if (structure) {
            EXPECT_EQ(structure->action, NodeTaskStructureAction::remove);
            EXPECT_EQ(structure->taskId, QStringLiteral("T1"));
            EXPECT_EQ(structure->amount, Decimal(c.lacked));
            EXPECT_EQ(structure->unitId, QStringLiteral("u-task"));
            EXPECT_EQ(structure->nodeType, QStringLiteral("Production"));
            EXPECT_EQ(structure->repairTask, false);
        }
    }
}

TEST_F(ImpactStrategyTest, TransfersStockOutsAndCountsMoveTheirBuckets) {
    auto a = add("A", 10, 4);
    auto b = add("B", 1, 0);
    // B is fed by one real relation and one virtual one: its capacity follows a stock-out.
    b->childRelationList = std::vector<StockRelationVo>{relation("N"), relation("Y")};
    b->watingAmount = Decimal(3);
    b->enabledAmount = Decimal(7);
    a->baseNum = Decimal(1);
    a->number = Decimal(3);
    auto c = add("C", 0, 0);
    c->childRelationList = std::vector<StockRelationVo>{relation("N"), relation("N")};

    // A transfer to a node outside the graph moves only the source.
    expectImpacts(NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::stockTransfer,
                                       {.targetNodeId = QStringLiteral("X"), .amount = Decimal(2)}),
                  {{"A", Field::stockAmount, 10, 8}});
    // Bad stock returned to good stock of another node, in that node's unit.
    expectImpacts(NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::qualityReturn,
                                       {.targetNodeId = QStringLiteral("B"),
                                        .sourceStockType = 2,
                                        .amount = Decimal(2),
                                        .targetAmount = Decimal(6)}),
                  {{"A", Field::badAmount, 4, 2}, {"B", Field::stockAmount, 1, 7}});
    // Stock out to B: 1 / 3 does not end, so the capacity moves by 0.333333.
    {
        const auto impacts = strategy.resolve(
            nodes, NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::stockOut,
                                        {.targetNodeId = QStringLiteral("B"), .amount = Decimal(1)}));
        ASSERT_EQ(impacts.size(), 4u);
        EXPECT_EQ(impacts[1].quantityKey.field, Field::distributedAmount);
        EXPECT_EQ(impacts[1].after, Decimal(1));
        EXPECT_EQ(impacts[2].quantityKey.field, Field::waitingAmount);
        EXPECT_EQ(impacts[2].after, Decimal::parse(u"3.333333"));
        EXPECT_EQ(impacts[3].quantityKey.field, Field::enabledAmount);
        EXPECT_EQ(impacts[3].after, Decimal::parse(u"6.666667"));
    }
    // Two real relations at the receiver: its capacity is left alone.
    expectImpacts(NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::stockOut,
                                       {.targetNodeId = QStringLiteral("C"), .amount = Decimal(3)}),
                  {{"A", Field::stockAmount, 10, 7}, {"A", Field::distributedAmount, 0, 3}});
    // A card that shows what went to B keeps that figure when stock goes to C.
    expectImpacts(NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::stockOut,
                                       {.targetNodeId = QStringLiteral("C"), .amount = Decimal(3)}),
                  {{"A", Field::stockAmount, 10, 7}}, {{QStringLiteral("A"), QStringLiteral("B")}});
    // Counts and their relative forms.
    expectImpacts(NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::inventoryLoss,
                                       {.sourceStockType = 1, .amount = Decimal(3)}),
                  {{"A", Field::badAmount, 4, 1}});
    expectImpacts(
        NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::inventoryProfit, {.amount = Decimal(3)}),
        {{"A", Field::stockAmount, 10, 13}});
    expectImpacts(NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::inventoryCount,
                                       {.absoluteAmount = Decimal(40)}),
                  {{"A", Field::stockAmount, 10, 40}});
    expectImpacts(NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::inventoryCount,
                                       {.absoluteAmount = Decimal(10)}),
                  {});
    EXPECT_THROW(
        strategy.resolve(nodes, NodeOperationReceipt(QStringLiteral("A"), NodeOperationType::inventoryCount)),
        ArgumentError);
    // A receipt on a node the view does not hold gives nothing.
    expectImpacts(NodeOperationReceipt(QStringLiteral("Z"), NodeOperationType::customerMaterialInbound,
                                       {.amount = Decimal(3)}),
                  {});
}

TEST_F(ImpactStrategyTest, DispatchWithPickingMovesMaterialsAndCapacity) {
    auto n = add("N");
    n->watingAmount = Decimal(2);
    n->enabledAmount = Decimal(9);
    auto m1 = add("M1", 20, 0);
    auto m2 = add("M2", 5, 6);
    // What M1 already handed on: one valid entry, one repair entry that is not counted.
    m1->distributedList =
        std::vector<StockDistributedVo>{handedOn("M1", "N", 0, 4), handedOn("M1", "M1", 1, 9)};
    NodeTaskOperation task;
    task.created = true;
    task.amount = Decimal(6);
    const NodeOperationReceipt receipt(
        QStringLiteral("N"), NodeOperationType::dispatch,
        {.amount = Decimal(6),
         .targetAmount = Decimal(6),
         .task = task,
         .lines = {{QStringLiteral("M1"), QStringLiteral("N"), 0, Decimal(12)},
                   {QStringLiteral("M2"), QStringLiteral("N"), 1, Decimal(2)},
                   {QStringLiteral("GONE"), QStringLiteral("N"), 0, Decimal(2)}}});
    expectImpacts(receipt, {{"N", Field::taskCount, 0, 1},
                            {"N", Field::taskTotal, 0, 6},
                            {"M1", Field::stockAmount, 20, 8},
                            {"M1", Field::distributedAmount, 4, 16},
                            {"M2", Field::badAmount, 6, 4},
                            {"M2", Field::distributedAmount, 0, 2},
                            {"N", Field::waitingAmount, 2, 8},
                            {"N", Field::enabledAmount, 9, 3}});
    const auto structure = strategy.resolveTaskStructure(nodes, receipt);
    ASSERT_TRUE(structure);
    EXPECT_EQ(structure->action, NodeTaskStructureAction::create);
    EXPECT_EQ(structure->unitId, QStringLiteral("u-node"));  // the task has none: the node's
    EXPECT_FALSE(structure->taskId);
    EXPECT_EQ(structure->previewTaskId(), QStringLiteral("__node_evo_preview_task__N"));
}

TEST_F(ImpactStrategyTest, RepairsAndCancellingChanges) {
    auto n = add("N", 3, 5);
    n->distributedList = std::vector<StockDistributedVo>{handedOn("N", "N", 1, 2)};
    NodeTaskOperation repair;
    repair.created = true;
    repair.amount = Decimal(4);
    repair.repairTask = true;
    expectImpacts(NodeOperationReceipt(QStringLiteral("N"), NodeOperationType::repairStart,
                                       {.amount = Decimal(4), .task = repair}),
                  {{"N", Field::badAmount, 5, 1},
                   {"N", Field::repairingAmount, 2, 6},
                   {"N", Field::taskCount, 0, 1},
                   {"N", Field::taskTotal, 0, 4}});
    expectImpacts(NodeOperationReceipt(QStringLiteral("N"), NodeOperationType::repairFeedback,
                                       {.targetStockType = 0, .amount = Decimal(2)}),
                  {{"N", Field::repairingAmount, 2, 0}, {"N", Field::stockAmount, 3, 5}});
    // Bad stock back into bad stock: the bucket moves down and up again, and gives no impact.
    expectImpacts(NodeOperationReceipt(QStringLiteral("N"), NodeOperationType::qualityReturn,
                                       {.targetNodeId = QStringLiteral("N"),
                                        .sourceStockType = 1,
                                        .targetStockType = 1,
                                        .amount = Decimal(2)}),
                  {});
}

TEST(NodeTaskStructureImpactTest, NothingWithoutATaskOrItsListing) {
    NodeEvoOperationImpactStrategy strategy;
    NodeEvoOperationImpactStrategy::Nodes nodes;
    auto node = std::make_shared<StockVo>();
    node->id = QStringLiteral("N");
    node->taskList = std::vector<TaskVo>{impactTask("T1", 0)};
    nodes.insert(QStringLiteral("N"), node);
    // A plain node record (not a stock record) counts as missing.
    auto plain = std::make_shared<NodeVo>();
    plain->id = QStringLiteral("P");
    nodes.insert(QStringLiteral("P"), plain);
    NodeTaskOperation created;
    created.created = true;
    EXPECT_FALSE(strategy.resolveTaskStructure(
        nodes, NodeOperationReceipt(QStringLiteral("N"), NodeOperationType::inventoryProfit)));
    EXPECT_FALSE(strategy.resolveTaskStructure(
        nodes, NodeOperationReceipt(QStringLiteral("P"), NodeOperationType::dispatch, {.task = created})));
    // A task that lacks nothing is never removed; an unknown one neither.
    EXPECT_FALSE(strategy.resolveTaskStructure(
        nodes,
        NodeOperationReceipt(QStringLiteral("N"), NodeOperationType::productionFeedback,
                             {.task = NodeTaskOperation::reported(QStringLiteral("T1"), Decimal(3))})));
    EXPECT_FALSE(strategy.resolveTaskStructure(
        nodes,
        NodeOperationReceipt(QStringLiteral("N"), NodeOperationType::productionFeedback,
                             {.task = NodeTaskOperation::reported(QStringLiteral("T9"), Decimal(3))})));
    EXPECT_TRUE(strategy
                    .resolve(nodes, NodeOperationReceipt(QStringLiteral("P"),
                                                         NodeOperationType::customerMaterialInbound,
                                                         {.amount = Decimal(1)}))
                    .empty());
}

}  // namespace
