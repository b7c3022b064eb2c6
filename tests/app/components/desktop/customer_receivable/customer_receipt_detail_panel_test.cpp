#include "components/desktop/customer_receivable/customer_receipt_detail_panel.h"

#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "state/dictionary_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QPushButton>

namespace {

CustomerReceiptVo storedReceipt(const char* invoiced = "Y") {
    CustomerReceiptVo receipt;
    receipt.id = QStringLiteral("S1");
    receipt.sts = QStringLiteral("Y");
    receipt.customerId = QStringLiteral("C1");
    receipt.receiptDate = QStringLiteral("2024-03-06");
    receipt.code = QStringLiteral("SK1");
    receipt.receivedAmount = Decimal::parse(u"80");
    receipt.advanceOffsetAmount = Decimal::parse(u"20");
    receipt.discountAmount = Decimal::parse(u"0");
    receipt.processedAmount = Decimal::parse(u"100");
    if (invoiced)
        receipt.invoiced = QString::fromLatin1(invoiced);
    receipt.invoiceDate = QStringLiteral("2024-03-07");
    receipt.invoiceNo = QStringLiteral("FP-1");
    receipt.invoiceAmount = Decimal::parse(u"100");
    receipt.invoiceMemo = QStringLiteral("增值税");
    CustomerReceiptApplicationVo application;
    application.receivableCode = QStringLiteral("YS1");
    application.receivableDate = QStringLiteral("2024-03-05");
    application.beforeUnpaidAmount = Decimal::parse(u"100");
    application.currentReceivedAmount = Decimal::parse(u"80");
    application.currentAdvanceOffsetAmount = Decimal::parse(u"20");
    application.discountAmount = Decimal::parse(u"0");
    application.afterUnpaidAmount = Decimal::parse(u"0");
    receipt.applications = {application};
    return receipt;
}

class CustomerReceiptDetailPanelTest : public ::testing::Test {
protected:
    FakeClock clock{QDateTime(QDate(2024, 1, 5), QTime(9, 7, 3))};
    DictionaryBLoC dictionaries;
    std::vector<CustomerReceiptVo> saved;
    int mutations = 0;

    CustomerReceiptDetailPanelConfig config(CustomerReceiptVo receipt) {
        CustomerReceiptDetailPanelConfig c;
        c.receipt = std::move(receipt);
        c.dictionaries = &dictionaries;
        c.onSave = [this](CustomerReceiptVo draft) -> QCoro::Task<bool> {
            saved.push_back(draft);
            co_return true;
        };
        c.onCancel = [](QString) -> QCoro::Task<bool> { co_return true; };
        c.onMutated = [this] { ++mutations; };
        return c;
    }
};

}  // namespace

TEST_F(CustomerReceiptDetailPanelTest, SaveChecksDateNumberAndInvoiceAmount) {
    struct Case {
        const char* name;
        std::optional<QString> date;
        QString code;
        QString invoiceAmount;
        QString message;
    };
    const Case cases[] = {
        {"no date", QString(), QStringLiteral("SK1"), QStringLiteral("1"), QStringLiteral("请选择收款日期")},
        {"blank number", QStringLiteral("2024-03-06"), QStringLiteral("  "), QStringLiteral("1"),
         QStringLiteral("请输入收款单号")},
        {"negative invoice", QStringLiteral("2024-03-06"), QStringLiteral("SK1"), QStringLiteral("-1"),
         QStringLiteral("请输入正确的发票金额")},
        {"unreadable invoice", QStringLiteral("2024-03-06"), QStringLiteral("SK1"), QStringLiteral("一百"),
         QStringLiteral("请输入正确的发票金额")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerReceiptDetailPanel panel(config(storedReceipt()), clock);
        panel.startEdit();
        panel.setReceiptDate(c.date);
        panel.setCodeText(c.code);
        panel.setInvoiceAmountText(c.invoiceAmount);
        awaitTask(panel.save());
        EXPECT_EQ(panel.validationMessage(), c.message);
    }
    EXPECT_TRUE(saved.empty());

    CustomerReceiptDetailPanel panel(config(storedReceipt()), clock);
    panel.startEdit();
    panel.setInvoiceAmountText(QStringLiteral("0"));
    panel.setInvoiceNoText(QStringLiteral(" FP-2 "));
    panel.setInvoiceMemoText(QStringLiteral(" 专票 "));
    panel.resize(1300, 600);
    saveCustomerReceivableScreenshot(&panel, QStringLiteral("customer_receipt_detail_panel_editing.png"));
    awaitTask(panel.save());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].invoiceAmount, Decimal());
    EXPECT_EQ(saved[0].invoiceNo, QStringLiteral("FP-2"));
    EXPECT_EQ(saved[0].invoiceMemo, QStringLiteral(" 专票 "));
    EXPECT_FALSE(panel.editing());
    EXPECT_EQ(mutations, 1);
}

TEST_F(CustomerReceiptDetailPanelTest, TurningTheInvoiceOffClearsItAndABlankNumberGetsADefault) {
    CustomerReceiptDetailPanel panel(config(storedReceipt()), clock);
    panel.startEdit();
    panel.setInvoiced(false);
    panel.setCodeText(QStringLiteral(" "));
    awaitTask(panel.save());
    EXPECT_EQ(panel.validationMessage(), QStringLiteral("请输入收款单号"));

    panel.setCodeText(QStringLiteral(" SK-9 "));
    awaitTask(panel.save());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].invoiced, QStringLiteral("N"));
    EXPECT_FALSE(saved[0].invoiceDate || saved[0].invoiceNo || saved[0].invoiceMemo ||
                 saved[0].invoiceAmount);
    EXPECT_EQ(saved[0].code, QStringLiteral("SK-9"));

    // Hidden amounts keep the stored invoice amount.
    CustomerReceiptVo hidden = storedReceipt("N");
    hidden.hasPricePermission = false;
    CustomerReceiptDetailPanel stars(config(hidden), clock);
    stars.startEdit();
    awaitTask(stars.save());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].invoiceAmount, Decimal::parse(u"100"));
}

TEST_F(CustomerReceiptDetailPanelTest, ARevokedReceiptIsReadOnlyAndAMissingInvoiceFlagReadsN) {
    CustomerReceiptVo revoked = storedReceipt(nullptr);
    revoked.sts = QStringLiteral("R");
    CustomerReceiptDetailPanel panel(config(revoked), clock);
    EXPECT_EQ(panel.draft().invoiced, QStringLiteral("N"));
    EXPECT_TRUE(panel.findChildren<QPushButton*>(QStringLiteral("detailEdit")).isEmpty());
    EXPECT_TRUE(panel.findChildren<QPushButton*>(QStringLiteral("detailRequestCancel")).isEmpty());
    panel.startEdit();
    EXPECT_FALSE(panel.editing());
    awaitTask(panel.cancelDocument());
    EXPECT_EQ(mutations, 0);
}
