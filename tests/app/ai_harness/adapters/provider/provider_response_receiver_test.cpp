#include "ai_harness/adapters/provider/provider_response_receiver.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_direct_attempt.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_client.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class ProviderResponseReceiverTest : public testing::Test {
protected:
    void SetUp() override {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        client = std::make_unique<HttpClient>(options, clock);
    }

    ProviderResponseReceiver::Input input() {
        ProviderResponseReceiver::Input in;
        in.body = JsonObject{{"model", "m"}, {"stream", true}};
        in.endpoint = QUrl(server.baseUrl() + QStringLiteral("v1/responses"));
        in.credentialToken = QStringLiteral("sk-direct");
        in.partition = ProviderRateLimitPartition{QStringLiteral("c1"), QStringLiteral("openai-responses"),
                                                  QStringLiteral("http://127.0.0.1"), QStringLiteral("m"),
                                                  QStringLiteral("r1")};
        in.workId = QStringLiteral("work-1");
        in.phaseName = QStringLiteral("initialResponse");
        in.outcome.providerRequestId = QStringLiteral("req-1");
        in.stream.providerRequestId = QStringLiteral("req-1");
        in.stream.usageProvider = QStringLiteral("openai-responses/c1");
        in.callbacks.onException = [this](JsonObject fields) -> QCoro::Task<> {
            stages << fields.value(u"stage").toString();
            co_return;
        };
        return in;
    }

    ProviderResponseReceiver::Services services() {
        ProviderResponseReceiver::Services s{clock, governor, cancellation, httpToken, *client};
        s.recordOutcome = [this](const ProviderRequestOutcome& outcome) {
            decisions << outcome.decision + u'/' +
                             (outcome.httpStatus ? QString::number(*outcome.httpStatus) : "-");
        };
        return s;
    }

    QString failureOf() {
        try {
            awaitTask(ProviderResponseReceiver::receive(input(), services()), 10s);
        } catch (const ModelTurnFailure& e) {
            return e.code() + u' ' + e.message();
        } catch (const RetryableBeforeSemantic& e) {
            return QStringLiteral("retryable ") + e.code();
        }
        return QStringLiteral("<none>");
    }

    FakeMesServer server;
    FakeClock clock;
    AdaptiveProviderRequestGovernor governor{clock, {}};
    TurnCancellationToken cancellation;
    HttpCancelToken httpToken;
    std::unique_ptr<HttpClient> client;
    QStringList decisions;
    QStringList stages;
};

TEST_F(ProviderResponseReceiverTest, PostsTheBodyAndReadsTheEventStream) {
    auto channel = server.eventStream(QStringLiteral("v1/responses"));
    channel->setReplyHeaders({{"Content-Type", "Text/Event-Stream; charset=utf-8"}});
    channel->push(
        "data: {\"type\":\"response.created\",\"response\":{\"id\":\"resp_1\"}}\n\n"
        "data: {\"type\":\"response.output_text.delta\",\"delta\":\"好\"}\n\n"
        "data: "
        "{\"type\":\"response.completed\",\"response\":{\"id\":\"resp_1\",\"status\":\"completed\"}}\n\n");
    channel->finish();

    const ReceivedProviderResponse received =
        awaitTask(ProviderResponseReceiver::receive(input(), services()), 10s);

    EXPECT_EQ(received.text, QStringLiteral("好"));
    EXPECT_EQ(received.providerResponseId, QStringLiteral("resp_1"));
    EXPECT_EQ(decisions, QStringList{QStringLiteral("initialResponse/200")});
    const auto request = server.lastRequest(QStringLiteral("v1/responses"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, QStringLiteral("POST"));
    EXPECT_EQ(request->header("Authorization"), QByteArray("Bearer sk-direct"));
    EXPECT_EQ(request->header("Accept"), QByteArray("text/event-stream"));
    EXPECT_EQ(request->json(), JsonValue(JsonObject{{"model", "m"}, {"stream", true}}));
}

TEST_F(ProviderResponseReceiverTest, RepliesThatAreNotRead) {
    struct Case {
        const char* name;
        FakeReply reply;
        const char* failure;
        QStringList stages;
    };
    const Case cases[] = {
        {"gateway page",
         FakeReply::text(200, "<html></html>", "text/html"),
         "provider_protocol_error Provider 返回了网页而非模型响应，请检查模型服务地址和网关配置。",
         {"unexpected_content_type"}},
        {"json instead of a stream",
         FakeReply::json(JsonObject{{"id", "x"}}),
         "provider_protocol_error Provider 返回了无效的流式响应。",
         {"unexpected_content_type"}},
        {"server error", FakeReply::text(500, "busy"), "retryable provider_http_500", {"http_error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decisions.clear();
        stages.clear();
        server.route(QStringLiteral("v1/responses"),
                     [reply = c.reply](const RecordedRequest&) { return reply; });
        const QString failure = failureOf();
        if (QByteArrayView(c.failure).startsWith("retryable"))
            EXPECT_TRUE(failure.startsWith(QStringLiteral("retryable "))) << failure.toStdString();
        else
            EXPECT_EQ(failure, QString::fromUtf8(c.failure));
        EXPECT_EQ(decisions.size(), 1);
        EXPECT_EQ(stages, c.stages);
        clock.advance(10s);
    }
}

TEST_F(ProviderResponseReceiverTest, CancelledBeforeAdmissionSendsNothing) {
    cancellation.cancel();
    EXPECT_EQ(failureOf(), QStringLiteral("cancelled 请求已取消。"));
    EXPECT_EQ(decisions, QStringList{QStringLiteral("cancelled_before_send/-")});
    EXPECT_TRUE(server.requests().isEmpty());
}

// A stream cut after the provider named its response, without a recovery controller.
TEST_F(ProviderResponseReceiverTest, CutStreamIsReadBackByIdOnlyWhereResponsesAreStored) {
    for (const auto profile : {ProviderResponsesProfile::openai, ProviderResponsesProfile::deepseek}) {
        SCOPED_TRACE(static_cast<int>(profile));
        server.clearRequests();
        auto channel = server.eventStream(QStringLiteral("v1/responses"));
        channel->push(
            "data: {\"type\":\"response.created\",\"response\":{\"id\":\"resp_1\"}}\n\n"
            "data: {\"type\":\"response.reasoning_text.delta\",\"delta\":\"x\"}\n\n");
        server.routeJson(
            QStringLiteral("v1/responses/resp_1"),
            JsonObject{
                {"id", "resp_1"},
                {"status", "completed"},
                {"output", JsonArray{JsonObject{{"id", "msg_1"},
                                                {"type", "message"},
                                                {"status", "completed"},
                                                {"role", "assistant"},
                                                {"content", JsonArray{JsonObject{{"type", "output_text"},
                                                                                 {"text", "读回"}}}}}}}});
        ProviderResponseReceiver::Input send = input();
        send.stream.profile = profile;
        send.callbacks.onReasoningDelta = [channel](const QString&) { channel->cut(); };
        CompletedResponseCheck::Input check;
        check.setup.usageProvider = QStringLiteral("openai-responses/c1");
        check.endpoint = send.endpoint;
        check.credentialToken = send.credentialToken;
        check.partition = send.partition;
        check.workId = send.workId;
        CompletedResponseCheck::Services checkServices{clock, governor, cancellation, httpToken,
                                                       client.get()};

        // The read-back waits for the governor's spacing after the POST: time runs while it waits.
        auto state = std::make_shared<test_wait_detail::AwaitState<ReceivedProviderResponse>>();
        auto runner = test_wait_detail::awaitRunner<ReceivedProviderResponse>(
            ProviderDirectAttempt::run(std::move(send), services(), std::move(check), checkServices), state);
        for (int step = 0; step < 200 && !state->done; ++step) {
            processEventsFor(10ms);
            clock.advance(500ms);
        }
        ASSERT_TRUE(state->done);
        QString outcome;
        try {
            if (state->error)
                std::rethrow_exception(state->error);
            outcome = QStringLiteral("read ") + state->value->text;
        } catch (const ProviderRequestFault& e) {
            outcome = QStringLiteral("fault ") + e.code() + u' ' + e.message() + u' ' +
                      e.responseId().value_or("-");
        } catch (const ModelTurnFailure& e) {
            outcome = e.code() + u' ' + e.message();
        }
        if (profile == ProviderResponsesProfile::openai) {
            EXPECT_EQ(outcome, QStringLiteral("read 读回")) << outcome.toStdString();
            EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses/resp_1")), 1);
        } else {
            EXPECT_EQ(
                outcome,
                QStringLiteral("fault provider_response_incomplete 原响应仍未确认，等待可核对条件。 resp_1"));
            EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses/resp_1")), 0);
        }
        EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses")), 1);  // never sent again
        clock.advance(10s);
    }
}

}  // namespace
