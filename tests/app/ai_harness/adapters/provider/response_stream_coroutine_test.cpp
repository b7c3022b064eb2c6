#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_byte_stream.h"
#include "dao/http_cancel_token.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_tls_identity.h"
#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct StreamReadState {
    bool done = false;
    std::optional<ReceivedProviderResponse> response;
    std::exception_ptr failure;
};

QCoro::Task<> streamReadRunner(QCoro::Task<ReceivedProviderResponse> task,
                               std::shared_ptr<StreamReadState> state) {
    try {
        state->response = co_await std::move(task);
    } catch (...) {
        state->failure = std::current_exception();
    }
    state->done = true;
}

// A provider event stream on the fixture server, read through the reader coroutine on virtual time,
// over plain HTTP and over TLS (the provider is https-only) with a CA made for the test.
class ResponseStreamCoroutineTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        HttpBaseOptions options;
        if (GetParam()) {
            const TestTlsIdentity tls = TestTlsIdentity::generate();
            server = std::make_unique<FakeMesServer>(tls);
            options.additionalCaCertificatesPem = tls.caCertificatePem;
        } else {
            server = std::make_unique<FakeMesServer>();
        }
        channel = server->eventStream(QStringLiteral("v1/responses"));
        options.baseUrl = server->baseUrl();
        client = std::make_unique<HttpClient>(options, clock);
    }

    // Opens the stream and starts reading it.
    void start() {
        HttpRequestOptions options;
        options.responseType = HttpResponseType::stream;
        options.cancelToken = cancel;
        const HttpResponse reply = awaitTask(client->get(QStringLiteral("v1/responses"), options));
        ASSERT_TRUE(reply.stream);
        ResponseStreamReader::Setup setup;
        setup.providerRequestId = QStringLiteral("req_1");
        setup.usageProvider = QStringLiteral("openai-responses/c");
        setup.streamsText = true;
        ResponseStreamCallbacks callbacks;
        callbacks.onTextDelta = [this](const QString& text) { texts << text; };
        callbacks.onReasoningDelta = [this](const QString& text) { reasoning << text; };
        callbacks.onException = [this](JsonObject record) -> QCoro::Task<> {
            captures << record;
            co_return;
        };
        ResponseStreamContext context;
        context.clock = &clock;
        context.turnToken = &turn;
        context.httpCancelToken = &cancel;
        context.requestStartedMs = clock.elapsedMs();
        runner = streamReadRunner(readProviderResponse(reply.stream, setup, callbacks, context), state);
        processEventsFor(20ms);  // the reader arms its first wait
    }

    void push(const QByteArray& json) { channel->push("data: " + json + "\n\n"); }

    QString failureText() const {
        if (!state->failure)
            return QStringLiteral("<no failure>");
        try {
            std::rethrow_exception(state->failure);
        } catch (const InterruptedSemanticStream& e) {
            return QStringLiteral("interrupted ") + e.responseId() + u' ' +
                   e.phase().value_or(QStringLiteral("-"));
        } catch (const ProviderTimeout& e) {
            return QStringLiteral("timeout ") + e.phase();
        } catch (const ModelTurnFailure& e) {
            return e.code() + u' ' + e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }

    std::unique_ptr<FakeMesServer> server;
    FakeClock clock;
    std::shared_ptr<EventStreamChannel> channel;
    std::unique_ptr<HttpClient> client;
    TurnCancellationToken turn;
    HttpCancelToken cancel;
    QStringList texts;
    QStringList reasoning;
    QList<JsonObject> captures;
    std::shared_ptr<StreamReadState> state = std::make_shared<StreamReadState>();
    std::optional<QCoro::Task<>> runner;
};

TEST_P(ResponseStreamCoroutineTest, FramesWithinTheirLimitsAreRead) {
    start();
    clock.advance(59s);
    push(R"({"type":"response.created","response":{"id":"resp_1"}})");
    push(R"({"type":"response.reasoning_summary_text.delta","delta":"thinking"})");
    ASSERT_TRUE(waitUntil([&] { return reasoning.size() == 1; }));
    clock.advance(179s);
    push(R"({"type":"response.output_text.delta","delta":"plain answer"})");
    ASSERT_TRUE(waitUntil([&] { return texts.size() == 1; }));
    clock.advance(179s);
    push(R"({"type":"response.completed","response":{"id":"resp_1","status":"completed"}})");
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    ASSERT_TRUE(state->response) << failureText().toStdString();
    EXPECT_EQ(state->response->text, QStringLiteral("plain answer"));
    EXPECT_EQ(state->response->providerResponseId, QStringLiteral("resp_1"));
    EXPECT_TRUE(captures.isEmpty());
}

TEST_P(ResponseStreamCoroutineTest, SilenceBeforeTheFirstFrameTimesOut) {
    start();
    clock.advance(59s);
    processEventsFor(20ms);
    EXPECT_FALSE(state->done);
    clock.advance(2s);
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    EXPECT_EQ(failureText(), QStringLiteral("timeout first_event"));
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(captures[0][u"stage"], JsonValue("stream_timeout"));
    EXPECT_EQ(captures[0][u"phase"], JsonValue("first_event"));
    EXPECT_EQ(captures[0][u"elapsed_milliseconds"], JsonValue(qint64(60000)));
    EXPECT_EQ(cancel.reason(), QStringLiteral("provider stream timeout"));
}

TEST_P(ResponseStreamCoroutineTest, IncompleteItemEndsTheReplyAfterThreeSeconds) {
    start();
    push(R"({"type":"response.created","response":{"id":"resp_1"}})");
    push(
        R"({"type":"response.output_item.done","item":{"id":"m","type":"message","role":"assistant","status":"incomplete"}})");
    push(R"({"type":"response.reasoning_text.delta","delta":"late"})");
    ASSERT_TRUE(waitUntil([&] { return reasoning.size() == 1; }));
    clock.advance(2999ms);
    processEventsFor(20ms);
    EXPECT_FALSE(state->done);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    EXPECT_TRUE(failureText().startsWith(u"provider_response_incomplete Provider 输出未完成"));
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(captures[0][u"stage"], JsonValue("stream_validation"));
}

TEST_P(ResponseStreamCoroutineTest, CutsAfterCreated) {
    start();
    push(R"({"type":"response.created","response":{"id":"resp_1"}})");
    push(R"({"type":"response.reasoning_text.delta","delta":"x"})");
    ASSERT_TRUE(waitUntil([&] { return reasoning.size() == 1; }));
    channel->cut();
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    EXPECT_EQ(failureText(), QStringLiteral("interrupted resp_1 -"));
}

TEST_P(ResponseStreamCoroutineTest, CutAfterCreatedWithoutIdIsANetworkBreak) {
    start();
    push(R"({"type":"response.created","response":{}})");
    push(R"({"type":"response.reasoning_text.delta","delta":"x"})");
    ASSERT_TRUE(waitUntil([&] { return reasoning.size() == 1; }));
    channel->cut();
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    EXPECT_EQ(failureText(),
              QStringLiteral("provider_network_error Provider 响应中断且缺少可核对的响应 ID。"));
}

TEST_P(ResponseStreamCoroutineTest, EndWithoutTerminalAndTrailingPartialEvent) {
    start();
    push(R"({"type":"response.created","response":{}})");
    channel->push("data: {\"type\":\"response.in_progress\"}\n");
    channel->finish();
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    EXPECT_EQ(failureText(), QStringLiteral("provider_protocol_error Provider SSE 事件未完整结束。"));
}

TEST_P(ResponseStreamCoroutineTest, ReplyOverEightMebibytesIsCutOff) {
    start();
    const QByteArray comment = ": " + QByteArray(1048576 - 4, 'x') + "\n\n";  // 1 MiB, no frame
    for (int i = 0; i < 9; ++i)
        channel->push(comment);
    ASSERT_TRUE(waitUntil([&] { return state->done; }, 30s));
    EXPECT_EQ(failureText(), QStringLiteral("provider_protocol_error Provider 响应超过安全大小限制。"));
}

TEST_P(ResponseStreamCoroutineTest, CancelledTurnStopsTheRead) {
    start();
    push(R"({"type":"response.created","response":{"id":"resp_1"}})");
    push(R"({"type":"response.reasoning_text.delta","delta":"x"})");
    ASSERT_TRUE(waitUntil([&] { return reasoning.size() == 1; }));
    cancel.cancel(QStringLiteral("turn cancelled"));
    ASSERT_TRUE(waitUntil([&] { return state->done; }));
    EXPECT_EQ(failureText(), QStringLiteral("cancelled 请求已取消。"));
}

INSTANTIATE_TEST_SUITE_P(Transports, ResponseStreamCoroutineTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "tls" : "plain";
                         });

}  // namespace
