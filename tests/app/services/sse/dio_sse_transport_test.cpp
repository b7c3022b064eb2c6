#include "services/sse/dio_sse_transport.h"

#include "app/services/sse/sse_live_fixture.h"
#include "dao/http_exception.h"
#include "services/sse/sse_frame_decoder.h"
#include "utils/json_writer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The failure of a connect attempt, or nullopt when it connected.
std::optional<SseTransportException> dioSseTransportTestConnectFailure(
    DioSseTransport& transport, std::shared_ptr<SseTransportConnection>* out = nullptr) {
    try {
        auto connection = awaitTask(transport.connect());
        if (out)
            *out = connection;
        return std::nullopt;
    } catch (const SseTransportException& e) {
        return e;
    }
}

// Collects what a connection delivers.
struct DioSseTransportTestSink {
    QByteArray bytes;
    QList<QByteArray> chunks;
    bool ended = false;
    QString error;

    void attach(SseTransportConnection& connection) {
        QObject::connect(&connection, &SseTransportConnection::received, [this](const QByteArray& c) {
            bytes += c;
            chunks.append(c);
        });
        QObject::connect(&connection, &SseTransportConnection::ended, [this](const QString& e) {
            ended = true;
            error = e;
        });
        connection.start();
    }
};

}  // namespace

class DioSseTransportTest : public SseLiveFixture {};

TEST_F(DioSseTransportTest, ClassifiesEveryWayTheOpeningFails) {
    struct Case {
        const char* name;
        FakeReply reply;
        SseConnectFailureKind kind;
        int status;
        QString message;
    };
    const JsonValue expired =
        JsonObject{{QStringLiteral("success"), false}, {QStringLiteral("errorCode"), 103}};
    const JsonValue other =
        JsonObject{{QStringLiteral("success"), false}, {QStringLiteral("errorCode"), 104}};
    const QString unexpected = QStringLiteral("Unexpected SSE response");
    const Case cases[] = {
        {"json instead of a stream", FakeReply::json(JsonObject()), SseConnectFailureKind::retryable, 200,
         QStringLiteral("SSE response is not text/event-stream")},
        {"298 with error code 103", FakeReply::json(expired, 298),
         SseConnectFailureKind::authenticationRequired, 298, QStringLiteral("SSE authentication expired")},
        {"298 with another code", FakeReply::json(other, 298), SseConnectFailureKind::retryable, 298,
         unexpected},
        {"298 empty", FakeReply::text(298, ""), SseConnectFailureKind::retryable, 298, unexpected},
        {"298 not json", FakeReply::text(298, "{errorCode:103"), SseConnectFailureKind::retryable, 298,
         unexpected},
        {"298 json array", FakeReply::text(298, "[103]", "application/json"),
         SseConnectFailureKind::retryable, 298, unexpected},
        {"401", FakeReply::json(other, 401), SseConnectFailureKind::authenticationRequired, 401,
         QStringLiteral("SSE authentication expired")},
        {"403", FakeReply::json(expired, 403), SseConnectFailureKind::forbidden, 403,
         QStringLiteral("SSE access forbidden")},
        {"500", FakeReply::text(500, "boom"), SseConnectFailureKind::retryable, 500, unexpected},
        {"404 with a stream type", FakeReply::text(404, "", "text/event-stream"),
         SseConnectFailureKind::retryable, 404, unexpected},
    };
    auto transport = makeTransport();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(kStreamPath, [reply = c.reply](const RecordedRequest&) { return reply; });
        const auto failure = dioSseTransportTestConnectFailure(*transport);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), c.kind);
        EXPECT_EQ(failure->statusCode(), c.status);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_FALSE(transport->hasPendingConnect());
    }
    const SseTransportException sample(SseConnectFailureKind::retryable, 500, unexpected);
    EXPECT_EQ(sample.toString(),
              QStringLiteral(
                  "SseTransportException(SseConnectFailureKind.retryable, 500, Unexpected SSE response)"));
    EXPECT_EQ(
        SseTransportException(SseConnectFailureKind::forbidden, std::nullopt, QStringLiteral("x")).toString(),
        QStringLiteral("SseTransportException(SseConnectFailureKind.forbidden, null, x)"));
}

TEST_F(DioSseTransportTest, OpensTheStreamWithTheClientHeaders) {
    server.route(kStreamPath, [](const RecordedRequest&) {
        return FakeReply::text(200, "event: system.heartbeat\r\ndata: {}\r\n\r\n",
                               "text/event-stream;charset=UTF-8");
    });
    auto transport = makeTransport();
    std::shared_ptr<SseTransportConnection> connection;
    ASSERT_FALSE(dioSseTransportTestConnectFailure(*transport, &connection));
    ASSERT_TRUE(connection);
    DioSseTransportTestSink sink;
    sink.attach(*connection);
    ASSERT_TRUE(waitUntil([&] { return sink.ended; }));
    EXPECT_TRUE(sink.error.isNull());
    SseFrameDecoder decoder;
    EXPECT_EQ(decoder.add(sink.bytes),
              (QList<SseFrame>{SseFrame{QStringLiteral("system.heartbeat"), QStringLiteral("{}")}}));

    const auto request = server.lastRequest(kStreamPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, QStringLiteral("GET"));
    EXPECT_EQ(request->header("accept"), "text/event-stream");
    EXPECT_EQ(request->header("x-requested-with"), "XMLHttpRequest");
    EXPECT_EQ(request->header("x-client-instance-id"), kClientId.toUtf8());
    EXPECT_EQ(request->header("data-tenant"), "7");
}

TEST_F(DioSseTransportTest, RefusesWithoutTenantAndFailsWithoutServer) {
    dio->removeDefaultHeader(QStringLiteral("data-tenant"));
    auto transport = makeTransport();
    auto failure = dioSseTransportTestConnectFailure(*transport);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), SseConnectFailureKind::retryable);
    EXPECT_FALSE(failure->statusCode());
    EXPECT_EQ(failure->message(), QStringLiteral("SSE requires a selected tenant"));
    EXPECT_EQ(server.requestCount(kStreamPath), 0);

    dio->setTenantHeader(0);
    failure = dioSseTransportTestConnectFailure(*transport);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QStringLiteral("SSE requires a selected tenant"));

    // A port nobody listens on.
    int closedPort = 0;
    {
        FakeMesServer gone;
        closedPort = gone.port();
    }
    AppDio::Config config;
    config.baseUrl = QStringLiteral("http://127.0.0.1:%1/kyv-qum-webapi/").arg(closedPort);
    config.clientInstanceId = kClientId;
    config.clock = &clock;
    AppDio other(std::move(config));
    other.setCookieDir(QDir::homePath() + QStringLiteral("/Documents/Tarno"));
    other.setTenantHeader(7);
    DioSseTransport unreachable(other.createSseDio());
    failure = dioSseTransportTestConnectFailure(unreachable);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), SseConnectFailureKind::retryable);
    EXPECT_FALSE(failure->statusCode());
    EXPECT_FALSE(failure->message().isEmpty());
}

TEST_F(DioSseTransportTest, PendingConnectCanBeCancelled) {
    SseLiveGateRelease guard;
    SseLiveGate gate = guard.gate;
    server.route(kStreamPath, [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::text(503, "late");
    });
    auto transport = makeTransport();
    awaitTask(transport->cancelPendingConnect());  // nothing pending: nothing happens
    auto attempt = transport->connect();
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    EXPECT_TRUE(transport->hasPendingConnect());
    awaitTask(transport->cancelPendingConnect());
    try {
        awaitTask(std::move(attempt));
        ADD_FAILURE() << "the cancelled connect succeeded";
    } catch (const SseTransportException& e) {
        EXPECT_EQ(e.kind(), SseConnectFailureKind::retryable);
        EXPECT_FALSE(e.statusCode());
        EXPECT_EQ(e.message(), QStringLiteral("SSE connection attempt cancelled"));
    }
    EXPECT_FALSE(transport->hasPendingConnect());
}

TEST_F(DioSseTransportTest, StreamArrivesIncrementallyWithoutReceiveTimeOut) {
    auto channel = server.eventStream(kStreamPath);
    auto transport = makeTransport();
    std::shared_ptr<SseTransportConnection> connection;
    ASSERT_FALSE(dioSseTransportTestConnectFailure(*transport, &connection));
    DioSseTransportTestSink sink;
    sink.attach(*connection);

    // One frame in pieces cut at awkward places: CR LF, a lone CR, a split character.
    const QByteArray frame = "event: business.event\r\ndata: {\"t\":\"\xE5\xAE\x9E\"}\r\n\r\n";
    SseFrameDecoder decoder;
    QList<SseFrame> frames;
    const qsizetype cuts[] = {3, 22, 23, 33, 34, frame.size()};
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        channel->push(frame.mid(from, cut - from));
        const qsizetype expected = cut;
        ASSERT_TRUE(waitUntil([&] { return sink.bytes.size() == expected; })) << "cut " << cut;
        frames += decoder.add(sink.bytes.mid(from));
        if (cut < frame.size()) {
            EXPECT_TRUE(frames.isEmpty());
        }
        from = cut;
    }
    EXPECT_EQ(
        frames,
        (QList<SseFrame>{SseFrame{QStringLiteral("business.event"), QStringLiteral("{\"t\":\"实\"}")}}));

    // Ten silent minutes (virtual) do not cut the stream.
    clock.advance(std::chrono::minutes(10));
    processEventsFor(milliseconds(50));
    EXPECT_FALSE(sink.ended);
    channel->pushEvent("system.heartbeat", "{}");
    ASSERT_TRUE(waitUntil([&] { return sink.bytes.endsWith("data:{}\n\n"); }));

    // The server breaks the stream: it ends with an error or plainly.
    channel->cut();
    ASSERT_TRUE(waitUntil([&] { return sink.ended; }));
}

TEST_F(DioSseTransportTest, ClosingAConnectionAbortsTheReply) {
    auto channel = server.eventStream(kStreamPath);
    auto transport = makeTransport();
    std::shared_ptr<SseTransportConnection> connection;
    ASSERT_FALSE(dioSseTransportTestConnectFailure(*transport, &connection));
    DioSseTransportTestSink sink;
    sink.attach(*connection);
    ASSERT_TRUE(waitUntil([&] { return channel->isConnected(); }));
    awaitTask(connection->close());
    ASSERT_TRUE(waitUntil([&] { return sink.ended; }));
    EXPECT_EQ(sink.error, QStringLiteral("SSE connection closed"));
    ASSERT_TRUE(waitUntil([&] { return !channel->isConnected(); }));
}

TEST_F(DioSseTransportTest, CloseCallCarriesConnectionAndTenant) {
    server.route(kClosePath, [](const RecordedRequest&) { return FakeReply::success(); });
    auto transport = makeTransport();
    dio->setTenantHeader(8);  // switched since the connection was opened
    awaitTask(transport->closeServerConnection(QStringLiteral("conn-42"), 7));
    const auto request = server.lastRequest(kClosePath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, QStringLiteral("POST"));
    EXPECT_EQ(request->header("x-sse-connection-id"), "conn-42");
    EXPECT_EQ(request->header("data-tenant"), "7");
    EXPECT_EQ(request->header("accept"), "application/json");
    EXPECT_TRUE(request->body.isEmpty());
    EXPECT_EQ(clock.pendingTimers(), 0);

    // A refused status fails the call.
    server.route(kClosePath, [](const RecordedRequest&) { return FakeReply::text(500, "no"); });
    EXPECT_THROW(awaitTask(transport->closeServerConnection(QStringLiteral("conn-43"), 7)), HttpException);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(DioSseTransportTest, CloseCallIsCutOffAfterTwoSeconds) {
    SseLiveGateRelease guard;
    SseLiveGate gate = guard.gate;
    server.route(kClosePath, [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::success();
    });
    auto transport = makeTransport();
    auto closing = transport->closeServerConnection(QStringLiteral("slow"), 7);
    ASSERT_TRUE(waitUntil([&] { return gate.entered(); }));
    clock.advance(milliseconds(1999));
    processEventsFor(milliseconds(20));
    EXPECT_FALSE(closing.isReady());
    clock.advance(milliseconds(1));
    try {
        awaitTask(std::move(closing));
        ADD_FAILURE() << "the slow close call succeeded";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::cancel);
        EXPECT_EQ(e.message(), QStringLiteral("SSE server close timed out"));
    }
}

TEST(DioSseTransportExpiredSessionTest, OnlyError103Of298) {
    struct Case {
        int status;
        const char* body;
        bool expired;
    };
    const Case cases[] = {
        {298, "{\"errorCode\":103}", true},
        {298, "{\"success\":false,\"errorCode\":103.0}", true},
        {298, "{\"errorCode\":\"103\"}", false},
        {298, "{\"errorCode\":104}", false},
        {298, "", false},
        {298, "[{\"errorCode\":103}]", false},
        {298, "not json", false},
        {200, "{\"errorCode\":103}", false},
        {401, "{\"errorCode\":103}", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DioSseTransport::isExpiredSession(c.status, QString::fromUtf8(c.body)), c.expired)
            << c.status << " " << c.body;
}
