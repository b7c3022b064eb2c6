#include "services/customer_flow/customer_flow_customer_memory.h"
#include "state/immersive_mode_bloc.h"
#include "state/single_val_bloc.h"
#include "state/value_notify_pool.h"
#include "utils/errors.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSignalSpy>

namespace {

TEST(SingleValBLoCTest, UpdateCountsStoresAndPublishesOnlyToPresentListeners) {
    SingleValBLoC<bool> loading(true);
    EXPECT_TRUE(loading.value());
    EXPECT_EQ(loading.revision(), 0);

    QList<bool> early;
    QObject::connect(&loading, &SingleValBLoCBase::changed, [&] { early.append(loading.value()); });
    loading.update(false);

    // A later listener does not hear the earlier value; it reads value().
    QList<bool> late;
    QObject::connect(&loading, &SingleValBLoCBase::changed, [&] { late.append(loading.value()); });
    EXPECT_FALSE(loading.value());
    loading.update(false);  // the same value again is published again
    loading.update(true);

    EXPECT_EQ(early, (QList<bool>{false, false, true}));
    EXPECT_EQ(late, (QList<bool>{false, true}));
    EXPECT_EQ(loading.revision(), 3);
}

// A holder that opens the window's full-screen switch only when the test says so.
struct FullScreenFake {
    QList<bool> calls;
    std::shared_ptr<QPromise<void>> pending;
    bool fail = false;

    ImmersiveModeBLoC::FullScreenSwitch fn() {
        return [this](bool fullScreen) -> QCoro::Task<> {
            calls.append(fullScreen);
            if (fail)
                throw StateError(QStringLiteral("window manager unavailable"));
            pending = std::make_shared<QPromise<void>>();
            pending->start();
            auto future = pending->future();
            co_await future;
        };
    }
    void release() {
        auto p = std::move(pending);
        p->finish();
    }
};

// Parameters live in the coroutine frame (captures of a temporary lambda would not).
QCoro::Task<> immersiveSetAndMark(ImmersiveModeBLoC* mode, bool enabled, bool* done) {
    co_await mode->setEnabled(enabled);
    *done = true;
}

TEST(ImmersiveModeBLoCTest, SwitchesTheWindowOnceAndDropsACallWhileSwitching) {
    FullScreenFake window;
    ImmersiveModeBLoC mode(window.fn());
    QSignalSpy spy(&mode, &ImmersiveModeBLoC::changed);

    bool firstDone = false;
    bool secondDone = false;
    auto first = immersiveSetAndMark(&mode, true, &firstDone);
    auto second = immersiveSetAndMark(&mode, true, &secondDone);
    // The second call returns at once, without effect, while the first one switches.
    EXPECT_TRUE(secondDone);
    EXPECT_FALSE(firstDone);
    EXPECT_FALSE(mode.value());
    EXPECT_EQ(spy.count(), 0);

    window.release();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(window.calls, (QList<bool>{true}));
    EXPECT_TRUE(mode.value());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
}

TEST(ImmersiveModeBLoCTest, SettingTheCurrentModeMakesNoWindowCall) {
    FullScreenFake window;
    ImmersiveModeBLoC mode(window.fn());
    awaitTask(mode.exit());
    awaitTask(mode.setEnabled(false));
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST(ImmersiveModeBLoCTest, AFailingSwitchPropagatesKeepsTheModeAndAllowsTheNextCall) {
    FullScreenFake window;
    window.fail = true;
    ImmersiveModeBLoC mode(window.fn());
    QSignalSpy spy(&mode, &ImmersiveModeBLoC::changed);
    EXPECT_THROW(awaitTask(mode.setEnabled(true)), StateError);
    EXPECT_FALSE(mode.value());
    EXPECT_EQ(spy.count(), 0);

    window.fail = false;
    auto retry = mode.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return window.pending != nullptr; }));
    window.release();
    awaitTask(std::move(retry));
    EXPECT_TRUE(mode.value());
    EXPECT_EQ(window.calls, (QList<bool>{true, true}));
}

TEST(ImmersiveModeBLoCTest, WithoutADesktopWindowOnlyTheModeChanges) {
    FullScreenFake window;
    ImmersiveModeBLoC mode(window.fn(), false);
    awaitTask(mode.setEnabled(true));
    EXPECT_TRUE(mode.value());
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST(CustomerFlowCustomerMemoryTest, RemembersPerTenantAndForgetsOnNone) {
    CustomerFlowCustomerMemory memory;
    EXPECT_EQ(memory.recall(1), std::nullopt);
    memory.remember(1, QStringLiteral("c-1"));
    memory.remember(2, QStringLiteral("c-2"));
    memory.remember(1, QStringLiteral("c-3"));
    EXPECT_EQ(memory.recall(1), QStringLiteral("c-3"));
    EXPECT_EQ(memory.recall(2), QStringLiteral("c-2"));
    memory.remember(1, std::nullopt);
    EXPECT_EQ(memory.recall(1), std::nullopt);
    EXPECT_EQ(memory.recall(2), QStringLiteral("c-2"));
}

TEST(ValueNotifyPoolTest, GetKeepsTheFirstNotifierAndItsCurrentValue) {
    ValueNotifyPool<QString> pool;
    ValueNotifier<QString>* line = pool.get(42, QStringLiteral("empty item"));
    EXPECT_EQ(line->value(), QStringLiteral("empty item"));
    QSignalSpy spy(line, &ValueNotifierBase::changed);
    line->setValue(QStringLiteral("item A"));
    line->setValue(QStringLiteral("item A"));
    EXPECT_EQ(spy.count(), 1);

    EXPECT_EQ(pool.get(42, QStringLiteral("ignored")), line);
    EXPECT_EQ(line->value(), QStringLiteral("item A"));
    EXPECT_NE(pool.get(43, QStringLiteral("other")), line);
    EXPECT_EQ(pool.size(), 2);

    QPointer<ValueNotifierBase> guard(line);
    pool.dispose();
    EXPECT_TRUE(guard.isNull());
}

}  // namespace
