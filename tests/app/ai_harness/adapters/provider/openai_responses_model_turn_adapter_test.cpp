#include "ai_harness/adapters/provider/openai_responses_model_turn_adapter.h"
#include "ai_harness/adapters/provider/durable_request_recovery_controller.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_exception_log.h"
#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "ai_harness/adapters/storage/work_execution_repository_port.h"
#include "ai_harness/core/capability_descriptor.h"
#include "ai_harness/core/harness_diagnostic_event.h"
#include "ai_harness/core/harness_execution_clock.h"
#include "ai_harness/core/harness_execution_scope.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_client.h"
#include "demo_agent_provider_routes.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_tls_identity.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QPromise>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// ---- a scripted model on the fixture server ---------------------------------------------------

QByteArray adapterTestFrame(const JsonObject& event) {
    return "data: " + JsonWriter::writeUtf8(JsonValue(event)) + "\n\n";
}

JsonObject adapterTestUsage() {
    return JsonObject{{"input_tokens", 30}, {"output_tokens", 10}, {"total_tokens", 40}};
}

// A finished response whose output items are given; an assistant message's text is streamed too.
QByteArray adapterTestResponse(const QString& responseId, const JsonArray& output) {
    QByteArray frames =
        adapterTestFrame(JsonObject{{"type", "response.created"},
                                    {"response", JsonObject{{"id", responseId}, {"status", "in_progress"}}}});
    qint64 index = 0;
    for (const JsonValue& item : output) {
        if (item[u"type"] == JsonValue("message"))
            frames += adapterTestFrame(JsonObject{{"type", "response.output_text.delta"},
                                                  {"item_id", item[u"id"]},
                                                  {"output_index", index},
                                                  {"content_index", 0},
                                                  {"delta", item[u"content"].toArray().at(0)[u"text"]}});
        frames += adapterTestFrame(
            JsonObject{{"type", "response.output_item.done"}, {"output_index", index++}, {"item", item}});
    }
    frames += adapterTestFrame(JsonObject{{"type", "response.completed"},
                                          {"response", JsonObject{{"id", responseId},
                                                                  {"status", "completed"},
                                                                  {"output", output},
                                                                  {"usage", adapterTestUsage()}}}});
    return frames;
}

JsonObject adapterTestAnswer(const QString& id, const QString& markdown,
                             const QString& completion = QStringLiteral("succeeded")) {
    const QString envelope =
        JsonWriter::write(JsonObject{{"completion", completion}, {"markdown", markdown}});
    return JsonObject{
        {"id", id},
        {"type", "message"},
        {"status", "completed"},
        {"role", "assistant"},
        {"content",
         JsonArray{JsonObject{{"type", "output_text"}, {"text", envelope}, {"annotations", JsonArray{}}}}}};
}

JsonObject adapterTestCall(const QString& id, const QString& callId, const QString& name,
                           const QString& arguments) {
    return JsonObject{{"id", id},     {"type", "function_call"}, {"status", "completed"}, {"call_id", callId},
                      {"name", name}, {"arguments", arguments}};
}

FakeReply adapterTestStream(const QByteArray& frames) {
    return FakeReply::text(200, frames, "text/event-stream");
}

// Replies handed out one per POST, in order; the last one repeats.
struct ScriptedReplies {
    std::mutex mutex;
    QList<FakeReply> replies;
    int served = 0;

    FakeReply next() {
        std::lock_guard lock(mutex);
        const FakeReply reply = replies.at(std::min<qsizetype>(served, replies.size() - 1));
        ++served;
        return reply;
    }
};

class RecordingDiagnostics final : public HarnessDiagnosticsPort {
public:
    void record(const HarnessDiagnosticEvent& event) override { events.append(event); }
    QStringList decisions(HarnessDiagnosticKind kind) const {
        QStringList out;
        for (const auto& event : events)
            if (event.kind == kind)
                out << event.decision;
        return out;
    }
    QList<HarnessDiagnosticEvent> events;
};

CapabilityToolset adapterTestToolset() {
    const CapabilitySchema schema = CapabilitySchema::object(
        {{QStringLiteral("search"), CapabilitySchema::string(QStringLiteral("Words"))}});
    CapabilityToolset toolset;
    toolset.contextRevision = 3;
    toolset.contractId = QStringLiteral("contract-1");
    toolset.definitions.append(
        CapabilityToolDefinition{CapabilityDescriptor(QStringLiteral("stock_query"), QStringLiteral("库存"),
                                                      QStringLiteral("Reads stock."), 2),
                                 schema});
    return toolset;
}

// A turn runs on a fake clock: short timers (admission spacing, retry jitter) fire as soon as
// nothing else is going on; the long ones (header and stream limits) never do.
template <class T>
T adapterTestSettle(FakeClock& clock, QCoro::Task<T> task) {
    auto state = std::make_shared<test_wait_detail::AwaitState<T>>();
    startDetached(test_wait_detail::awaitRunner<T>(std::move(task), state));
    for (int i = 0; i < 4000 && !state->done; ++i) {
        processEventsFor(2ms);
        if (state->done)
            break;
        const qint64 due = clock.nextDueIn();
        if (due >= 0 && due <= 5000)
            clock.advance(std::chrono::milliseconds(due));
    }
    if (!state->done)
        throw TestTimeout("turn did not finish");
    if (state->error)
        std::rethrow_exception(state->error);
    return std::move(*state->value);
}

// ---- direct turns against the TLS fake provider ------------------------------------------------

class ModelTurnAdapterDirectTest : public testing::Test {
protected:
    void SetUp() override {
        server.route(QStringLiteral("POST"), QStringLiteral("v1/responses"),
                     [script = script](const RecordedRequest&) { return script->next(); });
        adapter = makeAdapter();
    }

    ProviderRuntimeConfigurationSnapshot snapshot(const QString& token) const {
        AllowedProviderModel offering;
        offering.id = QStringLiteral("o1");
        offering.connectionId = QStringLiteral("c1");
        offering.model = QStringLiteral("gpt-x");
        offering.providerDisplayName = QStringLiteral("P");
        offering.displayName = QStringLiteral("D");
        offering.tier = QStringLiteral("t");
        offering.contextBudgetTokens = 1000;
        offering.toolCalling = true;
        offering.usage = true;
        offering.contextSubmissionStrategy = strategy;
        offering.responsesProfile = profile;
        return ProviderRuntimeConfigurationSnapshot(
            QStringLiteral("r1"), 1, QStringLiteral("o1"),
            {ProviderConnection{
                QStringLiteral("c1"), QStringLiteral("openai-responses"),
                QUrl(server.baseUrl() + QStringLiteral("v1/responses")),
                std::make_shared<ProviderCredential>(ProviderCredential{QStringLiteral("bearer"), token}),
                ProviderTransport::direct}},
            {offering});
    }

    std::unique_ptr<OpenAiResponsesModelTurnAdapter> makeAdapter() {
        OpenAiResponsesModelTurnAdapter::Tools tools;
        tools.toolsFor = [this](CapabilityToolsetRequest) -> QCoro::Task<CapabilityToolset> {
            co_return CapabilityToolset(toolset);  // a copy: co_return would move the member
        };
        tools.executeBatch =
            [this](QList<CapabilityToolCall> calls,
                   const TurnCancellationToken&) -> QCoro::Task<QList<CapabilityExecutionOutcome>> {
            QList<CapabilityExecutionOutcome> outcomes;
            for (const auto& call : calls) {
                executed.append(call);
                outcomes.append(CapabilityExecutionOutcome::success(
                    CapabilityProjection(JsonObject{{"rows", JsonArray{JsonObject{{"qty", 5}}}}})));
            }
            co_return outcomes;
        };
        tools.reject = [this](CapabilityRejectedCall call) -> QCoro::Task<CapabilityExecutionOutcome> {
            rejected.append(call);
            co_return CapabilityExecutionOutcome::failure(call.code);
        };
        OpenAiResponsesModelTurnAdapter::Dependencies deps{
            tools,
            [this]() -> QCoro::Task<ProviderRuntimeConfigurationSnapshot> { co_return snapshot(token); },
            [this]() -> QCoro::Task<ProviderRuntimeConfigurationSnapshot> {
                ++refreshes;
                token = refreshedToken;
                co_return snapshot(token);
            },
            diagnostics,
            governor,
            {},
            nullptr,
            clock};
        deps.http.additionalCaCertificatesPem = tls.caCertificatePem;
        deps.random = [] { return 0.0; };
        return std::make_unique<OpenAiResponsesModelTurnAdapter>(std::move(deps));
    }

    ModelTurnRequest request(const QString& input = QStringLiteral("查一下库存")) {
        ModelTurnRequest r;
        r.workId = QStringLiteral("w1");
        r.turnId = QStringLiteral("t1");
        r.inputText = input;
        r.requestSequence = 1;
        r.providerEpoch = 0;
        r.modelSelection =
            WorkModelSelection{QStringLiteral("o1"), QStringLiteral("c1"), QStringLiteral("openai-responses"),
                               QStringLiteral("gpt-x"), QString()};
        r.contextPackage.items = {ModelContextMessage{ModelContextRole::instruction, QStringLiteral("规则")},
                                  ModelContextMessage{ModelContextRole::user, input}};
        r.contextMessages = r.contextPackage.messages();
        r.onTextDelta = [this](const QString& piece) { streamed += piece; };
        r.onUsage = [this](CompletedProviderResponseUsageEvent event) -> QCoro::Task<> {
            usageSequences << event.sequence;
            co_return;
        };
        r.onProviderException = [this](ProviderExceptionLog log) -> QCoro::Task<> {
            exceptions << log.diagnosticJson();
            co_return;
        };
        return r;
    }

    ModelTurnResult run(ModelTurnRequest r) {
        return adapterTestSettle(clock, adapter->runTurn(std::move(r), callerToken));
    }

    QString failureOf(ModelTurnRequest r) {
        try {
            run(std::move(r));
        } catch (const ModelTurnFailure& e) {
            return e.code() + u' ' + e.message();
        }
        return QStringLiteral("<none>");
    }

    QList<JsonValue> postedBodies() const {
        QList<JsonValue> bodies;
        for (const auto& posted : server.requests(QStringLiteral("v1/responses")))
            bodies << posted.json();
        return bodies;
    }

    TestTlsIdentity tls = TestTlsIdentity::generate();
    FakeMesServer server{tls};
    FakeClock clock;
    AdaptiveProviderRequestGovernor governor{clock, {}};
    std::shared_ptr<RecordingDiagnostics> diagnostics = std::make_shared<RecordingDiagnostics>();
    std::shared_ptr<ScriptedReplies> script = std::make_shared<ScriptedReplies>();
    CapabilityToolset toolset = adapterTestToolset();
    ProviderContextSubmissionStrategy strategy = ProviderContextSubmissionStrategy::previousResponseId;
    ProviderResponsesProfile profile = ProviderResponsesProfile::openai;
    QString token = QStringLiteral("sk-first");
    QString refreshedToken = QStringLiteral("sk-second");
    int refreshes = 0;
    TurnCancellationToken callerToken;
    std::unique_ptr<OpenAiResponsesModelTurnAdapter> adapter;
    QList<CapabilityToolCall> executed;
    QList<CapabilityRejectedCall> rejected;
    QString streamed;
    QList<qint64> usageSequences;
    QStringList exceptions;
};

TEST_F(ModelTurnAdapterDirectTest, TextTurnEndsWithTheAnswerAndLeavesAContinuation) {
    script->replies = {adapterTestStream(adapterTestResponse(
        QStringLiteral("resp_1"),
        JsonArray{adapterTestAnswer(QStringLiteral("msg_1"), QStringLiteral("库存充足"))}))};
    const ModelTurnResult result = run(request());

    EXPECT_EQ(result.completion, ModelTurnCompletion::succeeded);
    EXPECT_FALSE(result.compactionMarkdown);
    ASSERT_EQ(result.usage.size(), 1);
    EXPECT_EQ(result.usage.at(0).responseId, QStringLiteral("resp_1"));
    EXPECT_EQ(result.usage.at(0).provider, QStringLiteral("openai-responses/c1"));
    ASSERT_TRUE(result.providerCheckpoint);
    EXPECT_EQ(result.providerCheckpoint->previousResponseId, QStringLiteral("resp_1"));
    EXPECT_EQ(result.providerCheckpoint->epochId, QStringLiteral("w1-epoch-0"));
    EXPECT_TRUE(streamed.contains(QStringLiteral("库存充足")));
    EXPECT_EQ(usageSequences, QList<qint64>{1});

    const auto posted = server.requests(QStringLiteral("v1/responses"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).header("Authorization"), QByteArray("Bearer sk-first"));
    const JsonObject body = posted.at(0).json().toObject();
    EXPECT_EQ(body.keys(), (QStringList{"model", "max_output_tokens", "input", "text", "store", "stream",
                                        "tools", "tool_choice"}));
    EXPECT_EQ(body.value(u"input").toArray().at(0)[u"role"], JsonValue("developer"));
    EXPECT_EQ(body.value(u"tool_choice"), JsonValue("auto"));
    EXPECT_EQ(diagnostics->decisions(HarnessDiagnosticKind::providerRequestOutcome),
              QStringList{QStringLiteral("initialResponse")});
}

TEST_F(ModelTurnAdapterDirectTest, ToolRoundTripRunsTheCallRejectsTheUnknownOneAndContinues) {
    script->replies = {
        adapterTestStream(adapterTestResponse(
            QStringLiteral("resp_1"),
            JsonArray{adapterTestCall(QStringLiteral("fc_1"), QStringLiteral("call_a"),
                                      QStringLiteral("stock_query"), QStringLiteral("{\"search\":\"钢板\"}")),
                      adapterTestCall(QStringLiteral("fc_2"), QStringLiteral("call_b"),
                                      QStringLiteral("no_such_tool"), QStringLiteral("{}")),
                      adapterTestCall(QStringLiteral("fc_3"), QStringLiteral("call_c"),
                                      QStringLiteral("stock_query"), QStringLiteral("[1]"))})),
        adapterTestStream(adapterTestResponse(
            QStringLiteral("resp_2"),
            JsonArray{adapterTestAnswer(QStringLiteral("msg_2"), QStringLiteral("钢板 5 件"))}))};
    const ModelTurnResult result = run(request());

    ASSERT_EQ(executed.size(), 1);
    EXPECT_EQ(executed.at(0).callId, QStringLiteral("call_a"));
    EXPECT_EQ(executed.at(0).capabilityId, QStringLiteral("stock_query"));
    EXPECT_EQ(executed.at(0).capabilityVersion, 2);
    EXPECT_EQ(executed.at(0).contextRevision, 3);
    EXPECT_EQ(executed.at(0).providerResponseId, QStringLiteral("resp_1"));
    EXPECT_EQ(executed.at(0).ownerItemId, QStringLiteral("fc_1"));
    EXPECT_EQ(executed.at(0).arguments, (JsonObject{{"search", "钢板"}}));

    ASSERT_EQ(rejected.size(), 2);
    EXPECT_EQ(rejected.at(0).code, QStringLiteral("tool_unknown"));
    EXPECT_TRUE(rejected.at(0).capabilityId.startsWith(QStringLiteral("provider.unregistered.")));
    EXPECT_EQ(rejected.at(0).capabilityId.size(), QStringLiteral("provider.unregistered.").size() + 16);
    EXPECT_EQ(rejected.at(1).code, QStringLiteral("tool_arguments_not_object"));

    // The continuation goes on from the first response and carries the three outputs in order.
    const auto bodies = postedBodies();
    ASSERT_EQ(bodies.size(), 2);
    const JsonObject second = bodies.at(1).toObject();
    EXPECT_EQ(second.value(u"previous_response_id"), JsonValue("resp_1"));
    const JsonArray input = second.value(u"input").toArray();
    ASSERT_EQ(input.size(), 3);
    QStringList callIds;
    for (const JsonValue& item : input) {
        EXPECT_EQ(item[u"type"], JsonValue("function_call_output"));
        callIds << item[u"call_id"].toString();
    }
    EXPECT_EQ(callIds, (QStringList{"call_a", "call_b", "call_c"}));
    EXPECT_EQ(input.at(0)[u"output"], JsonValue("{\"rows\":[{\"qty\":5}]}"));
    EXPECT_TRUE(input.at(1)[u"output"].toString().contains(QStringLiteral("tool_unknown")));

    EXPECT_EQ(usageSequences, (QList<qint64>{1, 2}));
    ASSERT_EQ(result.usage.size(), 2);
    ASSERT_TRUE(result.providerCheckpoint);
    EXPECT_EQ(result.providerCheckpoint->previousResponseId, QStringLiteral("resp_2"));
    EXPECT_EQ(result.providerEpoch, 0);
}

TEST_F(ModelTurnAdapterDirectTest, FullContextContinuationResendsTheTurnsItems) {
    strategy = ProviderContextSubmissionStrategy::fullContext;
    script->replies = {
        adapterTestStream(adapterTestResponse(
            QStringLiteral("resp_1"),
            JsonArray{adapterTestCall(QStringLiteral("fc_1"), QStringLiteral("call_a"),
                                      QStringLiteral("stock_query"), QStringLiteral("{\"search\":\"x\"}"))})),
        adapterTestStream(adapterTestResponse(
            QStringLiteral("resp_2"),
            JsonArray{adapterTestAnswer(QStringLiteral("msg_2"), QStringLiteral("好"))}))};
    run(request());
    const auto bodies = postedBodies();
    ASSERT_EQ(bodies.size(), 2);
    const JsonObject second = bodies.at(1).toObject();
    EXPECT_FALSE(second.contains(u"previous_response_id"));
    const JsonArray input = second.value(u"input").toArray();
    // The two context messages, the model's call and its output.
    ASSERT_EQ(input.size(), 4);
    EXPECT_EQ(input.at(2)[u"type"], JsonValue("function_call"));
    EXPECT_EQ(input.at(2)[u"call_id"], JsonValue("call_a"));
    EXPECT_EQ(input.at(3)[u"type"], JsonValue("function_call_output"));
}

TEST_F(ModelTurnAdapterDirectTest, RepeatedCallReusesItsEarlierOutput) {
    const JsonObject call =
        adapterTestCall(QStringLiteral("fc_1"), QStringLiteral("call_a"), QStringLiteral("stock_query"),
                        QStringLiteral("{\"search\":\"x\"}"));
    JsonObject repeated = call;
    repeated.insert("id", "fc_2");
    script->replies = {adapterTestStream(adapterTestResponse(QStringLiteral("resp_1"), JsonArray{call})),
                       adapterTestStream(adapterTestResponse(QStringLiteral("resp_2"), JsonArray{repeated})),
                       adapterTestStream(adapterTestResponse(
                           QStringLiteral("resp_3"),
                           JsonArray{adapterTestAnswer(QStringLiteral("m"), QStringLiteral("好"))}))};
    run(request());
    EXPECT_EQ(executed.size(), 1);
    const auto bodies = postedBodies();
    ASSERT_EQ(bodies.size(), 3);
    const JsonArray second = bodies.at(1)[u"input"].toArray();
    const JsonArray third = bodies.at(2)[u"input"].toArray();
    EXPECT_EQ(bodies.at(2)[u"previous_response_id"], JsonValue("resp_2"));
    ASSERT_EQ(third.size(), 1);
    EXPECT_EQ(third.at(0), second.at(0));

    // A repeat with other arguments is a broken event order without request recovery.
    server.clearRequests();
    script->served = 0;
    JsonObject changed = repeated;
    changed.insert("arguments", "{\"search\":\"y\"}");
    script->replies = {adapterTestStream(adapterTestResponse(QStringLiteral("resp_1"), JsonArray{call})),
                       adapterTestStream(adapterTestResponse(QStringLiteral("resp_2"), JsonArray{changed}))};
    EXPECT_EQ(failureOf(request()), QStringLiteral("provider_protocol_error Provider 事件顺序无效。"));
}

TEST_F(ModelTurnAdapterDirectTest, ServiceErrorsAreRetriedTwiceThenEndTheTurn) {
    const FakeReply busy = FakeReply::text(503, "busy");
    const FakeReply answer = adapterTestStream(adapterTestResponse(
        QStringLiteral("resp_1"), JsonArray{adapterTestAnswer(QStringLiteral("m"), QStringLiteral("好"))}));
    script->replies = {busy, busy, answer};
    EXPECT_NO_THROW(run(request()));
    EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses")), 3);
    EXPECT_EQ(diagnostics->decisions(HarnessDiagnosticKind::providerRequestOutcome),
              (QStringList{"initialResponse", "automaticRetry", "automaticRetry"}));
    EXPECT_EQ(diagnostics->decisions(HarnessDiagnosticKind::retryDecision),
              (QStringList{"automatic_retry", "automatic_retry"}));

    server.clearRequests();
    script->served = 0;
    script->replies = {busy};
    const QString failure = failureOf(request());
    EXPECT_TRUE(failure.startsWith(QStringLiteral("provider_service_unavailable "))) << failure.toStdString();
    EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses")), 3);
    // Each error reply left a redacted exception record.
    ASSERT_FALSE(exceptions.isEmpty());
    EXPECT_TRUE(exceptions.last().contains(QStringLiteral("\"stage\":\"http_error\"")));
    EXPECT_FALSE(exceptions.join(QString()).contains(QStringLiteral("sk-first")));
}

TEST_F(ModelTurnAdapterDirectTest, RateLimitedReplyHoldsTheRetryUntilTheProviderSaidToComeBack) {
    FakeReply limited = FakeReply::text(429, "slow down");
    limited.withHeader("retry-after", "4");
    script->replies = {limited,
                       adapterTestStream(adapterTestResponse(
                           QStringLiteral("resp_1"),
                           JsonArray{adapterTestAnswer(QStringLiteral("m"), QStringLiteral("好"))}))};
    const qint64 startedMs = clock.elapsedMs();
    EXPECT_NO_THROW(run(request()));
    EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses")), 2);
    EXPECT_GE(clock.elapsedMs() - startedMs, 4000);
    EXPECT_EQ(diagnostics->decisions(HarnessDiagnosticKind::providerRequestOutcome),
              (QStringList{"initialResponse", "automaticRetry"}));
}

TEST_F(ModelTurnAdapterDirectTest, RefusedCredentialIsRefreshedOnce) {
    const FakeReply refused =
        FakeReply::text(401, "{\"error\":{\"code\":\"invalid_api_key\"}}", "application/json");
    const FakeReply answer = adapterTestStream(adapterTestResponse(
        QStringLiteral("resp_1"), JsonArray{adapterTestAnswer(QStringLiteral("m"), QStringLiteral("好"))}));
    script->replies = {refused, answer};
    EXPECT_NO_THROW(run(request()));
    const auto posted = server.requests(QStringLiteral("v1/responses"));
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted.at(0).header("Authorization"), QByteArray("Bearer sk-first"));
    EXPECT_EQ(posted.at(1).header("Authorization"), QByteArray("Bearer sk-second"));
    EXPECT_EQ(diagnostics->decisions(HarnessDiagnosticKind::providerRequestOutcome),
              (QStringList{"initialResponse", "authenticationRetry"}));

    // A refresh that gives the same token ends the turn.
    server.clearRequests();
    script->served = 0;
    script->replies = {refused};
    token = refreshedToken;
    EXPECT_EQ(failureOf(request()), QStringLiteral("provider_auth_required Provider 凭据已失效。"));
    EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses")), 1);
}

TEST_F(ModelTurnAdapterDirectTest, CutStreamIsReadBackByIdWithoutSendingAgain) {
    const QByteArray cut =
        adapterTestFrame(JsonObject{{"type", "response.created"},
                                    {"response", JsonObject{{"id", "resp_cut"}, {"status", "in_progress"}}}});
    script->replies = {FakeReply::text(200, cut, "text/event-stream")};
    const JsonObject stored{
        {"id", "resp_cut"},
        {"status", "completed"},
        {"output", JsonArray{adapterTestAnswer(QStringLiteral("msg_9"), QStringLiteral("读回"))}},
        {"usage", adapterTestUsage()}};
    server.route(QStringLiteral("GET"), QStringLiteral("v1/responses/resp_cut"),
                 [stored](const RecordedRequest&) { return FakeReply::json(stored); });
    const ModelTurnResult result = run(request());
    EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses/resp_cut")), 1);
    ASSERT_TRUE(result.providerCheckpoint);
    EXPECT_EQ(result.providerCheckpoint->previousResponseId, QStringLiteral("resp_cut"));
}

TEST_F(ModelTurnAdapterDirectTest, RefusedBeforeAnyProviderCall) {
    struct Case {
        const char* name;
        std::function<void(ModelTurnRequest&)> change;
        const char* failure;
    };
    const Case cases[] = {
        {"compaction with live callbacks",
         [](ModelTurnRequest& r) { r.purpose = ModelTurnPurpose::compaction; },
         "provider_protocol_error 内部摘要请求不能发布业务消息或工具记录。"},
        {"no model selection", [](ModelTurnRequest& r) { r.modelSelection.reset(); },
         "provider_config_changed 当前 Work 的模型配置已失效，请重试。"},
        {"selection no longer offered", [](ModelTurnRequest& r) { r.modelSelection->offeringId = "gone"; },
         "provider_config_changed 当前 Work 的模型配置已失效，请重试。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelTurnRequest r = request();
        c.change(r);
        EXPECT_EQ(failureOf(std::move(r)), QString::fromUtf8(c.failure));
    }
    EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses")), 0);

    callerToken.cancel();
    EXPECT_EQ(failureOf(request()), QStringLiteral("cancelled 请求已取消。"));
}

TEST_F(ModelTurnAdapterDirectTest, DisposeEndsRunningTurnsAndLaterOnes) {
    auto channel = server.eventStream(QStringLiteral("v1/responses"));
    channel->setReplyHeaders({{"Content-Type", "text/event-stream"}});
    channel->push(
        adapterTestFrame(JsonObject{{"type", "response.created"},
                                    {"response", JsonObject{{"id", "resp_1"}, {"status", "in_progress"}}}}));
    auto state = std::make_shared<test_wait_detail::AwaitState<ModelTurnResult>>();
    startDetached(
        test_wait_detail::awaitRunner<ModelTurnResult>(adapter->runTurn(request(), callerToken), state));
    ASSERT_TRUE(waitUntil([&] { return channel->isConnected(); }, 10s));
    adapter->dispose();
    adapter->dispose();
    ASSERT_TRUE(waitUntil([&] { return state->done; }, 10s));
    try {
        std::rethrow_exception(state->error);
    } catch (const ModelTurnFailure& e) {
        EXPECT_EQ(e.code(), QStringLiteral("cancelled"));
    }
    EXPECT_EQ(failureOf(request()), QStringLiteral("cancelled 请求已取消。"));
    channel->finish();
}

TEST_F(ModelTurnAdapterDirectTest, RootDeadlineEndsAStreamingTurn) {
    auto channel = server.eventStream(QStringLiteral("v1/responses"));
    channel->setReplyHeaders({{"Content-Type", "text/event-stream"}});
    channel->push(
        adapterTestFrame(JsonObject{{"type", "response.created"},
                                    {"response", JsonObject{{"id", "resp_1"}, {"status", "in_progress"}}}}));
    // The root's scope ends when its owner says so.
    SystemHarnessExecutionClock executionClock(clock);
    auto scope = std::make_shared<HarnessExecutionScope>(executionClock);
    QPromise<void> rootEnd;
    rootEnd.start();
    scope->bind(rootEnd.future());
    ModelTurnRequest r = request();
    r.executionScope = scope;
    auto state = std::make_shared<test_wait_detail::AwaitState<ModelTurnResult>>();
    startDetached(
        test_wait_detail::awaitRunner<ModelTurnResult>(adapter->runTurn(std::move(r), callerToken), state));
    ASSERT_TRUE(waitUntil([&] { return channel->isConnected(); }, 10s));
    processEventsFor(20ms);
    EXPECT_FALSE(state->done);
    rootEnd.finish();
    ASSERT_TRUE(waitUntil([&] { return state->done; }, 10s));
    try {
        std::rethrow_exception(state->error);
    } catch (const ModelTurnFailure& e) {
        EXPECT_EQ(e.code(), QStringLiteral("provider_timeout"));
        EXPECT_EQ(e.message(), QStringLiteral("所属根任务已超过总时限。"));
    }
    // The streaming request was cancelled: the provider sees the connection go.
    EXPECT_TRUE(waitUntil([&] { return !channel->isConnected(); }, 10s));
    channel->finish();
}

// ---- direct turns under durable request recovery ----------------------------------------------

// Request records replaced only by compare-and-set on the revision.
class AdapterTestRecoveryStore final : public RequestRecoveryRepositoryPort {
public:
    QCoro::Task<bool> saveRequestRecovery(RequestRecoveryRecord record,
                                          std::optional<qint64> expectedRevision) override {
        if (expectedRevision && (saved.isEmpty() || saved.last().revision != *expectedRevision))
            co_return false;
        saved.append(record);
        co_return true;
    }
    QCoro::Task<QList<RequestRecoveryRecord>> loadRequestRecoveries(QString, QString) override {
        co_return QList<RequestRecoveryRecord>(saved);
    }
    QList<RequestRecoveryRecord> saved;
};

class ModelTurnAdapterRecoveryTest : public ModelTurnAdapterDirectTest {
protected:
    ModelTurnRequest recoverableRequest() {
        ModelTurnRequest r = request();
        r.executionScope = scope;
        r.requestRecovery = [this](ProviderRequestBoundary boundary)
            -> QCoro::Task<std::shared_ptr<DurableRequestRecoveryController>> {
            boundaries << boundary.requestId;
            RequestRecoveryRecord record;
            record.workId = QStringLiteral("w1");
            record.turnId = QStringLiteral("t1");
            record.requestId = boundary.requestId;
            record.sequence = boundary.requestSequence;
            store.saved.append(record);
            DurableRequestRecoveryController::Hooks hooks;
            hooks.currentContextCheck = [] {};
            hooks.suspendLease = []() -> QCoro::Task<> { co_return; };
            hooks.reacquireLease = []() -> QCoro::Task<> { co_return; };
            hooks.admissionWaiting = [](bool) {};
            hooks.newRelayAttemptId = [] { return RelaySessionTransport::newRelayAttemptId(); };
            auto controller = std::make_shared<DurableRequestRecoveryController>(store, record, runtimeToken,
                                                                                 scope.get(), clock, hooks);
            controllers << controller;
            co_return controller;
        };
        return r;
    }

    QStringList phases() const {
        QStringList out;
        for (const auto& record : store.saved)
            out << requestRecoveryPhases().name(record.phase);
        return out;
    }

    SystemHarnessExecutionClock executionClock{clock};
    std::shared_ptr<HarnessExecutionScope> scope = std::make_shared<HarnessExecutionScope>(executionClock);
    AdapterTestRecoveryStore store;
    TurnCancellationToken runtimeToken;
    QStringList boundaries;
    QList<std::shared_ptr<DurableRequestRecoveryController>> controllers;
};

TEST_F(ModelTurnAdapterRecoveryTest, UnusableResponseIsChargedCorrectedOnceAndTriedAgain) {
    const FakeReply empty = adapterTestStream(adapterTestResponse(QStringLiteral("resp_empty"), JsonArray{}));
    const FakeReply answer = adapterTestStream(adapterTestResponse(
        QStringLiteral("resp_ok"), JsonArray{adapterTestAnswer(QStringLiteral("m"), QStringLiteral("好"))}));
    script->replies = {empty, answer};
    const ModelTurnResult result = run(recoverableRequest());

    ASSERT_TRUE(result.providerCheckpoint);
    EXPECT_EQ(result.providerCheckpoint->previousResponseId, QStringLiteral("resp_ok"));
    EXPECT_EQ(boundaries, QStringList{QStringLiteral("t1/request/1")});
    // Both responses were charged, each once.
    EXPECT_EQ(scope->responses(), 2);

    const auto bodies = postedBodies();
    ASSERT_EQ(bodies.size(), 2);
    const JsonArray first = bodies.at(0)[u"input"].toArray();
    const JsonArray second = bodies.at(1)[u"input"].toArray();
    ASSERT_EQ(second.size(), first.size() + 1);
    EXPECT_EQ(second.at(second.size() - 1)[u"role"], JsonValue("developer"));
    EXPECT_TRUE(second.at(second.size() - 1)[u"content"].toArray().at(0)[u"text"].toString().startsWith(
        QStringLiteral("The previous response was incomplete or invalid")));
    EXPECT_EQ(diagnostics->decisions(HarnessDiagnosticKind::providerRequestOutcome),
              (QStringList{"initialResponse", "automaticRetry"}));

    // Attempt, failure (waiting one second), attempt, completion.
    const QStringList saved = phases();
    ASSERT_GE(saved.size(), 4);
    EXPECT_TRUE(saved.contains(QStringLiteral("recovering")));
    EXPECT_EQ(saved.last(), QStringLiteral("completed"));
    EXPECT_EQ(store.saved.last().responseId, QStringLiteral("resp_ok"));
    bool recordedIncomplete = false;
    for (const auto& record : store.saved)
        recordedIncomplete |= record.reason == QStringLiteral("provider_response_incomplete");
    EXPECT_TRUE(recordedIncomplete);
    ASSERT_FALSE(exceptions.isEmpty());
    EXPECT_TRUE(exceptions.first().contains(QStringLiteral("\"stage\":\"request_recovery\"")));
}

TEST_F(ModelTurnAdapterRecoveryTest, ResumedRequestWithStoredItemsFinishesWithoutCallingTheProvider) {
    ModelTurnRequest r = recoverableRequest();
    RequestRecoveryRecord record;
    record.workId = QStringLiteral("w1");
    record.turnId = QStringLiteral("t1");
    record.requestId = QStringLiteral("t1/request/1");
    record.sequence = 1;
    record.attempt = 1;
    record.phase = RequestRecoveryPhase::completed;
    record.responseId = QStringLiteral("resp_stored");
    record.responseItemIds = QStringList{QStringLiteral("msg_s")};
    const JsonObject item = adapterTestAnswer(QStringLiteral("msg_s"), QStringLiteral("已完成"));
    r.resumption = ModelTurnResumption{
        record, {completedProviderReplayItem(item, 0, QStringLiteral("resp_stored"))}, std::nullopt};
    const ModelTurnResult result = run(std::move(r));
    EXPECT_EQ(server.requestCount(QStringLiteral("v1/responses")), 0);
    ASSERT_TRUE(result.providerCheckpoint);
    EXPECT_EQ(result.providerCheckpoint->previousResponseId, QStringLiteral("resp_stored"));
    ASSERT_EQ(result.usage.size(), 1);
    EXPECT_EQ(result.usage.at(0).responseId, QStringLiteral("resp_stored"));
}

// ---- relayed turns against the demo server's scripted model -----------------------------------

class ModelTurnAdapterRelayTest : public testing::Test {
protected:
    void SetUp() override {
        installDemoAgentProviderRoutes(server, [](const RecordedRequest& request) {
            return request.header("Cookie") == "JSESSIONID=demo-session";
        });
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        options.headers.set(QStringLiteral("Cookie"), QStringLiteral("JSESSIONID=demo-session"));
        app = std::make_unique<HttpClient>(options, clock);
        transport = RelaySessionTransport::fromMesDio(
            *app, [] { return true; }, [] {}, MesResponseClassifier::withoutAction());

        OpenAiResponsesModelTurnAdapter::Tools tools;
        tools.toolsFor = [](CapabilityToolsetRequest) -> QCoro::Task<CapabilityToolset> {
            co_return adapterTestToolset();
        };
        tools.executeBatch =
            [this](QList<CapabilityToolCall> calls,
                   const TurnCancellationToken&) -> QCoro::Task<QList<CapabilityExecutionOutcome>> {
            QList<CapabilityExecutionOutcome> outcomes;
            for (const auto& call : calls) {
                executed.append(call);
                outcomes.append(
                    CapabilityExecutionOutcome::success(CapabilityProjection(JsonObject{{"total", 12}})));
            }
            co_return outcomes;
        };
        tools.reject = [](CapabilityRejectedCall call) -> QCoro::Task<CapabilityExecutionOutcome> {
            co_return CapabilityExecutionOutcome::failure(call.code);
        };
        const auto load = [this]() -> QCoro::Task<ProviderRuntimeConfigurationSnapshot> {
            co_return demoSnapshot();
        };
        OpenAiResponsesModelTurnAdapter::Dependencies deps{tools,           load, load, nullptr, governor, {},
                                                           transport.get(), clock};
        adapter = std::make_unique<OpenAiResponsesModelTurnAdapter>(std::move(deps));
    }

    // The demo server's own runtime configuration, as the app would validate it.
    ProviderRuntimeConfigurationSnapshot demoSnapshot() const {
        AllowedProviderModel offering;
        offering.id = QStringLiteral("demo-relay");
        offering.connectionId = QStringLiteral("demo-relay-connection");
        offering.model = QStringLiteral("demo-model");
        offering.providerDisplayName = QStringLiteral("演示");
        offering.displayName = QStringLiteral("演示模型");
        offering.tier = QStringLiteral("standard");
        offering.contextBudgetTokens = 128000;
        offering.toolCalling = true;
        offering.usage = true;
        offering.contextSubmissionStrategy = ProviderContextSubmissionStrategy::previousResponseId;
        return ProviderRuntimeConfigurationSnapshot(
            QStringLiteral("demo-provider-1"), 1, QStringLiteral("demo-relay"),
            {ProviderConnection{QStringLiteral("demo-relay-connection"), QStringLiteral("openai-responses"),
                                QUrl(QStringLiteral("agent/relay/responses.ajax")), nullptr,
                                ProviderTransport::sessionRelay}},
            {offering});
    }

    ModelTurnRequest request(const QString& text) {
        ModelTurnRequest r;
        r.workId = QStringLiteral("w1");
        r.turnId = QStringLiteral("t1");
        r.inputText = text;
        r.modelSelection =
            WorkModelSelection{QStringLiteral("demo-relay"), QStringLiteral("demo-relay-connection"),
                               QStringLiteral("openai-responses"), QStringLiteral("demo-model"), QString()};
        r.onTextDelta = [this](const QString& piece) { streamed += piece; };
        r.onUsage = [this](CompletedProviderResponseUsageEvent) -> QCoro::Task<> {
            ++usages;
            co_return;
        };
        return r;
    }

    QStringList metadataAttemptIds() const {
        QStringList ids;
        for (const auto& posted : server.requests(QStringLiteral("agent/relay/responses.ajax"))) {
            const JsonValue metadata = JsonReader::parse(QString::fromUtf8(posted.header("X-QUM-Metadata")));
            ids << metadata[u"attemptId"].toString();
        }
        return ids;
    }

    FakeMesServer server;
    FakeClock clock;
    AdaptiveProviderRequestGovernor governor{clock, {}};
    std::unique_ptr<HttpClient> app;
    std::unique_ptr<RelaySessionTransport> transport;
    std::unique_ptr<OpenAiResponsesModelTurnAdapter> adapter;
    TurnCancellationToken callerToken;
    QList<CapabilityToolCall> executed;
    QString streamed;
    int usages = 0;
};

TEST_F(ModelTurnAdapterRelayTest, TextTurnThroughTheRelay) {
    const ModelTurnResult result =
        adapterTestSettle(clock, adapter->runTurn(request(QStringLiteral("你好")), callerToken));
    EXPECT_EQ(result.completion, ModelTurnCompletion::succeeded);
    EXPECT_TRUE(streamed.contains(QStringLiteral("演示模型已收到：你好")));
    ASSERT_TRUE(result.providerCheckpoint);
    EXPECT_EQ(result.providerCheckpoint->previousResponseId, QStringLiteral("resp_demo_1"));
    EXPECT_EQ(usages, 1);
    const auto posted = server.requests(QStringLiteral("agent/relay/responses.ajax"));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_FALSE(posted.at(0).hasHeader("Authorization"));
    const JsonValue metadata = JsonReader::parse(QString::fromUtf8(posted.at(0).header("X-QUM-Metadata")));
    EXPECT_EQ(metadata[u"purpose"], JsonValue("chat"));
    EXPECT_EQ(metadata[u"workId"], JsonValue("w1"));
    EXPECT_EQ(metadata[u"connectionId"], JsonValue("demo-relay-connection"));
    // A finished attempt is never cancelled at the relay.
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/cancel.ajax")), 0);
}

TEST_F(ModelTurnAdapterRelayTest, ToolRoundTripThroughTheRelay) {
    const ModelTurnResult result =
        adapterTestSettle(clock, adapter->runTurn(request(QStringLiteral("库存还有多少")), callerToken));
    ASSERT_EQ(executed.size(), 1);
    EXPECT_EQ(executed.at(0).capabilityId, QStringLiteral("stock_query"));
    EXPECT_EQ(executed.at(0).arguments, (JsonObject{{"search", "演示"}}));
    EXPECT_TRUE(streamed.contains(QStringLiteral("已按演示数据查询库存")));
    EXPECT_EQ(usages, 2);
    const QStringList attempts = metadataAttemptIds();
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_NE(attempts.at(0), attempts.at(1));
    const JsonValue second = server.requests(QStringLiteral("agent/relay/responses.ajax")).at(1).json();
    EXPECT_EQ(second[u"previous_response_id"], JsonValue("resp_demo_1"));
    ASSERT_TRUE(result.providerCheckpoint);
    EXPECT_EQ(result.providerCheckpoint->previousResponseId, QStringLiteral("resp_demo_2"));
}

TEST_F(ModelTurnAdapterRelayTest, RefusedSessionFailsWithTheRelaysCodeAndCancelsTheAttempt) {
    HttpBaseOptions options;
    options.baseUrl = server.baseUrl();
    options.headers.set(QStringLiteral("Cookie"), QStringLiteral("JSESSIONID=stale"));
    adapter.reset();
    app = std::make_unique<HttpClient>(options, clock);
    transport = RelaySessionTransport::fromMesDio(
        *app, [] { return true; }, [] {}, MesResponseClassifier::withoutAction());
    OpenAiResponsesModelTurnAdapter::Tools tools;
    const auto load = [this]() -> QCoro::Task<ProviderRuntimeConfigurationSnapshot> {
        co_return demoSnapshot();
    };
    adapter = std::make_unique<OpenAiResponsesModelTurnAdapter>(OpenAiResponsesModelTurnAdapter::Dependencies{
        tools, load, load, nullptr, governor, {}, transport.get(), clock});
    // Virtual time stands still here: leaping it to the next timer while the cancel is on the
    // wire would run out the cancel's own bound and abort it.
    try {
        awaitTask(adapter->runTurn(request(QStringLiteral("你好")), callerToken));
        ADD_FAILURE() << "the turn succeeded";
    } catch (const ModelTurnFailure& e) {
        EXPECT_EQ(e.code(), QStringLiteral("mes_session_expired")) << e.message().toStdString();
    }
    // Without request recovery the failed attempt is cancelled at the relay.
    EXPECT_TRUE(
        waitUntil([&] { return server.requestCount(QStringLiteral("agent/relay/cancel.ajax")) == 1; }, 5s));
}

// A relayed request whose record names an earlier relay attempt reads that attempt's status first.
class ModelTurnAdapterRelayRecoveryTest : public ModelTurnAdapterRelayTest {
protected:
    ModelTurnRequest recoverable(const QString& text, const QString& relayAttemptId) {
        ModelTurnRequest r = request(text);
        r.executionScope = scope;
        r.requestRecovery = [this, relayAttemptId](ProviderRequestBoundary boundary)
            -> QCoro::Task<std::shared_ptr<DurableRequestRecoveryController>> {
            RequestRecoveryRecord record;
            record.workId = QStringLiteral("w1");
            record.turnId = QStringLiteral("t1");
            record.requestId = boundary.requestId;
            record.sequence = boundary.requestSequence;
            if (boundary.requestSequence == 1)
                record.relayAttemptId = relayAttemptId;
            store.saved.append(record);
            DurableRequestRecoveryController::Hooks hooks;
            hooks.currentContextCheck = [] {};
            hooks.suspendLease = []() -> QCoro::Task<> { co_return; };
            hooks.reacquireLease = []() -> QCoro::Task<> { co_return; };
            hooks.admissionWaiting = [](bool) {};
            hooks.newRelayAttemptId = [] { return RelaySessionTransport::newRelayAttemptId(); };
            co_return std::make_shared<DurableRequestRecoveryController>(store, record, runtimeToken,
                                                                         scope.get(), clock, hooks);
        };
        return r;
    }

    SystemHarnessExecutionClock executionClock{clock};
    std::shared_ptr<HarnessExecutionScope> scope = std::make_shared<HarnessExecutionScope>(executionClock);
    AdapterTestRecoveryStore store;
    TurnCancellationToken runtimeToken;
};

TEST_F(ModelTurnAdapterRelayRecoveryTest, SucceededAttemptIsReadBackInsteadOfSentAgain) {
    adapterTestSettle(clock, adapter->runTurn(request(QStringLiteral("你好")), callerToken));
    const QString earlier = metadataAttemptIds().at(0);
    streamed.clear();

    const ModelTurnResult result =
        adapterTestSettle(clock, adapter->runTurn(recoverable(QStringLiteral("你好"), earlier), callerToken));
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/responses.ajax")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/status.ajax")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/response.ajax")), 1);
    ASSERT_TRUE(result.providerCheckpoint);
    EXPECT_EQ(result.providerCheckpoint->previousResponseId, QStringLiteral("resp_demo_1"));
    EXPECT_EQ(store.saved.last().phase, RequestRecoveryPhase::completed);
}

TEST_F(ModelTurnAdapterRelayRecoveryTest, CancelledAttemptIsFollowedByALinkedOne) {
    RelaySessionTransport::Call cancel;
    cancel.method = QStringLiteral("POST");
    cancel.body = JsonValue(JsonObject{{"attemptId", "relay-old"}});
    awaitTask(
        transport->request(QStringLiteral("agent/relay/cancel.ajax"), HttpCancelToken(), std::move(cancel)));

    const ModelTurnResult result = adapterTestSettle(
        clock, adapter->runTurn(recoverable(QStringLiteral("你好"), "relay-old"), callerToken));
    EXPECT_EQ(server.requestCount(QStringLiteral("agent/relay/status.ajax")), 1);
    const auto posted = server.requests(QStringLiteral("agent/relay/responses.ajax"));
    ASSERT_EQ(posted.size(), 1);
    const JsonValue metadata = JsonReader::parse(QString::fromUtf8(posted.at(0).header("X-QUM-Metadata")));
    EXPECT_EQ(metadata[u"retryOfAttemptId"], JsonValue("relay-old"));
    EXPECT_NE(metadata[u"attemptId"], JsonValue("relay-old"));
    EXPECT_TRUE(streamed.contains(QStringLiteral("演示模型已收到：你好")));
    EXPECT_EQ(result.completion, ModelTurnCompletion::succeeded);
}

}  // namespace
