#include "ai_harness/adapters/provider/provider_request_submission.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/model_turn_request.h"
#include "ai_harness/adapters/provider/model_turn_response_envelope.h"
#include "ai_harness/core/capability_descriptor.h"
#include "ai_harness/core/provider_usage.h"
#include "fake_clock.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// One offering on one direct connection, and a business request of Work "w1" in epoch 2.
struct SubmissionFixture {
    AllowedProviderModel offering;
    WorkModelSelection selection{"o1", "c1", "openai-responses", "gpt-x", ""};
    ModelTurnRequest request;
    CapabilityToolset toolset{
        1,
        {CapabilityToolDefinition{
            CapabilityDescriptor("orders.query", "Query", "Reads orders.", 1),
            CapabilitySchema::object({{QStringLiteral("id"), CapabilitySchema::string()}})}},
        "contract-1"};

    SubmissionFixture() {
        offering.id = "o1";
        offering.connectionId = "c1";
        offering.model = "gpt-x";
        offering.providerDisplayName = "P";
        offering.displayName = "D";
        offering.tier = "t";
        offering.contextBudgetTokens = 1000;
        offering.toolCalling = true;
        offering.contextSubmissionStrategy = ProviderContextSubmissionStrategy::previousResponseId;
        request.workId = "w1";
        request.turnId = "t1";
        request.inputText = "再查一次";
        request.providerEpoch = 2;
        request.requestSequence = 5;
        request.contextMessages = {{ModelContextRole::instruction, "规则"},
                                   {ModelContextRole::user, "再查一次"}};
    }

    ProviderRuntimeConfigurationSnapshot snapshot() const {
        return ProviderRuntimeConfigurationSnapshot(
            "r1", 1, "o1",
            {ProviderConnection{"c1", "openai-responses", QUrl("https://api.example.com/v1/responses"),
                                std::make_shared<ProviderCredential>(ProviderCredential{"bearer", "tok"}),
                                ProviderTransport::direct}},
            {offering});
    }

    ProviderTurnCheckpoint checkpoint() const {
        ProviderTurnCheckpoint c;
        c.epochId = "w1-epoch-2";
        c.offeringId = "o1";
        c.connectionId = "c1";
        c.adapter = "openai-responses";
        c.model = "gpt-x";
        c.policyFingerprint = ProviderReasoningReplay::fingerprint(offering.responsesProfile);
        c.catalogFingerprint = OpenAiCapabilityAdapter().catalogFingerprint(&toolset);
        c.previousResponseId = "resp_prev";
        c.adapterRevision = "responses-sse-v1";
        return c;
    }

    InitialProviderRequest prepare(const CapabilityToolset* tools,
                                   const QList<ModelContextInputItem>& accepted = {}) const {
        return ProviderRequestSubmission::prepareInitialRequest(request, snapshot(), selection, tools,
                                                                accepted);
    }
};

QString submissionFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const ModelTurnFailure& e) {
        return e.code() + u' ' + e.message();
    }
    return QStringLiteral("<none>");
}

TEST(ProviderRequestSubmissionTest, GoldenFullContextBody) {
    SubmissionFixture f;
    f.offering.contextSubmissionStrategy = ProviderContextSubmissionStrategy::fullContext;
    f.selection.effort = "high";
    const InitialProviderRequest prepared = f.prepare(&f.toolset);
    const QString tool = JsonWriter::write(prepared.tools->tools()[0]);
    EXPECT_EQ(
        JsonWriter::write(prepared.body).toStdString(),
        QString(QStringLiteral(
                    R"({"model":"gpt-x","reasoning":{"effort":"high"},"max_output_tokens":32768,)"
                    R"("input":[{"role":"developer","content":[{"type":"input_text","text":"规则"}]},)"
                    R"({"role":"user","content":[{"type":"input_text","text":"再查一次"}]}],"text":)") +
                JsonWriter::write(ModelTurnResponseEnvelope::answerFormat(ProviderResponsesProfile::openai)) +
                QStringLiteral(R"(,"store":true,"stream":true,"tools":[)") + tool +
                QStringLiteral(R"(],"tool_choice":"auto"})"))
            .toStdString());
    EXPECT_EQ(prepared.requestSequence, 5);
    EXPECT_EQ(prepared.submission.providerEpoch, 2);
    EXPECT_FALSE(prepared.previousResponseId);
}

TEST(ProviderRequestSubmissionTest, ProfilesPurposesAndBudgets) {
    struct Case {
        const char* name;
        std::function<void(SubmissionFixture&)> change;
        bool tools;
        QString head;  // the body up to "input"
        QString tail;  // the body after "text"
        QString firstRole;
    } cases[] = {
        {"effort none keeps the effort, small budget",
         [](SubmissionFixture& f) { f.selection.effort = "none"; }, false,
         R"({"model":"gpt-x","reasoning":{"effort":"none"},"max_output_tokens":8192,"input")",
         R"("store":true,"stream":true})", "developer"},
        {"bailian: instruction first, no store",
         [](SubmissionFixture& f) {
             f.offering.responsesProfile = ProviderResponsesProfile::bailian;
             f.offering.contextSubmissionStrategy = ProviderContextSubmissionStrategy::fullContext;
         },
         false, R"({"model":"gpt-x","max_output_tokens":8192,"input")", R"("stream":true})", "system"},
        {"compaction without tools still refuses tools",
         [](SubmissionFixture& f) {
             f.request.purpose = ModelTurnPurpose::compaction;
             f.request.checkpoint = f.checkpoint();
         },
         false, R"({"model":"gpt-x","max_output_tokens":8192,"input")",
         R"("store":true,"stream":true,"tool_choice":"none"})", "developer"},
    };
    for (const auto& c : cases) {
        SubmissionFixture f;
        c.change(f);
        const QString body = JsonWriter::write(f.prepare(c.tools ? &f.toolset : nullptr).body);
        EXPECT_TRUE(body.startsWith(c.head)) << c.name << ": " << body.toStdString();
        EXPECT_TRUE(body.endsWith(c.tail)) << c.name << ": " << body.toStdString();
        EXPECT_FALSE(body.contains(QStringLiteral("previous_response_id"))) << c.name;
        const JsonValue input = f.prepare(nullptr).body.value(u"input");
        EXPECT_EQ(input[qsizetype(0)][u"role"], JsonValue(c.firstRole)) << c.name;
    }
    SubmissionFixture bailian;
    bailian.offering.responsesProfile = ProviderResponsesProfile::bailian;
    bailian.offering.contextSubmissionStrategy = ProviderContextSubmissionStrategy::fullContext;
    const InitialProviderRequest prepared = bailian.prepare(nullptr);
    EXPECT_EQ(prepared.body.value(u"input")[qsizetype(0)][u"content"][qsizetype(0)][u"text"],
              JsonValue(ModelTurnResponseEnvelope::bailianInstruction()));
    EXPECT_EQ(JsonWriter::write(prepared.body.value(u"text")),
              QStringLiteral(R"({"format":{"type":"json_object"}})"));
    EXPECT_EQ(prepared.body.value(u"input").toArray().size(), 3);
}

TEST(ProviderRequestSubmissionTest, ContinuationAndEpochs) {
    SubmissionFixture f;
    f.request.checkpoint = f.checkpoint();
    const QList<ModelContextInputItem> accepted{ModelContextMessage{ModelContextRole::user, "补充一句"}};
    const InitialProviderRequest continued = f.prepare(&f.toolset, accepted);
    EXPECT_EQ(continued.previousResponseId, QStringLiteral("resp_prev"));
    EXPECT_EQ(continued.submission.providerEpoch, 2);
    EXPECT_EQ(JsonWriter::write(continued.body.value(u"input")),
              QStringLiteral(R"([{"role":"user","content":[{"type":"input_text","text":"再查一次"}]},)"
                             R"({"role":"user","content":[{"type":"input_text","text":"补充一句"}]}])"));
    EXPECT_EQ(continued.body.value(u"previous_response_id"), JsonValue("resp_prev"));

    // One tool more changes the catalog: the full context goes out in a new epoch.
    CapabilityToolset wider = f.toolset;
    wider.definitions.append(CapabilityToolDefinition{
        CapabilityDescriptor("orders.count", "Count", "Counts.", 1), CapabilitySchema::object({})});
    const InitialProviderRequest broken = f.prepare(&wider);
    EXPECT_FALSE(broken.previousResponseId);
    EXPECT_FALSE(broken.body.contains(u"previous_response_id"));
    EXPECT_EQ(broken.submission.providerEpoch, 3);
    EXPECT_EQ(broken.body.value(u"input").toArray().size(), 2);

    struct Case {
        const char* name;
        std::function<void(ProviderTurnCheckpoint&)> change;
    } mismatches[] = {
        {"epoch", [](ProviderTurnCheckpoint& c) { c.epochId = "w1-epoch-1"; }},
        {"adapter", [](ProviderTurnCheckpoint& c) { c.adapter = "other"; }},
        {"connection", [](ProviderTurnCheckpoint& c) { c.connectionId.reset(); }},
        {"offering", [](ProviderTurnCheckpoint& c) { c.offeringId = "o2"; }},
        {"model", [](ProviderTurnCheckpoint& c) { c.model = "gpt-y"; }},
        {"adapter revision", [](ProviderTurnCheckpoint& c) { c.adapterRevision = "responses-sse-v0"; }},
        {"policy", [](ProviderTurnCheckpoint& c) { c.policyFingerprint = "responses-sse-v1:deepseek"; }},
        {"local request", [](ProviderTurnCheckpoint& c) { c.previousResponseId = "local-request:1"; }},
    };
    const auto snapshot = f.snapshot();
    for (const auto& c : mismatches) {
        ProviderTurnCheckpoint checkpoint = f.checkpoint();
        c.change(checkpoint);
        EXPECT_EQ(ProviderRequestSubmission::continuationId(checkpoint, f.request, f.offering, f.selection,
                                                            f.checkpoint().catalogFingerprint),
                  std::nullopt)
            << c.name;
    }
    // The effort is not compared; an offering id falls back to the model name.
    WorkModelSelection effort = f.selection;
    effort.effort = "high";
    EXPECT_TRUE(ProviderRequestSubmission::continuationId(f.checkpoint(), f.request, f.offering, effort,
                                                          f.checkpoint().catalogFingerprint));
    // A resumed request neither continues nor opens an epoch: it keeps the record's.
    ModelTurnRequest resumed = f.request;
    resumed.resumption = ModelTurnResumption{};
    resumed.resumption->record.providerEpoch = 7;
    resumed.resumption->record.sequence = 9;
    const InitialProviderRequest again =
        ProviderRequestSubmission::prepareInitialRequest(resumed, snapshot, f.selection, &f.toolset);
    EXPECT_FALSE(again.previousResponseId);
    EXPECT_EQ(again.submission.providerEpoch, 7);
    EXPECT_EQ(again.requestSequence, 9);
}

TEST(ProviderRequestSubmissionTest, CheckpointOfAFinishedTurnContinuesTheNext) {
    SubmissionFixture f;
    f.request.modelSelection = f.selection;
    FakeClock clock;
    const QString catalog = OpenAiCapabilityAdapter().catalogFingerprint(&f.toolset);
    const ProviderTurnCheckpoint checkpoint =
        ProviderRequestSubmission::checkpoint(f.request, f.snapshot(), "resp_9", catalog, 2, clock);
    EXPECT_EQ(checkpoint.epochId, QStringLiteral("w1-epoch-2"));
    EXPECT_EQ(checkpoint.adapterRevision, QStringLiteral("responses-sse-v1"));
    EXPECT_EQ(checkpoint.policyFingerprint, QStringLiteral("responses-sse-v1"));
    EXPECT_EQ(checkpoint.completedAt, clock.now().toMSecsSinceEpoch());
    EXPECT_FALSE(checkpoint.checkpointSequence);
    f.request.checkpoint = checkpoint;
    EXPECT_EQ(f.prepare(&f.toolset).previousResponseId, QStringLiteral("resp_9"));

    f.request.modelSelection->model = "gpt-other";
    EXPECT_THROW(ProviderRequestSubmission::checkpoint(f.request, f.snapshot(), "resp_9", catalog, 2, clock),
                 FormatException);
}

TEST(ProviderRequestSubmissionTest, ToolsAndReplayItems) {
    SubmissionFixture f;
    f.offering.toolCalling = false;
    EXPECT_EQ(
        submissionFailure([&] { f.prepare(&f.toolset); }),
        QStringLiteral("model_capability_unavailable 所选模型不具备当前 Work 所需的可靠工具调用能力。"));
    EXPECT_EQ(submissionFailure([&] { f.prepare(nullptr); }), QStringLiteral("<none>"));

    const JsonObject reasoning{
        {"id", "rs_1"},
        {"type", "reasoning"},
        {"encrypted_content", "xyz"},
        {"summary", JsonArray{}},
        {"content", JsonArray{JsonObject{{"type", "reasoning_text"}, {"text", "想"}}}}};
    const JsonObject normalized = ProviderRequestSubmission::normalizeProviderItem(
        reasoning, ProviderResponsesProfile::deepseek, QStringLiteral("responses-sse-v1:deepseek"));
    EXPECT_EQ(JsonWriter::write(normalized),
              QStringLiteral(
                  R"({"id":"rs_1","type":"reasoning","content":[{"type":"reasoning_text","text":"想"}]})"));
    EXPECT_EQ(submissionFailure([&] {
                  ProviderRequestSubmission::responsesContextInputItem(
                      ModelContextReplayItem{reasoning, QStringLiteral("responses-sse-v1")},
                      ProviderResponsesProfile::deepseek);
              }),
              QStringLiteral("provider_protocol_error Provider 原生推理内容无法安全切换到当前协议。"));
    // Other items go out exactly as the provider produced them.
    const JsonObject call{{"type", "function_call"}, {"call_id", "c1"}, {"encrypted_content", "kept"}};
    EXPECT_EQ(ProviderRequestSubmission::responsesContextInputItem(ModelContextReplayItem{call, {}},
                                                                   ProviderResponsesProfile::deepseek),
              call);
    EXPECT_EQ(
        JsonWriter::write(ProviderRequestSubmission::responsesMessage(
            ModelContextMessage{ModelContextRole::assistant, "答"}, ProviderResponsesProfile::deepseek)),
        QStringLiteral(R"({"role":"assistant","content":[{"type":"output_text","text":"答"}]})"));
    EXPECT_EQ(ProviderRequestSubmission::responsesMessage(
                  ModelContextMessage{ModelContextRole::instruction, "x"}, ProviderResponsesProfile::deepseek)
                  .value(u"role"),
              JsonValue("system"));

    // Context items, when given, are the whole input; in-turn items are normalised for the profile.
    SubmissionFixture items;
    items.request.contextPackage.items = {ModelContextMessage{ModelContextRole::system, "系统"},
                                          ModelContextReplayItem{call, {}}};
    const TurnSubmissionContext submission = ProviderRequestSubmission::buildSubmission(
        ProviderResponsesProfile::deepseek, 4, items.request, ProviderContextSubmissionStrategy::fullContext,
        {reasoning});
    EXPECT_EQ(submission.input.size(), 2);
    EXPECT_EQ(submission.input.at(1).toObject(), call);
    EXPECT_EQ(submission.normalizedInTurnItems, QList<JsonObject>{normalized});
    EXPECT_EQ(submission.inTurnItems, QList<JsonObject>{reasoning});
    EXPECT_EQ(ProviderRequestSubmission::outputBudget({"o", "c", "a", "m", ""}), 8192);
    EXPECT_EQ(ProviderRequestSubmission::outputBudget({"o", "c", "a", "m", "low"}), 32768);
}

}  // namespace
