#include "ai_harness/adapters/provider/provider_request_dispatch.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>

namespace {

using namespace std::chrono_literals;
using Route = ProviderRequestDispatch::ReplyRoute;

TEST(ProviderRequestDispatchTest, RepliesAreRoutedBySizeStatusAndContentType) {
    struct Case {
        const char* name;
        int status;
        HttpHeaders headers;
        bool hasBody;
        Route route;
    };
    const QString sse = QStringLiteral("text/event-stream");
    const Case cases[] = {
        {"event stream", 200, {{"Content-Type", sse}}, true, Route::eventStream},
        {"mixed case with a charset",
         200,
         {{"content-type", QStringLiteral("Text/Event-Stream; charset=utf-8")}},
         true,
         Route::eventStream},
        {"length at the limit",
         200,
         {{"Content-Type", sse}, {"Content-Length", "8388608"}},
         true,
         Route::eventStream},
        {"one byte over the limit",
         200,
         {{"Content-Type", sse}, {"Content-Length", "8388609"}},
         true,
         Route::oversized},
        {"over the limit on a 500", 500, {{"Content-Length", "8388609"}}, true, Route::oversized},
        {"more digits than 64 bits hold",
         200,
         {{"Content-Type", sse}, {"Content-Length", "123456789012345678901234567890"}},
         true,
         Route::oversized},
        {"length that is not a number",
         200,
         {{"Content-Type", sse}, {"Content-Length", "-9999999999"}},
         true,
         Route::eventStream},
        {"html page",
         200,
         {{"Content-Type", "text/html; charset=utf-8"}},
         true,
         Route::unexpectedContentType},
        {"json", 200, {{"Content-Type", "application/json"}}, true, Route::unexpectedContentType},
        {"no content type", 200, {}, true, Route::unexpectedContentType},
        {"201 with an event stream", 201, {{"Content-Type", sse}}, true, Route::errorReply},
        {"200 without a body", 200, {{"Content-Type", sse}}, false, Route::errorReply},
        {"429", 429, {{"Content-Type", "application/json"}}, true, Route::errorReply},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProviderRequestDispatch::routeReply(c.status, c.headers, c.hasBody), c.route) << c.name;
}

TEST(ProviderRequestDispatchTest, FailureTexts) {
    const ModelTurnFailure oversized = ProviderRequestDispatch::oversizedFailure();
    EXPECT_EQ(oversized.code(), QStringLiteral("provider_protocol_error"));
    EXPECT_EQ(oversized.message(), QStringLiteral("Provider 响应超过安全大小限制。"));
    const ModelTurnFailure html =
        ProviderRequestDispatch::unexpectedContentTypeFailure(QStringLiteral("TEXT/HTML"));
    EXPECT_EQ(html.code(), QStringLiteral("provider_protocol_error"));
    EXPECT_EQ(html.message(),
              QStringLiteral("Provider 返回了网页而非模型响应，请检查模型服务地址和网关配置。"));
    for (const QString& type : {QStringLiteral("application/json"), QString()}) {
        const ModelTurnFailure other = ProviderRequestDispatch::unexpectedContentTypeFailure(type);
        EXPECT_EQ(other.code(), QStringLiteral("provider_protocol_error"));
        EXPECT_EQ(other.message(), QStringLiteral("Provider 返回了无效的流式响应。")) << type.toStdString();
    }
}

TEST(ProviderRequestDispatchTest, RelayMetadata) {
    ProviderRequestDispatch::RelayMetadataInput input;
    input.attemptId = QStringLiteral("a2");
    input.offeringId = QStringLiteral("o1");
    input.connectionId = QStringLiteral("c1");
    input.requestWorkId = QStringLiteral("w1");
    input.previousAttemptId = QStringLiteral("a1");

    // A first attempt: defaults, no link to an earlier attempt.
    EXPECT_EQ(ProviderRequestDispatch::relayMetadata(input).toJson(), (JsonObject{{"attemptId", "a2"},
                                                                                  {"offeringId", "o1"},
                                                                                  {"connectionId", "c1"},
                                                                                  {"purpose", "chat"},
                                                                                  {"agentRole", "root"},
                                                                                  {"workId", "w1"}}));

    // An automatic retry names the attempt it retries.
    input.automaticRetry = true;
    EXPECT_EQ(ProviderRequestDispatch::relayMetadata(input).retryOfAttemptId, QStringLiteral("a1"));

    // The recovery record's link wins; the source's fields replace the defaults.
    input.recordRetryOfAttemptId = QStringLiteral("a0");
    input.compaction = true;
    input.source = ProviderRequestDispatch::RelayMetadataSource{QStringLiteral("subagent"),
                                                                QStringLiteral("w9"), QStringLiteral("t1"),
                                                                QStringLiteral("w0"), QStringLiteral("w8")};
    EXPECT_EQ(ProviderRequestDispatch::relayMetadata(input).toJson(),
              (JsonObject{{"attemptId", "a2"},
                          {"offeringId", "o1"},
                          {"connectionId", "c1"},
                          {"purpose", "compaction"},
                          {"agentRole", "subagent"},
                          {"workId", "w9"},
                          {"turnId", "t1"},
                          {"rootWorkId", "w0"},
                          {"parentWorkId", "w8"},
                          {"retryOfAttemptId", "a0"}}));
}

TEST(ProviderRequestDispatchTest, ClientFailureOutcomes) {
    const HttpRequest request;
    const HttpException timeout(HttpErrorKind::connectionTimeout, request, QStringLiteral("t"));
    const HttpException refused(HttpErrorKind::connectionError, request, QStringLiteral("r"));
    const HttpException cancel(HttpErrorKind::cancel, request, QStringLiteral("c"));
    const HttpException unknown(HttpErrorKind::unknown, request, QStringLiteral("u"));
    struct Case {
        const HttpException* failure;
        bool turnCancelled;
        const char* decision;
        bool retryable;
    };
    const Case cases[] = {
        {&timeout, false, "network_error", true}, {&refused, false, "network_error", true},
        {&refused, true, "cancelled", false},     {&cancel, true, "cancelled", false},
        {&cancel, false, "client_error", false},  {&unknown, false, "client_error", false},
    };
    for (const Case& c : cases) {
        const auto outcome = ProviderRequestDispatch::clientFailureOutcome(*c.failure, c.turnCancelled);
        EXPECT_EQ(outcome.decision, QString::fromLatin1(c.decision)) << c.failure->message().toStdString();
        EXPECT_EQ(outcome.retryable, c.retryable) << c.failure->message().toStdString();
    }
}

// A post that answers when the test says so, and fails as the client does once cancelled.
struct ProviderDispatchPendingPost {
    HttpCancelToken token;
    std::shared_ptr<QPromise<int>> answer = std::make_shared<QPromise<int>>();
    int cancelledWith = 0;

    QCoro::Task<HttpResponse> run() {
        answer->start();
        token.addListener([promise = answer] {
            if (!promise->future().isFinished()) {
                promise->addResult(-1);
                promise->finish();
            }
        });
        QFuture<int> future = answer->future();
        const int status = co_await future;
        if (status < 0)
            throw HttpException(HttpErrorKind::cancel, HttpRequest(), token.reason());
        HttpResponse response;
        response.statusCode = status;
        co_return response;
    }
    void reply(int status) {
        answer->addResult(status);
        answer->finish();
    }
};

TEST(ProviderRequestDispatchTest, HeadersWithinSixtySeconds) {
    FakeClock clock;
    {
        ProviderDispatchPendingPost post;
        auto waiting = std::make_shared<std::optional<HttpResponse>>();
        auto failed = std::make_shared<std::exception_ptr>();
        auto run = [](QCoro::Task<HttpResponse> task, std::shared_ptr<std::optional<HttpResponse>> out,
                      std::shared_ptr<std::exception_ptr> error) -> QCoro::Task<> {
            try {
                out->emplace(co_await std::move(task));
            } catch (...) {
                *error = std::current_exception();
            }
        };
        auto runner =
            run(ProviderRequestDispatch::awaitReplyHeaders(post.run(), clock, post.token), waiting, failed);
        clock.advance(59999ms);
        processEventsFor(5ms);
        EXPECT_FALSE(post.token.isCancelled());
        clock.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return *failed != nullptr; }));
        EXPECT_EQ(post.token.reason(), QStringLiteral("provider connection timeout"));
        try {
            std::rethrow_exception(*failed);
        } catch (const ProviderTimeout& e) {
            EXPECT_EQ(e.code(), QStringLiteral("provider_timeout"));
            EXPECT_EQ(e.message(), QStringLiteral("Provider 等待响应头超时。"));
            EXPECT_EQ(e.phase(), QStringLiteral("response_headers"));
        } catch (...) {
            ADD_FAILURE() << "not a header time-out";
        }
    }
    {
        // Headers in time: the reply, and the timer never cancels afterwards.
        ProviderDispatchPendingPost post;
        auto task = ProviderRequestDispatch::awaitReplyHeaders(post.run(), clock, post.token);
        clock.advance(30000ms);
        post.reply(200);
        EXPECT_EQ(awaitTask(std::move(task)).statusCode, 200);
        clock.advance(60000ms);
        EXPECT_FALSE(post.token.isCancelled());
    }
    {
        // The turn cancelled the request first: its own failure, not a time-out.
        ProviderDispatchPendingPost post;
        auto task = ProviderRequestDispatch::awaitReplyHeaders(post.run(), clock, post.token);
        post.token.cancel(QStringLiteral("turn cancelled"));
        clock.advance(60000ms);
        EXPECT_THROW(awaitTask(std::move(task)), HttpException);
        EXPECT_EQ(post.token.reason(), QStringLiteral("turn cancelled"));
    }
}

TEST(ProviderRequestDispatchTest, StatusCheckHeadersTimeOutWithTheirOwnText) {
    FakeClock clock;
    ProviderDispatchPendingPost post;
    auto task = ProviderRequestDispatch::awaitReplyHeaders(post.run(), clock, post.token, 60000ms,
                                                           QStringLiteral("Provider 状态核对响应头超时。"),
                                                           QStringLiteral("status_headers"));
    clock.advance(60000ms);
    try {
        awaitTask(std::move(task));
        ADD_FAILURE() << "no time-out";
    } catch (const ProviderTimeout& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Provider 状态核对响应头超时。"));
        EXPECT_EQ(e.phase(), QStringLiteral("status_headers"));
    }
    EXPECT_TRUE(post.token.isCancelled());
}

class ProviderRequestDispatchRelayTest : public testing::Test {
protected:
    void SetUp() override {
        server.route(QStringLiteral("agent/relay/cancel.ajax"),
                     [](const RecordedRequest&) { return FakeReply::json(JsonObject{}); });
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        options.headers.set(QStringLiteral("Cookie"), QStringLiteral("JSESSIONID=abc"));
        app = std::make_unique<HttpClient>(options, clock);
        transport = RelaySessionTransport::fromMesDio(
            *app, [] { return true; }, [] {}, MesResponseClassifier::withoutAction());
    }

    std::shared_ptr<RelayAttempt> begin() {
        AiMetadata metadata;
        metadata.attemptId = RelaySessionTransport::newRelayAttemptId();
        return transport->begin(metadata, HttpCancelToken());
    }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<HttpClient> app;
    std::unique_ptr<RelaySessionTransport> transport;
};

TEST_F(ProviderRequestDispatchRelayTest, FailedAttemptIsCancelledOnlyWithoutController) {
    const auto withController = begin();
    ProviderRequestDispatch::settleFailedRelayAttempt(*withController, true);
    EXPECT_TRUE(withController->completed());
    EXPECT_FALSE(withController->cancelled());
    processEventsFor(50ms);
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/cancel.ajax")), 0);

    const auto without = begin();
    ProviderRequestDispatch::settleFailedRelayAttempt(*without, false);
    EXPECT_TRUE(without->completed());
    EXPECT_TRUE(without->cancelled());
    ASSERT_TRUE(
        waitUntil([&] { return server.requestCount(QStringLiteral("agent/relay/cancel.ajax")) == 1; }));
}

}  // namespace
