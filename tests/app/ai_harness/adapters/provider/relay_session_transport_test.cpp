#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "dao/http_client.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace {

using namespace std::chrono_literals;

class RelaySessionTransportTest : public testing::Test {
protected:
    void SetUp() override {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        options.headers.set(QStringLiteral("Cookie"), QStringLiteral("JSESSIONID=abc"));
        options.headers.set(QStringLiteral("Data-Tenant"), QStringLiteral("t1"));
        options.headers.set(QStringLiteral("X-Other"), QStringLiteral("no"));
        app = std::make_unique<HttpClient>(options, clock);
        transport = make(*app);
    }

    std::unique_ptr<RelaySessionTransport> make(const HttpClient& client) {
        return RelaySessionTransport::fromMesDio(
            client, [this] { return current; }, [this] { ++billingNotices; },
            MesResponseClassifier::withoutAction());
    }

    QString failureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const ModelTurnFailure& e) {
            return e.code() + u' ' + e.message();
        }
        return QStringLiteral("<none>");
    }

    AiMetadata metadata(const QString& workId = QStringLiteral("w1")) {
        AiMetadata m;
        m.attemptId = RelaySessionTransport::newRelayAttemptId();
        m.workId = workId;
        m.purpose = QStringLiteral("chat");
        return m;
    }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<HttpClient> app;
    std::unique_ptr<RelaySessionTransport> transport;
    bool current = true;
    int billingNotices = 0;
};

TEST_F(RelaySessionTransportTest, PathsHeadersAndMetadata) {
    server.route(QStringLiteral("agent/relay/decision.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonObject{{"ok", true}});
    });
    HttpCancelToken token;
    const auto attempt = transport->begin(metadata(), token);
    const HttpResponse reply = awaitTask(attempt->post(QStringLiteral("/agent/relay/decision.ajax"),
                                                       JsonObject{{"q", 1}}, HttpResponseType::json));
    EXPECT_EQ(reply.statusCode, 200);
    const auto sent = server.lastRequest(QStringLiteral("agent/relay/decision.ajax"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->header("Cookie"), "JSESSIONID=abc");
    EXPECT_EQ(sent->header("X-QUM-Metadata"), attempt->metadataJson().toUtf8());
    EXPECT_EQ(sent->header("Accept"), "application/json");
    EXPECT_EQ(sent->header("User-Platform"), "windows");
    EXPECT_EQ(sent->header("Data-Tenant"), "t1");
    EXPECT_FALSE(sent->hasHeader("X-Other"));
    EXPECT_EQ(attempt->metadataJson(), QStringLiteral(R"({"attemptId":")") + attempt->attemptId() +
                                           QStringLiteral(R"(","purpose":"chat","workId":"w1"})"));
    attempt->complete();

    const int before = server.requests().size();
    EXPECT_EQ(failureOf([&] {
                  awaitTask(transport->request(QStringLiteral("agent/relay/other.ajax"), token, {}));
              }),
              QStringLiteral("provider_client_error 转发路径无效。"));
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(RelaySessionTransportTest, MetadataBounds) {
    AiMetadata m = metadata();
    const QString base = JsonWriter::write(m.toJson());
    m.workId = *m.workId + QString(2048 - base.size(), u'w');
    EXPECT_NO_THROW(transport->begin(m, HttpCancelToken())->complete());
    m.workId = *m.workId + u'w';
    EXPECT_EQ(failureOf([&] { transport->begin(m, HttpCancelToken()); }),
              QStringLiteral("provider_client_error 转发关联信息无效。"));
    EXPECT_EQ(failureOf([&] { transport->begin(metadata(QStringLiteral("工单")), HttpCancelToken()); }),
              QStringLiteral("provider_client_error 转发关联信息无效。"));
}

TEST_F(RelaySessionTransportTest, WithoutCookieNothingIsSent) {
    HttpBaseOptions options;
    options.baseUrl = server.baseUrl();
    HttpClient bare(options, clock);
    auto cookieless = make(bare);
    EXPECT_EQ(failureOf([&] { awaitTask(cookieless->status(QStringLiteral("a1"), HttpCancelToken())); }),
              QStringLiteral("mes_session_expired 登录会话已失效，请重新登录。"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RelaySessionTransportTest, CancelIsSentOnceAndNeverAfterCompletion) {
    server.route(QStringLiteral("agent/relay/cancel.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(JsonObject{}); });
    HttpCancelToken token;
    const auto attempt = transport->begin(metadata(), token);
    token.cancel(QStringLiteral("turn cancelled"));
    token.cancel(QStringLiteral("again"));
    attempt->cancel();
    ASSERT_TRUE(
        waitUntil([&] { return server.requestCount(QStringLiteral("agent/relay/cancel.ajax")) == 1; }));
    processEventsFor(50ms);
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/cancel.ajax")), 1);
    EXPECT_EQ(server.lastRequest(QStringLiteral("agent/relay/cancel.ajax"))->json(),
              JsonValue(JsonObject{{"attemptId", attempt->attemptId()}}));
    EXPECT_FALSE(server.lastRequest(QStringLiteral("agent/relay/cancel.ajax"))->hasHeader("X-QUM-Metadata"));

    HttpCancelToken second;
    const auto finished = transport->begin(metadata(), second);
    finished->complete();
    second.cancel();
    processEventsFor(50ms);
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/cancel.ajax")), 1);
}

TEST_F(RelaySessionTransportTest, UnansweredCancelIsAbandonedAfterTwoSeconds) {
    auto silent = server.eventStream(QStringLiteral("agent/relay/cancel.ajax"));
    silent->stall();
    HttpCancelToken token;
    const auto attempt = transport->begin(metadata(), token);
    token.cancel();
    ASSERT_TRUE(waitUntil([&] { return silent->isConnected(); }));
    clock.advance(1999ms);
    processEventsFor(30ms);
    EXPECT_TRUE(silent->isConnected());
    clock.advance(1ms);
    EXPECT_TRUE(waitUntil([&] { return !silent->isConnected(); }));
}

TEST_F(RelaySessionTransportTest, Status) {
    server.route(QStringLiteral("agent/relay/status.ajax"), [](const RecordedRequest& request) {
        const QString id = request.queryValue(QStringLiteral("attemptId"));
        if (id == u"missing")
            return FakeReply::json(JsonObject{{"code", "request_not_found"}}, 404);
        if (id == u"list")
            return FakeReply::json(JsonArray{1});
        if (id == u"bad")
            return FakeReply::json(JsonObject{{"requestState", 3}});
        return FakeReply::json(JsonObject{{"requestId", "r1"},
                                          {"attemptId", id},
                                          {"requestState", "succeeded"},
                                          {"responseQueryAvailable", true},
                                          {"totalFee", "0.12000000"}});
    });
    const AiStatus status = awaitTask(transport->status(QStringLiteral("a1"), HttpCancelToken()));
    EXPECT_EQ(status.requestId, QStringLiteral("r1"));
    EXPECT_EQ(status.responseQueryAvailable, true);
    EXPECT_EQ(status.totalFee, QStringLiteral("0.12000000"));
    EXPECT_EQ(failureOf([&] { awaitTask(transport->status(QStringLiteral("missing"), HttpCancelToken())); }),
              QStringLiteral("relay_attempt_unknown 原模型请求状态尚未证实，请等待核对。"));
    EXPECT_EQ(failureOf([&] { awaitTask(transport->status(QStringLiteral("list"), HttpCancelToken())); }),
              QStringLiteral("relay_status_invalid 原转发请求状态无效。"));
    EXPECT_EQ(failureOf([&] { awaitTask(transport->status(QStringLiteral("bad"), HttpCancelToken())); }),
              QStringLiteral("relay_status_invalid 原转发请求状态无效。"));
}

TEST_F(RelaySessionTransportTest, FailureMapping) {
    const auto mapped = [&](std::optional<int> status, const QString& json) -> QString {
        const ModelTurnFailure f =
            transport->failure(status, json.isEmpty() ? JsonValue() : JsonReader::parse(json));
        EXPECT_EQ(f.retryable(), false);
        return f.code();
    };
    struct Case {
        std::optional<int> status;
        QString body;
        QString code;
    } cases[] = {
        {401, R"({"code":"rate_limited"})", "mes_session_expired"},
        {400, R"({"code":"session_expired"})", "mes_session_expired"},
        {403, R"({"code":"access_denied"})", "mes_access_denied"},
        {502,
         R"({"code":"upstream_error","upstreamError":{"code":"context_length_exceeded","http_status":400}})",
         "provider_context_length_exceeded"},
        {502,
         R"({"code":"upstream_error","upstreamError":{"code":"context_length_exceeded","http_status":500}})",
         "relay_upstream_error"},
        {std::nullopt,
         R"({"code":"upstream_error","upstreamError":{"code":"maximum_context_length_exceeded"}})",
         "provider_context_length_exceeded"},
        {502, R"({"code":"upstream_error","upstreamError":{"code":"context_length_exceeded"}})",
         "relay_upstream_error"},
        {409, R"({"code":"request_cancelled"})", "cancelled"},
        {402, R"({"code":"insufficient_balance"})", "insufficient_balance"},
        {429, R"({"code":"rate_limited"})", "relay_rate_limited"},
        {500, R"({"code":"settlement_failed"})", "settlement_failed"},
        {500, R"({"code":"mystery"})", "relay_request_failed"},
        {std::nullopt, "", "relay_request_failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mapped(c.status, c.body), c.code) << c.body.toStdString();
}

TEST_F(RelaySessionTransportTest, DisposeRetiresEverything) {
    HttpCancelToken token;
    const auto attempt = transport->begin(metadata(), token);
    transport->reportBillingFailure();
    EXPECT_EQ(billingNotices, 1);
    transport->dispose();
    transport->dispose();
    EXPECT_EQ(token.reason(), QStringLiteral("identity retired"));
    EXPECT_TRUE(attempt->completed());
    processEventsFor(30ms);
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/cancel.ajax")), 0);
    EXPECT_EQ(failureOf([&] { transport->begin(metadata(), HttpCancelToken()); }),
              QStringLiteral("cancelled 登录上下文已失效。"));
    transport->reportBillingFailure();
    EXPECT_EQ(billingNotices, 1);

    auto other = make(*app);
    current = false;
    EXPECT_EQ(failureOf([&] { other->begin(metadata(), HttpCancelToken()); }),
              QStringLiteral("cancelled 登录上下文已失效。"));
}

TEST_F(RelaySessionTransportTest, AttemptIdsAreVersionFourUuids) {
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    const QString a = RelaySessionTransport::newRelayAttemptId();
    const QString b = RelaySessionTransport::newRelayAttemptId();
    EXPECT_NE(a, b);
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
}

}  // namespace
