#include "components/common/customer_receivable/customer_finance_rules.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

Decimal d(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

CustomerReceivableBillVo visibleBill() {
    CustomerReceivableBillVo bill;
    bill.id = QStringLiteral("B1");
    bill.sts = QStringLiteral("N");
    bill.sendAmount = d("100");
    bill.returnAmount = d("0");
    bill.flowAmount = d("100");
    bill.billDiscountAmount = d("0");
    bill.receivableAmount = d("100");
    bill.receivedAmount = d("0");
    bill.advanceOffsetAmount = d("0");
    bill.receiptDiscountAmount = d("0");
    bill.unpaidAmount = d("100");
    return bill;
}

CustomerReceiptApplicationVo visibleApplication() {
    CustomerReceiptApplicationVo application;
    application.beforeUnpaidAmount = d("10");
    application.currentReceivedAmount = d("10");
    application.currentAdvanceOffsetAmount = d("0");
    application.discountAmount = d("0");
    application.afterUnpaidAmount = d("0");
    return application;
}

CustomerReceiptVo visibleReceipt() {
    CustomerReceiptVo receipt;
    receipt.receivedAmount = d("10");
    receipt.advanceOffsetAmount = d("0");
    receipt.discountAmount = d("0");
    receipt.processedAmount = d("10");
    receipt.invoiced = QStringLiteral("N");
    receipt.applications = {visibleApplication()};
    return receipt;
}

}  // namespace

TEST(CustomerFinanceRulesTest, MoneyTextIsExactOrStars) {
    EXPECT_EQ(customerFinanceMoneyText(d("1200.50")), QStringLiteral("¥ 1200.5"));
    EXPECT_EQ(customerFinanceMoneyText(d("0")), QStringLiteral("¥ 0"));
    EXPECT_EQ(customerFinanceMoneyText(d("0.000001")), QStringLiteral("¥ 0.000001"));
    EXPECT_EQ(customerFinanceMoneyText(std::nullopt), QStringLiteral("***"));

    EXPECT_EQ(customerReceivableTableAmount(d("1200"), true), QStringLiteral("1200"));
    EXPECT_EQ(customerReceivableTableAmount(d("12.50"), true), QStringLiteral("12.5"));
    EXPECT_EQ(customerReceivableTableAmount(d("0.05"), true), QStringLiteral("0.05"));
    EXPECT_EQ(customerReceivableTableAmount(d("1"), std::nullopt), QStringLiteral("***"));
    EXPECT_EQ(customerReceivableTableAmount(d("1"), false), QStringLiteral("***"));
    EXPECT_EQ(customerReceivableTableAmount(std::nullopt, true), QStringLiteral("***"));
}

TEST(CustomerFinanceRulesTest, BillVisibilityNeedsPermissionAndEveryAmount) {
    EXPECT_TRUE(customerReceivableBillAmountVisible(visibleBill()));
    CustomerReceivableBillVo denied = visibleBill();
    denied.hasPricePermission = false;
    EXPECT_FALSE(customerReceivableBillAmountVisible(denied));

    std::optional<Decimal> CustomerReceivableBillVo::*amounts[] = {
        &CustomerReceivableBillVo::sendAmount,          &CustomerReceivableBillVo::returnAmount,
        &CustomerReceivableBillVo::flowAmount,          &CustomerReceivableBillVo::billDiscountAmount,
        &CustomerReceivableBillVo::receivableAmount,    &CustomerReceivableBillVo::receivedAmount,
        &CustomerReceivableBillVo::advanceOffsetAmount, &CustomerReceivableBillVo::receiptDiscountAmount,
        &CustomerReceivableBillVo::unpaidAmount};
    for (auto amount : amounts) {
        CustomerReceivableBillVo bill = visibleBill();
        (bill.*amount).reset();
        EXPECT_FALSE(customerReceivableBillAmountVisible(bill));
    }

    // The detail also needs every line's and every receipt's amounts.
    CustomerReceivableBillVo detail = visibleBill();
    CustomerReceivableBillLineVo line;
    line.sourceAmount = d("5");
    detail.lines = {line};
    detail.receipts = {visibleReceipt()};
    EXPECT_TRUE(customerReceivableDetailAmountVisible(detail));
    detail.lines[0].sourceAmount.reset();
    EXPECT_FALSE(customerReceivableDetailAmountVisible(detail));
    detail.lines[0].sourceAmount = d("5");
    detail.receipts[0].applications[0].afterUnpaidAmount.reset();
    EXPECT_FALSE(customerReceivableDetailAmountVisible(detail));
}

TEST(CustomerFinanceRulesTest, ReceiptVisibilityNeedsTheInvoiceAmountOnlyWhenInvoiced) {
    CustomerReceiptVo receipt = visibleReceipt();
    EXPECT_TRUE(customerReceiptDetailAmountVisible(receipt));
    receipt.invoiced = QStringLiteral("Y");
    EXPECT_FALSE(customerReceiptDetailAmountVisible(receipt));
    receipt.invoiceAmount = d("10");
    EXPECT_TRUE(customerReceiptDetailAmountVisible(receipt));
    receipt.applications[0].hasPricePermission = false;
    EXPECT_FALSE(customerReceiptDetailAmountVisible(receipt));
}

TEST(CustomerFinanceRulesTest, AdvanceVisibilityLooksAtTheReceiptsThatUsedIt) {
    CustomerAdvanceVo advance;
    advance.advanceAmount = d("500");
    advance.offsetAmount = d("100");
    advance.balanceAmount = d("400");
    EXPECT_TRUE(customerAdvanceDetailAmountVisible(advance));
    CustomerReceiptVo usage = visibleReceipt();
    EXPECT_TRUE(customerAdvanceDetailAmountVisible(advance, {usage}));
    usage.advanceOffsetAmount.reset();
    EXPECT_FALSE(customerAdvanceDetailAmountVisible(advance, {usage}));
    usage = visibleReceipt();
    usage.hasPricePermission = false;
    EXPECT_FALSE(customerAdvanceDetailAmountVisible(advance, {usage}));
    advance.balanceAmount.reset();
    EXPECT_FALSE(customerAdvanceDetailAmountVisible(advance));
}

TEST(CustomerFinanceRulesTest, EditPolicyOfABillFollowsPaymentAndCancellation) {
    struct Case {
        const char* name;
        std::function<void(CustomerReceivableBillVo&)> change;
        bool paid;
        bool editable;  // date, code, amount, sync, cancel
        bool memo;
    };
    CustomerReceiptVo revoked;
    revoked.sts = QStringLiteral("R");
    CustomerReceiptVo live;
    live.sts = QStringLiteral("N");
    const Case cases[] = {
        {"untouched with a revoked receipt", [&](auto& b) { b.receipts = {revoked}; }, false, true, true},
        {"hidden amounts, no receipt",
         [](auto& b) {
             b.receivedAmount.reset();
             b.advanceOffsetAmount.reset();
         },
         false, true, true},
        {"status P", [](auto& b) { b.sts = QStringLiteral("P"); }, true, false, true},
        {"status Y", [](auto& b) { b.sts = QStringLiteral("Y"); }, true, false, true},
        {"received", [](auto& b) { b.receivedAmount = d("0.01"); }, true, false, true},
        {"advance offset", [](auto& b) { b.advanceOffsetAmount = d("1"); }, true, false, true},
        {"receipt discount", [](auto& b) { b.receiptDiscountAmount = d("1"); }, true, false, true},
        {"live receipt",
         [&](auto& b) {
             b.receipts = {revoked, live};
         },
         true, false, true},
        {"cancelled", [](auto& b) { b.sts = QStringLiteral("R"); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerReceivableBillVo bill = visibleBill();
        c.change(bill);
        EXPECT_EQ(customerReceivableHasPaymentEffect(bill), c.paid);
        const CustomerReceivableEditPolicy policy = customerReceivableEditPolicy(bill);
        EXPECT_EQ(policy.canEditDate, c.editable);
        EXPECT_EQ(policy.canEditCode, c.editable);
        EXPECT_EQ(policy.canEditAmount, c.editable);
        EXPECT_EQ(policy.canSyncAllocationSnapshot, c.editable);
        EXPECT_EQ(policy.canCancel, c.editable);
        EXPECT_EQ(policy.canEditMemo, c.memo);
    }
}

TEST(CustomerFinanceRulesTest, AdvancePoliciesDifferOnAMissingOffset) {
    struct Case {
        const char* name;
        std::optional<QString> sts;
        std::optional<Decimal> offset;
        bool amount, edit, memo, cancel, dialogAmount;
    };
    const Case cases[] = {
        {"untouched", QStringLiteral("Y"), d("0"), true, true, true, true, true},
        {"part used", QStringLiteral("Y"), d("5"), false, true, true, false, false},
        {"offset hidden", QStringLiteral("Y"), std::nullopt, false, true, true, false, true},
        {"cancelled", QStringLiteral("R"), d("0"), false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerAdvanceVo advance;
        advance.sts = c.sts;
        advance.offsetAmount = c.offset;
        const CustomerAdvanceDetailEditPolicy policy = customerAdvanceDetailEditPolicy(advance);
        EXPECT_EQ(policy.canEditAmount, c.amount);
        EXPECT_EQ(policy.canEdit, c.edit);
        EXPECT_EQ(policy.canEditMemo, c.memo);
        EXPECT_EQ(policy.canCancel, c.cancel);
        EXPECT_EQ(customerAdvanceCanEditAmount(advance), c.dialogAmount);
    }
    EXPECT_EQ(customerAdvanceStatusText(QStringLiteral("R")), QStringLiteral("已撤销"));
    EXPECT_EQ(customerAdvanceStatusText(std::nullopt), QStringLiteral("正常"));
}

TEST(CustomerFinanceRulesTest, DefaultNumbersAndDatesArePaddedDigits) {
    const QDateTime now(QDate(2024, 1, 5), QTime(9, 7, 3));
    EXPECT_EQ(customerAdvanceDefaultCode(now), QStringLiteral("YSK20240105090703"));
    EXPECT_EQ(customerAdvanceDefaultDate(now), QStringLiteral("2024-01-05"));
    EXPECT_EQ(customerAdvanceNormalizeCode(QStringLiteral("   "), now), QStringLiteral("YSK20240105090703"));
    EXPECT_EQ(customerAdvanceNormalizeCode(QStringLiteral(" A 1 "), now), QStringLiteral("A 1"));
    EXPECT_EQ(customerFinanceDateTimeDigits(QDateTime(QDate(987, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("09871231235959"));
}

TEST(CustomerFinanceRulesTest, SummaryTotalsAreAbsentWhenAnySummaryLacksTheField) {
    const auto unpaid = [](const CustomerReceivableSummaryVo& s) { return s.unpaidAmount; };
    EXPECT_EQ(customerReceivableSummaryTotal({}, unpaid), Decimal());
    CustomerReceivableSummaryVo a;
    a.unpaidAmount = d("0.1");
    CustomerReceivableSummaryVo b;
    b.unpaidAmount = d("0.2");
    EXPECT_EQ(customerReceivableSummaryTotal({a, b}, unpaid), d("0.3"));
    EXPECT_EQ(customerReceivableSummaryTotal({a, CustomerReceivableSummaryVo(), b}, unpaid), std::nullopt);

    CustomerReceivableSummaryVo full;
    for (auto* amount :
         {&full.sendAmount, &full.returnAmount, &full.pendingReceivableAmount, &full.receivableAmount,
          &full.discountAmount, &full.receivedAmount, &full.unpaidAmount, &full.advanceBalanceAmount})
        *amount = d("1");
    EXPECT_TRUE(customerReceivableSummaryAmountsVisible(full));
    full.advanceBalanceAmount.reset();
    EXPECT_FALSE(customerReceivableSummaryAmountsVisible(full));
    full.advanceBalanceAmount = d("1");
    full.hasPricePermission = false;
    EXPECT_FALSE(customerReceivableSummaryAmountsVisible(full));
}
