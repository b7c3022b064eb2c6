#include "components/desktop/customer_receivable/customer_receivable_dialog.h"

#include "app/components/common/customer_receivable/scripted_customer_receivable_dao.h"
#include "app/components/desktop/basic/picker_test_support.h"
#include "components/common/customer_receivable/receivable_draft_controller.h"
#include "components/desktop/common/decimal_box.h"
#include "components/desktop/common/vm_date_picker.h"
#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCheckBox>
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
    static void tick(CustomerReceivableDialog& dialog, const char* allocationId, bool on) {
        QCheckBox* box = dialog.lineCheckBox(QString::fromLatin1(allocationId));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isEnabled());
        if (box->isChecked() != on)
            box->click();
        EXPECT_EQ(dialog.lineCheckBox(QString::fromLatin1(allocationId))->isChecked(), on);
    }
    static int lineRows(const CustomerReceivableDialog& dialog) {
        return int(dialog.lineTable()->findChildren<QWidget*>(QStringLiteral("receivableLineRow")).size());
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
    EXPECT_EQ(lineRows(dialog), 1);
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
    EXPECT_FALSE(dialog.lineCheckBox(QStringLiteral("AL3"))->isEnabled())
        << "a line waiting for its price cannot be picked";
    tick(dialog, "AL1", true);
    EXPECT_EQ(dialog.amountBox()->text(), QStringLiteral("125"));
    tick(dialog, "AL2", true);
    EXPECT_EQ(dialog.amountBox()->text(), QStringLiteral("45"));
    EXPECT_EQ(dialog.selectionText(), QStringLiteral("按日期倒序分组 · 已选 2 条"));
    dialog.setAmountText(QStringLiteral("40"));
    dialog.setAmountText(QStringLiteral("four"));  // unreadable: keeps 40
    tick(dialog, "AL2", false);
    tick(dialog, "AL2", true);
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
    tick(dialog, "AL1", true);
    EXPECT_FALSE(dialog.hasAmountPermission());
    EXPECT_TRUE(dialog.amountBox()->text().isEmpty()) << "no amount shows without amount permission";
    EXPECT_TRUE(dialog.amountBox()->lineEdit()->isReadOnly());
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("receivable-amount-permission-warning"))->isHidden());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("receivableFlowTotal"))->text(), QStringLiteral("***"));
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    startDetached(dialog.save());
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(callsOf(QStringLiteral("saveReceivable")), 0u);
}

TEST_F(CustomerReceivableDialogTest, RangeButtonsAndPickerReloadAndOnlyTheNewestLoadCounts) {
    CustomerReceivableDialog& dialog = open(QStringLiteral("2024-02-01"), QStringLiteral("2024-02-10"));
    ASSERT_EQ(dao->pendingCount(), 1u);
    struct Case {
        const char* button;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"receivableRangeToday", "2024-03-05", "2024-03-05"},
        {"receivableRangeLastMonth", "2024-02-01", "2024-02-29"},
        {"receivableRangeThisMonth", "2024-03-01", "2024-03-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        dialog.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        const JsonObject& sent = dao->calls.back().parameters;
        EXPECT_EQ(sent.value(u"date#filledDate#>=").toString(), QString::fromLatin1(c.start));
        EXPECT_EQ(sent.value(u"date#filledDate#<=").toString(), QString::fromLatin1(c.end));
    }
    ASSERT_EQ(dao->pendingCount(), 4u);
    // The picker: two dates load that range; a cleared picker means this month.
    startDetached(dialog.applyPickedRange(QStringList{QStringLiteral("2024-01-02"), QStringLiteral("2024-01-09")}));
    EXPECT_EQ(dao->calls.back().parameters.value(u"date#filledDate#<=").toString(), QStringLiteral("2024-01-09"));
    startDetached(dialog.applyPickedRange(QStringList{QStringLiteral("2024-01-02"), QStringLiteral("nope")}));
    EXPECT_EQ(dao->pendingCount(), 5u) << "an unreadable date changes nothing";
    startDetached(dialog.applyPickedRange(std::nullopt));
    ASSERT_EQ(dao->pendingCount(), 6u);
    EXPECT_EQ(dialog.startDate(), QDate(2024, 3, 1));
    EXPECT_EQ(dialog.endDate(), QDate(2024, 3, 31));

    // Answers arrive out of order: only the last load fills the table.
    dao->reply(5, JsonArray{receivableDialogLine("9", "CO", "2024-03-02", "9")});
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    for (size_t i = 0; i < 5; ++i)
        dao->reply(i, JsonArray{receivableDialogLine("1", "CO", "2024-02-01", "125")});
    processEventsFor(std::chrono::milliseconds(20));
    ASSERT_EQ(dialog.draft().lines().size(), 1u);
    EXPECT_EQ(dialog.draft().lines()[0].allocationId, QStringLiteral("AL9"));
}

TEST_F(CustomerReceivableDialogTest, DaysGroupNewestFirstAndTickTheirSelectableLines) {
    dao->answer = [](const ScriptedCustomerReceivableDao::Call& call) -> std::optional<JsonValue> {
        if (call.method == QStringLiteral("loadSourceLines"))
            return JsonArray{receivableDialogLine("1", "CO", "2024-02-01", "125"),
                             receivableDialogLine("2", "COT", "2024-02-03", "-20"),
                             receivableDialogLine("3", "CO", "2024-02-01", "30"),
                             receivableDialogLine("4", "CO", "2024-02-02", "0", true)};
        return std::nullopt;
    };
    CustomerReceivableDialog& dialog = open(std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    QStringList days;
    for (QWidget* row : dialog.lineTable()->findChildren<QWidget*>(QStringLiteral("receivableDayRow")))
        days << row->findChild<QLabel*>()->text();
    EXPECT_EQ(days, (QStringList{QStringLiteral("2024-02-03"), QStringLiteral("2024-02-02"), QStringLiteral("2024-02-01")}));
    EXPECT_FALSE(dialog.dayButton(QStringLiteral("2024-02-02"))->isEnabled()) << "only a line waiting for its price";
    QPushButton* first = dialog.dayButton(QStringLiteral("2024-02-01"));
    EXPECT_EQ(first->text(), QStringLiteral("勾选当天"));
    // Ticking a day's lines one by one words its button as the day's own state.
    auto* box1 = dialog.findChild<QCheckBox*>(QStringLiteral("receivable-source-select-AL1"));
    auto* box3 = dialog.findChild<QCheckBox*>(QStringLiteral("receivable-source-select-AL3"));
    ASSERT_TRUE(box1 && box3);
    box1->click();
    EXPECT_EQ(first->text(), QStringLiteral("勾选当天"));
    box3->click();
    EXPECT_EQ(first->text(), QStringLiteral("取消当天"));
    EXPECT_EQ(dialog.dayButton(QStringLiteral("2024-02-03"))->text(), QStringLiteral("勾选当天"));
    box1->click();
    EXPECT_EQ(first->text(), QStringLiteral("勾选当天"));
    EXPECT_FALSE(box1->isChecked());
    box3->click();
    EXPECT_TRUE(dialog.draft().selectedAllocationIds().isEmpty());
    first->click();
    EXPECT_EQ(dialog.draft().selectedAllocationIds(), (QStringList{QStringLiteral("AL1"), QStringLiteral("AL3")}));
    EXPECT_EQ(dialog.dayButton(QStringLiteral("2024-02-01"))->text(), QStringLiteral("取消当天"));
    EXPECT_FALSE(dialog.selectAllBox()->isChecked());
    dialog.selectAllBox()->click();
    EXPECT_EQ(dialog.draft().selectedAllocationIds().size(), 3);
    EXPECT_TRUE(dialog.selectAllBox()->isChecked());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("receivableReturnTotal"))->text(), QStringLiteral("¥ 20"))
        << "an order return lowers the bill";
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("receivableFlowTotal"))->text(), QStringLiteral("¥ 135"));
    EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("receivable-amount-permission-warning"))->isHidden());
    window->resize(1760, 820);
    processEventsFor(std::chrono::milliseconds(20));
    saveCustomerReceivableScreenshot(window.get(), QStringLiteral("customer_receivable_dialog_days.png"));
    // Every column keeps its width: the cells of a line sit side by side under their headers.
    const auto header = dialog.findChild<QWidget*>(QStringLiteral("receivableDialogTableHeader"))
                            ->findChildren<QLabel*>(QStringLiteral("customerFinanceCell"));
    const auto line = dialog.lineTable()
                          ->findChild<QWidget*>(QStringLiteral("receivableLineRow"))
                          ->findChildren<QLabel*>(QStringLiteral("customerFinanceCell"));
    ASSERT_EQ(header.size(), 9);
    ASSERT_EQ(line.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(line[i]->geometry().left(), header[i]->geometry().left()) << i;
        if (i > 0) {
            EXPECT_EQ(header[i]->geometry().left(), header[i - 1]->geometry().right() + 1) << i;
        }
    }
    EXPECT_EQ(header[0]->geometry().left(), 64);
    EXPECT_GE(header[3]->width(), 440) << "the product column takes the excess";
    dialog.dayButton(QStringLiteral("2024-02-01"))->click();
    EXPECT_EQ(dialog.draft().selectedAllocationIds(), QStringList{QStringLiteral("AL2")});
}
