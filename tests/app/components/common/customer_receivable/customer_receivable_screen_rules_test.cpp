#include "components/common/customer_receivable/customer_receivable_screen_rules.h"

#include "components/common/customer_receivable/receivable_draft_controller.h"

#include <gtest/gtest.h>

namespace {

Decimal screenDec(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

CustomerReceivableSourceLineVo screenLine(const char* id, const char* date, std::optional<const char*> amount,
                                          std::optional<bool> pending = std::nullopt) {
    CustomerReceivableSourceLineVo line;
    line.allocationId = QString::fromLatin1(id);
    line.allocType = QStringLiteral("CO");
    if (date)
        line.filledDate = QString::fromLatin1(date);
    if (amount)
        line.sourceAmount = screenDec(*amount);
    line.pricingPending = pending;
    return line;
}

CustomerReceivableBillVo screenBill(const char* id, const char* date, const char* code) {
    CustomerReceivableBillVo bill;
    bill.id = QString::fromLatin1(id);
    if (date)
        bill.receivableDate = QString::fromLatin1(date);
    if (code)
        bill.code = QString::fromLatin1(code);
    return bill;
}

CustomerReceivableBillVo screenRulesPrintableBill() {
    CustomerReceivableBillVo bill = screenBill("B1", "2024-03-01", "YS1");
    bill.sts = QStringLiteral("N");
    for (auto* amount : {&bill.sendAmount, &bill.returnAmount, &bill.flowAmount, &bill.billDiscountAmount,
                         &bill.receivableAmount, &bill.receivedAmount, &bill.advanceOffsetAmount,
                         &bill.receiptDiscountAmount, &bill.unpaidAmount})
        *amount = screenDec("1");
    CustomerReceivableBillLineVo line;
    line.sourceAmount = screenDec("1");
    bill.lines.push_back(line);
    return bill;
}

QString dates(const CustomerReceivableDateRange& range) {
    return range.start->toString(Qt::ISODate) + QLatin1Char('~') + range.end->toString(Qt::ISODate);
}

}  // namespace

TEST(CustomerReceivableScreenRulesTest, QuickRangesAndThePickerAnswer) {
    struct Case {
        const char* name;
        CustomerReceivableQuickRange kind;
        QDate today;
        const char* expected;
    };
    const Case cases[] = {
        {"today", CustomerReceivableQuickRange::today, QDate(2024, 3, 5), "2024-03-05~2024-03-05"},
        {"last month in a leap year", CustomerReceivableQuickRange::lastMonth, QDate(2024, 3, 31),
         "2024-02-01~2024-02-29"},
        {"last month across January", CustomerReceivableQuickRange::lastMonth, QDate(2024, 1, 15),
         "2023-12-01~2023-12-31"},
        {"this month", CustomerReceivableQuickRange::thisMonth, QDate(2023, 2, 10), "2023-02-01~2023-02-28"},
        {"this month of December", CustomerReceivableQuickRange::thisMonth, QDate(2023, 12, 31),
         "2023-12-01~2023-12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dates(customerReceivableQuickRange(c.kind, c.today)), QString::fromLatin1(c.expected));
    }

    const QDate today(2024, 3, 5);
    const auto thisMonth = customerReceivableQuickRange(CustomerReceivableQuickRange::thisMonth, today);
    EXPECT_EQ(customerReceivablePickedRange(std::nullopt, today), thisMonth) << "a cleared picker";
    EXPECT_EQ(customerReceivablePickedRange(QStringList{QStringLiteral("2024-01-02")}, today), thisMonth)
        << "one date is not a range";
    EXPECT_EQ(dates(*customerReceivablePickedRange(
                  QStringList{QStringLiteral("2024-01-02"), QStringLiteral("x"), QStringLiteral("2024-02-03")},
                  today)),
              QStringLiteral("2024-01-02~2024-02-03"))
        << "the first and the last date count";
    EXPECT_FALSE(customerReceivablePickedRange(QStringList{QStringLiteral("2024-01-02"), QStringLiteral("bad")},
                                               today))
        << "an unreadable bound changes nothing";
}

TEST(CustomerReceivableScreenRulesTest, LinesGroupByDayNewestFirstWithTheDayButtonState) {
    ReceivableDraftController draft(QStringLiteral("C1"));
    draft.replaceLines({screenLine("a", "2024-03-01", "10"), screenLine("b", "2024-03-03", "5"),
                        screenLine("c", nullptr, "7"), screenLine("d", "2024-03-01", "0", true),
                        screenLine("e", "2024-03-02", "0", true), screenLine("f", "2024-03-03", "-2")});
    draft.toggleLine(QStringLiteral("b"));
    draft.toggleLine(QStringLiteral("f"));
    draft.toggleLine(QStringLiteral("a"));

    const std::vector<CustomerReceivableSourceEntry> entries = customerReceivableSourceEntries(draft);
    QStringList shape;
    for (const CustomerReceivableSourceEntry& e : entries) {
        if (e.day)
            shape << QStringLiteral("[%1 %2 %3%4]")
                         .arg(e.date.isEmpty() ? QStringLiteral("?") : e.date)
                         .arg(e.lineCount)
                         .arg(e.allSelected ? QStringLiteral("all") : QStringLiteral("some"))
                         .arg(e.dayEnabled ? QString() : QStringLiteral(" off"));
        else
            shape << *draft.lines()[size_t(e.lineIndex)].allocationId;
    }
    EXPECT_EQ(shape.join(QLatin1Char(' ')),
              QStringLiteral("[2024-03-03 2 all] b f [2024-03-02 1 some off] e "
                             "[2024-03-01 2 all] a d [? 1 some off] c"))
        << "a day of only pending lines is off; a day without date is off; a pending line does not "
           "keep its day from being all selected";
    EXPECT_FALSE(customerReceivableAllSelected(draft)) << "c is selectable and not ticked";
    draft.toggleLine(QStringLiteral("c"));
    EXPECT_TRUE(customerReceivableAllSelected(draft));
    EXPECT_FALSE(customerReceivableAllSelected(ReceivableDraftController(QStringLiteral("C1"))))
        << "nothing selectable is never all selected";

    EXPECT_EQ(customerReceivableSettlementText(screenLine("x", "2024-03-01", "0", true)), QStringLiteral("待定价"));
    EXPECT_EQ(customerReceivableSettlementText(screenLine("x", "2024-03-01", "3")), QStringLiteral("可结算"));
    const auto label = [](const QString& code) {
        return code == QStringLiteral("CO") ? QStringLiteral("订单发货") : QString();
    };
    EXPECT_EQ(customerReceivableSourceTypeText(QStringLiteral("COT"), label), QStringLiteral("订单退货"));
    EXPECT_EQ(customerReceivableSourceTypeText(QStringLiteral("CO"), label), QStringLiteral("订单发货"));
    EXPECT_EQ(customerReceivableSourceTypeText(QStringLiteral("ZZ"), label), QStringLiteral("ZZ"));
    EXPECT_EQ(customerReceivableSourceTypeText(std::nullopt, label), QStringLiteral("-"));
}

TEST(CustomerReceivableScreenRulesTest, TheReceiptFilterLimitsTheListOnly) {
    const std::vector<CustomerReceivableBillVo> bills{screenBill("1", "2024-01-05", "YS-Alpha"),
                                                      screenBill("2", "2024-02-01", "ys-beta"),
                                                      screenBill("3", nullptr, "YS-gamma"),
                                                      screenBill("4", "2024-03-01", nullptr)};
    struct Case {
        const char* name;
        std::optional<QString> start;
        std::optional<QString> end;
        const char* search;
        const char* ids;
    };
    const Case cases[] = {
        {"no filter", std::nullopt, std::nullopt, "", "1234"},
        {"start bound is inclusive; no date is before any start", QStringLiteral("2024-01-05"), std::nullopt,
         "", "124"},
        {"end bound keeps a bill without date", std::nullopt, QStringLiteral("2024-02-01"), "", "123"},
        {"search ignores case and blanks", std::nullopt, std::nullopt, "  BETA ", "2"},
        {"search needs a number", std::nullopt, std::nullopt, "ys", "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString ids;
        for (const auto& bill : customerReceiptFilteredBills(bills, c.start, c.end, QString::fromLatin1(c.search)))
            ids += *bill.id;
        EXPECT_EQ(ids, QString::fromLatin1(c.ids));
    }
    EXPECT_EQ(customerReceiptSelectAllText({}, {}), QStringLiteral("全选 0 张"));
    EXPECT_EQ(customerReceiptSelectAllText(bills, {QStringLiteral("1")}), QStringLiteral("全选 4 张"));
    EXPECT_EQ(customerReceiptSelectAllText({bills[0]}, {QStringLiteral("1"), QStringLiteral("9")}),
              QStringLiteral("取消全选"));
}

TEST(CustomerReceivableScreenRulesTest, BillTableWidthsAndProductOverview) {
    struct Case {
        CustomerReceivableBillTableMode mode;
        int available;
        int table;
        int product;
    };
    const Case cases[] = {
        {CustomerReceivableBillTableMode::browse, 1200, 1400, 190},
        {CustomerReceivableBillTableMode::browse, 1600, 1600, 390},
        {CustomerReceivableBillTableMode::receive, 1400, 1580, 190},
        {CustomerReceivableBillTableMode::receive, 1680, 1680, 290},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        const CustomerReceivableBillTableLayout layout = customerReceivableBillTableLayout(c.mode, c.available);
        EXPECT_EQ(layout.tableWidth, c.table);
        EXPECT_EQ(layout.productWidth, c.product);
    }
    const auto name = [](const QString& id) { return id == QStringLiteral("I1") ? QStringLiteral("齿轮") : QString(); };
    CustomerReceivableBillVo bill;
    EXPECT_EQ(customerReceivableProductOverview(bill, name), QStringLiteral("-"));
    bill.firstBelongItemId = QStringLiteral("I1");
    bill.itemKindCount = 1;
    EXPECT_EQ(customerReceivableProductOverview(bill, name), QStringLiteral("齿轮"));
    bill.itemKindCount = 3;
    EXPECT_EQ(customerReceivableProductOverview(bill, name), QStringLiteral("齿轮 等 3 种"));
}

TEST(CustomerReceivableScreenRulesTest, PrintRefusalsComeInOrder) {
    CustomerReceivableBillVo cancelledHidden = screenRulesPrintableBill();
    cancelledHidden.sts = QStringLiteral("R");
    cancelledHidden.hasPricePermission = false;
    CustomerReceivableBillVo lineHidden = screenRulesPrintableBill();
    lineHidden.lines.front().sourceAmount.reset();
    CustomerReceivableBillVo headerHidden = screenRulesPrintableBill();
    headerHidden.receiptDiscountAmount.reset();
    struct Case {
        const char* name;
        CustomerReceivableBillVo bill;
        bool templates;
        std::optional<QString> refusal;
    };
    const Case cases[] = {
        {"cancelled before hidden", cancelledHidden, true, QStringLiteral("已撤销的应收单不能打印")},
        {"a line without amount", lineHidden, true, QStringLiteral("无金额查看权限，无法打印应收单")},
        {"a header amount missing, even without templates", headerHidden, false,
         QStringLiteral("无金额查看权限，无法打印应收单")},
        {"no template", screenRulesPrintableBill(), false, QStringLiteral("未配置应收单打印模板")},
        {"printable", screenRulesPrintableBill(), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(customerReceivablePrintRefusal(c.bill, c.templates), c.refusal);
    }
}
