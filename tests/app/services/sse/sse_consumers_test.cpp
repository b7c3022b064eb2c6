#include "services/sse/factory_status_sse_source.h"
#include "services/sse/local_cache_sse_consumer.h"
#include "services/sse/node_change_sse_consumer.h"
#include "services/sse/sse_app_coordinator.h"
#include "services/sse/sse_event_manager.h"
#include "services/sse/sse_lifecycle_binding.h"
#include "services/sse/sse_network_binding.h"
#include "services/sse/sse_scheduler.h"

#include "app/services/sse/fake_sse_transport.h"
#include "fake_clock.h"
#include "test_wait.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

void settleEvents() {
    for (int i = 0; i < 4; ++i)
        processEventsFor(milliseconds(0));
}

QByteArray localCacheEvent(qint64 revision, const QString& type) {
    return sseBusiness(QStringLiteral("local-cache"), revision, type);
}

}  // namespace

// The server's node-change count: every load waits until the test answers it.
struct SseConsumersCountServer {
    struct Load {
        QPromise<void> promise;
        std::optional<qint64> count;
        bool answered = false;
    };

    QCoro::Task<qint64> load() {
        auto call = std::make_shared<Load>();
        call->promise.start();
        loads.append(call);
        co_await call->promise.future();
        if (!call->count)
            throw StateError(QStringLiteral("count failed"));
        co_return *call->count;
    }

    int waiting() const {
        return static_cast<int>(
            std::count_if(loads.begin(), loads.end(), [](const auto& l) { return !l->answered; }));
    }
    // Answers the oldest waiting load; nullopt fails it.
    void answer(std::optional<qint64> count) {
        for (auto& l : loads) {
            if (!l->answered) {
                l->answered = true;
                l->count = count;
                l->promise.finish();
                return;
            }
        }
        ADD_FAILURE() << "no load is waiting";
    }

    QList<std::shared_ptr<Load>> loads;
};

class SseConsumersTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<SseEventManager>(
            QStringLiteral("client-1"), [] {}, transport, scheduler);
        nodeChange = std::make_unique<NodeChangeSseConsumer>(
            *manager, [this] { return canReadNodes; }, [this] { return counts.load(); },
            [this](qint64 n) { published.append(n); }, scheduler);
        localCache = std::make_unique<LocalCacheSseConsumer>(
            *manager, LocalCacheSseWakeTarget{[this] { wakes.append(QStringLiteral("master")); },
                                              [this] { wakes.append(QStringLiteral("tenant")); },
                                              [this] { wakes.append(QStringLiteral("both")); }});
    }

    void TearDown() override {
        coordinator.reset();
        nodeChange.reset();
        localCache.reset();
        manager.reset();
    }

    // Pushes a node-change event with the next revision onto the open stream.
    void pushNodeChange() {
        connection()->push(
            sseBusiness(QStringLiteral("node-change"), ++nodeRevision, QStringLiteral("pending.changed")));
    }
    std::shared_ptr<FakeSseConnection> connection() { return transport->lastConnection(); }

    FakeClock clock;
    std::shared_ptr<SseScheduler> scheduler = std::make_shared<TimerSseScheduler>(clock);
    std::shared_ptr<FakeSseTransport> transport = std::make_shared<FakeSseTransport>();
    std::unique_ptr<SseEventManager> manager;
    SseConsumersCountServer counts;
    QList<qint64> published;
    QStringList wakes;
    bool canReadNodes = true;
    qint64 nodeRevision = 0;
    std::unique_ptr<NodeChangeSseConsumer> nodeChange;
    std::unique_ptr<LocalCacheSseConsumer> localCache;
    std::unique_ptr<SseAppCoordinator> coordinator;
};

// ---- node-change consumer ----

TEST_F(SseConsumersTest, NodeChangeSignalsDuringALoadCauseExactlyOneMore) {
    transport->willConnect();
    awaitTask(manager->start(7));
    connection()->push(sseHello(JsonObject{{QStringLiteral("node-change"), 0}}));
    auto starting = nodeChange->start();
    ASSERT_EQ(counts.waiting(), 1);
    counts.answer(3);
    awaitTask(std::move(starting));
    EXPECT_EQ(published, QList<qint64>{3});

    pushNodeChange();
    ASSERT_EQ(counts.waiting(), 1);
    pushNodeChange();
    pushNodeChange();
    pushNodeChange();
    EXPECT_EQ(counts.loads.size(), 2);
    counts.answer(4);
    settleEvents();
    EXPECT_EQ(counts.loads.size(), 3);
    counts.answer(5);
    settleEvents();
    EXPECT_EQ(counts.loads.size(), 3);
    EXPECT_EQ(published, (QList<qint64>{3, 4, 5}));
}

TEST_F(SseConsumersTest, NodeChangeSignalDuringFirstLoadLoadsOnceMoreAfterIt) {
    transport->willConnect();
    awaitTask(manager->start(7));
    auto starting = nodeChange->start();
    // The hello resyncs the subscribed topic while the first load runs.
    connection()->push(sseHello(JsonObject{{QStringLiteral("node-change"), 0}}));
    pushNodeChange();
    EXPECT_EQ(counts.loads.size(), 1);
    counts.answer(1);
    settleEvents();
    EXPECT_EQ(counts.loads.size(), 2);
    counts.answer(2);
    awaitTask(std::move(starting));
    EXPECT_EQ(published, (QList<qint64>{1, 2}));
    EXPECT_EQ(counts.loads.size(), 2);
}

TEST_F(SseConsumersTest, NodeChangeRetriesWithGrowingDelaysAndResetsOnSuccess) {
    auto starting = nodeChange->start();
    counts.answer(std::nullopt);
    awaitTask(std::move(starting));
    QList<qint64> waits;
    for (int i = 0; i < 7; ++i) {
        const qint64 due = clock.nextDueIn();
        waits.append(due);
        clock.advance(milliseconds(due));
        ASSERT_EQ(counts.waiting(), 1);
        counts.answer(std::nullopt);
        settleEvents();
    }
    EXPECT_EQ(waits, (QList<qint64>{2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    EXPECT_TRUE(published.isEmpty());

    clock.advance(milliseconds(clock.nextDueIn()));
    counts.answer(9);
    settleEvents();
    EXPECT_EQ(published, QList<qint64>{9});
    EXPECT_EQ(nodeChange->retryAttempt(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
    // The next failure starts the ladder again.
    transport->willConnect();
    awaitTask(manager->start(7));
    connection()->push(sseHello(JsonObject{{QStringLiteral("node-change"), 0}}));
    counts.answer(std::nullopt);
    settleEvents();
    EXPECT_EQ(clock.nextDueIn(), 2000);
}

TEST_F(SseConsumersTest, NodeChangeStopDropsLateResultsAndRetries) {
    auto starting = nodeChange->start();
    awaitTask(nodeChange->stop());
    counts.answer(5);
    awaitTask(std::move(starting));
    EXPECT_TRUE(published.isEmpty());
    EXPECT_FALSE(nodeChange->isActive());

    // A failed load's retry is cancelled by stop.
    starting = nodeChange->start();
    counts.answer(std::nullopt);
    awaitTask(std::move(starting));
    EXPECT_EQ(clock.pendingTimers(), 1);
    awaitTask(nodeChange->stop());
    EXPECT_EQ(clock.pendingTimers(), 0);

    // Disabled: stays inactive and loads nothing.
    canReadNodes = false;
    awaitTask(nodeChange->start());
    EXPECT_FALSE(nodeChange->isActive());
    EXPECT_EQ(counts.loads.size(), 2);
}

// ---- local-cache consumer ----

TEST_F(SseConsumersTest, LocalCacheSignalsWakeTheirLanes) {
    localCache->start();
    transport->willConnect();
    awaitTask(manager->start(7));
    connection()->push(sseHello(JsonObject{{QStringLiteral("local-cache"), 0}}));
    EXPECT_EQ(wakes, QStringList{QStringLiteral("both")});  // the hello's resync
    wakes.clear();
    connection()->push(localCacheEvent(1, QStringLiteral("tenant.changed")));
    connection()->push(localCacheEvent(2, QStringLiteral("master.changed")));
    connection()->push(localCacheEvent(4, QStringLiteral("tenant.changed")));  // a gap
    EXPECT_EQ(wakes,
              (QStringList{QStringLiteral("tenant"), QStringLiteral("master"), QStringLiteral("both")}));
    localCache->stop();
    EXPECT_FALSE(localCache->isActive());
    connection()->push(localCacheEvent(5, QStringLiteral("tenant.changed")));
    EXPECT_EQ(wakes.size(), 3);
}

// ---- app coordinator ----

TEST_F(SseConsumersTest, CoordinatorFollowsTenantAndRights) {
    coordinator = std::make_unique<SseAppCoordinator>(*manager, *nodeChange, localCache.get(), true);
    transport->willConnect();
    auto reconciling = coordinator->reconcile(true, true, 7);
    counts.answer(1);
    awaitTask(std::move(reconciling));
    EXPECT_EQ(manager->tenantId(), 7);
    EXPECT_TRUE(localCache->isActive());
    EXPECT_TRUE(nodeChange->isActive());
    EXPECT_EQ(transport->connectCount, 1);

    // The same call again does nothing.
    awaitTask(coordinator->reconcile(true, true, 7));
    EXPECT_EQ(transport->connectCount, 1);
    EXPECT_EQ(counts.loads.size(), 1);

    // Without the right only the node-change consumer stops.
    awaitTask(coordinator->reconcile(false, true, 7));
    EXPECT_FALSE(nodeChange->isActive());
    EXPECT_TRUE(localCache->isActive());
    EXPECT_TRUE(manager->isStarted());
    EXPECT_EQ(transport->connectCount, 1);

    // Another tenant restarts everything.
    connection()->push(sseHello(JsonObject{{QStringLiteral("local-cache"), 3}}, QStringLiteral("c7")));
    transport->willConnect();
    reconciling = coordinator->reconcile(true, true, 8);
    counts.answer(2);
    awaitTask(std::move(reconciling));
    EXPECT_EQ(manager->tenantId(), 8);
    EXPECT_EQ(transport->connectCount, 2);
    EXPECT_TRUE(nodeChange->isActive());
    EXPECT_TRUE(localCache->isActive());
    EXPECT_FALSE(manager->lastRevision(QStringLiteral("local-cache")));
    ASSERT_EQ(transport->closeCalls.size(), 1);
    EXPECT_EQ(transport->closeCalls[0].tenantId, 7);
    EXPECT_EQ(published, (QList<qint64>{1, 2}));

    // Tenant 0 behaves like stop.
    awaitTask(coordinator->reconcile(true, true, 0));
    EXPECT_FALSE(manager->isStarted());
    EXPECT_FALSE(nodeChange->isActive());
    EXPECT_FALSE(localCache->isActive());
    EXPECT_FALSE(coordinator->tenantId());
}

TEST_F(SseConsumersTest, CoordinatorStartsNodeChangesOnlyForAnActiveTenantWhenSupported) {
    coordinator = std::make_unique<SseAppCoordinator>(*manager, *nodeChange, nullptr, true);
    transport->willConnect();
    awaitTask(coordinator->reconcile(true, false, 7));
    EXPECT_TRUE(manager->isStarted());
    EXPECT_FALSE(nodeChange->isActive());
    auto activating = coordinator->reconcile(true, true, 7);
    counts.answer(4);
    awaitTask(std::move(activating));
    EXPECT_TRUE(nodeChange->isActive());
    awaitTask(coordinator->stop());
    EXPECT_FALSE(manager->isStarted());
    EXPECT_FALSE(nodeChange->isActive());

    // Without node-change support the right is ignored.
    SseAppCoordinator unsupported(*manager, *nodeChange, nullptr, false);
    transport->willConnect();
    awaitTask(unsupported.reconcile(true, true, 9));
    EXPECT_EQ(manager->tenantId(), 9);
    EXPECT_FALSE(nodeChange->isActive());
    EXPECT_EQ(counts.loads.size(), 1);
}

// ---- bindings ----

TEST_F(SseConsumersTest, NetworkReturnRetriesOnce) {
    manager->setJitter([](std::chrono::microseconds d) { return d; });
    auto* online = new SseOnlineSource;
    SseNetworkBinding binding(*manager, std::unique_ptr<SseOnlineSource>(online));
    binding.attach();
    binding.attach();
    transport->willFail(SseConnectFailureKind::retryable);
    transport->willFail(SseConnectFailureKind::retryable);
    awaitTask(manager->start(7));
    clock.advance(seconds(0));
    EXPECT_EQ(transport->connectCount, 2);
    EXPECT_EQ(clock.nextDueIn(), 2000);

    Q_EMIT online->onlineChanged(true);  // online without going offline first
    settleEvents();
    EXPECT_EQ(transport->connectCount, 2);
    Q_EMIT online->onlineChanged(false);
    transport->willConnect();
    Q_EMIT online->onlineChanged(true);
    settleEvents();
    EXPECT_EQ(transport->connectCount, 3);
    Q_EMIT online->onlineChanged(true);
    settleEvents();
    EXPECT_EQ(transport->connectCount, 3);
}

TEST_F(SseConsumersTest, SystemOnlineSourcePassesOnlyChanges) {
    SystemSseOnlineSource source;
    QList<bool> seen;
    QObject::connect(&source, &SseOnlineSource::onlineChanged, [&](bool v) { seen.append(v); });
    for (bool v : {true, true, false, false, true})
        source.report(v);
    EXPECT_EQ(seen, (QList<bool>{true, false, true}));
}

TEST_F(SseConsumersTest, LifecycleBindingSuspendsOnlyWhenAsked) {
    transport->willConnect();
    awaitTask(manager->start(7));
    SseLifecycleBinding desktop(*manager, false);
    desktop.attach();
    EXPECT_TRUE(desktop.isAttached());
    desktop.didChangeAppLifecycleState(SseLifecycleState::hidden);
    desktop.didChangeAppLifecycleState(SseLifecycleState::paused);
    settleEvents();
    EXPECT_FALSE(manager->isSuspended());

    SseLifecycleBinding mobile(*manager, true);
    mobile.didChangeAppLifecycleState(SseLifecycleState::inactive);
    settleEvents();
    EXPECT_FALSE(manager->isSuspended());
    mobile.didChangeAppLifecycleState(SseLifecycleState::hidden);
    settleEvents();
    EXPECT_TRUE(manager->isSuspended());
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::stopped);
    transport->willConnect();
    mobile.didChangeAppLifecycleState(SseLifecycleState::resumed);
    settleEvents();
    EXPECT_FALSE(manager->isSuspended());
    EXPECT_EQ(transport->connectCount, 2);

    EXPECT_EQ(SseLifecycleBinding::fromApplicationState(Qt::ApplicationActive), SseLifecycleState::resumed);
    EXPECT_EQ(SseLifecycleBinding::fromApplicationState(Qt::ApplicationHidden), SseLifecycleState::hidden);
    EXPECT_EQ(SseLifecycleBinding::fromApplicationState(Qt::ApplicationSuspended), SseLifecycleState::paused);
    EXPECT_EQ(SseLifecycleBinding::fromApplicationState(Qt::ApplicationInactive),
              SseLifecycleState::inactive);
}

// ---- factory-status source ----

TEST_F(SseConsumersTest, FactoryStatusSourceForwardsToTheManager) {
    SseManagerFactoryStatusSource source(*manager);
    QList<SseTopicSignalKind> signalsSeen;
    int stops = 0;
    QList<SseConnectionPhase> phases;
    auto topic = source.subscribe(
        {QStringLiteral("snapshot.changed")}, [&](const SseTopicSignal& s) { signalsSeen.append(s.kind); },
        QStringLiteral("factory-machine"));
    auto stop = source.listenForSessionStop([&] { ++stops; });
    auto status = source.listenForStatus([&](const SseConnectionStatus& s) { phases.append(s.phase); });

    transport->willConnect();
    awaitTask(manager->start(7));
    connection()->push(sseHello(JsonObject{{QStringLiteral("factory-machine"), 1}}));
    connection()->push(sseBusiness(QStringLiteral("factory-machine"), 2, QStringLiteral("snapshot.changed")));
    EXPECT_EQ(signalsSeen,
              (QList<SseTopicSignalKind>{SseTopicSignalKind::resync, SseTopicSignalKind::event}));
    EXPECT_EQ(source.currentStatus().phase, SseConnectionPhase::connected);
    EXPECT_TRUE(phases.contains(SseConnectionPhase::connected));

    topic->cancel();
    topic->cancel();
    status->cancel();
    const auto phasesBefore = phases.size();
    connection()->push(sseBusiness(QStringLiteral("factory-machine"), 3, QStringLiteral("snapshot.changed")));
    EXPECT_EQ(signalsSeen.size(), 2);
    awaitTask(manager->stop());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(phases.size(), phasesBefore);
    stop->cancel();
    awaitTask(manager->stop());
    EXPECT_EQ(stops, 1);
}

TEST_F(SseConsumersTest, AConsumerDroppedWhileASignalIsUnderWayIsNotCalled) {
    transport->willConnect();
    awaitTask(manager->start(7));
    connection()->push(
        sseHello(JsonObject{{QStringLiteral("node-change"), 0}, {QStringLiteral("local-cache"), 0}}));
    // Subscribers ahead of the consumers drop them during the dispatch of one signal.
    auto dropNodeChange = manager->subscribe(
        {QStringLiteral("pending.changed")}, [this](const SseTopicSignal&) { nodeChange.reset(); },
        QStringLiteral("node-change"));
    auto dropLocalCache = manager->subscribe(
        {QStringLiteral("master.changed")}, [this](const SseTopicSignal&) { localCache.reset(); },
        QStringLiteral("local-cache"));
    auto starting = nodeChange->start();
    counts.answer(3);
    awaitTask(std::move(starting));
    localCache->start();

    pushNodeChange();
    connection()->push(localCacheEvent(1, QStringLiteral("master.changed")));
    settleEvents();
    EXPECT_EQ(nodeChange, nullptr);
    EXPECT_EQ(localCache, nullptr);
    EXPECT_EQ(counts.loads.size(), 1);
    EXPECT_TRUE(wakes.isEmpty());
}
