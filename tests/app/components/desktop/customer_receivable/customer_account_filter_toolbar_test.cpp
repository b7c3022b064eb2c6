#include "components/desktop/customer_receivable/customer_account_filter_toolbar.h"

#include "components/common/customer_receivable/customer_account_mutation_coordinator.h"
#include "fake_clock.h"
#include "state/dictionary_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QFuture>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

namespace {

class CustomerAccountFilterToolbarTest : public ::testing::Test {
protected:
    FakeClock clock;
    DictionaryBLoC dictionaries;
    CustomerAccountMutationCoordinator coordinator;
    CustomerAccountTabState state;
    int searches = 0;
    int resets = 0;
    std::unique_ptr<CustomerAccountFilterToolbar> toolbar;

    CustomerAccountFilterToolbarConfig config(bool loading = false, bool locked = false) {
        CustomerAccountFilterToolbarConfig c;
        c.tabState = &state;
        c.statusDictionary = QStringLiteral("biz_customer_receivable_sts");
        c.loading = loading;
        c.locked = locked;
        c.coordinator = &coordinator;
        c.onSearch = [this] { ++searches; };
        c.onReset = [this] {
            ++resets;
            state.resetFilters();
        };
        c.dictionaries = &dictionaries;
        return c;
    }

    void SetUp() override { toolbar = std::make_unique<CustomerAccountFilterToolbar>(config(), clock); }

    void advance(int ms) { clock.advance(std::chrono::milliseconds(ms)); }
};

}  // namespace

TEST_F(CustomerAccountFilterToolbarTest, TypingSearchesOnce300MsAfterTheLastKey) {
    QTest::keyClicks(toolbar->codeBox(), QStringLiteral("YS"));
    advance(299);
    EXPECT_EQ(searches, 0);
    QTest::keyClicks(toolbar->codeBox(), QStringLiteral("1"));
    advance(299);
    EXPECT_EQ(searches, 0);
    advance(1);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(state.code, QStringLiteral("YS1"));
    EXPECT_FALSE(toolbar->pendingSearch());

    QTest::keyClicks(toolbar->codeBox(), QStringLiteral("2"));
    QTest::keyClick(toolbar->codeBox(), Qt::Key_Return);
    EXPECT_EQ(searches, 2) << "Enter searches at once";
    advance(1000);
    EXPECT_EQ(searches, 2) << "and cancels the scheduled search";
}

TEST_F(CustomerAccountFilterToolbarTest, DatesAndStatusSearchAtTheNextTurn) {
    toolbar->changeDateStart(QStringLiteral("2024-01-01"));
    toolbar->changeStatus(QStringLiteral("P"));
    EXPECT_EQ(searches, 0);
    advance(0);
    EXPECT_EQ(searches, 1) << "several quick changes give one search";
    EXPECT_EQ(state.dateStart, QStringLiteral("2024-01-01"));
    EXPECT_EQ(state.status, QStringLiteral("P"));
    toolbar->changeStatus(std::nullopt);
    advance(0);
    EXPECT_EQ(searches, 2);
    EXPECT_FALSE(state.status.has_value());
}

TEST_F(CustomerAccountFilterToolbarTest, ASearchDuringALoadWaitsForItsEnd) {
    toolbar->setConfig(config(true));
    EXPECT_FALSE(toolbar->resetButton()->isEnabled());
    EXPECT_FALSE(toolbar->progressRing()->isHidden());
    toolbar->changeDateEnd(QStringLiteral("2024-02-01"));
    QTest::keyClicks(toolbar->codeBox(), QStringLiteral("SK"));
    advance(1000);
    EXPECT_EQ(searches, 0);
    EXPECT_TRUE(toolbar->pendingSearch());
    toolbar->setConfig(config(false));
    advance(0);
    EXPECT_EQ(searches, 1);
    advance(1000);
    EXPECT_EQ(searches, 1);
}

TEST_F(CustomerAccountFilterToolbarTest, ASearchFallingDueUnderTheWriteLockIsDropped) {
    QPromise<bool> gate;
    gate.start();
    QFuture<bool> future = gate.future();
    auto write = coordinator.run<bool>(CustomerAccountTab::receivable,
                                       [future]() -> QCoro::Task<bool> { co_return co_await future; });
    EXPECT_TRUE(toolbar->locked());
    EXPECT_FALSE(toolbar->codeBox()->isEnabled());
    EXPECT_FALSE(toolbar->resetButton()->isEnabled());
    toolbar->changeDateStart(QStringLiteral("2024-01-01"));
    EXPECT_FALSE(state.dateStart.has_value()) << "changes are refused while locked";

    toolbar->setConfig(config());
    gate.addResult(true);
    gate.finish();
    awaitTask(std::move(write));
    EXPECT_FALSE(toolbar->locked());
    QTest::keyClicks(toolbar->codeBox(), QStringLiteral("A"));
    toolbar->setConfig(config(false, true));
    advance(300);
    EXPECT_EQ(searches, 0);
    EXPECT_FALSE(toolbar->pendingSearch()) << "dropped, not held";
    EXPECT_EQ(state.code, QStringLiteral("A")) << "the typed value stays for the next load";
}

TEST_F(CustomerAccountFilterToolbarTest, ResetClearsTheFiltersAndTheNumberBox) {
    QTest::keyClicks(toolbar->codeBox(), QStringLiteral("YS9"));
    state.status = QStringLiteral("R");
    QTest::mouseClick(toolbar->resetButton(), Qt::LeftButton);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(toolbar->pendingSearch());
    toolbar->setConfig(config());
    EXPECT_TRUE(toolbar->codeBox()->text().isEmpty());
    EXPECT_FALSE(state.status.has_value());
    advance(1000);
    EXPECT_EQ(searches, 0) << "the reset cancels the scheduled search";
}
