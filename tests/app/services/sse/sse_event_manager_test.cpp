#include "services/sse/sse_event_manager.h"

#include "app/services/sse/fake_sse_transport.h"
#include "fake_clock.h"
#include "services/sse/sse_scheduler.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/errors.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Received {
    SseTopicSignalKind kind = SseTopicSignalKind::resync;
    qint64 revision = -1;
    QString eventType;
    bool fromThisClient = false;
    JsonObject scope;
};

}  // namespace

class SseEventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        transport = std::make_shared<FakeSseTransport>();
        manager = std::make_unique<SseEventManager>(
            QStringLiteral("client-1"), [this] { ++authenticationCalls; }, transport,
            std::make_shared<TimerSseScheduler>(clock));
        QObject::connect(manager.get(), &SseEventManager::statusChanged,
                         [this](const SseConnectionStatus& s) { statuses.append(s); });
        manager->setConsumerErrorHandler(
            [this](const QString& error, const QString&) { consumerErrors.append(error); });
    }

    void TearDown() override { manager.reset(); }

    // Records the signals of one subscriber.
    SseTopicSubscription record(QList<Received>& into, const QString& topic, const QSet<QString>& types) {
        return manager->subscribe(
            types,
            [&into](const SseTopicSignal& s) {
                Received r;
                r.kind = s.kind;
                if (s.event) {
                    r.revision = s.event->revision;
                    r.eventType = s.event->eventType;
                    r.scope = s.event->scope;
                }
                r.fromThisClient = s.fromThisClient;
                into.append(r);
            },
            topic);
    }

    // Starts for a tenant with an open connection and returns it.
    std::shared_ptr<FakeSseConnection> startConnected(qint64 tenant = 7) {
        auto connection = transport->willConnect();
        awaitTask(manager->start(tenant));
        return connection;
    }

    void settle() {
        processEventsFor(milliseconds(0));
        processEventsFor(milliseconds(0));
    }

    // Runs the virtual clock from timer to timer until the next connect attempt;
    // returns the virtual milliseconds waited.
    qint64 advanceUntilConnect() {
        const qint64 startMs = clock.elapsedMs();
        const int before = transport->connectCount;
        for (int guard = 0; guard < 100 && transport->connectCount == before; ++guard) {
            const qint64 due = clock.nextDueIn();
            if (due < 0)
                break;
            clock.advance(milliseconds(due));
        }
        return transport->connectCount == before ? -1 : clock.elapsedMs() - startMs;
    }

    static int resyncs(const QList<Received>& list) {
        return static_cast<int>(std::count_if(list.begin(), list.end(), [](const Received& r) {
            return r.kind == SseTopicSignalKind::resync;
        }));
    }
    static QList<qint64> deliveredRevisions(const QList<Received>& list) {
        QList<qint64> out;
        for (const Received& r : list) {
            if (r.kind == SseTopicSignalKind::event)
                out.append(r.revision);
        }
        return out;
    }

    FakeClock clock;
    std::shared_ptr<FakeSseTransport> transport = std::make_shared<FakeSseTransport>();
    std::unique_ptr<SseEventManager> manager;
    int authenticationCalls = 0;
    QList<SseConnectionStatus> statuses;
    QStringList consumerErrors;
};

namespace {

const QString kMachine = QStringLiteral("factory-machine");
const QString kSnapshot = QStringLiteral("snapshot.changed");

}  // namespace

TEST_F(SseEventManagerTest, RevisionsAreTrustedOnlyWithoutGaps) {
    QList<Received> got;
    record(got, kMachine, {kSnapshot});
    auto c = startConnected();
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connecting);

    c->push(sseHello(JsonObject{{kMachine, 5}}));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connected);
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::green);
    EXPECT_EQ(resyncs(got), 1);
    EXPECT_EQ(manager->connectionId(), QStringLiteral("conn-1"));

    c->push(sseBusiness(kMachine, 6, kSnapshot) + sseBusiness(kMachine, 7, kSnapshot));
    c->push(sseBusiness(kMachine, 7, kSnapshot));  // a repeat
    EXPECT_EQ(deliveredRevisions(got), (QList<qint64>{6, 7}));
    EXPECT_EQ(resyncs(got), 1);

    c->push(sseBusiness(kMachine, 9, kSnapshot));  // a gap
    EXPECT_EQ(resyncs(got), 2);
    EXPECT_EQ(manager->lastRevision(kMachine), 9);
    c->push(sseBusiness(kMachine, 10, kSnapshot));
    EXPECT_EQ(deliveredRevisions(got), (QList<qint64>{6, 7, 10}));

    c->push(sseBusiness(kMachine, 4, kSnapshot));  // behind
    EXPECT_EQ(resyncs(got), 3);
    EXPECT_EQ(manager->lastRevision(kMachine), 10);
    EXPECT_EQ(got.size(), 6);
}

TEST_F(SseEventManagerTest, EventsOfUnsubscribedTopicsAreIgnoredWithoutBaseline) {
    QList<Received> got;
    record(got, kMachine, {kSnapshot});
    auto c = startConnected();
    c->push(sseHello(JsonObject{{kMachine, 1}}));
    got.clear();
    c->push(sseBusiness(QStringLiteral("factory-shelf"), 3, kSnapshot));
    EXPECT_FALSE(manager->lastRevision(QStringLiteral("factory-shelf")));
    // A topic that is not a text.
    JsonObject bad = sseBusinessData(kMachine, JsonValue(2), kSnapshot);
    bad.insert(QStringLiteral("topic"), 5);
    c->push(sseFrameBytes("business.event", JsonValue(bad)));
    EXPECT_TRUE(got.isEmpty());
    EXPECT_EQ(manager->lastRevision(kMachine), 1);
}

TEST_F(SseEventManagerTest, FirstEventWithoutBaseline) {
    // Not pending: the first event resyncs and sets the baseline.
    QList<Received> got;
    record(got, kMachine, {kSnapshot});
    auto c = startConnected();
    c->push(sseBusiness(kMachine, 1, kSnapshot));
    EXPECT_EQ(resyncs(got), 1);
    EXPECT_EQ(manager->lastRevision(kMachine), 1);
    c->push(sseBusiness(kMachine, 2, kSnapshot));
    EXPECT_EQ(deliveredRevisions(got), QList<qint64>{2});

    // Pending (the hello gives no revision for it): revision 1 is delivered ...
    QList<Received> shelf;
    const QString kShelf = QStringLiteral("factory-shelf");
    record(shelf, kShelf, {kSnapshot});
    JsonObject revisions{{kMachine, 2}, {kShelf, nullptr}};
    c->push(sseHello(revisions));
    EXPECT_TRUE(manager->isRevisionPending(kShelf));
    shelf.clear();
    c->push(sseBusiness(kShelf, 1, kSnapshot));
    EXPECT_EQ(deliveredRevisions(shelf), QList<qint64>{1});
    EXPECT_FALSE(manager->isRevisionPending(kShelf));

    // ... any other first revision resyncs.
    c->push(sseHello(revisions));
    shelf.clear();
    c->push(sseBusiness(kShelf, 4, kSnapshot));
    EXPECT_EQ(resyncs(shelf), 1);
    EXPECT_TRUE(deliveredRevisions(shelf).isEmpty());
    EXPECT_EQ(manager->lastRevision(kShelf), 4);
}

TEST_F(SseEventManagerTest, InSequenceEventsThatCannotBeDeliveredResync) {
    struct Case {
        const char* name;
        std::function<void(JsonObject&)> change;
    };
    const Case cases[] = {
        {"schema version 2", [](JsonObject& o) { o.insert(QStringLiteral("schemaVersion"), 2); }},
        {"missing schema version", [](JsonObject& o) { o.remove(u"schemaVersion"); }},
        {"event type not subscribed",
         [](JsonObject& o) { o.insert(QStringLiteral("eventType"), QStringLiteral("other.changed")); }},
        {"missing event type", [](JsonObject& o) { o.remove(u"eventType"); }},
        {"system.resync",
         [](JsonObject& o) { o.insert(QStringLiteral("eventType"), QStringLiteral("system.resync")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QList<Received> got;
        record(got, kMachine, {kSnapshot, QStringLiteral("system.resync")});
        auto connection = startConnected();
        connection->push(sseHello(JsonObject{{kMachine, 3}}));
        got.clear();
        JsonObject data = sseBusinessData(kMachine, JsonValue(4), kSnapshot);
        c.change(data);
        connection->push(sseFrameBytes("business.event", JsonValue(data)));
        EXPECT_EQ(resyncs(got), 1);
        EXPECT_TRUE(deliveredRevisions(got).isEmpty());
        EXPECT_EQ(manager->lastRevision(kMachine), 4);
        // The next event follows the recorded revision.
        connection->push(sseBusiness(kMachine, 5, kSnapshot));
        EXPECT_EQ(deliveredRevisions(got), QList<qint64>{5});
        TearDown();
    }
}

TEST_F(SseEventManagerTest, RevisionReadingCutsFractionsAndResyncsWithoutNumber) {
    QList<Received> got;
    record(got, kMachine, {kSnapshot});
    auto c = startConnected();
    c->push(sseHello(JsonObject{{kMachine, JsonValue(*JsonNumber::fromText(u"2.9"))}}));
    EXPECT_EQ(manager->lastRevision(kMachine), 2);
    got.clear();
    c->push(sseFrameBytes(
        "business.event",
        JsonValue(sseBusinessData(kMachine, JsonValue(*JsonNumber::fromText(u"3.5")), kSnapshot))));
    EXPECT_EQ(deliveredRevisions(got), QList<qint64>{3});
    c->push(sseFrameBytes("business.event",
                          JsonValue(sseBusinessData(kMachine, JsonValue(QStringLiteral("4")), kSnapshot))));
    EXPECT_EQ(resyncs(got), 1);
    EXPECT_EQ(manager->lastRevision(kMachine), 3);
}

TEST_F(SseEventManagerTest, DeliveredEventCarriesScopeAndOwnOrigin) {
    QList<Received> snapshots;
    QList<Received> configuration;
    record(snapshots, kMachine, {kSnapshot});
    record(configuration, kMachine, {QStringLiteral("configuration.changed")});
    auto c = startConnected();
    c->push(sseHello(JsonObject{{kMachine, 0}}));
    EXPECT_EQ(resyncs(snapshots), 1);
    EXPECT_EQ(resyncs(configuration), 1);

    JsonObject data = sseBusinessData(kMachine, JsonValue(1), kSnapshot);
    data.insert(QStringLiteral("scope"), JsonObject{{QStringLiteral("factoryAreaId"), 3},
                                                    {QStringLiteral("machineIds"), JsonArray{1, 2}}});
    data.insert(QStringLiteral("sourceClientInstanceId"), QStringLiteral("client-1"));
    c->push(sseFrameBytes("business.event", JsonValue(data)));
    data.insert(QStringLiteral("revision"), 2);
    data.insert(QStringLiteral("sourceClientInstanceId"), QStringLiteral("client-2"));
    data.insert(QStringLiteral("scope"), QStringLiteral("not an object"));
    c->push(sseFrameBytes("business.event", JsonValue(data)));

    ASSERT_EQ(snapshots.size(), 3);
    EXPECT_TRUE(snapshots[1].fromThisClient);
    EXPECT_EQ(snapshots[1].scope.value(u"factoryAreaId"), JsonValue(3));
    EXPECT_FALSE(snapshots[2].fromThisClient);
    EXPECT_TRUE(snapshots[2].scope.isEmpty());
    // The other subscriber's event types do not include this one.
    EXPECT_EQ(configuration.size(), 1);
}

TEST_F(SseEventManagerTest, HelloWithoutRevisionsMakesTrustUnavailableOnce) {
    QList<Received> machine;
    QList<Received> shelf;
    record(machine, kMachine, {kSnapshot});
    record(shelf, QStringLiteral("factory-shelf"), {kSnapshot});
    auto c = startConnected();
    JsonObject hello{{QStringLiteral("connectionId"), QStringLiteral("c9")},
                     {QStringLiteral("schemaVersion"), 1},
                     {QStringLiteral("revisionAvailable"), false},
                     {QStringLiteral("revisions"), JsonObject{{kMachine, 4}}}};
    c->push(sseFrameBytes("system.hello", JsonValue(hello)));
    EXPECT_EQ(manager->status().revisionTrust, SseRevisionTrust::unavailable);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connected);
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::red);
    EXPECT_EQ(resyncs(machine), 1);
    EXPECT_EQ(resyncs(shelf), 1);
    c->push(sseFrameBytes("system.hello", JsonValue(hello)));
    c->push(sseFrameBytes("system.heartbeat", JsonValue(hello)));
    EXPECT_EQ(resyncs(machine), 1);
    EXPECT_EQ(resyncs(shelf), 1);
    EXPECT_FALSE(manager->lastRevision(kMachine));
    // Usable revisions again: trusted.
    c->push(sseHeartbeat(JsonObject{{kMachine, 4}, {QStringLiteral("factory-shelf"), 1}}));
    EXPECT_EQ(manager->status().revisionTrust, SseRevisionTrust::trusted);
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::green);
}

TEST_F(SseEventManagerTest, UnusableRevisionVariants) {
    struct Case {
        const char* name;
        JsonObject hello;
    };
    const Case cases[] = {
        {"schema 2",
         JsonObject{{QStringLiteral("schemaVersion"), 2}, {QStringLiteral("revisions"), JsonObject()}}},
        {"no revisions object",
         JsonObject{{QStringLiteral("schemaVersion"), 1}, {QStringLiteral("revisions"), JsonArray()}}},
        {"no schema", JsonObject{{QStringLiteral("revisions"), JsonObject()}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        auto connection = startConnected();
        connection->push(sseFrameBytes("system.hello", JsonValue(c.hello)));
        EXPECT_EQ(manager->status().revisionTrust, SseRevisionTrust::unavailable);
        TearDown();
    }
    // Any value but the literal false keeps revisions available.
    SetUp();
    auto connection = startConnected();
    connection->push(sseFrameBytes(
        "system.hello", JsonValue(JsonObject{{QStringLiteral("schemaVersion"), 1},
                                             {QStringLiteral("revisionAvailable"), QStringLiteral("false")},
                                             {QStringLiteral("revisions"), JsonObject()}})));
    EXPECT_EQ(manager->status().revisionTrust, SseRevisionTrust::trusted);
}

TEST_F(SseEventManagerTest, HelloReconcilesKnownTopics) {
    const QString kA = QStringLiteral("a");
    const QString kB = QStringLiteral("b");
    const QString kC = QStringLiteral("c");
    QList<Received> a, b, cTopic;
    record(a, kA, {kSnapshot});
    record(b, kB, {kSnapshot});
    record(cTopic, kC, {kSnapshot});
    auto conn = startConnected();
    conn->push(sseHello(JsonObject{{kA, 5}, {kB, 2}, {kC, 0}}));
    a.clear();
    b.clear();
    cTopic.clear();

    // a unchanged, b moved, c missing.
    conn->push(sseHello(JsonObject{{kA, 5}, {kB, 3}}));
    EXPECT_EQ(resyncs(a), 0);
    EXPECT_EQ(resyncs(b), 1);
    EXPECT_EQ(resyncs(cTopic), 1);
    EXPECT_TRUE(manager->isRevisionPending(kC));
    EXPECT_FALSE(manager->lastRevision(kC));

    // Still missing: pending topics are not resynchronised again; reported at 0 neither.
    conn->push(sseHello(JsonObject{{kA, 5}, {kB, 3}}));
    EXPECT_EQ(resyncs(cTopic), 1);
    conn->push(sseHello(JsonObject{{kA, 5}, {kB, 3}, {kC, 0}}));
    EXPECT_EQ(resyncs(cTopic), 1);
    EXPECT_EQ(manager->lastRevision(kC), 0);

    // Pending and reported above 0: resync.
    conn->push(sseHello(JsonObject{{kA, 5}, {kB, 3}, {kC, nullptr}}));
    EXPECT_EQ(resyncs(cTopic), 2);
    conn->push(sseHello(JsonObject{{kA, 5}, {kB, 3}, {kC, 4}}));
    EXPECT_EQ(resyncs(cTopic), 3);
    EXPECT_EQ(resyncs(a), 0);

    // An unsubscribed topic listed for the first time is only recorded.
    conn->push(sseHello(JsonObject{{kA, 5}, {kB, 3}, {kC, 4}, {QStringLiteral("d"), 9}}));
    EXPECT_EQ(manager->lastRevision(QStringLiteral("d")), 9);
}

TEST_F(SseEventManagerTest, FramesThatAreNotAcceptedAreNoSignOfLife) {
    auto c = startConnected();
    c->push(sseHello(JsonObject()));
    clock.advance(seconds(90));
    c->push(sseFrameBytes("message", JsonValue(JsonObject())));
    c->push("event: system.heartbeat\ndata: not json\n\n");
    c->push("event: system.heartbeat\ndata: [1]\n\n");
    clock.advance(seconds(10));
    EXPECT_TRUE(manager->status().outage);
}

TEST_F(SseEventManagerTest, OutageAfterHundredSecondsDropsAndReopens) {
    auto first = startConnected();
    auto second = transport->willConnect();
    first->push(sseHello(JsonObject()));
    clock.advance(seconds(60));
    first->push(sseHeartbeat(JsonObject()));  // re-arms the watch
    clock.advance(seconds(99));
    clock.advance(milliseconds(999));
    EXPECT_FALSE(manager->status().outage);
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::green);
    EXPECT_EQ(transport->connectCount, 1);

    // The outage drops the stream; the first reconnect has no delay.
    clock.advance(milliseconds(1));
    EXPECT_TRUE(first->closed);
    EXPECT_TRUE(manager->status().outage);
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::red);
    EXPECT_EQ(transport->connectCount, 2);
    EXPECT_TRUE(second->started);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::reconnecting);
    // Late bytes of the dropped stream change nothing.
    first->push(sseHello(JsonObject()));
    EXPECT_TRUE(manager->status().outage);
    second->push(sseHello(JsonObject()));
    EXPECT_FALSE(manager->status().outage);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connected);
}

TEST_F(SseEventManagerTest, OutageWithoutConnectionOnlyMarksStatus) {
    auto attempt = manager->start(7);  // waits for its connect
    clock.advance(seconds(100));
    EXPECT_TRUE(manager->status().outage);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connecting);
    EXPECT_EQ(transport->connectCount, 1);
    auto c = transport->newConnection();
    transport->answerPending(c);
    awaitTask(std::move(attempt));
    c->push(sseHello(JsonObject()));
    EXPECT_FALSE(manager->status().outage);
}

TEST_F(SseEventManagerTest, ReconnectLadderWithoutJitter) {
    manager->setJitter([](std::chrono::microseconds d) { return d; });
    for (int i = 0; i < 10; ++i)
        transport->willFail(SseConnectFailureKind::retryable, 500);
    awaitTask(manager->start(7));
    QList<qint64> waits;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(manager->status().phase, SseConnectionPhase::reconnecting);
        waits.append(advanceUntilConnect());
    }
    EXPECT_EQ(waits, (QList<qint64>{0, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    // The outage watch fired once in between, without a connection to drop.
    EXPECT_TRUE(manager->status().outage);
    EXPECT_EQ(transport->connectCount, 10);
}

TEST_F(SseEventManagerTest, ReconnectLadderWithJitterStaysWithinTwentyPercent) {
    const qint64 bases[] = {0, 2000, 4000, 8000, 16000, 32000, 60000, 60000};
    QSet<qint64> distinct;
    for (int round = 0; round < 4; ++round) {
        SetUp();
        for (int i = 0; i < 9; ++i)
            transport->willFail(SseConnectFailureKind::retryable);
        awaitTask(manager->start(7));
        for (qint64 base : bases) {
            const qint64 waited = advanceUntilConnect();
            EXPECT_GE(waited, base * 8 / 10) << "base " << base;
            EXPECT_LE(waited, base * 12 / 10) << "base " << base;
            if (base == 60000)
                distinct.insert(waited);
        }
        TearDown();
    }
    EXPECT_GT(distinct.size(), 1);  // the delays really vary
    // The jitter itself.
    EXPECT_EQ(SseEventManager::defaultJitter(std::chrono::microseconds(0)).count(), 0);
    qint64 low = std::numeric_limits<qint64>::max();
    qint64 high = 0;
    for (int i = 0; i < 2000; ++i) {
        const qint64 v = SseEventManager::defaultJitter(seconds(2)).count();
        ASSERT_GE(v, 1600000);
        ASSERT_LE(v, 2400000);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Spread over the whole band, not stuck at one end.
    EXPECT_LT(low, 1700000);
    EXPECT_GT(high, 2300000);
}

TEST_F(SseEventManagerTest, UsableHelloRestartsTheLadder) {
    manager->setJitter([](std::chrono::microseconds d) { return d; });
    transport->willFail(SseConnectFailureKind::retryable);
    transport->willFail(SseConnectFailureKind::retryable);
    auto c = transport->willConnect();
    awaitTask(manager->start(7));
    clock.advance(seconds(0));
    EXPECT_EQ(clock.nextDueIn(), 2000);
    clock.advance(seconds(2));
    EXPECT_EQ(transport->connectCount, 3);
    EXPECT_EQ(manager->reconnectAttempt(), 2);
    // A hello without usable revisions leaves the count.
    c->push(sseFrameBytes("system.hello", JsonValue(JsonObject{{QStringLiteral("schemaVersion"), 2}})));
    EXPECT_EQ(manager->reconnectAttempt(), 2);
    c->push(sseHello(JsonObject()));
    EXPECT_EQ(manager->reconnectAttempt(), 0);

    // The stream ends: reconnect at once, revisions and trust kept.
    auto next = transport->willConnect();
    c->end();
    EXPECT_TRUE(c->closed);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::reconnecting);
    EXPECT_EQ(manager->status().revisionTrust, SseRevisionTrust::trusted);
    clock.advance(seconds(0));
    EXPECT_EQ(transport->connectCount, 4);
    EXPECT_TRUE(next->started);
    // No close call goes to the server for a stream that just ended.
    EXPECT_TRUE(transport->closeCalls.isEmpty());
}

TEST_F(SseEventManagerTest, AuthenticationRequiredIsAnEndState) {
    transport->willFail(SseConnectFailureKind::authenticationRequired, 401,
                        QStringLiteral("SSE authentication expired"));
    awaitTask(manager->start(7));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::authenticationRequired);
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::red);
    EXPECT_EQ(authenticationCalls, 1);
    EXPECT_EQ(clock.pendingTimers(), 0);
    awaitTask(manager->retryNow());
    clock.advance(seconds(600));
    EXPECT_EQ(transport->connectCount, 1);
    EXPECT_EQ(authenticationCalls, 1);
    // A new start connects again.
    transport->willConnect();
    awaitTask(manager->start(7));
    EXPECT_EQ(transport->connectCount, 2);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connecting);
}

TEST_F(SseEventManagerTest, ForbiddenStopsWithoutCallback) {
    transport->willFail(SseConnectFailureKind::forbidden, 403, QStringLiteral("SSE access forbidden"));
    awaitTask(manager->start(7));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::forbidden);
    EXPECT_EQ(authenticationCalls, 0);
    EXPECT_EQ(clock.pendingTimers(), 0);
    awaitTask(manager->retryNow());
    EXPECT_EQ(transport->connectCount, 1);
}

TEST_F(SseEventManagerTest, UnclassifiedConnectErrorIsRetried) {
    transport->willThrow(std::make_exception_ptr(std::runtime_error("boom")));
    auto c = transport->willConnect();
    awaitTask(manager->start(7));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::reconnecting);
    EXPECT_EQ(advanceUntilConnect(), 0);
    EXPECT_TRUE(c->started);
}

TEST_F(SseEventManagerTest, StartForSameTenantWhileConnectedDoesNothing) {
    QList<Received> got;
    record(got, kMachine, {kSnapshot});
    auto c = startConnected(7);
    c->push(sseHello(JsonObject{{kMachine, 3}}, QStringLiteral("first")));
    awaitTask(manager->start(7));
    EXPECT_EQ(transport->connectCount, 1);
    EXPECT_FALSE(c->closed);

    // Another tenant: the old connection is closed on the server with its tenant,
    // and revisions are forgotten.
    auto next = transport->willConnect();
    awaitTask(manager->start(8));
    EXPECT_TRUE(c->closed);
    ASSERT_EQ(transport->closeCalls.size(), 1);
    EXPECT_EQ(transport->closeCalls[0].connectionId, QStringLiteral("first"));
    EXPECT_EQ(transport->closeCalls[0].tenantId, 7);
    EXPECT_FALSE(manager->lastRevision(kMachine));
    EXPECT_EQ(manager->tenantId(), 8);
    EXPECT_TRUE(next->started);
}

TEST_F(SseEventManagerTest, SecondStartWhileConnectingAbandonsTheAttempt) {
    auto first = manager->start(7);
    ASSERT_TRUE(transport->pending);
    auto second = manager->start(7);
    ASSERT_TRUE(waitUntil([&] { return transport->connectCount == 2; }));
    EXPECT_EQ(transport->cancelCount, 2);
    // The first attempt was cancelled; the second waits for its own answer.
    auto c = transport->newConnection();
    transport->answerPending(c);
    awaitTask(std::move(first));
    awaitTask(std::move(second));
    EXPECT_TRUE(c->started);
    EXPECT_EQ(transport->connections.size(), 1);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connecting);
    c->push(sseHello(JsonObject()));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connected);
}

TEST_F(SseEventManagerTest, ConnectionArrivingAfterStopIsClosed) {
    transport->ignoreCancel = true;
    auto attempt = manager->start(7);
    auto stopping = manager->stop();
    // The transport ignores the cancellation and answers late.
    auto c = transport->newConnection();
    transport->answerPending(c);
    awaitTask(std::move(attempt));
    awaitTask(std::move(stopping));
    EXPECT_TRUE(c->closed);
    EXPECT_FALSE(c->started);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::stopped);
    EXPECT_FALSE(manager->isStarted());
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(SseEventManagerTest, StopCallsListenersAndForgetsTenant) {
    QStringList calls;
    auto first = manager->listenForStop([&] { calls.append(QStringLiteral("first")); });
    manager->listenForStop([&] {
        calls.append(QStringLiteral("throws"));
        throw std::runtime_error("listener failed");
    });
    auto cancelled = manager->listenForStop([&] { calls.append(QStringLiteral("cancelled")); });
    manager->listenForStop([&] { calls.append(QStringLiteral("last")); });
    cancelled.cancel();
    EXPECT_TRUE(cancelled.cancelled());

    awaitTask(manager->stop());  // never started
    EXPECT_EQ(calls,
              (QStringList{QStringLiteral("first"), QStringLiteral("throws"), QStringLiteral("last")}));
    EXPECT_EQ(consumerErrors, QStringList{QStringLiteral("listener failed")});

    QList<Received> got;
    auto subscription = record(got, kMachine, {kSnapshot});
    auto c = startConnected(7);
    c->push(sseHello(JsonObject{{kMachine, 2}}, QStringLiteral("live")));
    calls.clear();
    awaitTask(manager->stop());
    EXPECT_EQ(calls.size(), 3);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::stopped);
    EXPECT_EQ(manager->status().revisionTrust, SseRevisionTrust::unknown);
    EXPECT_FALSE(manager->tenantId());
    EXPECT_FALSE(manager->lastRevision(kMachine));
    EXPECT_TRUE(c->closed);
    ASSERT_EQ(transport->closeCalls.size(), 1);
    EXPECT_EQ(transport->closeCalls[0].connectionId, QStringLiteral("live"));
    EXPECT_EQ(transport->closeCalls[0].tenantId, 7);
    EXPECT_EQ(clock.pendingTimers(), 0);
    // Subscriptions stay across stop.
    auto again = startConnected(7);
    got.clear();
    again->push(sseHello(JsonObject{{kMachine, 2}}));
    EXPECT_EQ(resyncs(got), 1);
}

TEST_F(SseEventManagerTest, ThrowingConsumerDoesNotStopTheNext) {
    QList<Received> got;
    manager->subscribe(
        {kSnapshot}, [](const SseTopicSignal&) { throw StateError(QStringLiteral("consumer broke")); },
        kMachine);
    record(got, kMachine, {kSnapshot});
    auto c = startConnected();
    c->push(sseHello(JsonObject{{kMachine, 1}}));
    c->push(sseBusiness(kMachine, 2, kSnapshot));
    EXPECT_EQ(got.size(), 2);
    EXPECT_EQ(consumerErrors,
              (QStringList{QStringLiteral("consumer broke"), QStringLiteral("consumer broke")}));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connected);
}

TEST_F(SseEventManagerTest, CancellingSubscriptionsNarrowsTheTopic) {
    QList<Received> snapshots, configuration;
    auto s1 = record(snapshots, kMachine, {kSnapshot});
    auto s2 = record(configuration, kMachine, {QStringLiteral("configuration.changed")});
    auto c = startConnected();
    c->push(sseHello(JsonObject{{kMachine, 1}}));
    s1.cancel();
    s1.cancel();
    snapshots.clear();
    configuration.clear();
    // The remaining subscriber does not take snapshot events: resync instead.
    c->push(sseBusiness(kMachine, 2, kSnapshot));
    EXPECT_TRUE(snapshots.isEmpty());
    EXPECT_EQ(resyncs(configuration), 1);
    s2.cancel();
    c->push(sseBusiness(kMachine, 3, QStringLiteral("configuration.changed")));
    EXPECT_EQ(configuration.size(), 1);
    EXPECT_EQ(manager->lastRevision(kMachine), 2);  // an unsubscribed topic records nothing
}

TEST_F(SseEventManagerTest, ConsumerMayStopTheStreamFromItsCallback) {
    manager->subscribe(
        {kSnapshot}, [this](const SseTopicSignal&) { startDetached(manager->stop()); }, kMachine);
    auto c = startConnected();
    c->push(sseHello(JsonObject{{kMachine, 1}}) + sseHeartbeat(JsonObject{{kMachine, 1}}));
    settle();
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::stopped);
    EXPECT_FALSE(manager->lastRevision(kMachine));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(SseEventManagerTest, SuspendKeepsTenantAndRevisionsResumeReconnects) {
    auto c = startConnected(7);
    c->push(sseHello(JsonObject{{kMachine, 4}}));
    awaitTask(manager->suspend());
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::stopped);
    EXPECT_EQ(manager->status().revisionTrust, SseRevisionTrust::unknown);
    EXPECT_TRUE(manager->isSuspended());
    EXPECT_EQ(manager->tenantId(), 7);
    EXPECT_EQ(manager->lastRevision(kMachine), 4);
    EXPECT_TRUE(c->closed);
    EXPECT_EQ(clock.pendingTimers(), 0);
    awaitTask(manager->retryNow());  // refused while suspended
    EXPECT_EQ(transport->connectCount, 1);

    auto next = transport->willConnect();
    awaitTask(manager->resume());
    EXPECT_FALSE(manager->isSuspended());
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connecting);
    EXPECT_TRUE(next->started);
    EXPECT_EQ(clock.nextDueIn(), 100000);
}

TEST_F(SseEventManagerTest, RetryNowDropsTheStreamAndConnectsAtOnce) {
    manager->setJitter([](std::chrono::microseconds d) { return d; });
    transport->willFail(SseConnectFailureKind::retryable);
    transport->willFail(SseConnectFailureKind::retryable);
    awaitTask(manager->start(7));
    clock.advance(seconds(0));
    EXPECT_EQ(clock.nextDueIn(), 2000);
    auto c = transport->willConnect();
    awaitTask(manager->retryNow());
    EXPECT_EQ(transport->connectCount, 3);
    EXPECT_TRUE(c->started);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::reconnecting);
    clock.advance(seconds(2));
    EXPECT_EQ(transport->connectCount, 3);  // the pending reconnect was cancelled
}

TEST_F(SseEventManagerTest, HealthTable) {
    struct Case {
        SseConnectionStatus status;
        SseConnectionHealth health;
    };
    using P = SseConnectionPhase;
    using T = SseRevisionTrust;
    const Case cases[] = {
        {{P::connected, T::trusted, false}, SseConnectionHealth::green},
        {{P::connected, T::trusted, true}, SseConnectionHealth::red},
        {{P::connected, T::unavailable, false}, SseConnectionHealth::red},
        {{P::connected, T::unknown, false}, SseConnectionHealth::yellow},
        {{P::reconnecting, T::trusted, false}, SseConnectionHealth::yellow},
        {{P::connecting, T::unknown, false}, SseConnectionHealth::yellow},
        {{P::stopped, T::unknown, false}, SseConnectionHealth::yellow},
        {{P::authenticationRequired, T::trusted, false}, SseConnectionHealth::red},
        {{P::forbidden, T::unknown, false}, SseConnectionHealth::red},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status.health(), c.health)
            << sseConnectionPhases().name(c.status.phase).toStdString() << " "
            << sseRevisionTrusts().name(c.status.revisionTrust).toStdString();
    }
}
