#include "components/common/allocation/allocation_rules.h"

#include "model/biz/node_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

StockAllocationVo allocRulesRecord(const char* json) {
    return StockAllocationVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

std::string allocRulesText(const std::optional<QString>& text) {
    return text ? text->toStdString() : std::string("<none>");
}

TEST(AllocationRulesTest, PriceRightTakesTheFirstRuleThatApplies) {
    struct Case {
        const char* record;
        const char* right;  // "" for none
    } cases[] = {
        {R"({"allocType":"CO","nodeStock":{"type":"Purchase"}})", "biz_purchase_price_r"},
        {R"({"allocType":"RG","nodeStock":{"type":"Outsource"}})", "biz_outsource_price_r"},
        {R"({"allocType":"ROT","nodeStock":{"type":"Production"}})", "biz_order_price_r"},
        {R"({"allocType":"CO"})", "biz_order_price_r"},
        {R"({"allocType":"CS"})", ""},
        {R"({"allocType":"RS","nodeStock":{"type":"Production"}})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const std::optional<QString> right = allocation_rules::rowPriceRight(allocRulesRecord(c.record));
        EXPECT_EQ(allocRulesText(right), *c.right ? std::string(c.right) : std::string("<none>"));
    }
    // The mobile lists: typed lists use their family's right, "all" the row's own rule.
    const StockAllocationVo co = allocRulesRecord(R"({"allocType":"CO"})");
    EXPECT_EQ(allocRulesText(allocation_rules::mobilePriceRight(QStringLiteral("all"), co)), "biz_order_price_r");
    EXPECT_EQ(allocRulesText(allocation_rules::mobilePriceRight(QStringLiteral("purchase"), co)),
              "biz_purchase_price_r");
    EXPECT_EQ(allocRulesText(allocation_rules::mobilePriceRight(QStringLiteral("outsource"), co)),
              "biz_outsource_price_r");
}

TEST(AllocationRulesTest, FeedbackDependsOnTypeStatusAndNodeByList) {
    struct Case {
        const char* record;
        bool all;
        bool product;
        bool inventory;
        const char* label;
    } cases[] = {
        {R"({"allocType":"RS","sts":"Y","nodeStock":{"type":"Production"}})", true, true, false, "加工人员"},
        {R"({"allocType":"RS","sts":"Y","nodeStock":{"type":"Outsource"}})", false, true, false, "加工人员"},
        {R"({"allocType":"RS","sts":"Y"})", false, true, false, "加工人员"},
        {R"({"allocType":"RX","sts":"R","nodeStock":{"type":"Production"}})", false, false, false, "加工人员"},
        {R"({"allocType":"RB","sts":"Y","nodeStock":{"type":"Production"}})", true, false, true, "责任人员"},
        {R"({"allocType":"RB","sts":"N","nodeStock":{"type":"Check"}})", false, false, true, "责任人员"},
        {R"({"allocType":"RB","sts":"R","nodeStock":{"type":"Check"}})", false, false, false, "责任人员"},
        {R"({"allocType":"RB","sts":"Y","nodeStock":{"type":"Purchase"}})", false, false, false, "责任人员"},
        {R"({"allocType":"CS","sts":"Y","nodeStock":{"type":"Production"}})", false, false, false, "加工人员"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const StockAllocationVo r = allocRulesRecord(c.record);
        EXPECT_EQ(allocation_rules::allListFeedback(r), c.all);
        EXPECT_EQ(allocation_rules::productListFeedback(r), c.product);
        EXPECT_EQ(allocation_rules::inventoryResponsibility(r), c.inventory);
        EXPECT_EQ(allocation_rules::feedbackLabel(r), QString::fromUtf8(c.label));
    }
    EXPECT_TRUE(allocation_rules::feedbackFilled(allocRulesRecord(R"({"hasFeedback":"y"})")));
    EXPECT_FALSE(allocation_rules::feedbackFilled(allocRulesRecord(R"({"hasFeedback":"N"})")));
    EXPECT_FALSE(allocation_rules::feedbackFilled(allocRulesRecord(R"({})")));
}

TEST(AllocationRulesTest, CounterpartOrderAndDirection) {
    struct Case {
        const char* record;
        const char* all;
        const char* withoutSupplier;
    } cases[] = {
        {R"({"employeId":"e","customerId":"c","supplierId":"s"})", "employe:e", "employe:e"},
        {R"({"supplierId":"s","customerId":"c"})", "supplier:s", "customer:c"},
        {R"({"supplierId":"s","partnerId":"p"})", "supplier:s", "partner:p"},
        {R"({"supplierId":"s"})", "supplier:s", ":"},
        {R"({"employeId":"","partnerId":"p"})", "partner:p", "partner:p"},
        {R"({})", ":", ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const StockAllocationVo r = allocRulesRecord(c.record);
        const auto a = allocation_rules::counterpart(r);
        const auto b = allocation_rules::counterpartWithoutSupplier(r);
        EXPECT_EQ(a.ns + QLatin1Char(':') + a.id, QString::fromUtf8(c.all));
        EXPECT_EQ(b.ns + QLatin1Char(':') + b.id, QString::fromUtf8(c.withoutSupplier));
    }
    EXPECT_TRUE(allocation_rules::inbound(allocRulesRecord(R"({"number":"3"})")));
    EXPECT_FALSE(allocation_rules::inbound(allocRulesRecord(R"({"number":"0"})")));
    EXPECT_FALSE(allocation_rules::inbound(allocRulesRecord(R"({"number":"-2.5"})")));
    EXPECT_FALSE(allocation_rules::inbound(allocRulesRecord(R"({})")));
}

TEST(AllocationRulesTest, NodeLinesPutReturnTypesRelatedFirstAndHideItForRepairOut) {
    struct Case {
        const char* record;
        QStringList lines;
    } cases[] = {
        {R"({"allocType":"RWT","nodeStock":{"name":"A"},"relatedNodeStock":{"name":"B","partName":"P"}})",
         {"B-P", "A"}},
        {R"({"allocType":"RST","nodeStock":{"name":"A"},"relatedNodeStock":{"name":"B"}})", {"B", "A"}},
        {R"({"allocType":"CW","nodeStock":{"name":"A"},"relatedNodeStock":{"name":"B"}})", {"A", "B"}},
        {R"({"allocType":"CX","nodeStock":{"name":"A"},"relatedNodeStock":{"name":"B"}})", {"A"}},
        {R"({"allocType":"RS","nodeStock":{"name":"A","partName":""},"customerId":"c"})", {"A-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        QStringList names;
        for (const auto& line : allocation_rules::nodeLines(allocRulesRecord(c.record)))
            names << allocation_rules::nodeNameLine(line.node.get());
        EXPECT_EQ(names, c.lines);
    }
    NodeVo named;
    named.name = QStringLiteral("A");
    EXPECT_EQ(allocation_rules::productFormsName(named), QStringLiteral("无-A"));
    named.partName = QStringLiteral("B");
    EXPECT_EQ(allocation_rules::productFormsName(named), QStringLiteral("B-A"));
    EXPECT_EQ(allocation_rules::productFormsName(NodeVo()), QString());
    EXPECT_EQ(allocation_rules::nodeNameLine(nullptr), QString());
}

TEST(AllocationRulesTest, TaskIdsExportProfilesAndItemCodes) {
    EXPECT_FALSE(allocation_rules::taskPresent(QStringLiteral("   ")));
    EXPECT_FALSE(allocation_rules::taskPresent(std::nullopt));
    EXPECT_TRUE(allocation_rules::taskPresent(QStringLiteral(" t1 ")));
    EXPECT_EQ(allocation_rules::uniqueTaskIds({" A ", "A", "", "  ", "B", "A"}), (QStringList{"A", "B"}));

    EXPECT_EQ(allocation_rules::productExportProfile({"RX", "CX"}), 107);
    EXPECT_EQ(allocation_rules::productExportProfile({"CX", "RX"}), 108);
    EXPECT_EQ(allocation_rules::productExportProfile({"CD", "RD"}), 109);
    EXPECT_EQ(allocation_rules::productExportProfile({"CS", "RS", "CST", "RST"}), 107);
    EXPECT_EQ(allocation_rules::inventoryExportProfile({"RP", "CP"}), 110);
    EXPECT_EQ(allocation_rules::inventoryExportProfile({"CP", "RP"}), 111);
    EXPECT_EQ(allocation_rules::inventoryExportProfile({"CB", "RB"}), 111);

    EXPECT_EQ(allocRulesText(allocation_rules::resolveShipmentCustomerItemCode(QStringLiteral("K1"), QStringLiteral("H"))),
              "K1");
    EXPECT_EQ(allocRulesText(allocation_rules::resolveShipmentCustomerItemCode(QStringLiteral("  "), QStringLiteral("H"))),
              "H");
    EXPECT_EQ(allocRulesText(allocation_rules::resolveShipmentCustomerItemCode(std::nullopt, std::nullopt)), "<none>");

    struct Rights {
        const char* type;
        const char* right;
        const char* kind;
        const char* trader;
    } rights[] = {{"RG", "biz_purchase_price_w", "supplier", "s"},
                  {"CGT", "biz_purchase_price_w", "supplier", "s"},
                  {"RWT", "biz_outsource_price_w", "partner", "p"},
                  {"ROT", "biz_order_price_w", "customer", "c"}};
    for (const Rights& r : rights) {
        StockAllocationVo vo;
        vo.allocType = QString::fromUtf8(r.type);
        vo.supplierId = QStringLiteral("s");
        vo.partnerId = QStringLiteral("p");
        vo.customerId = QStringLiteral("c");
        const auto got = allocation_rules::strictEditRights(vo);
        ASSERT_TRUE(got) << r.type;
        EXPECT_EQ(got->priceRight, QString::fromUtf8(r.right));
        EXPECT_EQ(got->traderKind, QString::fromUtf8(r.kind));
        EXPECT_EQ(allocRulesText(got->traderId), r.trader);
    }
    StockAllocationVo cx;
    cx.allocType = QStringLiteral("CX");
    EXPECT_FALSE(allocation_rules::strictEditRights(cx));
}

TEST(AllocationRulesTest, PrintChecksRunInOrder) {
    const StockAllocationVo rg = allocRulesRecord(R"({"allocType":"RG","sts":"Y"})");
    const StockAllocationVo cgt = allocRulesRecord(R"({"allocType":"CGT","sts":"Y"})");
    const StockAllocationVo cancelled = allocRulesRecord(R"({"allocType":"CGT","sts":"R"})");
    struct Case {
        std::vector<StockAllocationVo> records;
        bool refused;
        bool error;
        const char* message;
    } cases[] = {
        {{}, true, false, "请选择需打印单据"},
        {{rg, cgt}, true, false, "未能满足打印规则。请检查，您所选单据的“出入类型”必须完全一致，才允许打印"},
        {{rg, cancelled}, true, true, "请勿勾选撤销状态的记录"},
        {{rg, rg}, false, false, ""},
    };
    for (const Case& c : cases) {
        const auto refusal = allocation_rules::printSelectionCheck(c.records);
        ASSERT_EQ(bool(refusal), c.refused) << c.message;
        if (refusal) {
            EXPECT_EQ(refusal->error, c.error);
            EXPECT_EQ(refusal->message, QString::fromUtf8(c.message));
        }
    }
}

TEST(AllocationRulesTest, SummaryRepliesAreReadLeniently) {
    const JsonValue reply = JsonReader::parse(QStringLiteral(
        R"({"realAmountSum":[{"unitId":"u1","unitName":"件","amountSum":"12.50000"},{"unitName":" ","amountSum":0.123456},7],)"
        R"("secRealAmountSum":"x","totalPriceSum":[1,2]})"));
    const allocation_rules::SummaryAmountMap map = allocation_rules::parseSummaryAmountMap(reply);
    ASSERT_EQ(map.size(), 3);
    const QList<SummaryAmountVo>* real = allocation_rules::summaryAmounts(map, QStringLiteral("realAmountSum"));
    ASSERT_NE(real, nullptr);
    ASSERT_EQ(real->size(), 2);
    EXPECT_EQ(real->at(0).amountSum, Decimal::parse(u"12.5"));
    EXPECT_EQ(real->at(1).amountSum, Decimal::parse(u"0.123456"));
    EXPECT_TRUE(allocation_rules::summaryAmounts(map, QStringLiteral("secRealAmountSum"))->isEmpty());
    EXPECT_TRUE(allocation_rules::summaryAmounts(map, QStringLiteral("totalPriceSum"))->isEmpty());
    EXPECT_EQ(allocation_rules::summaryAmounts(map, QStringLiteral("other")), nullptr);
    EXPECT_TRUE(allocation_rules::parseSummaryAmountMap(JsonValue(JsonArray{})).isEmpty());
}

}  // namespace
