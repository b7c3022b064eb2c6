#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "model/biz/alloc_type.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_allocation_vo.h"

#include <gtest/gtest.h>

namespace {

// "box" holds 10 pieces, "pcs" is the base unit.
Decimal amountsConvert(const Decimal& quantity, const QString& unitId) {
    return unitId == QStringLiteral("box") ? quantity * 10 : quantity;
}

StockAllocationVo amountsLine(const char* node, std::optional<int> number, const char* unit,
                              int stockType = 0) {
    StockAllocationVo line;
    if (node)
        line.nodeId = QString::fromLatin1(node);
    if (number)
        line.number = Decimal(*number);
    if (unit)
        line.unitId = QString::fromLatin1(unit);
    line.stockType = stockType;
    return line;
}

TEST(NodeOperationReceiptTest, FieldsDefaultsAndCopiedLines) {
    std::vector<NodeOperationLine> lines{{QStringLiteral("M"), QStringLiteral("N"), 0, Decimal(4)}};
    const NodeOperationReceipt receipt(QStringLiteral("N"), NodeOperationType::materialIssue,
                                       {.targetAmount = Decimal(-2), .lines = lines});
    lines.push_back(lines.front());
    lines.front().amount = Decimal(99);
    ASSERT_EQ(receipt.lines().size(), 1u);
    EXPECT_EQ(receipt.lines().front().amount, Decimal(4));
    EXPECT_EQ(receipt.amount(), Decimal(0));
    EXPECT_EQ(receipt.qualifiedAmount(), Decimal(0));
    EXPECT_FALSE(receipt.absoluteAmount());
    EXPECT_EQ(receipt.targetAmount(), Decimal(-2));

    const NodeOperationReceipt count(QStringLiteral("N"), NodeOperationType::inventoryCount,
                                     {.absoluteAmount = Decimal(40)});
    EXPECT_TRUE(count.lines().empty());
    EXPECT_EQ(count.amount(), Decimal(0));
    EXPECT_EQ(count.absoluteAmount(), Decimal(40));
}

TEST(NodeOperationReceiptTest, StockOutTargetAmountInTheReceivingUnit) {
    struct Case {
        int amount;
        int baseNum;
        int number;
        std::optional<const char*> expected;
    };
    const Case cases[] = {
        {6, 2, 3, "4"},        {1, 1, 3, "0.333333"},  // cut, not rounded
        {2, 1, 3, "0.666666"}, {-2, 1, 3, "-0.666666"}, {5, 2, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        const auto got =
            nodeOperationStockOutTargetAmount(Decimal(c.amount), Decimal(c.baseNum), Decimal(c.number));
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(*got, Decimal::parse(QString::fromLatin1(*c.expected)));
        }
    }
}

TEST(NodeOperationAmountsTest, CanonicalAmountsAndLines) {
    EXPECT_EQ(canonicalNodeOperationAmount(Decimal(-3), amountsConvert, QStringLiteral("box")), Decimal(30));
    EXPECT_FALSE(canonicalNodeOperationAmount(Decimal(3), amountsConvert, QString()));
    EXPECT_FALSE(canonicalNodeOperationAmount(Decimal(3), amountsConvert, std::nullopt));
    EXPECT_FALSE(canonicalNodeOperationAmount(std::nullopt, amountsConvert, QStringLiteral("box")));

    const std::vector<StockAllocationVo> rows{amountsLine("M1", 4, "pcs"),
                                              amountsLine(nullptr, 4, "pcs"),
                                              amountsLine("", 4, "pcs"),
                                              amountsLine("M2", 4, nullptr),
                                              amountsLine("M3", std::nullopt, "pcs"),
                                              amountsLine("M4", 2, "box", 1)};
    const auto returned =
        buildValidNodeOperationLines(rows, QStringLiteral("N"), amountsConvert, Decimal(-1));
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[0], (NodeOperationLine{QStringLiteral("M1"), QStringLiteral("N"), 0, Decimal(-4)}));
    EXPECT_EQ(returned[1], (NodeOperationLine{QStringLiteral("M4"), QStringLiteral("N"), 1, Decimal(-20)}));
    EXPECT_EQ(buildValidNodeOperationLines(rows, QStringLiteral("N"), amountsConvert)[0].amount, Decimal(4));
}

TEST(NodeOperationAmountsTest, PriceHistory) {
    const auto node = std::optional<QString>(QStringLiteral("N"));
    const auto supplier = std::optional<QString>(QStringLiteral("S"));
    const auto partner = std::optional<QString>(QStringLiteral("P"));
    EXPECT_EQ(resolveInboundPriceHistory(AllocType::RG, node, std::nullopt, 0, supplier),
              (UnitPriceHistoryContext{QStringLiteral("supplier"), supplier, node}));
    EXPECT_EQ(resolveInboundPriceHistory(AllocType::RW, node, partner, 0, std::nullopt),
              (UnitPriceHistoryContext{QStringLiteral("partner"), partner, node}));
    EXPECT_TRUE(resolveInboundPriceHistory(AllocType::RG, node, partner, 0, std::nullopt).isEmpty());
    EXPECT_TRUE(resolveInboundPriceHistory(AllocType::RW, node, std::nullopt, 0, supplier).isEmpty());
    EXPECT_TRUE(resolveInboundPriceHistory(AllocType::RG, node, std::nullopt, 1, supplier).isEmpty());
    EXPECT_TRUE(resolveInboundPriceHistory(AllocType::RG, QString(), std::nullopt, 0, supplier).isEmpty());
    EXPECT_TRUE(resolveInboundPriceHistory(AllocType::CS, node, partner, 0, supplier).isEmpty());

    struct Case {
        const char* allocType;
        std::optional<const char*> target;
    };
    const Case cases[] = {{"RG", "node"},       {"CGT", "node"},     {"CW", "node"}, {"RW", "node"},
                          {"CWT", "node"},      {"RWT", "node"},     {"CO", "item"}, {"ROT", "item"},
                          {"RP", std::nullopt}, {"CS", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allocType);
        StockAllocationVo line;
        line.allocType = QString::fromLatin1(c.allocType);
        line.nodeId = QStringLiteral("node");
        line.itemId = QStringLiteral("item");
        EXPECT_EQ(resolveAllocationPriceHistoryTarget(line),
                  c.target ? std::optional<QString>(QString::fromLatin1(*c.target)) : std::nullopt);
    }
}

std::shared_ptr<NodeVo> rollbackNode(const char* id, const char* next, const char* unreal = "N",
                                     bool repeated = false) {
    auto node = std::make_shared<NodeVo>();
    node->id = QString::fromLatin1(id);
    if (next)
        node->nextNodeId = QString::fromLatin1(next);
    node->nextUnreal = QString::fromLatin1(unreal);
    if (repeated)
        node->repeated = true;
    return node;
}

QSet<QString> ids(std::initializer_list<const char*> list) {
    QSet<QString> out;
    for (const char* id : list)
        out.insert(QString::fromLatin1(id));
    return out;
}

TEST(NodeOperationAmountsTest, QualityRollbackTargets) {
    const std::vector<ItemVo::NodePath> chain{
        {rollbackNode("A", "B"), rollbackNode("B", "C"), rollbackNode("C", nullptr)}};
    EXPECT_EQ(visibleQualityRollbackTargets(chain, QStringLiteral("C")), ids({"C", "B", "A"}));
    EXPECT_EQ(visibleQualityRollbackTargets(chain, QStringLiteral("B")), ids({"B", "A"}));
    EXPECT_EQ(visibleQualityRollbackTargets(chain, QStringLiteral("X")), ids({}));

    const std::vector<ItemVo::NodePath> virtualLink{
        {rollbackNode("A", "B", "Y"), rollbackNode("B", "C"), rollbackNode("C", nullptr)}};
    EXPECT_EQ(visibleQualityRollbackTargets(virtualLink, QStringLiteral("C")), ids({"C", "B"}));

    // D stands in two paths; its second occurrence is ignored.
    const std::vector<ItemVo::NodePath> shared{
        {rollbackNode("D", "B"), rollbackNode("B", "C"), rollbackNode("C", nullptr)},
        {rollbackNode("D", "B", "N", true), rollbackNode("E", "C")}};
    EXPECT_EQ(visibleQualityRollbackTargets(shared, QStringLiteral("C")), ids({"C", "B", "D", "E"}));

    const std::vector<ItemVo::NodePath> cycle{
        {rollbackNode("A", "B"), rollbackNode("B", "A"), rollbackNode("C", "A")}};
    EXPECT_EQ(visibleQualityRollbackTargets(cycle, QStringLiteral("C")), ids({}));
}

}  // namespace
