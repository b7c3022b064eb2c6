#include "components/common/customer_receivable/receivable_draft_controller.h"

#include "utils/json_writer.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

Decimal dec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

CustomerReceivableSourceLineVo sourceLine(const char* id, const char* type, std::optional<Decimal> amount,
                                          const char* date = "2024-03-01") {
    CustomerReceivableSourceLineVo line;
    if (id)
        line.allocationId = QString::fromLatin1(id);
    line.allocType = QString::fromLatin1(type);
    line.sourceAmount = std::move(amount);
    line.filledDate = QString::fromLatin1(date);
    return line;
}

}  // namespace

TEST(ReceivableDraftControllerTest, SelectableFollowsIdThenEligibilityThenPricingThenAmount) {
    struct Case {
        const char* name;
        CustomerReceivableSourceLineVo line;
        bool selectable;
    };
    auto with = [](CustomerReceivableSourceLineVo line, std::optional<bool> eligible,
                   std::optional<bool> pending) {
        line.settlementEligible = eligible;
        line.pricingPending = pending;
        return line;
    };
    const Case cases[] = {
        {"no id", sourceLine(nullptr, "CO", dec("10")), false},
        {"empty id", sourceLine("", "CO", dec("10")), false},
        {"not eligible despite amount", with(sourceLine("a", "CO", dec("10")), false, false), false},
        {"eligible without amount", with(sourceLine("a", "CO", std::nullopt), true, true), true},
        {"pricing pending", with(sourceLine("a", "CO", dec("10")), std::nullopt, true), false},
        {"priced without amount", with(sourceLine("a", "CO", std::nullopt), std::nullopt, false), true},
        {"zero amount", sourceLine("a", "CO", dec("0")), false},
        {"missing amount", sourceLine("a", "CO", std::nullopt), false},
        {"negative amount", sourceLine("a", "CO", dec("-1")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReceivableDraftController::isLineSelectable(c.line), c.selectable);
    }
}

TEST(ReceivableDraftControllerTest, AmountsAddShipmentsAndSubtractReturnsWhateverTheSign) {
    ReceivableDraftController draft(QStringLiteral("C1"));
    draft.replaceLines({sourceLine("s", "CO", dec("-100")), sourceLine("r", "ROT", dec("30")),
                        sourceLine("o", "COT", dec("-5.5")), sourceLine("t", "TR", dec("999"))});
    draft.selectAll(true);
    EXPECT_EQ(draft.sendAmount(), dec("100"));
    EXPECT_EQ(draft.returnAmount(), dec("35.5"));
    EXPECT_EQ(draft.flowAmount(), dec("64.5"));
    EXPECT_EQ(draft.receivableAmount(), dec("64.5"));
    EXPECT_EQ(draft.billDiscountAmount(), dec("0"));

    draft.setReceivableAmount(dec("60"));
    EXPECT_EQ(draft.billDiscountAmount(), dec("4.5"));
    draft.toggleLine(QStringLiteral("o"));
    EXPECT_EQ(draft.receivableAmount(), dec("60")) << "a typed amount stays";
    EXPECT_EQ(draft.flowAmount(), dec("70"));
}

TEST(ReceivableDraftControllerTest, SelectionOperationsIgnoreUnselectableLines) {
    ReceivableDraftController draft(QStringLiteral("C1"));
    CustomerReceivableSourceLineVo pending = sourceLine("p", "CO", dec("50"), "2024-03-02");
    pending.pricingPending = true;
    draft.replaceLines({sourceLine("a", "CO", dec("10"), "2024-03-01"), sourceLine("a", "CO", dec("99")),
                        sourceLine("b", "CO", dec("20"), "2024-03-02"), pending});
    ASSERT_EQ(draft.lines().size(), 3u) << "the first of a duplicated id is kept";
    EXPECT_EQ(draft.lines()[0].sourceAmount, dec("10"));

    draft.toggleLine(QStringLiteral("p"));
    EXPECT_TRUE(draft.selectedAllocationIds().isEmpty());
    draft.selectDate(QStringLiteral("2024-03-02"), true);
    EXPECT_EQ(draft.selectedAllocationIds(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(draft.receivableAmount(), dec("20"));
    draft.toggleLine(QStringLiteral("a"));
    draft.selectDate(QStringLiteral("2024-03-02"), false);
    EXPECT_EQ(draft.selectedAllocationIds(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(draft.receivableAmount(), dec("10"));
}

TEST(ReceivableDraftControllerTest, ReloadDropsVanishedSelectionsAndKeepsATypedAmount) {
    ReceivableDraftController draft(QStringLiteral("C1"));
    draft.replaceLines({sourceLine("a", "CO", dec("100")), sourceLine("b", "CO", dec("50"))});
    draft.selectAll(true);
    EXPECT_EQ(draft.receivableAmount(), dec("150"));
    draft.replaceLines({sourceLine("b", "CO", dec("50"))});
    EXPECT_EQ(draft.selectedAllocationIds(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(draft.receivableAmount(), dec("50"));

    draft.selectAll(true);
    draft.setReceivableAmount(dec("120"));
    draft.replaceLines({sourceLine("b", "CO", dec("50"))});
    EXPECT_EQ(draft.receivableAmount(), dec("120"));
    EXPECT_EQ(draft.validate().message, QStringLiteral("本单实际应收必须大于零且不能超过发货净额"));
}

TEST(ReceivableDraftControllerTest, ValidationTakesTheFirstFailingRule) {
    struct Case {
        const char* name;
        std::vector<CustomerReceivableSourceLineVo> lines;
        std::optional<Decimal> typed;
        QString message;
    };
    const Case cases[] = {
        {"nothing selected", {}, std::nullopt, QStringLiteral("请至少选择一条发货/退货记录")},
        {"only returns",
         {sourceLine("r", "ROT", dec("10"))},
         std::nullopt,
         QStringLiteral("退货金额必须小于发货金额")},
        {"returns equal shipments",
         {sourceLine("s", "CO", dec("10")), sourceLine("r", "COT", dec("10"))},
         std::nullopt,
         QStringLiteral("退货金额必须小于发货金额")},
        {"zero typed",
         {sourceLine("s", "CO", dec("10"))},
         dec("0"),
         QStringLiteral("本单实际应收必须大于零且不能超过发货净额")},
        {"above net",
         {sourceLine("s", "CO", dec("10"))},
         dec("10.01"),
         QStringLiteral("本单实际应收必须大于零且不能超过发货净额")},
        {"valid", {sourceLine("s", "CO", dec("10")), sourceLine("r", "ROT", dec("3"))}, dec("7"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceivableDraftController draft(QStringLiteral("C1"));
        draft.replaceLines(c.lines);
        draft.selectAll(true);
        if (c.typed)
            draft.setReceivableAmount(*c.typed);
        const CustomerReceivableValidationResult result = draft.validate();
        EXPECT_EQ(result.valid, c.message.isEmpty());
        EXPECT_EQ(result.message, c.message);
    }
}

TEST(ReceivableDraftControllerTest, RequestCarriesSelectedLinesInLineOrder) {
    ReceivableDraftController draft(QStringLiteral("C1"));
    draft.replaceLines({sourceLine("a", "CO", dec("100.10")), sourceLine("b", "ROT", dec("0.1")),
                        sourceLine("c", "CO", dec("1"))});
    draft.toggleLine(QStringLiteral("b"));
    draft.toggleLine(QStringLiteral("a"));
    draft.receivableDate = QStringLiteral("2024-03-05");
    draft.code = QStringLiteral("YS1");
    EXPECT_EQ(JsonWriter::write(draft.buildRequest().toJson()),
              QStringLiteral(R"({"customerId":"C1","receivableDate":"2024-03-05","code":"YS1",)"
                             R"("receivableAmount":"100","currency":"CNY",)"
                             R"("lines":[{"allocationId":"a"},{"allocationId":"b"}]})"));
}

TEST(ReceivableDraftControllerTest, BlankNumberBecomesYsAndTheTime) {
    const QDateTime now(QDate(2024, 1, 5), QTime(9, 7, 3));
    EXPECT_EQ(customerReceivableNormalizeCode(QStringLiteral("  "), now), QStringLiteral("YS20240105090703"));
    EXPECT_EQ(customerReceivableNormalizeCode(QStringLiteral(" YS-1 "), now), QStringLiteral("YS-1"));
}
