#include "ai_harness/adapters/provider/completed_response_check.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_client.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const JsonObject kCheckMessage{
    {"id", "msg_1"},
    {"type", "message"},
    {"status", "completed"},
    {"role", "assistant"},
    {"content", JsonArray{JsonObject{{"type", "output_text"}, {"text", "已完成"}}}}};
const JsonObject kCheckReasoning{{"id", "rs_1"}, {"type", "reasoning"}, {"summary", JsonArray{}}};

JsonObject checkBody(const QString& status, const JsonValue& output,
                     const QString& id = QStringLiteral("resp_1")) {
    return JsonObject{{"id", id}, {"status", status}, {"output", output}};
}

class CompletedResponseCheckTest : public testing::Test {
protected:
    void SetUp() override {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        client = std::make_unique<HttpClient>(options, clock);
    }

    CompletedResponseCheck::Input input(bool hook = false, bool relay = false) {
        CompletedResponseCheck::Input in;
        in.setup.responseId = QStringLiteral("resp_1");
        in.setup.usageProvider = QStringLiteral("openai-responses/c1");
        in.setup.hasRecoveryHook = hook;
        in.setup.relay = relay;
        in.endpoint = QUrl(server.baseUrl() + QStringLiteral("v1/responses/"));
        in.credentialToken = QStringLiteral("sk-check");
        in.partition = ProviderRateLimitPartition{QStringLiteral("c1"), QStringLiteral("openai-responses"),
                                                  QStringLiteral("http://127.0.0.1"), QStringLiteral("m"),
                                                  QStringLiteral("r1")};
        in.workId = QStringLiteral("work-1");
        in.outcome.providerRequestId = QStringLiteral("req-1");
        return in;
    }

    CompletedResponseCheck::Services services() {
        CompletedResponseCheck::Services s{clock, governor, cancellation, httpToken};
        s.http = client.get();
        s.recordOutcome = [this](const ProviderRequestOutcome& outcome) {
            decisions << outcome.decision + u'/' +
                             (outcome.httpStatus ? QString::number(*outcome.httpStatus) : "-");
        };
        s.captureException = [this](JsonObject fields) -> QCoro::Task<> {
            stages << fields.value(u"stage").toString();
            co_return;
        };
        s.publishItem = [this](ProviderReplayItem item) -> QCoro::Task<> {
            published << item.id();
            co_return;
        };
        return s;
    }

    // The failure as "code message", "timeout phase message", "fault evidence code", or "<auth>".
    QString failureOf(CompletedResponseCheck::Input in) {
        try {
            awaitTask(CompletedResponseCheck::run(std::move(in), services()), 10s);
        } catch (const ProviderTimeout& e) {
            return QStringLiteral("timeout ") + e.phase() + u' ' + e.message();
        } catch (const ProviderRequestFault& e) {
            return QStringLiteral("fault ") +
                   (e.evidence() == ProviderRecoveryEvidence::isolatedResponse ? "isolated " : "other ") +
                   e.code() + (e.deterministic() ? " corrected" : "");
        } catch (const ModelTurnFailure& e) {
            return e.code() + u' ' + e.message();
        } catch (const AuthenticationRejectedBeforeSemantic&) {
            return QStringLiteral("<auth>");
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
    QStringList published;
};

TEST_F(CompletedResponseCheckTest, ReadsTheStoredResponseBackByItsId) {
    server.routeJson(QStringLiteral("v1/responses/resp_1"),
                     checkBody(QStringLiteral("completed"), JsonArray{kCheckReasoning, kCheckMessage}));
    CompletedResponseCheck::Input in = input();
    in.streamedItems << completedProviderReplayItem(kCheckReasoning, 0, QStringLiteral("resp_1"),
                                                    ProviderResponsesProfile::openai);

    const ReceivedProviderResponse received =
        awaitTask(CompletedResponseCheck::run(std::move(in), services()), 10s);

    EXPECT_EQ(received.text, QStringLiteral("已完成"));
    EXPECT_EQ(received.providerResponseId, QStringLiteral("resp_1"));
    ASSERT_EQ(received.replayItems.size(), 2);
    EXPECT_EQ(received.replayItems.at(0).id(), QStringLiteral("rs_1"));
    EXPECT_EQ(received.replayItems.at(1).id(), QStringLiteral("msg_1"));
    EXPECT_EQ(published, QStringList{QStringLiteral("msg_1")});  // the streamed item is not published again
    EXPECT_EQ(decisions, QStringList{QStringLiteral("statusCheck/200")});
    const auto request = server.lastRequest(QStringLiteral("v1/responses/resp_1"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, QStringLiteral("GET"));
    EXPECT_EQ(request->header("Authorization"), QByteArray("Bearer sk-check"));
    EXPECT_EQ(request->header("Accept"), QByteArray("application/json"));
}

TEST_F(CompletedResponseCheckTest, RepliesThatGiveNoResponse) {
    struct Case {
        const char* name;
        FakeReply reply;
        bool hook;
        const char* failure;
        const char* decision;  // null: nothing is recorded
        QStringList stages;    // the exception records
    };
    const Case cases[] = {
        {"other id",
         FakeReply::json(checkBody("completed", JsonArray{kCheckMessage}, "resp_2")),
         false,
         "provider_protocol_error Provider 状态响应无效。",
         "provider_protocol_error/200",
         {}},
        {"queued",
         FakeReply::json(checkBody("queued", JsonArray{})),
         false,
         "timeout status_pending Provider 响应尚未完成。",
         "provider_timeout/200",
         {"status_response_error", "status_timeout"}},
        {"empty output",
         FakeReply::json(checkBody("completed", JsonArray{})),
         false,
         "provider_protocol_error Provider 完成响应缺少完整输出。",
         "provider_protocol_error/200",
         {}},
        {"empty output under recovery",
         FakeReply::json(checkBody("completed", JsonArray{})),
         true,
         "fault isolated provider_protocol_error corrected",
         nullptr,
         {}},
        {"failed under recovery",
         FakeReply::json(checkBody("failed", JsonArray{})),
         true,
         "fault isolated provider_response_incomplete corrected",
         "provider_response_incomplete/200",
         {"status_response_error"}},
        {"gateway timeout",
         FakeReply::text(504, "slow"),
         false,
         "timeout status_http Provider 状态核对上游超时。",
         "provider_timeout/504",
         {"status_http_error"}},
        {"credential", FakeReply::text(401, "no"), false, "<auth>", nullptr, {"status_http_error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        decisions.clear();
        stages.clear();
        server.route(QStringLiteral("v1/responses/resp_1"),
                     [reply = c.reply](const RecordedRequest&) { return reply; });
        EXPECT_EQ(failureOf(input(c.hook)), QString::fromUtf8(c.failure));
        EXPECT_EQ(decisions, c.decision ? QStringList{QString::fromUtf8(c.decision)} : QStringList{});
        EXPECT_EQ(stages, c.stages);
        clock.advance(10s);  // past the governor's spacing
    }
}

TEST_F(CompletedResponseCheckTest, RelayedCheckWithoutRelayRequestIdSendsNothing) {
    EXPECT_EQ(failureOf(input(false, true)),
              QStringLiteral("provider_response_incomplete 转发请求身份缺失，无法核对响应。"));
    EXPECT_EQ(decisions, QStringList{QStringLiteral("provider_response_incomplete/-")});
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CompletedResponseCheckTest, CancelledTurnIsNotAdmitted) {
    cancellation.cancel();
    EXPECT_EQ(failureOf(input()), QStringLiteral("cancelled 请求已取消。"));
    EXPECT_EQ(decisions, QStringList{QStringLiteral("status_check_cancelled/-")});
    EXPECT_TRUE(server.requests().isEmpty());
}

}  // namespace
