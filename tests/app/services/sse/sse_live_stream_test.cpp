#include "services/sse/sse_event_manager.h"

#include "app/services/sse/sse_live_fixture.h"
#include "services/sse/sse_scheduler.h"
#include "utils/debug_print.h"
#include "utils/json_writer.h"

#include <QMutex>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const QString kLiveTopic = QStringLiteral("factory-machine");
const QString kLiveType = QStringLiteral("snapshot.changed");

QByteArray sseLiveHello(const QString& connectionId, qint64 revision, const char* lineEnd = "\n") {
    JsonObject o{{QStringLiteral("connectionId"), connectionId},
                 {QStringLiteral("schemaVersion"), 1},
                 {QStringLiteral("revisions"), JsonObject{{kLiveTopic, revision}}}};
    const QByteArray end(lineEnd);
    return "event: system.hello" + end + "data: " + JsonWriter::writeUtf8(JsonValue(o)) + end + end;
}

QByteArray sseLiveEvent(qint64 revision, const QString& type = kLiveType, const char* lineEnd = "\n") {
    JsonObject o{{QStringLiteral("topic"), kLiveTopic},
                 {QStringLiteral("revision"), revision},
                 {QStringLiteral("eventType"), type},
                 {QStringLiteral("schemaVersion"), 1},
                 {QStringLiteral("scope"), JsonObject{{QStringLiteral("machineIds"), JsonArray{revision}}}}};
    const QByteArray end(lineEnd);
    return "event: business.event" + end + "data: " + JsonWriter::writeUtf8(JsonValue(o)) + end + end;
}

}  // namespace

class SseLiveStreamTest : public SseLiveFixture {
protected:
    void SetUp() override {
        SseLiveFixture::SetUp();
        channel = server.eventStream(kStreamPath);
        server.route(kClosePath, [](const RecordedRequest&) { return FakeReply::success(); });
        manager = std::make_unique<SseEventManager>(
            kClientId, [this] { ++authenticationCalls; }, makeTransport(),
            std::make_shared<TimerSseScheduler>(clock));
        manager->setJitter([](std::chrono::microseconds d) { return d; });
        subscription = manager->subscribe(
            {kLiveType},
            [this](const SseTopicSignal& s) {
                if (s.kind == SseTopicSignalKind::resync)
                    ++resyncs;
                else
                    delivered.append(s.event->revision);
            },
            kLiveTopic);
    }

    void TearDown() override {
        setDebugPrintHandler({});
        manager.reset();
        // Let the network stack close its sockets before the server goes, else the
        // server waits for its keep-alive time-out.
        processEventsFor(milliseconds(10));
    }

    bool waitForPhase(SseConnectionPhase phase) {
        return waitUntil([&] { return manager->status().phase == phase; });
    }

    // Connects and lets the server say hello with the topic at `revision`.
    void connectWithHello(const QString& connectionId, qint64 revision) {
        awaitTask(manager->start(7));
        channel->push(sseLiveHello(connectionId, revision));
        ASSERT_TRUE(waitForPhase(SseConnectionPhase::connected));
    }

    std::shared_ptr<EventStreamChannel> channel;
    std::unique_ptr<SseEventManager> manager;
    SseTopicSubscription subscription;
    int authenticationCalls = 0;
    int resyncs = 0;
    QList<qint64> delivered;
    QMutex debugMutex;
    QStringList debugLines;
};

TEST_F(SseLiveStreamTest, FramesSplitAnywhereAreDeliveredInOrder) {
    awaitTask(manager->start(7));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connecting);
    const QByteArray bytes = sseLiveHello(QStringLiteral("c1"), 5, "\r\n") +
                             sseLiveEvent(6, kLiveType, "\r") + sseLiveEvent(7, kLiveType, "\n") +
                             sseLiveEvent(8, kLiveType, "\r\n");
    // Pieces of 1 to 13 bytes, so separators and UTF-8 sequences are cut everywhere.
    qsizetype at = 0;
    for (int step = 1; at < bytes.size(); step = step % 13 + 1) {
        channel->push(bytes.mid(at, step));
        at += step;
    }
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 3; }));
    EXPECT_EQ(delivered, (QList<qint64>{6, 7, 8}));
    EXPECT_EQ(resyncs, 1);  // the hello: the topic had no revision yet
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connected);
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::green);
    EXPECT_EQ(manager->connectionId(), QStringLiteral("c1"));
}

TEST_F(SseLiveStreamTest, GapsAndResyncEventsResynchronise) {
    connectWithHello(QStringLiteral("c1"), 1);
    const int afterHello = resyncs;
    channel->push(sseLiveEvent(2) + sseLiveEvent(4) + sseLiveEvent(5) +
                  sseLiveEvent(6, QStringLiteral("system.resync")) + sseLiveEvent(7));
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 3; }));
    EXPECT_EQ(delivered, (QList<qint64>{2, 5, 7}));
    EXPECT_EQ(resyncs - afterHello, 2);
    EXPECT_EQ(manager->lastRevision(kLiveTopic), 7);
}

TEST_F(SseLiveStreamTest, CutStreamReconnectsAndResyncsMovedTopics) {
    connectWithHello(QStringLiteral("c1"), 5);
    channel->push(sseLiveEvent(6));
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 1; }));
    const int before = resyncs;

    channel->cut();
    ASSERT_TRUE(waitForPhase(SseConnectionPhase::reconnecting));
    EXPECT_EQ(manager->status().revisionTrust, SseRevisionTrust::trusted);
    clock.advance(milliseconds(0));  // the first reconnect has no delay
    ASSERT_TRUE(waitUntil([&] { return channel->connectionCount() == 2; }));
    processEventsFor(milliseconds(150));  // the first connection's server side is gone
    // The topic moved on while nobody listened.
    channel->push(sseLiveHello(QStringLiteral("c2"), 9));
    ASSERT_TRUE(waitForPhase(SseConnectionPhase::connected));
    EXPECT_EQ(resyncs - before, 1);
    channel->push(sseLiveEvent(10));
    ASSERT_TRUE(waitUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered.last(), 10);
    // A stream that ended by itself is not closed on the server.
    EXPECT_EQ(server.requestCount(kClosePath), 0);
    EXPECT_EQ(manager->connectionId(), QStringLiteral("c2"));
}

TEST_F(SseLiveStreamTest, StalledStreamIsAnOutageAfterHundredSeconds) {
    connectWithHello(QStringLiteral("c1"), 5);
    channel->stall();
    channel->pushEvent("system.heartbeat", "{}");
    clock.advance(seconds(99));
    processEventsFor(milliseconds(50));
    EXPECT_FALSE(manager->status().outage);
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::connected);

    clock.advance(seconds(1));
    EXPECT_TRUE(manager->status().outage);
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::red);
    // Dropped and reopened at once.
    ASSERT_TRUE(waitUntil([&] { return channel->connectionCount() == 2; }));
    processEventsFor(milliseconds(150));
    channel->stall(false);
    channel->push(sseLiveHello(QStringLiteral("c2"), 5));
    ASSERT_TRUE(waitForPhase(SseConnectionPhase::connected));
    ASSERT_TRUE(waitUntil([&] { return !manager->status().outage; }));
    EXPECT_EQ(manager->status().health(), SseConnectionHealth::green);
}

TEST_F(SseLiveStreamTest, AbandonedStreamIsClosedOnTheServerForItsTenant) {
    connectWithHello(QStringLiteral("srv-77"), 5);
    // The user switches to tenant 8: the old stream is closed for tenant 7.
    dio->setTenantHeader(8);
    awaitTask(manager->start(8));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kClosePath) == 1; }));
    auto close = server.lastRequest(kClosePath);
    EXPECT_EQ(close->header("x-sse-connection-id"), "srv-77");
    EXPECT_EQ(close->header("data-tenant"), "7");
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kStreamPath) == 2; }));
    EXPECT_EQ(server.lastRequest(kStreamPath)->header("data-tenant"), "8");
    EXPECT_FALSE(manager->lastRevision(kLiveTopic));

    processEventsFor(milliseconds(150));
    channel->push(sseLiveHello(QStringLiteral("srv-78"), 2));
    ASSERT_TRUE(waitForPhase(SseConnectionPhase::connected));
    awaitTask(manager->stop());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kClosePath) == 2; }));
    close = server.lastRequest(kClosePath);
    EXPECT_EQ(close->header("x-sse-connection-id"), "srv-78");
    EXPECT_EQ(close->header("data-tenant"), "8");
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::stopped);
}

TEST_F(SseLiveStreamTest, SlowCloseCallNeitherBlocksNorLingers) {
    SseLiveGateRelease guard;
    SseLiveGate gate = guard.gate;
    server.route(kClosePath, [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::success();
    });
    setDebugPrintHandler([this](const QString& line) {
        QMutexLocker lock(&debugMutex);
        debugLines.append(line);
    });
    connectWithHello(QStringLiteral("slow-1"), 1);
    awaitTask(manager->stop(), seconds(1));  // does not wait for the close call
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::stopped);
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    clock.advance(seconds(2));
    ASSERT_TRUE(waitUntil([this] {
        QMutexLocker lock(&debugMutex);
        return debugLines.contains(
            QStringLiteral("Unable to close SSE server connection: SSE server close timed out"));
    }));
}

TEST_F(SseLiveStreamTest, ExpiredLoginStopsReconnecting) {
    server.route(kStreamPath, [](const RecordedRequest&) {
        return FakeReply::json(
            JsonObject{{QStringLiteral("success"), false}, {QStringLiteral("errorCode"), 103}}, 298);
    });
    awaitTask(manager->start(7));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::authenticationRequired);
    EXPECT_EQ(authenticationCalls, 1);
    clock.advance(std::chrono::minutes(10));
    awaitTask(manager->retryNow());
    processEventsFor(milliseconds(50));
    EXPECT_EQ(server.requestCount(kStreamPath), 1);
    EXPECT_EQ(authenticationCalls, 1);
}

TEST_F(SseLiveStreamTest, ServerErrorsAreRetriedOnTheLadder) {
    std::atomic<int> failures{3};
    server.route(kStreamPath, [&failures](const RecordedRequest&) {
        if (failures.fetch_sub(1) > 0)
            return FakeReply::text(503, "busy");
        return FakeReply::text(200, "", "text/event-stream");
    });
    awaitTask(manager->start(7));
    EXPECT_EQ(manager->status().phase, SseConnectionPhase::reconnecting);
    // 0 s, then 2 s, then 4 s.
    for (const qint64 wait : {qint64(0), qint64(2000), qint64(4000)}) {
        const int before = server.requestCount(kStreamPath);
        ASSERT_TRUE(waitUntil([&] { return clock.nextDueIn() == wait; }))
            << "next due in " << clock.nextDueIn();
        clock.advance(milliseconds(wait));
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(kStreamPath) == before + 1; }));
    }
    EXPECT_EQ(server.requestCount(kStreamPath), 4);
}
