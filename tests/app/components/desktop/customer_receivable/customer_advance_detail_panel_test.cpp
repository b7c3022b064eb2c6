#include "components/desktop/customer_receivable/customer_advance_detail_panel.h"

#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "state/dictionary_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QCoroFuture>
#include <QPromise>
#include <QPushButton>
#include <QTest>

namespace {

CustomerAdvanceVo storedAdvance(const char* offset = "0", const char* sts = "Y") {
    CustomerAdvanceVo advance;
    advance.id = QStringLiteral("A1");
    advance.sts = QString::fromLatin1(sts);
    advance.customerId = QStringLiteral("C1");
    advance.advanceDate = QStringLiteral("2024-03-01");
    advance.code = QStringLiteral("YSK20240301");
    advance.advanceAmount = Decimal::parse(u"500");
    if (offset)
        advance.offsetAmount = Decimal::parse(QString::fromLatin1(offset));
    advance.balanceAmount = Decimal::parse(u"500") - advance.offsetAmount.value_or(Decimal());
    advance.currency = QStringLiteral("CNY");
    return advance;
}

QStringList advancePanelButtons(QWidget* panel) {
    QStringList texts;
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        if (button->isVisibleTo(panel) &&
            button->parentWidget()->objectName() == QStringLiteral("detailPanelHeader"))
            texts.append(button->text());
    }
    texts.sort();
    return texts;
}

class CustomerAdvanceDetailPanelTest : public ::testing::Test {
protected:
    FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))};
    DictionaryBLoC dictionaries;
    std::vector<CustomerAdvanceVo> saved;
    std::vector<QString> cancelled;
    int mutations = 0;
    bool answer = true;
    std::shared_ptr<QPromise<bool>> gate;

    CustomerAdvanceDetailPanelConfig config(CustomerAdvanceVo advance,
                                            std::vector<CustomerReceiptVo> usages = {}) {
        CustomerAdvanceDetailPanelConfig c;
        c.advance = std::move(advance);
        c.usages = std::move(usages);
        c.onSave = [this](CustomerAdvanceVo draft) -> QCoro::Task<bool> {
            saved.push_back(draft);
            if (gate)
                co_return co_await gate->future();
            co_return answer;
        };
        c.onCancel = [this](QString id) -> QCoro::Task<bool> {
            cancelled.push_back(id);
            co_return answer;
        };
        c.onMutated = [this] { ++mutations; };
        c.dictionaries = &dictionaries;
        return c;
    }
};

}  // namespace

TEST_F(CustomerAdvanceDetailPanelTest, ActionsFollowTheEditPolicy) {
    struct Case {
        const char* name;
        CustomerAdvanceVo advance;
        QStringList buttons;
    };
    const Case cases[] = {
        {"untouched", storedAdvance("0"), {QStringLiteral("撤销"), QStringLiteral("编辑")}},
        {"part used", storedAdvance("5"), {QStringLiteral("编辑")}},
        {"offset unknown", storedAdvance(nullptr), {QStringLiteral("编辑")}},
        {"cancelled", storedAdvance("0", "R"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerAdvanceDetailPanel panel(config(c.advance), clock);
        EXPECT_EQ(advancePanelButtons(&panel), c.buttons);
    }
}

TEST_F(CustomerAdvanceDetailPanelTest, SaveRefusalsComeInOrderAndNothingIsSent) {
    struct Case {
        const char* name;
        std::optional<QString> date;
        QString code;
        QString amount;
        QString message;
    };
    const Case cases[] = {
        {"no date", std::nullopt, QStringLiteral("X"), QStringLiteral("abc"),
         QStringLiteral("请选择预收日期")},
        {"blank number", QStringLiteral("2024-03-02"), QStringLiteral("  "), QStringLiteral("0"),
         QStringLiteral("请输入预收单号")},
        {"zero", QStringLiteral("2024-03-02"), QStringLiteral("X"), QStringLiteral("0"),
         QStringLiteral("预收金额必须大于 0")},
        {"negative", QStringLiteral("2024-03-02"), QStringLiteral("X"), QStringLiteral("-5"),
         QStringLiteral("预收金额必须大于 0")},
        {"text", QStringLiteral("2024-03-02"), QStringLiteral("X"), QStringLiteral("abc"),
         QStringLiteral("预收金额必须大于 0")},
        {"empty", QStringLiteral("2024-03-02"), QStringLiteral("X"), QString(),
         QStringLiteral("预收金额必须大于 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerAdvanceDetailPanel panel(config(storedAdvance()), clock);
        panel.startEdit();
        panel.setAdvanceDate(c.date);
        panel.setCodeText(c.code);
        panel.setAmountText(c.amount);
        awaitTask(panel.save());
        EXPECT_EQ(panel.validationMessage(), c.message);
        EXPECT_TRUE(panel.editing());
        const auto messages = panel.findChildren<QLabel*>(QStringLiteral("inlineValidationMessage"));
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.back()->text(), c.message);
    }
    EXPECT_TRUE(saved.empty());
}

TEST_F(CustomerAdvanceDetailPanelTest, SaveSendsTheDraftAndLeavesEditing) {
    CustomerAdvanceDetailPanel panel(config(storedAdvance()), clock);
    panel.startEdit();
    panel.setCodeText(QStringLiteral("  YSK-9 "));
    panel.setAmountText(QStringLiteral(" 0.01 "));
    panel.setMemoText(QStringLiteral(" 备注 "));
    panel.resize(1200, 520);
    saveCustomerReceivableScreenshot(&panel, QStringLiteral("customer_advance_detail_panel_editing.png"));
    awaitTask(panel.save());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].code, QStringLiteral("YSK-9"));
    EXPECT_EQ(saved[0].advanceAmount, Decimal::parse(u"0.01"));
    EXPECT_EQ(saved[0].memo, QStringLiteral(" 备注 ")) << "the memo is kept as typed";
    EXPECT_FALSE(panel.editing());
    EXPECT_EQ(mutations, 1);

    // A used advance keeps its amount whatever is typed.
    CustomerAdvanceDetailPanel used(config(storedAdvance("5")), clock);
    used.startEdit();
    used.setAmountText(QStringLiteral("abc"));
    awaitTask(used.save());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].advanceAmount, Decimal::parse(u"500"));
    EXPECT_TRUE(used.findChildren<QLineEdit*>(QStringLiteral("advanceAmountEdit")).isEmpty());

    answer = false;
    CustomerAdvanceDetailPanel refused(config(storedAdvance()), clock);
    refused.startEdit();
    awaitTask(refused.save());
    EXPECT_TRUE(refused.editing()) << "a refused save stays in edit mode";
    EXPECT_FALSE(refused.busy());
    EXPECT_EQ(mutations, 2);
}

TEST_F(CustomerAdvanceDetailPanelTest, AReloadKeepsEditsAndAnotherAdvanceResets) {
    CustomerAdvanceDetailPanel panel(config(storedAdvance()), clock);
    panel.startEdit();
    panel.setCodeText(QStringLiteral("typed"));
    CustomerAdvanceVo reloaded = storedAdvance();
    reloaded.memo = QStringLiteral("server");
    panel.setConfig(config(reloaded));
    EXPECT_TRUE(panel.editing());
    EXPECT_FALSE(panel.draft().memo.has_value()) << "edits survive a reload of the same advance";
    awaitTask(panel.save());
    EXPECT_EQ(saved.back().code, QStringLiteral("typed"));

    panel.startEdit();
    CustomerAdvanceVo other = storedAdvance();
    other.id = QStringLiteral("A2");
    other.code = QStringLiteral("YSK-2");
    panel.setConfig(config(other));
    EXPECT_FALSE(panel.editing());
    EXPECT_EQ(panel.draft().code, QStringLiteral("YSK-2"));
}

TEST_F(CustomerAdvanceDetailPanelTest, CancelConfirmsThenCallsTheTab) {
    CustomerAdvanceVo advance = storedAdvance();
    advance.code.reset();
    CustomerReceiptVo usage;
    usage.receiptDate = QStringLiteral("2024-03-03");
    usage.code = QStringLiteral("SK1");
    usage.advanceOffsetAmount = Decimal::parse(u"20");
    CustomerAdvanceDetailPanel panel(config(advance, {usage}), clock);
    panel.requestCancel();
    ASSERT_TRUE(panel.confirmingCancel());
    const auto texts = panel.findChildren<QLabel*>(QStringLiteral("inlineCancelText"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0]->text(), QStringLiteral("确认撤销预收款 A1？撤销后该笔预收款不再计入可用余额。"));
    panel.resize(1200, 560);
    saveCustomerReceivableScreenshot(&panel, QStringLiteral("customer_advance_detail_panel_cancel.png"));
    awaitTask(panel.cancelDocument());
    EXPECT_EQ(cancelled, std::vector<QString>{QStringLiteral("A1")});
    EXPECT_FALSE(panel.confirmingCancel());
    EXPECT_EQ(mutations, 1);

    CustomerReceiptVo hidden = usage;
    hidden.hasPricePermission = false;
    CustomerAdvanceDetailPanel stars(config(storedAdvance(), {hidden}), clock);
    QStringList figures;
    for (QLabel* label : stars.findChildren<QLabel*>(QStringLiteral("detailMetaValue")))
        figures.append(label->text());
    EXPECT_EQ(figures, (QStringList{QStringLiteral("***"), QStringLiteral("***"), QStringLiteral("***")}));
}
