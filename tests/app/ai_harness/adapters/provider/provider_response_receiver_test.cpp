#include "ai_harness/adapters/provider/provider_response_receiver.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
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
        {"server error", FakeReply::text(500, "busy"), "retryable provider_http_500", {}},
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

}  // namespace
