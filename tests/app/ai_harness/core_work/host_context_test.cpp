#include "ai_harness/core/ai_harness_host_context.h"

#include "test_wait.h"
#include "work_test_support.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QTimer>

namespace {

using namespace work_test;

QCoro::Task<void> hostContextTestSettled(QFuture<void> future) {
    co_await future;
}

void hostContextTestWait(const QFuture<void>& future) {
    awaitTask(hostContextTestSettled(future));
}

TEST(AiHarnessHostContextTest, PartitionNeedsBothIdsAndConfirmation) {
    EXPECT_EQ(AiHarnessHostContext::from(QStringLiteral(" u1 "), QStringLiteral(" t1 "), true).partition(),
              (AiHarnessContextPartition{QStringLiteral("u1"), QStringLiteral("t1")}));
    EXPECT_FALSE(AiHarnessHostContext::from(QStringLiteral("u1"), QStringLiteral("   "), true).partition());
    EXPECT_FALSE(AiHarnessHostContext::from(QStringLiteral("u1"), QStringLiteral("t1"), false).partition());
    EXPECT_FALSE(AiHarnessHostContext::from(QStringLiteral("  "), QStringLiteral("t1"), true).partition());
}

TEST(AiHarnessHostContextTest, RevisionGrowsOncePerIdentityChange) {
    AiHarnessContextRevisionController controller;
    const auto a = AiHarnessHostContext::from(QStringLiteral("u"), QStringLiteral("t1"), true);
    EXPECT_FALSE(controller.observe(a));
    EXPECT_FALSE(controller.observe(a));
    const auto b =
        controller.observe(AiHarnessHostContext::from(QStringLiteral("u"), QStringLiteral("t2"), true));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->reason, AiHarnessContextChangeReason::identityChanged);
    EXPECT_EQ(b->snapshot.revision, 2);
    const auto c =
        controller.observe(AiHarnessHostContext::from(QStringLiteral("u"), QStringLiteral("t2"), false));
    EXPECT_EQ(c->snapshot.revision, 3);
    EXPECT_EQ(controller.advance().revision, 3);
    EXPECT_EQ(
        controller.observe(AiHarnessHostContext::from(QStringLiteral("v"), QStringLiteral("t2"), false))
            ->snapshot.revision,
        4);
}

TEST(AiHarnessHostTransitionQueueTest, PendingKeepsTheHighestRevision) {
    AiHarnessHostTransitionQueue queue;
    const auto change = [](qint64 revision) {
        return AiHarnessContextChange{AiHarnessContextChangeReason::identityChanged, {revision}};
    };
    queue.record(change(3));
    queue.record(change(2));
    queue.record(change(5));
    auto second = change(5);
    second.reason = AiHarnessContextChangeReason::providerConfigurationChanged;
    queue.record(second);
    EXPECT_EQ(queue.pending()->snapshot.revision, 5);
    EXPECT_EQ(queue.pending()->reason, AiHarnessContextChangeReason::identityChanged);
}

TEST(AiHarnessHostTransitionQueueTest, TransitionsRunInOrderAndAFailureStopsOnlyItself) {
    AiHarnessHostTransitionQueue queue;
    QStringList log;
    auto first = queue.enqueue([&](std::optional<AiHarnessContextChange>) -> QCoro::Task<void> {
        log << QStringLiteral("1 start");
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        log << QStringLiteral("1 fail");
        throw StateError(QStringLiteral("close failed"));
    });
    queue.record({AiHarnessContextChangeReason::identityChanged, {7}});
    auto second = queue.enqueue([&](std::optional<AiHarnessContextChange> change) -> QCoro::Task<void> {
        log << QStringLiteral("2 sees %1").arg(change ? change->snapshot.revision : 0);
        co_return;
    });
    auto third = queue.enqueue([&](std::optional<AiHarnessContextChange>) -> QCoro::Task<void> {
        log << QStringLiteral("3");
        co_return;
    });
    hostContextTestWait(third);
    EXPECT_EQ(log, (QStringList{"1 start", "1 fail", "2 sees 7", "3"}));
    EXPECT_THROW(hostContextTestWait(first), StateError);
    EXPECT_NO_THROW(hostContextTestWait(second));
}

TEST(ContinuousWorkspacePreferencesTest, DefaultsAndStoredFlags) {
    EXPECT_EQ(ContinuousWorkspacePreferences::fromStored(std::nullopt),
              (ContinuousWorkspacePreferences{true, true}));
    EXPECT_EQ(ContinuousWorkspacePreferences::fromStored(std::make_pair(qint64(1), qint64(2))),
              (ContinuousWorkspacePreferences{true, false}));
}

}  // namespace
