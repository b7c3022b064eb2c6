#include "components/desktop/customer_receivable/customer_receipt_dialog.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "state/dictionary_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include "components/desktop/customer_receivable/customer_receivable_bill_table.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>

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

class CustomerReceiptDialogTest : public PickerWindowTest {
protected:
    FakeClock clock{QDateTime(QDate(2024, 1, 5), QTime(9, 7, 3))};
    DictionaryBLoC dictionaries;
    std::vector<CustomerReceiptCreateRequest> sent;

    std::unique_ptr<CustomerReceiptDialog> open(std::vector<CustomerReceivableBillVo> bills,
                                                std::optional<Decimal> advance) {
        return std::make_unique<CustomerReceiptDialog>(
            QStringLiteral("C1"), std::move(bills), advance,
            [this](CustomerReceiptCreateRequest request) -> QCoro::Task<bool> {
                sent.push_back(request);
                co_return false;
            },
            clock, nullptr, &dictionaries);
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
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("receipt-received-amount"))->text(), QStringLiteral("60"));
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
    ASSERT_EQ(dialog->billTable()->rowCount(), 2) << "the bills show, masked";
    EXPECT_TRUE(dialog->draft().bills().empty()) << "but nothing can be allocated";
    EXPECT_EQ(dialog->billTable()->rowTexts(0)[9], QStringLiteral("***")) << "the hidden bill is masked";
    EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("receipt-bill-checkbox-B"))->isEnabled());
    EXPECT_FALSE(dialog->selectAllButton()->isEnabled());
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("receiptValidationMessage"))->text(),
              QStringLiteral("金额权限不足，不能确认收款"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
}

TEST_F(CustomerReceiptDialogTest, TheFilterLimitsTheListAndSelectAllButNeverUnselects) {
    auto dialog = open({receiptDialogBill("A", "2024-01-01", "30"), receiptDialogBill("B", "2024-01-02", "50"),
                        receiptDialogBill("C", "2024-02-01", "20")},
                       Decimal());
    EXPECT_EQ(dialog->selectAllButton()->text(), QStringLiteral("全选 3 张"));
    EXPECT_FALSE(dialog->findChild<QCheckBox*>(QStringLiteral("receipt-use-advance"))->isEnabled())
        << "no advance to use";
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("receiptAdvanceText"))->text(), QStringLiteral("可用预收款 ¥ 0"));
    dialog->findChild<QCheckBox*>(QStringLiteral("receipt-bill-checkbox-C"))->click();
    EXPECT_EQ(dialog->draft().selectedBillIds(), QStringList{QStringLiteral("C")});
    dialog->setRange(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31"));
    ASSERT_EQ(dialog->billTable()->rowCount(), 2);
    EXPECT_EQ(dialog->selectAllButton()->text(), QStringLiteral("全选 2 张"));
    dialog->selectAllButton()->click();
    EXPECT_EQ(dialog->draft().selectedBillIds().size(), 3) << "the hidden C stays selected";
    EXPECT_EQ(dialog->draft().receivedAmount(), Decimal(100));
    EXPECT_EQ(dialog->selectAllButton()->text(), QStringLiteral("取消全选"));
    dialog->setSearchText(QStringLiteral(" ys-b "));
    ASSERT_EQ(dialog->billTable()->rowCount(), 1);
    EXPECT_EQ(dialog->billTable()->rowTexts(0)[1], QStringLiteral("YS-B"));
    EXPECT_EQ(dialog->billTable()->rowTexts(0).last(), QStringLiteral("¥ 50")) << "its share of the receipt";
    dialog->selectAllButton()->click();
    EXPECT_EQ(dialog->draft().selectedBillIds(), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("receiptSelectedCount"))->text(), QStringLiteral("已选 2 张"));
}

TEST_F(CustomerReceiptDialogTest, AManualSplitMovesTheTotalsAndARefusalRestoresEveryInput) {
    auto dialog = open({receiptDialogBill("A", "2024-01-01", "100"), receiptDialogBill("B", "2024-01-02", "50")},
                       std::nullopt);
    dialog->setBillSelected(QStringLiteral("A"), true);
    dialog->setBillSelected(QStringLiteral("B"), true);
    dialog->setAllocationDetailsShown(true);
    auto* received = dialog->findChild<QLineEdit*>(QStringLiteral("receipt-manual-received-A"));
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->text(), QStringLiteral("100"));
    dialog->setManualAmount(QStringLiteral("A"), CustomerReceiptDialog::ManualPart::received, QStringLiteral("90"));
    EXPECT_EQ(dialog->draft().receivedAmount(), Decimal(140)) << "the totals follow the split";
    EXPECT_TRUE(dialog->draft().hasManualApplications());
    dialog->setManualAmount(QStringLiteral("A"), CustomerReceiptDialog::ManualPart::discount, QStringLiteral("5"));
    EXPECT_EQ(dialog->validationMessage(), QStringLiteral("尾差优惠只能用于结清应收单"));
    EXPECT_FALSE(dialog->confirmButton()->isEnabled());
    const auto discounts = dialog->findChildren<QLineEdit*>(QStringLiteral("receipt-manual-discount-A"));
    ASSERT_FALSE(discounts.isEmpty());
    EXPECT_EQ(discounts.last()->text(), QStringLiteral("0")) << "the refused entry leaves the box";
    EXPECT_EQ(dialog->draft().receivedAmount(), Decimal(140));
    dialog->setManualAmount(QStringLiteral("A"), CustomerReceiptDialog::ManualPart::discount, QStringLiteral("10"));
    EXPECT_FALSE(dialog->validationMessage().has_value()) << "a discount that closes the bill";

    dialog->setInvoiceOn(true);
    EXPECT_EQ(dialog->draft().invoiceAmount, Decimal(150)) << "the processed total is proposed";
    dialog->findChild<QLineEdit*>(QStringLiteral("receipt-invoice-amount"))->setText(QStringLiteral("120"));
    Q_EMIT dialog->findChild<QLineEdit*>(QStringLiteral("receipt-invoice-amount"))->editingFinished();
    dialog->setInvoiceOn(false);
    dialog->setInvoiceOn(true);
    EXPECT_EQ(dialog->draft().invoiceAmount, Decimal(120)) << "the typed amount is kept";
    dialog->resize(1700, 900);
    saveCustomerReceivableScreenshot(dialog.get(), QStringLiteral("customer_receipt_dialog_split.png"));

    awaitTask(dialog->save());
    ASSERT_EQ(sent.size(), 1u);
    const JsonObject body = sent[0].toJson().toObject();
    const JsonArray applications = body.value(u"applications").toArray();
    ASSERT_EQ(applications.size(), 2);
    EXPECT_EQ(applications[0].toObject().value(u"discountAmount").toString(), QStringLiteral("10"));
    EXPECT_EQ(body.value(u"invoiceAmount").toString(), QStringLiteral("120"));
}

TEST_F(CustomerReceiptDialogTest, TicksAndSplitsUpdateTheRowsInPlace) {
    auto dialog = open({receiptDialogBill("A", "2024-01-01", "100"), receiptDialogBill("B", "2024-01-02", "50"),
                        receiptDialogBill("C", "2024-01-03", "20")},
                       std::nullopt);
    const auto box = [&](const char* id) {
        return dialog->findChild<QCheckBox*>(QStringLiteral("receipt-bill-checkbox-") + QLatin1String(id));
    };
    const QPointer<QCheckBox> untouched = box("C");
    const QPointer<QWidget> content = dialog->billTable()->content();
    ASSERT_TRUE(untouched && content);

    box("A")->click();
    dialog->setBillSelected(QStringLiteral("B"), true);
    dialog->setAllocationDetailsShown(true);
    dialog->setManualAmount(QStringLiteral("A"), CustomerReceiptDialog::ManualPart::received, QStringLiteral("90"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(untouched) << "an untouched bill keeps its row";
    EXPECT_EQ(dialog->billTable()->content(), content.data());
    EXPECT_EQ(dialog->findChildren<QCheckBox*>(QStringLiteral("receipt-bill-checkbox-C")).size(), 1);
    EXPECT_TRUE(box("A")->isChecked());
    EXPECT_TRUE(box("B")->isChecked()) << "a tick from the draft shows on the box";
    EXPECT_EQ(dialog->billTable()->rowTexts(0).last(), QStringLiteral("¥ 90")) << "the manual share";
    EXPECT_EQ(dialog->billTable()->rowTexts(1).last(), QStringLiteral("¥ 50"));
    EXPECT_EQ(dialog->billTable()->rowTexts(2).last(), QStringLiteral("¥ 0"));

    dialog->setBillSelected(QStringLiteral("A"), false);
    EXPECT_FALSE(box("A")->isChecked());
    EXPECT_EQ(dialog->billTable()->rowTexts(0).last(), QStringLiteral("¥ 0"));
    EXPECT_EQ(dialog->draft().selectedBillIds(), QStringList{QStringLiteral("B")})
        << "unticking from the draft sends no tick back";

    dialog->setSearchText(QStringLiteral("YS-C"));
    ASSERT_EQ(dialog->billTable()->rowCount(), 1) << "a new filter lists other bills";
    EXPECT_EQ(dialog->billTable()->rowTexts(0)[1], QStringLiteral("YS-C"));
    EXPECT_FALSE(box("C")->isChecked());
    box("C")->click();
    EXPECT_EQ(dialog->draft().selectedBillIds(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(dialog->billTable()->rowTexts(0).last(), QStringLiteral("¥ 20"));
}
