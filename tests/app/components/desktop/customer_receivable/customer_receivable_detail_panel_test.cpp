#include "components/desktop/customer_receivable/customer_receivable_detail_panel.h"

#include "customer_finance_table_texts.h"
#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTableWidget>

namespace {

Decimal billAmount(const char* text) {
    return Decimal::parse(QString::fromLatin1(text));
}

CustomerReceivableBillVo openReceivable(const char* id = "B1") {
    CustomerReceivableBillVo bill;
    bill.id = QString::fromLatin1(id);
    bill.sts = QStringLiteral("N");
    bill.customerId = QStringLiteral("C1");
    bill.receivableDate = QStringLiteral("2024-03-05");
    bill.code = QStringLiteral("YS1");
    bill.sendAmount = billAmount("120");
    bill.returnAmount = billAmount("20");
    bill.flowAmount = billAmount("100");
    bill.billDiscountAmount = billAmount("0");
    bill.receivableAmount = billAmount("100");
    bill.receivedAmount = billAmount("0");
    bill.advanceOffsetAmount = billAmount("0");
    bill.receiptDiscountAmount = billAmount("0");
    bill.unpaidAmount = billAmount("100");
    for (const char* type : {"CO", "ROT", "COT"}) {
        CustomerReceivableBillLineVo line;
        line.allocType = QString::fromLatin1(type);
        line.filledDate = QStringLiteral("2024-03-01");
        line.amount = billAmount("2");
        line.sourceAmount = billAmount("10");
        bill.lines.push_back(line);
    }
    return bill;
}

class CustomerReceivableDetailPanelTest : public ::testing::Test {
protected:
    FakeClock clock;
    std::vector<CustomerReceivableBillVo> saved;
    std::vector<QString> synced;
    std::vector<QString> cancelled;
    int mutations = 0;
    std::shared_ptr<QPromise<bool>> gate;

    CustomerReceivableDetailPanelConfig config(CustomerReceivableBillVo bill) {
        CustomerReceivableDetailPanelConfig c;
        c.bill = std::move(bill);
        c.onSave = [this](CustomerReceivableBillVo draft) -> QCoro::Task<bool> {
            saved.push_back(draft);
            if (gate)
                co_return co_await gate->future();
            co_return true;
        };
        c.onSync = [this](QString id) -> QCoro::Task<bool> {
            synced.push_back(id);
            co_return true;
        };
        c.onCancel = [this](QString id) -> QCoro::Task<bool> {
            cancelled.push_back(id);
            co_return true;
        };
        c.onMutated = [this] { ++mutations; };
        return c;
    }
};

}  // namespace

TEST_F(CustomerReceivableDetailPanelTest, SaveRefusalsAndTheBillDiscount) {
    struct Case {
        const char* name;
        std::optional<QString> date;
        QString code;
        QString amount;
        QString message;
    };
    const Case cases[] = {
        {"no date", std::nullopt, QStringLiteral("YS1"), QStringLiteral("80"),
         QStringLiteral("请选择应收日期")},
        {"number cleared", QStringLiteral("2024-03-05"), QStringLiteral(" "), QStringLiteral("80"),
         QStringLiteral("请输入应收单号")},
        {"zero", QStringLiteral("2024-03-05"), QStringLiteral("YS1"), QStringLiteral("0"),
         QStringLiteral("实际应收必须大于 0 且不超过发货净额")},
        {"above net", QStringLiteral("2024-03-05"), QStringLiteral("YS1"), QStringLiteral("100.01"),
         QStringLiteral("实际应收必须大于 0 且不超过发货净额")},
        {"unreadable", QStringLiteral("2024-03-05"), QStringLiteral("YS1"), QStringLiteral("八十"),
         QStringLiteral("实际应收必须大于 0 且不超过发货净额")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerReceivableDetailPanel panel(config(openReceivable()), clock);
        panel.startEdit();
        panel.setReceivableDate(c.date);
        panel.setCodeText(c.code);
        panel.setAmountText(c.amount);
        awaitTask(panel.save());
        EXPECT_EQ(panel.validationMessage(), c.message);
    }
    EXPECT_TRUE(saved.empty());

    CustomerReceivableDetailPanel panel(config(openReceivable()), clock);
    panel.startEdit();
    panel.setCodeText(QStringLiteral(" YS-80 "));
    panel.setAmountText(QStringLiteral("80"));
    panel.setMemoText(QStringLiteral(" 月结 "));
    panel.resize(1300, 640);
    saveCustomerReceivableScreenshot(&panel, QStringLiteral("customer_receivable_detail_panel_editing.png"));
    awaitTask(panel.save());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].receivableAmount, billAmount("80"));
    EXPECT_EQ(saved[0].billDiscountAmount, billAmount("20"));
    EXPECT_EQ(saved[0].code, QStringLiteral("YS-80"));
    EXPECT_EQ(saved[0].memo, QStringLiteral(" 月结 "));
    EXPECT_FALSE(panel.editing());
    EXPECT_EQ(mutations, 1);
}

TEST_F(CustomerReceivableDetailPanelTest, APaidBillKeepsOnlyItsMemoEditable) {
    CustomerReceivableBillVo paid = openReceivable();
    paid.sts = QStringLiteral("P");
    paid.receivedAmount = billAmount("10");
    CustomerReceivableDetailPanel panel(config(paid), clock);
    EXPECT_TRUE(panel.findChildren<QPushButton*>(QStringLiteral("receivableSync")).isEmpty());
    EXPECT_TRUE(panel.findChildren<QPushButton*>(QStringLiteral("detailRequestCancel")).isEmpty());
    panel.startEdit();
    EXPECT_TRUE(panel.findChildren<QLineEdit*>(QStringLiteral("receivableCodeEdit")).isEmpty());
    EXPECT_TRUE(panel.findChildren<QLineEdit*>(QStringLiteral("receivableAmountEdit")).isEmpty());
    panel.setReceivableDate(std::nullopt);  // not editable, so not checked
    panel.setMemoText(QStringLiteral("paid memo"));
    awaitTask(panel.save());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].receivableAmount, billAmount("100"));
    EXPECT_EQ(saved[0].memo, QStringLiteral("paid memo"));

    CustomerReceivableBillVo revoked = openReceivable();
    revoked.sts = QStringLiteral("R");
    CustomerReceivableDetailPanel readOnly(config(revoked), clock);
    EXPECT_TRUE(readOnly.findChildren<QPushButton*>(QStringLiteral("detailEdit")).isEmpty());
}

TEST_F(CustomerReceivableDetailPanelTest, ReturnsOfBothKindsReadAsReturns) {
    CustomerReceivableDetailPanel panel(config(openReceivable()), clock);
    const QList<QStringList> rows =
        customerFinanceTableTexts(panel.findChild<QWidget*>(QStringLiteral("receivableLineTable")));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][4], QStringLiteral("发货"));
    EXPECT_EQ(rows[1][4], QStringLiteral("退货"));
    EXPECT_EQ(rows[2][4], QStringLiteral("退货")) << "an order return is a return too";
    EXPECT_EQ(rows[2][5], QStringLiteral("¥ 10"));
}

TEST_F(CustomerReceivableDetailPanelTest, SyncAndCancelAreWritesThatReloadTheTab) {
    CustomerReceivableDetailPanel panel(config(openReceivable()), clock);
    awaitTask(panel.syncAllocationSnapshot());
    EXPECT_EQ(synced, std::vector<QString>{QStringLiteral("B1")});
    panel.startEdit();
    awaitTask(panel.syncAllocationSnapshot());
    EXPECT_EQ(synced.size(), 1u) << "no synchronisation while editing";
    panel.cancelEdit();
    panel.requestCancel();
    ASSERT_TRUE(panel.confirmingCancel());
    awaitTask(panel.cancelDocument());
    EXPECT_EQ(cancelled, std::vector<QString>{QStringLiteral("B1")});
    EXPECT_FALSE(panel.confirmingCancel());
    EXPECT_EQ(mutations, 2);
}

TEST_F(CustomerReceivableDetailPanelTest, ALateAnswerForAnotherBillChangesNothing) {
    gate = std::make_shared<QPromise<bool>>();
    gate->start();
    CustomerReceivableDetailPanel panel(config(openReceivable("B1")), clock);
    panel.startEdit();
    auto saving = panel.save();
    EXPECT_TRUE(panel.busy());
    panel.setConfig(config(openReceivable("B2")));
    EXPECT_TRUE(panel.editing()) << "nothing changes while busy";
    gate->addResult(true);
    gate->finish();
    awaitTask(std::move(saving));
    EXPECT_EQ(mutations, 0) << "the panel shows another bill now";

    // Not busy: another bill resets, a reload of the same bill keeps the edits.
    CustomerReceivableDetailPanel fresh(config(openReceivable("B1")), clock);
    fresh.startEdit();
    fresh.setCodeText(QStringLiteral("typed"));
    fresh.setConfig(config(openReceivable("B1")));
    EXPECT_TRUE(fresh.editing());
    fresh.setConfig(config(openReceivable("B3")));
    EXPECT_FALSE(fresh.editing());
}
