#include "components/desktop/customer_receivable/customer_receipt_dialog.h"

#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

CustomerReceivableBillVo receiptDialogBill(const char* id, const char* date, const char* unpaid,
                                           const char* sts = "N", const char* customer = "C1") {
    CustomerReceivableBillVo bill;
    bill.id = QString::fromLatin1(id);
    bill.sts = QString::fromLatin1(sts);
    bill.customerId = QString::fromLatin1(customer);
    bill.receivableDate = QString::fromLatin1(date);
    bill.code = QStringLiteral("YS-") + *bill.id;
    for (auto* amount : {&bill.sendAmount, &bill.returnAmount, &bill.flowAmount, &bill.billDiscountAmount,
                         &bill.receivableAmount, &bill.receivedAmount, &bill.advanceOffsetAmount,
                         &bill.receiptDiscountAmount})
        *amount = Decimal();
    if (unpaid)
        bill.unpaidAmount = Decimal::parse(QString::fromLatin1(unpaid));
    return bill;
}

class CustomerReceiptDialogTest : public ::testing::Test {
protected:
    FakeClock clock{QDateTime(QDate(2024, 1, 5), QTime(9, 7, 3))};
    std::vector<CustomerReceiptCreateRequest> sent;

    std::unique_ptr<CustomerReceiptDialog> open(std::vector<CustomerReceivableBillVo> bills,
                                                std::optional<Decimal> advance) {
        return std::make_unique<CustomerReceiptDialog>(
            QStringLiteral("C1"), std::move(bills), advance,
            [this](CustomerReceiptCreateRequest request) -> QCoro::Task<bool> {
                sent.push_back(request);
                co_return false;
            },
            clock);
    }
};

}  // namespace

TEST_F(CustomerReceiptDialogTest, OffersOnlyOpenBillsOfTheCustomer) {
    auto dialog = open(
        {receiptDialogBill("A", "2024-01-01", "30"), receiptDialogBill("Y", "2024-01-01", "5", "Y"),
         receiptDialogBill("R", "2024-01-01", "5", "R"), receiptDialogBill("Z", "2024-01-01", "0"),
         receiptDialogBill("X", "2024-01-01", "5", "N", "C2"), receiptDialogBill("B", "2024-01-02", "50")},
        Decimal(20));
    EXPECT_EQ(dialog->billTable()->rowCount(), 2);
    EXPECT_TRUE(dialog->draft().selectedBillIds().isEmpty());
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    EXPECT_EQ(dialog->draft().code, QStringLiteral("SK20240105090703"));
    EXPECT_EQ(dialog->draft().receiptDate, QStringLiteral("2024-01-05"));
}

TEST_F(CustomerReceiptDialogTest, ARefusedInputResetsTheBoxesAndBlocksConfirmUntilTheNextChange) {
    auto dialog =
        open({receiptDialogBill("A", "2024-01-01", "30"), receiptDialogBill("B", "2024-01-02", "50")},
             Decimal(20));
    dialog->setBillSelected(QStringLiteral("A"), true);
    dialog->setBillSelected(QStringLiteral("B"), true);
    EXPECT_EQ(dialog->draft().advanceOffsetAmount(), Decimal(20));
    EXPECT_EQ(dialog->draft().receivedAmount(), Decimal(60));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());

    dialog->setReceivedText(QStringLiteral("61"));
    EXPECT_EQ(dialog->validationMessage(),
              QStringLiteral("本次到账、预收抵扣和优惠金额合计不能超过所选未收金额"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("receiptReceived"))->text(), QStringLiteral("60"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    dialog->resize(900, 560);
    saveCustomerReceivableScreenshot(dialog.get(), QStringLiteral("customer_receipt_dialog.png"));
    dialog->setReceivedText(QStringLiteral("50"));
    EXPECT_FALSE(dialog->validationMessage().has_value());
    EXPECT_TRUE(dialog->confirmButton()->isEnabled());

    awaitTask(dialog->save());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].receipt.receivedAmount, Decimal(50));
    EXPECT_EQ(sent[0].receipt.invoiced, QStringLiteral("N"));
    EXPECT_TRUE(dialog->confirmButton()->isEnabled()) << "a refused save keeps the dialog open";
}

TEST_F(CustomerReceiptDialogTest, ANegativeAdvanceOpensWithoutAdvanceAndSaysWhy) {
    auto dialog = open({receiptDialogBill("A", "2024-01-01", "30")}, Decimal(-5));
    EXPECT_EQ(dialog->validationMessage(), QStringLiteral("可用预收款不能为负数"));
    EXPECT_EQ(dialog->draft().availableAdvance(), Decimal());
    EXPECT_EQ(dialog->draft().receivedAmount(), Decimal(30));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
}

TEST_F(CustomerReceiptDialogTest, HiddenAmountsOfferNothingToAllocate) {
    CustomerReceivableBillVo hidden = receiptDialogBill("A", "2024-01-01", nullptr);
    auto dialog = open({hidden, receiptDialogBill("B", "2024-01-02", "50")}, std::nullopt);
    EXPECT_FALSE(dialog->amountsVisible());
    EXPECT_EQ(dialog->billTable()->rowCount(), 0);
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
}
