#include "components/desktop/customer_receivable/customer_advance_dialog.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/basic/show_basic.h"
#include "customer_receivable_screenshots.h"
#include "fake_clock.h"
#include "state/dictionary_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

namespace {

class CustomerAdvanceDialogTest : public PickerWindowTest {
protected:
    FakeClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))};
    DictionaryBLoC dictionaries;

    void SetUp() override {
        PickerWindowTest::SetUp();
        provider->local(QStringLiteral("customer"))->add(pickerRecord("C1", "华东客户"));
    }
};

}  // namespace

TEST_F(CustomerAdvanceDialogTest, SavesOncePerClickWithItsDefaults) {
    auto pending = std::make_shared<QPromise<bool>>();
    pending->start();
    std::vector<CustomerAdvanceVo> sent;
    auto& dialog = *new CustomerAdvanceDialog(
        QStringLiteral("C1"),
        [&sent, pending](CustomerAdvanceVo advance) -> QCoro::Task<bool> {
            sent.push_back(advance);
            co_return co_await pending->future();
        },
        clock, &dictionaries, window.get());
    window->show();
    EXPECT_EQ(dialog.findChild<ShowCustomer*>()->shownText(), QStringLiteral("华东客户"));
    EXPECT_EQ(dialog.codeBox()->text().left(3), QStringLiteral("YSK"));
    EXPECT_EQ(dialog.advance().advanceDate, clock.now().toLocalTime().date().toString(Qt::ISODate));
    dialog.codeBox()->clear();
    QTest::keyClicks(dialog.amountBox(), QStringLiteral("120.50"));
    dialog.resize(dialog.sizeHint());
    saveCustomerReceivableScreenshot(&dialog, QStringLiteral("customer_advance_dialog.png"));
    dialog.saveButton()->click();
    dialog.saveButton()->click();
    ASSERT_EQ(sent.size(), 1u) << "a second click while saving records nothing";
    EXPECT_EQ(sent[0].advanceAmount, Decimal::parse(u"120.5"));
    EXPECT_EQ(sent[0].code->left(3), QStringLiteral("YSK"));
    EXPECT_EQ(sent[0].currency, QStringLiteral("CNY"));
    pending->addResult(false);
    pending->finish();
    EXPECT_TRUE(waitUntil([&] { return !dialog.saving(); }));
    EXPECT_TRUE(dialog.saveButton()->isEnabled()) << "a refused save leaves the dialog open";
}
