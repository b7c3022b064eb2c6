#include "components/common/customer_receivable/receipt_draft_controller.h"

#include "utils/errors.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

Decimal money(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

CustomerReceivableBillVo openBill(const char* id, const char* date, std::optional<Decimal> unpaid,
                                  const char* customer = "C1") {
    CustomerReceivableBillVo bill;
    if (id)
        bill.id = QString::fromLatin1(id);
    if (date)
        bill.receivableDate = QString::fromLatin1(date);
    bill.unpaidAmount = std::move(unpaid);
    bill.customerId = QString::fromLatin1(customer);
    bill.code = bill.id ? QStringLiteral("YS-") + *bill.id : QString();
    return bill;
}

struct Part {
    QString id;
    const char* received;
    const char* advance;
    const char* discount;
    const char* after;
};

void expectParts(const std::vector<CustomerReceiptApplicationVo>& applications,
                 const std::vector<Part>& parts) {
    ASSERT_EQ(applications.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(qPrintable(parts[i].id));
        EXPECT_EQ(applications[i].receivableId, parts[i].id);
        EXPECT_EQ(applications[i].currentReceivedAmount, money(parts[i].received));
        EXPECT_EQ(applications[i].currentAdvanceOffsetAmount, money(parts[i].advance));
        EXPECT_EQ(applications[i].discountAmount, money(parts[i].discount));
        EXPECT_EQ(applications[i].afterUnpaidAmount, money(parts[i].after));
        EXPECT_EQ(applications[i].orderby, static_cast<qint64>(i + 1));
    }
}

QString allocationError(const std::vector<CustomerReceivableBillVo>& bills, const char* received,
                        const char* advance, const char* discount) {
    try {
        CustomerReceiptAllocationEngine().allocate(bills, money(received), money(advance), money(discount));
    } catch (const ArgumentError& e) {
        return e.message();
    }
    return QString();
}

ReceiptDraftController draftOver(const std::vector<CustomerReceivableBillVo>& bills,
                                 const char* advance = "0") {
    ReceiptDraftController draft(money(advance), QStringLiteral("C1"));
    draft.replaceBills(bills);
    return draft;
}

}  // namespace

TEST(CustomerReceiptAllocationEngineTest, OldestBillIsPaidFirst) {
    const auto applications = CustomerReceiptAllocationEngine().allocate(
        {openBill("B2", "2024-03-02", money("100")), openBill("B1", "2024-03-01", money("50"))}, money("120"),
        money("0"), money("0"));
    expectParts(applications, {{"B1", "50", "0", "0", "0"}, {"B2", "70", "0", "0", "30"}});
    EXPECT_EQ(applications[0].beforeUnpaidAmount, money("50"));
    EXPECT_EQ(applications[1].receivableCode, QStringLiteral("YS-B2"));
    EXPECT_EQ(applications[1].receivableDate, QStringLiteral("2024-03-02"));
}

TEST(CustomerReceiptAllocationEngineTest, SortIsByDateThenIdTextThenInputWithMissingLast) {
    std::vector<CustomerReceivableBillVo> bills = {
        openBill(nullptr, "2024-03-01", money("1")), openBill("B9", "2024-03-01", money("1")),
        openBill("B10", "2024-03-01", money("2")),   openBill("X", nullptr, money("1")),
        openBill("B10", "2024-03-01", money("3")),   openBill("A", "2024-02-28", money("1")),
    };
    const auto sorted = CustomerReceiptAllocationEngine::sortedBills(bills);
    QStringList order;
    for (const auto& bill : sorted)
        order.append(bill.id.value_or(QStringLiteral("-")) + QLatin1Char('/') +
                     bill.unpaidAmount->toString());
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("A/1 B10/2 B10/3 B9/1 -/1 X/1"));
}

TEST(CustomerReceiptAllocationEngineTest, EachBillTakesReceivedThenAdvanceThenDiscount) {
    expectParts(CustomerReceiptAllocationEngine().allocate({openBill("B", "2024-01-01", money("100"))},
                                                           money("80"), money("20"), money("0")),
                {{"B", "80", "20", "0", "0"}});
    expectParts(CustomerReceiptAllocationEngine().allocate({openBill("B", "2024-01-01", money("100"))},
                                                           money("99.5"), money("0"), money("0.5")),
                {{"B", "99.5", "0", "0.5", "0"}});
    expectParts(CustomerReceiptAllocationEngine().allocate(
                    {openBill("A", "2024-01-01", money("30")), openBill("B", "2024-01-02", money("50"))},
                    money("30"), money("0"), money("50")),
                {{"A", "30", "0", "0", "0"}, {"B", "0", "0", "50", "0"}});
    // Bills beyond the money still get an application with zero parts.
    expectParts(CustomerReceiptAllocationEngine().allocate(
                    {openBill("A", "2024-01-01", money("30")), openBill("B", "2024-01-02", money("50"))},
                    money("10"), money("0"), money("0")),
                {{"A", "10", "0", "0", "20"}, {"B", "0", "0", "0", "50"}});
}

TEST(CustomerReceiptAllocationEngineTest, RefusalsCarryTheirMessagesInOrder) {
    const std::vector<CustomerReceivableBillVo> one = {openBill("B", "2024-01-01", money("100"))};
    struct Case {
        const char* name;
        std::vector<CustomerReceivableBillVo> bills;
        const char *received, *advance, *discount;
        QString message;
    };
    const Case cases[] = {
        {"received negative", one, "-1", "-1", "-1", QStringLiteral("本次到账金额不能为负数")},
        {"advance negative", one, "0", "-1", "-1", QStringLiteral("本次预收抵扣金额不能为负数")},
        {"discount negative", one, "0", "0", "-1", QStringLiteral("本次优惠金额不能为负数")},
        {"negative unpaid",
         {openBill("B", "2024-01-01", money("-1"))},
         "0",
         "0",
         "0",
         QStringLiteral("应收单未收金额不能为负数")},
        {"sum above unpaid", one, "60", "30", "10.01",
         QStringLiteral("本次到账、预收抵扣和优惠金额合计不能超过所选未收金额")},
        {"discount leaves a remainder", one, "99", "0", "0.5", QStringLiteral("尾差优惠只能用于结清应收单")},
        {"no bills", {}, "0", "0", "0", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(allocationError(c.bills, c.received, c.advance, c.discount), c.message);
    }
}

TEST(ReceiptDraftControllerTest, NegativeAdvanceIsRefused) {
    try {
        ReceiptDraftController draft(money("-0.01"), QStringLiteral("C1"));
        FAIL() << "a negative advance was accepted";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("可用预收款不能为负数"));
    }
}

TEST(ReceiptDraftControllerTest, ReplaceBillsCleansSelectsTheOnlyBillAndKeepsAnUnchangedSelection) {
    ReceiptDraftController single =
        draftOver({openBill("B1", "2024-01-01", money("100")), openBill("B0", "2024-01-01", money("0")),
                   openBill("", "2024-01-01", money("5")), openBill("B1", "2024-01-01", money("7"))});
    EXPECT_EQ(single.bills().size(), 1u);
    EXPECT_EQ(single.selectedBillIds(), QStringList{QStringLiteral("B1")});
    EXPECT_EQ(single.receivedAmount(), money("100"));

    const std::vector<CustomerReceivableBillVo> two = {openBill("A", "2024-01-01", money("30")),
                                                       openBill("B", "2024-01-02", money("50"))};
    ReceiptDraftController draft = draftOver(two);
    EXPECT_TRUE(draft.selectedBillIds().isEmpty());
    draft.setBillSelected(QStringLiteral("B"), true).setBillSelected(QStringLiteral("A"), true);
    draft.setBillSelected(QStringLiteral("nope"), true);
    EXPECT_EQ(draft.selectedBillIds().size(), 2);
    draft.replaceManualApplications({[] {
                                         CustomerReceiptApplicationVo a;
                                         a.receivableId = QStringLiteral("B");
                                         a.currentReceivedAmount = money("50");
                                         return a;
                                     }(),
                                     [] {
                                         CustomerReceiptApplicationVo a;
                                         a.receivableId = QStringLiteral("A");
                                         a.currentReceivedAmount = money("10");
                                         return a;
                                     }()});
    draft.replaceBills(two);
    EXPECT_TRUE(draft.hasManualApplications()) << "same bills and unpaid amounts keep the split";
    std::vector<CustomerReceivableBillVo> changed = two;
    changed[0].unpaidAmount = money("20");
    draft.replaceBills(changed);
    EXPECT_FALSE(draft.hasManualApplications());
    EXPECT_EQ(draft.receivedAmount(), money("70"));
}

TEST(ReceiptDraftControllerTest, NewSelectionOffersAsMuchAdvanceAsPossible) {
    ReceiptDraftController rich = draftOver({openBill("B", "2024-01-01", money("300"))}, "500");
    EXPECT_EQ(rich.advanceOffsetAmount(), money("300"));
    EXPECT_EQ(rich.receivedAmount(), money("0"));
    ReceiptDraftController poor = draftOver({openBill("B", "2024-01-01", money("300"))}, "100");
    EXPECT_EQ(poor.advanceOffsetAmount(), money("100"));
    EXPECT_EQ(poor.receivedAmount(), money("200"));

    poor.setUseAdvance(false);
    EXPECT_EQ(poor.advanceOffsetAmount(), money("0"));
    EXPECT_EQ(poor.receivedAmount(), money("300"));
    poor.setUseAdvance(true);
    EXPECT_EQ(poor.advanceOffsetAmount(), money("100"));
    EXPECT_EQ(poor.receivedAmount(), money("200"));
}

TEST(ReceiptDraftControllerTest, TotalSettersCheckBoundsAndLeaveTheDraftOnRefusal) {
    struct Case {
        const char* name;
        std::function<void(ReceiptDraftController&)> act;
        QString message;
    };
    const Case cases[] = {
        {"negative received", [](auto& r) { r.setReceivedAmount(money("-1")); },
         QStringLiteral("本次到账金额不能为负数")},
        {"advance while off",
         [](auto& r) {
             r.setUseAdvance(false);
             r.setAdvanceOffsetAmount(money("1"));
         },
         QStringLiteral("未启用预收款抵扣")},
        {"advance above available", [](auto& r) { r.setAdvanceOffsetAmount(money("100.01")); },
         QStringLiteral("本次预收抵扣金额不能超过可用预收款")},
        {"sum above unpaid", [](auto& r) { r.setReceivedAmount(money("200.01")); },
         QStringLiteral("本次到账、预收抵扣和优惠金额合计不能超过所选未收金额")},
        {"discount beyond the settled bill", [](auto& r) { r.setDiscountAmount(money("0.5")); },
         QStringLiteral("本次到账、预收抵扣和优惠金额合计不能超过所选未收金额")},
        {"discount leaving a remainder",
         [](auto& r) {
             r.setReceivedAmount(money("100"));
             r.setDiscountAmount(money("1"));
         },
         QStringLiteral("尾差优惠只能用于结清应收单")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDraftController draft = draftOver({openBill("B", "2024-01-01", money("300"))}, "100");
        QString message;
        try {
            c.act(draft);
        } catch (const ArgumentError& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_LE(draft.processedAmount(), money("300"));
    }
    ReceiptDraftController draft = draftOver({openBill("B", "2024-01-01", money("300"))}, "100");
    EXPECT_THROW(draft.setReceivedAmount(money("201")), ArgumentError);
    EXPECT_EQ(draft.receivedAmount(), money("200")) << "a refused total leaves the draft unchanged";
}

TEST(ReceiptDraftControllerTest, ManualSplitIsCheckedAndStoredInBillOrder) {
    const std::vector<CustomerReceivableBillVo> bills = {openBill("B", "2024-01-02", money("50")),
                                                         openBill("A", "2024-01-01", money("30"))};
    auto part = [](const char* id, const char* received, const char* advance, const char* discount) {
        CustomerReceiptApplicationVo a;
        a.receivableId = QString::fromLatin1(id);
        a.currentReceivedAmount = money(received);
        a.currentAdvanceOffsetAmount = money(advance);
        a.discountAmount = money(discount);
        return a;
    };
    struct Case {
        const char* name;
        std::vector<CustomerReceiptApplicationVo> split;
        QString message;
    };
    const Case cases[] = {
        {"missing bill", {part("A", "1", "0", "0")}, QStringLiteral("手工分配必须与所选应收单一一对应")},
        {"twice",
         {part("A", "1", "0", "0"), part("A", "1", "0", "0")},
         QStringLiteral("手工分配必须与所选应收单一一对应")},
        {"foreign",
         {part("A", "1", "0", "0"), part("Z", "1", "0", "0")},
         QStringLiteral("手工分配必须与所选应收单一一对应")},
        {"negative part",
         {part("A", "2", "0", "0"), part("B", "-1", "0", "0")},
         QStringLiteral("本次到账金额不能为负数")},
        {"above unpaid",
         {part("A", "31", "0", "0"), part("B", "0", "0", "0")},
         QStringLiteral("单张应收单的本次处理金额不能超过未收金额")},
        {"discount leaving a remainder",
         {part("A", "10", "0", "1"), part("B", "0", "0", "0")},
         QStringLiteral("尾差优惠只能用于结清应收单")},
        {"advance above available",
         {part("A", "0", "30", "0"), part("B", "0", "21", "0")},
         QStringLiteral("本次预收抵扣金额不能超过可用预收款")},
        {"valid", {part("B", "40", "0", "0"), part("A", "0", "20", "10")}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDraftController draft = draftOver(bills, "50");
        draft.setBillSelected(QStringLiteral("A"), true).setBillSelected(QStringLiteral("B"), true);
        const Decimal receivedBefore = draft.receivedAmount();
        QString message;
        try {
            draft.replaceManualApplications(c.split);
        } catch (const ArgumentError& e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message);
        if (!c.message.isEmpty()) {
            EXPECT_FALSE(draft.hasManualApplications());
            EXPECT_EQ(draft.receivedAmount(), receivedBefore);
            continue;
        }
        EXPECT_EQ(draft.receivedAmount(), money("40"));
        EXPECT_EQ(draft.advanceOffsetAmount(), money("20"));
        EXPECT_EQ(draft.discountAmount(), money("10"));
        expectParts(draft.applications(), {{"A", "0", "20", "10", "0"}, {"B", "40", "0", "0", "10"}});
        draft.setDiscountAmount(money("0"));
        EXPECT_FALSE(draft.hasManualApplications()) << "a total setter returns to the automatic split";
    }
}

TEST(ReceiptDraftControllerTest, ValidationTakesTheFirstFailingRule) {
    struct Case {
        const char* name;
        std::function<void(ReceiptDraftController&, std::vector<CustomerReceivableBillVo>&)> arrange;
        QString message;
    };
    const Case cases[] = {
        {"nothing selected",
         [](auto&, auto& bills) { bills.push_back(openBill("X", "2024-01-01", money("1"))); },
         QStringLiteral("请至少选择一张应收单")},
        {"blank customer", [](auto& draft, auto&) { draft.customerId = QStringLiteral("  "); },
         QStringLiteral("收款客户不能为空")},
        {"bill without customer", [](auto&, auto& bills) { bills[0].customerId = QStringLiteral(" "); },
         QStringLiteral("所选应收单缺少客户信息")},
        {"other customer", [](auto&, auto& bills) { bills[0].customerId = QStringLiteral("C2"); },
         QStringLiteral("所选应收单必须属于收款客户")},
        {"foreign currency", [](auto&, auto& bills) { bills[0].currency = QStringLiteral(" usd "); },
         QStringLiteral("仅支持人民币（CNY）收款")},
        {"lower-case cny", [](auto&, auto& bills) { bills[0].currency = QStringLiteral(" cny "); },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReceiptDraftController draft(money("0"), QStringLiteral("C1"));
        std::vector<CustomerReceivableBillVo> bills = {openBill("B", "2024-01-01", money("10"))};
        c.arrange(draft, bills);
        draft.replaceBills(bills);
        const CustomerReceivableValidationResult result = draft.validate();
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.valid, c.message.isEmpty());
    }
    ReceiptDraftController zero = draftOver({openBill("B", "2024-01-01", money("10"))});
    zero.setReceivedAmount(money("0"));
    EXPECT_EQ(zero.validate().message, QStringLiteral("收款单处理金额必须大于零"));
    try {
        zero.buildRequest();
        FAIL() << "an invalid draft built a request";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("收款单处理金额必须大于零"));
    }
}

TEST(ReceiptDraftControllerTest, RequestSendsOnlyTouchedBillsAndNoHeaderTotals) {
    ReceiptDraftController draft(money("0"), QStringLiteral("C1"),
                                 {QStringLiteral("SK1"), QStringLiteral("N"), QStringLiteral("2024-03-05")});
    draft.replaceBills(
        {openBill("B", "2024-01-02", money("50")), openBill("A", "2024-01-01", money("30.5"))});
    draft.setBillSelected(QStringLiteral("A"), true).setBillSelected(QStringLiteral("B"), true);
    draft.setReceivedAmount(money("20"));
    draft.memo = QStringLiteral("m");
    const CustomerReceiptCreateRequest request = draft.buildRequest();
    EXPECT_EQ(request.receipt.processedAmount, money("20"));
    EXPECT_EQ(request.receipt.useAdvance, QStringLiteral("Y"));
    EXPECT_EQ(JsonWriter::write(request.toJson()),
              QStringLiteral(R"({"customerId":"C1","receiptDate":"2024-03-05","code":"SK1","currency":"CNY",)"
                             R"("useAdvance":"Y","invoiced":"N","memo":"m","applications":[)"
                             R"({"receivableId":"A","currentReceivedAmount":"20",)"
                             R"("currentAdvanceOffsetAmount":"0","discountAmount":"0"}]})"));
}

TEST(ReceiptDraftControllerTest, BlankNumberBecomesSkAndTheTime) {
    const QDateTime now(QDate(2024, 1, 5), QTime(9, 7, 3));
    EXPECT_EQ(customerReceiptNormalizeCode(QStringLiteral(" \t"), now), QStringLiteral("SK20240105090703"));
    EXPECT_EQ(customerReceiptNormalizeCode(QStringLiteral(" SK 9 "), now), QStringLiteral("SK 9"));
}
