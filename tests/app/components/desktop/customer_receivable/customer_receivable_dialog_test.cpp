#include "components/desktop/customer_receivable/customer_receivable_dialog.h"

#include "app/components/common/customer_receivable/scripted_customer_receivable_dao.h"
#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/customer_receivable/receivable_draft_controller.h"
#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

JsonValue receivableDialogLine(const char* id, const char* type, const char* date,
                               std::optional<const char*> money, bool pricingPending = false) {
    JsonObject line{{QStringLiteral("id"), QString::fromLatin1(id)},
                    {QStringLiteral("allocationId"), QString(QStringLiteral("AL") + QString::fromLatin1(id))},
                    {QStringLiteral("customerId"), QStringLiteral("C1")},
                    {QStringLiteral("allocType"), QString::fromLatin1(type)},
                    {QStringLiteral("filledDate"), QString::fromLatin1(date)},
                    {QStringLiteral("amount"), QStringLiteral("1")},
                    {QStringLiteral("pricingPending"), pricingPending}};
    if (money)
        line.insert(QStringLiteral("sourceAmount"), QString::fromLatin1(*money));
    return JsonValue(line);
}

class CustomerReceivableDialogTest : public PickerWindowTest {
protected:
    FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))};
    std::shared_ptr<ScriptedCustomerReceivableDao> dao = std::make_shared<ScriptedCustomerReceivableDao>();
    QStringList notices;

    void SetUp() override {
        PickerWindowTest::SetUp();
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices << text;
            return true;
        });
    }
    void TearDown() override {
        InfoUtils::setNoticePresenter({});
        PickerWindowTest::TearDown();
    }
    CustomerReceivableDialog& open(std::optional<QString> start, std::optional<QString> end) {
        auto* dialog = new CustomerReceivableDialog(QStringLiteral(" C1 "), std::move(start), std::move(end),
                                                    dao, clock, window.get());
        window->layout()->addWidget(dialog);
        window->resize(900, 600);
        window->show();
        return *dialog;
    }
    size_t callsOf(const QString& method) const {
        return size_t(std::count_if(dao->calls.begin(), dao->calls.end(),
                                    [&](const auto& c) { return c.method == method; }));
    }
    static void tick(CustomerReceivableDialog& dialog, int row, bool on) {
        dialog.lineTable()->item(row, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

}  // namespace

TEST_F(CustomerReceivableDialogTest, LoadsTheRangeDropsALateAnswerAndFailsIntoAReload) {
    CustomerReceivableDialog& dialog = open(QStringLiteral("2024-01-01"), QStringLiteral("bad"));
    ASSERT_EQ(dao->pendingCount(), 1u);
    const JsonObject& sent = dao->calls[0].parameters;
    EXPECT_EQ(sent.value(u"simple#customerId").toString(), QStringLiteral("C1"));
    EXPECT_EQ(sent.value(u"date#filledDate#>=").toString(), QStringLiteral("2024-01-01"));
    EXPECT_FALSE(sent.contains(u"date#filledDate#<=")) << "an unreadable date is no bound";
    EXPECT_TRUE(dialog.loading());
    EXPECT_FALSE(dialog.saveButton()->isEnabled());

    // A reload overtakes the first load: its late answer changes nothing.
    dialog.reloadButton()->setEnabled(true);
    startDetached(dialog.loadSourceLines());
    ASSERT_EQ(dao->pendingCount(), 2u);
    dao->fail(1, QStringLiteral("down"));
    ASSERT_TRUE(waitUntil([&] { return dialog.loadFailed(); }));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("receivableDialogState"))->text(),
              QStringLiteral("记录加载失败，请重试"));
    dao->reply(0, JsonArray{receivableDialogLine("1", "CO", "2024-02-01", "125")});
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(dialog.draft().lines().empty());
    EXPECT_TRUE(dialog.loadFailed());

    dialog.reloadButton()->click();
    ASSERT_EQ(dao->pendingCount(), 3u);
    dao->reply(2, JsonArray{receivableDialogLine("1", "CO", "2024-02-01", "125")});
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_FALSE(dialog.loadFailed());
    EXPECT_EQ(dialog.lineTable()->rowCount(), 1);
}

TEST_F(CustomerReceivableDialogTest, TheAmountFollowsTheSelectionUntilTypedAndTheBillIsSentOnce) {
    dao->answer = [](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
        if (call.method == QStringLiteral("loadSourceLines"))
            return JsonArray{receivableDialogLine("1", "CO", "2024-02-01", "125"),
                             receivableDialogLine("2", "ROT", "2024-02-03", "80"),
                             receivableDialogLine("3", "CO", "2024-02-04", "0", true)};
        return std::nullopt;
    };
    CustomerReceivableDialog& dialog = open(std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_EQ(dialog.codeBox()->text(), QStringLiteral("YS20240305090703"));
    EXPECT_EQ(dialog.lineTable()->item(2, 0)->flags() & Qt::ItemIsUserCheckable, Qt::NoItemFlags)
        << "a line waiting for its price cannot be picked";
    tick(dialog, 0, true);
    EXPECT_EQ(dialog.amountBox()->text(), QStringLiteral("125"));
    tick(dialog, 1, true);
    EXPECT_EQ(dialog.amountBox()->text(), QStringLiteral("45"));
    dialog.setAmountText(QStringLiteral("40"));
    dialog.setAmountText(QStringLiteral("four"));  // unreadable: keeps 40
    tick(dialog, 1, false);
    tick(dialog, 1, true);
    EXPECT_EQ(dialog.amountBox()->text(), QStringLiteral("40")) << "a typed amount no longer follows";
    EXPECT_EQ(dialog.draft().billDiscountAmount(), Decimal(5));
    dialog.codeBox()->clear();
    saveCustomerReceivableScreenshot(window.get(), QStringLiteral("customer_receivable_dialog.png"));

    dialog.saveButton()->click();
    dialog.saveButton()->click();
    ASSERT_EQ(callsOf(QStringLiteral("saveReceivable")), 1u) << "a second click while saving sends nothing";
    const JsonObject& bill = dao->calls.back().parameters;
    EXPECT_EQ(bill.value(u"receivableAmount").toString(), QStringLiteral("40"));
    EXPECT_EQ(bill.value(u"code").toString(), QStringLiteral("YS20240305090703"))
        << "a blank number gets the default";
    EXPECT_EQ(bill.value(u"lines").toArray().size(), 2);
    EXPECT_FALSE(dialog.reloadButton()->isEnabled());
    dao->reply(dao->pendingCount() - 1, JsonValue(JsonObject{{QStringLiteral("success"), false}}));
    ASSERT_TRUE(waitUntil([&] { return !dialog.saving(); }));
    EXPECT_TRUE(dialog.saveButton()->isEnabled()) << "a refused bill keeps the dialog and its inputs";
    EXPECT_EQ(dialog.amountBox()->text(), QStringLiteral("40"));
}

TEST_F(CustomerReceivableDialogTest, ALineWithoutItsAmountBlocksTheSave) {
    dao->answer = [](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
        if (call.method == QStringLiteral("loadSourceLines"))
            return JsonArray{receivableDialogLine("1", "CO", "2024-02-01", "125"),
                             receivableDialogLine("2", "CO", "2024-02-02", std::nullopt)};
        return std::nullopt;
    };
    CustomerReceivableDialog& dialog = open(std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    tick(dialog, 0, true);
    EXPECT_FALSE(dialog.hasAmountPermission());
    EXPECT_EQ(dialog.amountBox()->text(), QStringLiteral("***"));
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    startDetached(dialog.save());
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(callsOf(QStringLiteral("saveReceivable")), 0u);
}
