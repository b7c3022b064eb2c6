#include "demo_agent_provider_routes.h"
#include "ai_harness/adapters/decision/decision_protocol.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/model_turn_response_envelope.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_client.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

// The demo server's scripted model, reached the way the agent reaches it: through the relay
// transport with the session cookie, read by the provider's event reader.
class DemoAgentProviderRoutesTest : public testing::Test {
protected:
    void SetUp() override {
        installDemoAgentProviderRoutes(server, [](const RecordedRequest& request) {
            return request.header("Cookie") == "JSESSIONID=demo-session";
        });
        app = client(QStringLiteral("JSESSIONID=demo-session"));
        transport = RelaySessionTransport::fromMesDio(
            *app, [] { return true; }, [] {}, MesResponseClassifier::withoutAction());
    }

    std::unique_ptr<HttpClient> client(const QString& cookie) {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        options.headers.set(QStringLiteral("Cookie"), cookie);
        return std::make_unique<HttpClient>(options, clock);
    }

    AiMetadata metadata(const QString& purpose = QStringLiteral("chat")) {
        AiMetadata m;
        m.attemptId = RelaySessionTransport::newRelayAttemptId();
        m.connectionId = QStringLiteral("demo-relay-connection");
        m.purpose = purpose;
        m.workId = QStringLiteral("w1");
        return m;
    }

    // One model request read to its end; the attempt id is kept for the status check.
    ReceivedProviderResponse respond(const JsonArray& input, QString* attemptId = nullptr) {
        HttpCancelToken token;
        const auto attempt = transport->begin(metadata(), token);
        if (attemptId)
            *attemptId = attempt->attemptId();
        const JsonObject body{{"model", "demo-model"}, {"input", input}, {"stream", true}};
        const HttpResponse reply = awaitTask(
            attempt->post(QStringLiteral("agent/relay/responses.ajax"), body, HttpResponseType::stream));
        EXPECT_EQ(reply.statusCode, 200);
        EXPECT_TRUE(
            reply.header(QStringLiteral("Content-Type")).startsWith(QStringLiteral("text/event-stream")));
        ResponseStreamReader::Setup setup;
        setup.relay = true;
        setup.streamsText = true;
        setup.providerRequestId = attempt->attemptId();
        setup.usageProvider = QStringLiteral("openai-responses/demo-relay-connection");
        setup.relayFailure = [this](std::optional<int> status, const JsonValue& body) {
            return transport->failure(status, body);
        };
        ResponseStreamCallbacks callbacks;
        callbacks.onTextDelta = [this](const QString& piece) { shown += piece; };
        ResponseStreamContext context;
        context.clock = &clock;
        context.turnToken = &turn;
        context.httpCancelToken = &token;
        const ReceivedProviderResponse response =
            awaitTask(readProviderResponse(reply.stream, setup, callbacks, context));
        attempt->complete();
        return response;
    }

    static JsonObject userMessage(const QString& text) {
        return JsonObject{{"role", "user"},
                          {"content", JsonArray{JsonObject{{"type", "input_text"}, {"text", text}}}}};
    }

    FakeMesServer server;
    FakeClock clock;
    TurnCancellationToken turn;
    std::unique_ptr<HttpClient> app;
    std::unique_ptr<RelaySessionTransport> transport;
    QString shown;
};

TEST_F(DemoAgentProviderRoutesTest, TextTurnAndStatus) {
    QString attemptId;
    const ReceivedProviderResponse response =
        respond(JsonArray{userMessage(QStringLiteral("你好"))}, &attemptId);
    const auto envelope = ModelTurnResponseEnvelope::tryParse(response.text);
    ASSERT_TRUE(envelope) << response.text.toStdString();
    EXPECT_EQ(envelope->markdown, QStringLiteral("演示模型已收到：你好"));
    EXPECT_EQ(shown, envelope->markdown);  // streamed piece by piece
    EXPECT_TRUE(response.calls.isEmpty());
    EXPECT_EQ(response.replayItems.size(), 1);
    EXPECT_EQ(response.usage.outputTokens, 20);

    const AiStatus status = awaitTask(transport->status(attemptId, HttpCancelToken()));
    EXPECT_EQ(status.requestState, QStringLiteral("succeeded"));
    EXPECT_EQ(status.providerResponseId, response.providerResponseId);
    EXPECT_EQ(status.responseQueryAvailable, true);
    try {
        awaitTask(transport->status(QStringLiteral("unknown"), HttpCancelToken()));
        ADD_FAILURE() << "an unknown attempt had a status";
    } catch (const ModelTurnFailure& e) {
        EXPECT_EQ(e.code(), QStringLiteral("relay_attempt_unknown"));
    }
    const HttpResponse stored = awaitTask(transport->response(*status.requestId, HttpCancelToken()));
    EXPECT_EQ(stored.statusCode, 200);
}

TEST_F(DemoAgentProviderRoutesTest, ToolRoundTrip) {
    const ReceivedProviderResponse first = respond(JsonArray{userMessage(QStringLiteral("查一下库存"))});
    ASSERT_EQ(first.calls.size(), 1);
    EXPECT_EQ(first.calls[0].name, QStringLiteral("stock_query"));
    EXPECT_EQ(first.calls[0].arguments, QStringLiteral(R"({"search":"演示"})"));
    EXPECT_TRUE(first.text.isEmpty());

    const JsonObject output{
        {"type", "function_call_output"}, {"call_id", first.calls[0].callId}, {"output", R"({"rows":[]})"}};
    const ReceivedProviderResponse second = respond(JsonArray{output});
    EXPECT_TRUE(second.calls.isEmpty());
    const auto envelope = ModelTurnResponseEnvelope::tryParse(second.text);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->markdown, QStringLiteral("已按演示数据查询库存，结果见工具输出。"));
}

TEST_F(DemoAgentProviderRoutesTest, RefusalsAndDecisions) {
    // Without the session, or without metadata, nothing is answered.
    const auto stranger = client(QStringLiteral("JSESSIONID=other"));
    const auto strangerTransport = RelaySessionTransport::fromMesDio(
        *stranger, [] { return true; }, [] {}, MesResponseClassifier::withoutAction());
    HttpCancelToken token;
    const auto refused = strangerTransport->begin(metadata(), token);
    const HttpResponse reply =
        awaitTask(refused->post(QStringLiteral("agent/relay/responses.ajax"),
                                JsonObject{{"input", JsonArray{}}}, HttpResponseType::json));
    EXPECT_EQ(reply.statusCode, 401);
    EXPECT_EQ(strangerTransport->failure(reply.statusCode, reply.data).code(),
              QStringLiteral("mes_session_expired"));
    refused->complete();
    RelaySessionTransport::Call withoutMetadata;
    withoutMetadata.method = QStringLiteral("POST");
    const HttpResponse bare =
        awaitTask(transport->request(QStringLiteral("agent/relay/responses.ajax"), token, withoutMetadata));
    EXPECT_EQ(bare.statusCode, 400);

    // The demo's decision configuration, and its decision model through the responses-style protocol.
    const HttpResponse configReply =
        awaitTask(app->get(QStringLiteral("agent/provider/r/decision_config.ajax")));
    const DecisionConfiguration config = DecisionConfiguration::fromJson(configReply.data.toObject());
    EXPECT_EQ(config.routingPolicy(), (DecisionRoutingPolicy{1200, 6, 12000, 0.45, 0.55}));
    EXPECT_EQ(config.transport(), ProviderTransport::sessionRelay);
    const DecisionProtocol& protocol = decisionProtocolFor(config);
    DecisionRequest request;
    request.clientInputId = QStringLiteral("input-1");
    const auto decide = [&](const QString& text) {
        const auto attempt = transport->begin(metadata(QStringLiteral("decision")), token);
        const QString state = JsonWriter::write(JsonObject{{"本次输入", text}});
        const HttpResponse answer = awaitTask(attempt->post(
            config.endpoint().path(), protocol.buildRequest(state, config), HttpResponseType::json));
        attempt->complete();
        return protocol.parseResponse(DecisionReply{answer.data, {}}, request, config).choice;
    };
    EXPECT_EQ(decide(QStringLiteral("再补充一条")), DecisionChoice::continueCurrent);
    EXPECT_EQ(decide(QStringLiteral("新建一个排产任务")), DecisionChoice::newWork);

    const HttpResponse runtime = awaitTask(app->get(QStringLiteral("agent/provider/r/runtime_config.ajax")));
    EXPECT_EQ(runtime.data[u"defaultOfferingId"], JsonValue("demo-relay"));
    EXPECT_EQ(runtime.data[u"connections"][qsizetype(0)][u"transport"], JsonValue("session_relay"));
}

}  // namespace
