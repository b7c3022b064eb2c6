#include "components/desktop/customer_receivable/customer_account_dialog.h"

#include "app/components/common/customer_receivable/scripted_customer_receivable_dao.h"
#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/customer_receivable/customer_account_tab_model.h"
#include "components/common/customer_receivable/customer_receivable_controller.h"
#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "state/dictionary_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTabBar>
#include "components/desktop/navigation/workspace_controls.h"

namespace {

JsonObject accountDocument(const char* id,
                           std::initializer_list<std::pair<const char*, const char*>> fields) {
    JsonObject document{{QStringLiteral("id"), QString::fromLatin1(id)},
                        {QStringLiteral("customerId"), QStringLiteral("C1")}};
    for (const auto& [key, value] : fields)
        document.insert(QString::fromLatin1(key), QString::fromUtf8(value));
    return document;
}

class CustomerAccountDialogTest : public PickerWindowTest {
protected:
    FakeClock clock{QDateTime(QDate(2024, 3, 8), QTime(10, 0))};
    DictionaryBLoC dictionaries;
    ScriptedCustomerReceivableDao dao;
    CustomerReceivableController controller{dao};
    int changes = 0;

    void SetUp() override {
        PickerWindowTest::SetUp();
        provider->local(QStringLiteral("customer"))->add(pickerRecord("C1", "华东客户"));
        const JsonArray bills{
            accountDocument("B1", {{"code", "YS1"},
                                   {"sts", "N"},
                                   {"receivableDate", "2024-03-05"},
                                   {"sendAmount", "120"},
                                   {"returnAmount", "20"},
                                   {"flowAmount", "100"},
                                   {"billDiscountAmount", "0"},
                                   {"receivableAmount", "100"},
                                   {"receivedAmount", "0"},
                                   {"advanceOffsetAmount", "0"},
                                   {"receiptDiscountAmount", "0"},
                                   {"unpaidAmount", "100"}}),
            accountDocument("B2", {{"code", "YS2"}, {"sts", "P"}, {"receivableDate", "2024-03-06"}})};
        const JsonArray receipts{accountDocument("S1", {{"code", "SK1"},
                                                        {"receiptDate", "2024-03-07"},
                                                        {"receivedAmount", "80"},
                                                        {"advanceOffsetAmount", "20"},
                                                        {"discountAmount", "0"},
                                                        {"processedAmount", "100"},
                                                        {"invoiced", "N"}})};
        const JsonArray advances{accountDocument("A1", {{"code", "YSK1"},
                                                        {"advanceDate", "2024-03-01"},
                                                        {"advanceAmount", "500"},
                                                        {"offsetAmount", "20"},
                                                        {"balanceAmount", "480"}})};
        dao.answer = [=](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
            if (call.method == QStringLiteral("loadReceivables"))
                return bills;
            if (call.method == QStringLiteral("loadReceipts"))
                return receipts;
            if (call.method == QStringLiteral("loadAdvances"))
                return advances;
            if (call.method == QStringLiteral("loadAdvanceReceiptUsages"))
                return JsonArray{accountDocument("S1", {{"code", "SK1"}, {"advanceOffsetAmount", "20"}})};
            if (call.method == QStringLiteral("loadReceivable"))
                return bills[0];
            if (call.method == QStringLiteral("loadReceipt"))
                return receipts[0];
            if (call.method == QStringLiteral("loadAdvance"))
                return advances[0];
            return std::nullopt;  // writes wait for the test
        };
    }

    CustomerAccountDialog* open(CustomerAccountTab tab) {
        auto* dialog = new CustomerAccountDialog(
            QStringLiteral("C1"), dao, controller, tab, [this] { ++changes; }, clock, &dictionaries,
            window.get());
        return dialog;
    }
};

}  // namespace

TEST_F(CustomerAccountDialogTest, EachTabLoadsItsKindAndOpensTheOnlyDocument) {
    CustomerAccountDialog* dialog = open(CustomerAccountTab::advance);
    ASSERT_TRUE(waitUntil([&] {
        return dialog->currentTab()->model().advanceDetail().has_value() &&
               !dialog->currentTab()->model().detailLoading();
    }));
    EXPECT_EQ(dao.calls[0].method, QStringLiteral("loadAdvances")) << "the advance tab loads only advances";
    EXPECT_EQ(dialog->currentTab()->model().usages().size(), 1u);
    dialog->resize(1720, 820);
    saveCustomerReceivableScreenshot(dialog, QStringLiteral("customer_account_dialog_advance.png"));

    dialog->changeTab(static_cast<int>(CustomerAccountTab::receipt));
    ASSERT_TRUE(waitUntil([&] {
        return dialog->currentTab()->model().receiptDetail().has_value() &&
               !dialog->currentTab()->model().detailLoading();
    }));
    saveCustomerReceivableScreenshot(dialog, QStringLiteral("customer_account_dialog_receipt.png"));

    dialog->changeTab(static_cast<int>(CustomerAccountTab::receivable));
    ASSERT_TRUE(waitUntil([&] { return !dialog->currentTab()->model().loading(); }));
    EXPECT_FALSE(dialog->currentTab()->model().receivableDetail().has_value())
        << "two bills: nothing selected";
    EXPECT_EQ(dialog->currentTab()->rowCount(), 2);
    dialog->currentTab()->tapRow(0);
    ASSERT_TRUE(waitUntil([&] {
        return dialog->currentTab()->model().receivableDetail().has_value() &&
               !dialog->currentTab()->model().detailLoading();
    }));
    saveCustomerReceivableScreenshot(dialog, QStringLiteral("customer_account_dialog_receivable.png"));
}

TEST_F(CustomerAccountDialogTest, AWriteLocksTabsAndClosingUntilItEnds) {
    CustomerAccountDialog* dialog = open(CustomerAccountTab::receivable);
    ASSERT_TRUE(waitUntil([&] { return !dialog->currentTab()->model().loading(); }));
    const size_t pendingBefore = dao.pendingCount();
    auto writing = dialog->currentTab()->model().cancelDocument(QStringLiteral("B1"));
    EXPECT_TRUE(dialog->mutating());
    EXPECT_FALSE(dialog->closeButton()->isEnabled());
    EXPECT_FALSE(dialog->tabBar()->isEnabled());
    dialog->changeTab(static_cast<int>(CustomerAccountTab::advance));
    EXPECT_EQ(dialog->currentIndex(), 0) << "no tab switch while a write runs";
    EXPECT_FALSE(dialog->currentTab()->collapseButton()->isEnabled());
    EXPECT_FALSE(dialog->currentTab()->retryButton()->isEnabled());
    dialog->currentTab()->tapRow(1);
    EXPECT_FALSE(dialog->currentTab()->model().state().selectedId.has_value()) << "no selection while locked";
    dao.reply(pendingBefore, JsonObject{{QStringLiteral("success"), true}});
    EXPECT_TRUE(awaitTask(std::move(writing)));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(dialog->mutating());
    EXPECT_TRUE(dialog->closeButton()->isEnabled());
    dialog->changeTab(static_cast<int>(CustomerAccountTab::advance));
    EXPECT_EQ(dialog->currentIndex(), 2);
}

TEST_F(CustomerAccountDialogTest, EachTabKeepsItsStateAndOnlyTheShownTabMayAct) {
    CustomerAccountDialog* dialog = open(CustomerAccountTab::receivable);
    ASSERT_TRUE(waitUntil([&] { return !dialog->currentTab()->model().loading(); }));
    CustomerAccountTabView* bills = dialog->currentTab();
    bills->tapRow(1);
    ASSERT_TRUE(waitUntil([&] { return bills->model().receivableDetail().has_value(); }));
    bills->model().setDetailCollapsed(true);
    const auto controlsOf = [](QWidget* tab) {
        return qobject_cast<DesktopWorkspaceControls*>(tab->parentWidget());
    };
    ASSERT_NE(controlsOf(bills), nullptr);
    EXPECT_TRUE(controlsOf(bills)->controlsEnabled());

    dialog->changeTab(static_cast<int>(CustomerAccountTab::receipt));
    ASSERT_TRUE(waitUntil([&] { return !dialog->currentTab()->model().loading(); }));
    EXPECT_FALSE(controlsOf(bills)->controlsEnabled()) << "a hidden tab's controls may not act";
    EXPECT_TRUE(controlsOf(dialog->currentTab())->controlsEnabled());
    const size_t calls = dao.calls.size();

    dialog->changeTab(static_cast<int>(CustomerAccountTab::receivable));
    EXPECT_EQ(dialog->currentTab(), bills) << "the bill tab comes back as it was left";
    EXPECT_EQ(bills->model().state().selectedId, QStringLiteral("B2"));
    EXPECT_TRUE(bills->model().state().detailCollapsed);
    EXPECT_EQ(bills->collapseButton()->text(), QStringLiteral("展开详情"));
    EXPECT_EQ(dao.calls.size(), calls) << "coming back loads nothing again";
}
