#include "fake_mes_server.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "fake_clock.h"
#include "test_tls_identity.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QCoro::Task<std::pair<int, QByteArray>> fetch(QNetworkAccessManager& nam, QNetworkRequest request,
                                              QByteArray body) {
    std::unique_ptr<QNetworkReply> reply(nam.post(request, body));
    co_await reply.get();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    co_return std::make_pair(status, reply->readAll());
}

TEST(FakeMesServerTest, RoundTripIsRecorded) {
    FakeMesServer server;
    server.route(QStringLiteral("POST"), QStringLiteral("biz/item/r/list.ajax"),
                 [](const RecordedRequest& r) {
                     return FakeReply::success(JsonValue(r.json()["begin"]), QStringLiteral("好"));
                 });
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("biz/item/r/list.ajax?q=%E4%B8%AD+1")));
    request.setRawHeader("data-tenant", "t-1");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const auto [status, body] = awaitTask(fetch(nam, request, R"({"begin":20})"));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, QByteArray(R"({"success":true,"message":"好","errorCode":null,"result":20})"));

    const auto recorded = server.lastRequest(QStringLiteral("biz/item/r/list.ajax"));
    ASSERT_TRUE(recorded.has_value());
    EXPECT_EQ(recorded->method, QStringLiteral("POST"));
    EXPECT_EQ(recorded->header("Data-Tenant"), QByteArray("t-1"));
    EXPECT_EQ(recorded->queryValue(QStringLiteral("q")), QStringLiteral("中 1"));
    EXPECT_EQ(recorded->body, QByteArray(R"({"begin":20})"));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/item/r/list.ajax")), 1);
}

TEST(FakeMesServerTest, ServerStatusesAndUnknownRoutes) {
    FakeMesServer server;
    server.route(QStringLiteral("a.ajax"),
                 [](const RecordedRequest&) { return FakeReply::sessionOver({}, 103); });
    QNetworkAccessManager nam;
    auto [status, body] =
        awaitTask(fetch(nam, QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("a.ajax"))), {}));
    EXPECT_EQ(status, 298);
    EXPECT_TRUE(body.contains(R"("errorCode":103)"));
    std::tie(status, body) =
        awaitTask(fetch(nam, QNetworkRequest(QUrl(server.baseUrl() + QStringLiteral("b.ajax"))), {}));
    EXPECT_EQ(status, 404);
}

// Reads an event stream chunk by chunk, as the app's stream client will.
class StreamReader : public QObject {
public:
    StreamReader(QNetworkAccessManager& nam, const QUrl& url) {
        QNetworkRequest request(url);
        request.setTransferTimeout(0);
        reply.reset(nam.get(request));
        connect(reply.get(), &QNetworkReply::readyRead, this, [this] { received += reply->readAll(); });
        connect(reply.get(), &QNetworkReply::finished, this, [this] {
            finished = true;
            error = reply->error();
        });
    }
    std::unique_ptr<QNetworkReply> reply;
    QByteArray received;
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

TEST(FakeMesServerTest, EventStreamFramesArriveOneByOneAndACutIsSeen) {
    FakeMesServer server;
    auto stream = server.eventStream(QStringLiteral("application/g/event_stream.ajax"));
    QNetworkAccessManager nam;
    StreamReader reader(nam, QUrl(server.baseUrl() + QStringLiteral("application/g/event_stream.ajax")));
    ASSERT_TRUE(waitUntil([&] { return stream->isConnected(); }));

    stream->pushEvent("system.hello", R"({"connectionId":"c1"})");
    ASSERT_TRUE(waitUntil([&] { return reader.received.endsWith("\n\n"); }));
    EXPECT_EQ(reader.received, QByteArray("event:system.hello\ndata:{\"connectionId\":\"c1\"}\n\n"));
    EXPECT_FALSE(reader.finished);

    stream->stall();
    stream->push("data:held\n\n");
    processEventsFor(std::chrono::milliseconds(150));
    EXPECT_FALSE(reader.received.contains("held"));
    stream->stall(false);
    ASSERT_TRUE(waitUntil([&] { return reader.received.contains("held"); }));

    stream->cut();
    ASSERT_TRUE(waitUntil([&] { return reader.finished; }));
    EXPECT_NE(reader.error, QNetworkReply::NoError);
    EXPECT_EQ(stream->connectionCount(), 1);
}

TEST(FakeClockTest, RunsTimersAndSleepsInVirtualOrder) {
    FakeClock clock;
    QStringList log;
    auto late = clock.singleShot(std::chrono::milliseconds(300), [&] { log << QStringLiteral("timer300"); });
    auto cancelled =
        clock.singleShot(std::chrono::milliseconds(100), [&] { log << QStringLiteral("cancelled"); });
    cancelled.reset();
    auto sleeper = [](FakeClock& c, QStringList& l) -> QCoro::Task<> {
        co_await c.sleep(std::chrono::milliseconds(200));
        l << QStringLiteral("slept200");
        co_await c.sleep(std::chrono::seconds(60));
        l << QStringLiteral("slept60s");
    };
    startDetached(sleeper(clock, log));
    clock.advance(std::chrono::milliseconds(250));
    EXPECT_EQ(log, QStringList{QStringLiteral("slept200")});
    clock.advance(std::chrono::seconds(61));
    EXPECT_EQ(log, (QStringList{QStringLiteral("slept200"), QStringLiteral("timer300"),
                                QStringLiteral("slept60s")}));
    EXPECT_EQ(clock.elapsedMs(), 61250);
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(DetachedTaskTest, AnEscapingExceptionIsReported) {
    QStringList errors;
    setUncaughtAsyncErrorHandler([&](const QString& error, const QString&) { errors << error; });
    FakeClock clock;
    auto failing = [](FakeClock& c) -> QCoro::Task<> {
        co_await c.sleep(std::chrono::milliseconds(10));
        throw StateError(QStringLiteral("boom"));
    };
    startDetached(failing(clock));
    EXPECT_TRUE(errors.isEmpty());
    clock.advance(std::chrono::milliseconds(10));
    setUncaughtAsyncErrorHandler({});
    EXPECT_EQ(errors, QStringList{QStringLiteral("boom")});
}

TEST(AwaitTaskTest, RethrowsTheTasksException) {
    auto failing = []() -> QCoro::Task<int> {
        throw ArgumentError(QStringLiteral("bad"));
        co_return 1;
    };
    EXPECT_THROW(awaitTask(failing()), ArgumentError);
}

}  // namespace

namespace {

QCoro::Task<HttpResponse> fixtureFetch(HttpClient& client, QString path, HttpResponseType type) {
    HttpRequestOptions options;
    options.responseType = type;
    co_return co_await client.get(std::move(path), options);
}

}  // namespace

// Qt 6.4 decodes a brotli reply that expands far (8 MiB of text from a few bytes) only up to
// 4 MiB and reports no error; the client asks for replies as they are, so nothing is cut.
TEST(FakeMesServerTest, LargePlainRepliesArriveWhole) {
    FakeMesServer server;
    QByteArray body(8388608, 'a');
    for (qsizetype i = 0; i < body.size(); i += 4096)
        body[i] = char('a' + (i / 4096) % 26);  // a cut or a repeat shows in the content
    server.route(QStringLiteral("big.txt"),
                 [body](const RecordedRequest&) { return FakeReply::text(200, body); });
    FakeClock clock;
    HttpBaseOptions options;
    options.baseUrl = server.baseUrl();
    HttpClient client(options, clock);
    for (const HttpResponseType type : {HttpResponseType::plain, HttpResponseType::bytes}) {
        const HttpResponse reply =
            awaitTask(fixtureFetch(client, QStringLiteral("big.txt"), type), std::chrono::seconds(60));
        EXPECT_EQ(reply.header(QStringLiteral("content-length")), QStringLiteral("8388608"));
        EXPECT_EQ(reply.bytes.size(), body.size());
        EXPECT_TRUE(reply.bytes == body);
    }
}

TEST(FakeMesServerTest, TlsServerIsTrustedOnlyThroughItsAuthority) {
    const TestTlsIdentity tls = TestTlsIdentity::generate();
    FakeMesServer server(tls);
    ASSERT_TRUE(server.baseUrl().startsWith(QStringLiteral("https://127.0.0.1:")));
    server.route(QStringLiteral("hello.ajax"),
                 [](const RecordedRequest&) { return FakeReply::success(true); });
    FakeClock clock;
    HttpBaseOptions options;
    options.baseUrl = server.baseUrl();

    // Without the test authority the certificate is refused: verification is never skipped.
    HttpClient untrusting(options, clock);
    try {
        awaitTask(fixtureFetch(untrusting, QStringLiteral("hello.ajax"), HttpResponseType::json));
        ADD_FAILURE() << "an unknown authority was accepted";
    } catch (const HttpException& failure) {
        EXPECT_EQ(failure.kind(), HttpErrorKind::badCertificate) << failure.message().toStdString();
    }
    // A different authority does not help either.
    options.additionalCaCertificatesPem = TestTlsIdentity::generate().caCertificatePem;
    HttpClient wrongAuthority(options, clock);
    EXPECT_THROW(
        awaitTask(fixtureFetch(wrongAuthority, QStringLiteral("hello.ajax"), HttpResponseType::json)),
        HttpException);

    options.additionalCaCertificatesPem = tls.caCertificatePem;
    HttpClient trusting(options, clock);
    const HttpResponse reply =
        awaitTask(fixtureFetch(trusting, QStringLiteral("hello.ajax"), HttpResponseType::json));
    EXPECT_EQ(reply.statusCode, 200);
    EXPECT_EQ(reply.bytes, QByteArray(R"({"success":true,"message":null,"errorCode":null,"result":true})"));
}
