#include "ai_harness/core/work_projection.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

WorkTurnItemProjection projectionTestItem(const char* id, qint64 sequence, const char* json) {
    return WorkTurnItemProjection(QString::fromLatin1(id), sequence, QString::fromUtf8(json),
                                  utc(2025, 1, 1));
}

WorkTurnProjection projectionTestTurn(const char* id, WorkTurnStatus status,
                                      QList<WorkTurnItemProjection> items,
                                      std::optional<QString> finalItemId = std::nullopt) {
    WorkTurnProjection::Fields f;
    f.id = QString::fromLatin1(id);
    f.userMessage = QStringLiteral("第一句") + f.id;
    f.status = status;
    f.startedAt = utc(2025, 1, 1);
    f.items = std::move(items);
    f.finalItemId = std::move(finalItemId);
    return WorkTurnProjection(std::move(f));
}

WorkProjection::Metadata projectionTestMetadata() {
    WorkProjection::Metadata m;
    m.id = QStringLiteral("w1");
    m.objective = QStringLiteral("给定目标");
    m.modelSelection = WorkModelSelection{QStringLiteral("o"), QStringLiteral("default"),
                                          QStringLiteral("responses"), QStringLiteral("m1"), QString()};
    m.workErrorCode = QStringLiteral("work_code");
    m.workErrorMessage = QStringLiteral("work message");
    return m;
}

TEST(WorkProjectionTest, ObjectiveAndErrorsComeFromTurnsWhenThereAreAny) {
    const auto empty = WorkProjection::fromTurns(projectionTestMetadata(), {});
    EXPECT_EQ(empty.objective(), QStringLiteral("给定目标"));
    EXPECT_EQ(empty.errorCode(), QStringLiteral("work_code"));

    auto last = projectionTestTurn("t2", WorkTurnStatus::failed, {});
    WorkTurnProjection::Fields f = last.fields();
    f.errorMessage = QStringLiteral("turn message");
    const auto projection = WorkProjection::fromTurns(
        projectionTestMetadata(),
        {projectionTestTurn("t1", WorkTurnStatus::succeeded, {}), WorkTurnProjection(f)});
    EXPECT_EQ(projection.objective(), QStringLiteral("第一句t1"));
    EXPECT_EQ(projection.errorCode(), QStringLiteral("work_code"));
    EXPECT_EQ(projection.errorMessage(), QStringLiteral("turn message"));

    WorkAggregate::Fields wf;
    wf.id = QStringLiteral("w1");
    wf.title = QStringLiteral("新标题");
    wf.errorCode = QStringLiteral("app_interrupted");
    const auto updated = projection.withWorkMetadata(WorkAggregate::restore(wf));
    EXPECT_EQ(updated.title(), QStringLiteral("新标题"));
    EXPECT_EQ(updated.objective(), QStringLiteral("第一句t1"));
    EXPECT_EQ(updated.errorCode(), QStringLiteral("app_interrupted"));
    EXPECT_EQ(updated.errorMessage(), QStringLiteral("turn message"));
    wf.id = QStringLiteral("w2");
    EXPECT_EQ(messageOf<ArgumentError>([&] { projection.withWorkMetadata(WorkAggregate::restore(wf)); }),
              QStringLiteral("Work metadata must keep the same identity"));

    const auto held = projection.withRuntimeState(utc(2025, 1, 2), WorkTransportPhase::waitingForBudget,
                                                  QStringLiteral("额度"));
    EXPECT_EQ(held.transportPhase(), WorkTransportPhase::waitingForBudget);
    EXPECT_EQ(held.workErrorCode(), QStringLiteral("work_code"));
}

TEST(WorkProjectionTest, SessionTracesKeepTheSameObjectWhenNothingApplies) {
    const auto empty = WorkProjection::fromTurns(projectionTestMetadata(), {});
    QHash<QString, WorkTurnSessionTraceProjection> traces{
        {QStringLiteral("t1"), {QString(), QStringLiteral("流")}}};
    EXPECT_TRUE(empty.withTurnSessionTraces(traces).isSameObject(empty));
    const auto withTurn = WorkProjection::fromTurns(projectionTestMetadata(),
                                                    {projectionTestTurn("t1", WorkTurnStatus::running, {})});
    EXPECT_TRUE(withTurn.withTurnSessionTraces({}).isSameObject(withTurn));
    const auto traced = withTurn.withTurnSessionTraces(traces);
    EXPECT_FALSE(traced.isSameObject(withTurn));
    EXPECT_TRUE(traced.turns().front().fields().sessionTrace->hasStreamedOutput());
}

TEST(WorkTurnItemProjectionTest, PayloadTypeAndTexts) {
    EXPECT_EQ(messageOf<FormatException>([] { projectionTestItem("i", 1, R"({"role":"user"})"); }),
              QStringLiteral("Turn item must declare its type"));
    const auto bare = WorkTurnItemProjection::withoutPayload(
        QStringLiteral("i"), 1, QStringLiteral("function_call"), utc(2025, 1, 1));
    EXPECT_EQ(messageOf<StateError>([&] { bare.itemJson(); }),
              QStringLiteral("Turn item payload must be loaded from its owner"));
    EXPECT_EQ(bare.providerReplayType(), ProviderReplayItemType::functionCall);

    EXPECT_EQ(
        projectionTestItem(
            "r", 1, R"({"type":"reasoning","content":"   ","summary":[{"type":"summary_text","text":"A"}]})")
            .reasoningText(),
        QStringLiteral("A"));
    EXPECT_EQ(projectionTestItem("r", 1, R"({"type":"reasoning","content":"  x "})").reasoningText(),
              QStringLiteral("  x "));
    EXPECT_EQ(
        projectionTestItem(
            "r", 1,
            R"({"type":"reasoning","content":[{"type":"reasoning_text","text":"a"},{"type":"reasoning_text","text":"b"}]})")
            .reasoningText(),
        QStringLiteral("a\n\nb"));
    EXPECT_FALSE(
        projectionTestItem("r", 1, R"({"type":"reasoning","content":"","summary":[]})").reasoningText());

    const char* envelope = R"({\"completion\":\"done\",\"markdown\":\"**好**\"})";
    const QString listItem =
        QStringLiteral(
            R"({"type":"message","role":"assistant","content":[{"type":"output_text","text":"%1"}]})")
            .arg(QString::fromUtf8(envelope));
    EXPECT_EQ(WorkTurnItemProjection(QStringLiteral("a"), 1, listItem, utc(2025, 1, 1)).assistantText(),
              QStringLiteral("**好**"));
    const QString stringItem = QStringLiteral(R"({"type":"message","role":"assistant","content":"%1"})")
                                   .arg(QString::fromUtf8(envelope));
    EXPECT_EQ(WorkTurnItemProjection(QStringLiteral("a"), 1, stringItem, utc(2025, 1, 1)).assistantText(),
              QStringLiteral(R"({"completion":"done","markdown":"**好**"})"));
    EXPECT_FALSE(
        projectionTestItem("u", 1, R"({"type":"message","role":"user","content":"x"})").assistantText());
    EXPECT_EQ(modelTurnResponseDisplayMarkdown(
                  QStringLiteral("```json\n{\"completion\":true,\"markdown\":\"m\"}\n```")),
              QStringLiteral("m"));
}

const char* const kProjectionAssistant = R"({"type":"message","role":"assistant","content":"x"})";

TEST(WorkTurnProjectionTest, DisplayRoles) {
    const auto finished = projectionTestTurn("t", WorkTurnStatus::succeeded,
                                             {projectionTestItem("a2", 2, kProjectionAssistant),
                                              projectionTestItem("a1", 1, kProjectionAssistant)},
                                             QStringLiteral("a2"));
    EXPECT_EQ(finished.assistantDisplayRoles().value(QStringLiteral("a2")),
              AssistantItemDisplayRole::finalResponse);
    EXPECT_EQ(finished.assistantDisplayRoles().value(QStringLiteral("a1")),
              AssistantItemDisplayRole::progress);
    EXPECT_EQ(finished.finalResponse()->id(), QStringLiteral("a2"));

    const auto callAfter = projectionTestTurn(
        "t", WorkTurnStatus::succeeded,
        {projectionTestItem("a1", 1, kProjectionAssistant), projectionTestItem("a2", 2, kProjectionAssistant),
         projectionTestItem("c", 3, R"({"type":"function_call","name":"f"})")},
        QStringLiteral("a2"));
    EXPECT_EQ(callAfter.assistantDisplayRoles().value(QStringLiteral("a2")),
              AssistantItemDisplayRole::progress);
    EXPECT_EQ(callAfter.assistantDisplayRoles().size(), 2);

    const auto running = projectionTestTurn(
        "t", WorkTurnStatus::running,
        {projectionTestItem("a1", 1,
                            R"({"type":"message","role":"assistant","phase":"final_answer","content":"x"})"),
         projectionTestItem("a2", 2,
                            R"({"type":"message","role":"assistant","phase":"commentary","content":"x"})")});
    EXPECT_EQ(running.assistantDisplayRoles().value(QStringLiteral("a1")),
              AssistantItemDisplayRole::finalResponse);
    EXPECT_EQ(running.assistantDisplayRoles().value(QStringLiteral("a2")),
              AssistantItemDisplayRole::progress);

    const auto badPhase = projectionTestTurn(
        "t", WorkTurnStatus::running,
        {projectionTestItem("a1", 1, R"({"type":"message","role":"assistant","phase":3,"content":"x"})")});
    EXPECT_EQ(messageOf<FormatException>([&] { badPhase.assistantDisplayRoles(); }),
              QStringLiteral("Provider phase must be a string"));
    EXPECT_FALSE(
        projectionTestTurn("t", WorkTurnStatus::running, {}, QStringLiteral("gone")).finalResponse());
}

TEST(WorkTurnProjectionTest, PolicyFingerprintAgreement) {
    const auto turnWith = [](std::optional<QString> checkpoint, QList<std::optional<QString>> fingerprints) {
        WorkTurnProjection::Fields f = projectionTestTurn("t", WorkTurnStatus::succeeded, {}).fields();
        if (checkpoint) {
            ProviderTurnCheckpoint c;
            c.policyFingerprint = *checkpoint;
            f.providerCheckpoint = c;
        }
        for (const auto& fingerprint : fingerprints) {
            ProviderResponseUsageProjection u;
            u.policyFingerprint = fingerprint;
            f.responseUsage << u;
        }
        ProviderResponseUsageProjection compaction;
        compaction.policyFingerprint = QStringLiteral("ignored");
        compaction.requestPurpose = ModelTurnPurpose::compaction;
        f.responseUsage << compaction;
        return WorkTurnProjection(f);
    };
    const QString p = QStringLiteral("P");
    const QString q = QStringLiteral("Q");
    EXPECT_EQ(turnWith(p, {}).sourcePolicyFingerprint(), p);
    EXPECT_EQ(turnWith(p, {p, std::nullopt}).sourcePolicyFingerprint(), p);
    EXPECT_FALSE(turnWith(std::nullopt, {p, std::nullopt}).sourcePolicyFingerprint());
    EXPECT_FALSE(turnWith(p, {p, q}).sourcePolicyFingerprint());
    EXPECT_EQ(turnWith(std::nullopt, {q}).sourcePolicyFingerprint(), q);
    EXPECT_FALSE(turnWith(p, {q}).sourcePolicyFingerprint());
}

TEST(WorkProjectionTest, UsageAndContextObservation) {
    const auto record = [](std::optional<qint64> output, qint64 generation = 0, const char* model = "m1") {
        ProviderResponseUsageProjection u;
        u.offeringId = QStringLiteral("o");
        u.connectionId = QStringLiteral("default");
        u.adapter = QStringLiteral("responses");
        u.model = QString::fromLatin1(model);
        u.contextGeneration = generation;
        u.inputTokens = 100;
        u.outputTokens = output;
        return u;
    };
    const auto usage =
        WorkUsageProjection::fromProviderResponses({record(1), record(std::nullopt), record(2)});
    EXPECT_EQ(usage.responseCount, 3);
    EXPECT_FALSE(usage.inputTokens);
    EXPECT_EQ(WorkUsageProjection::fromProviderResponses({record(1), record(2)}).outputTokens, 3);

    WorkTurnProjection::Fields older = projectionTestTurn("t1", WorkTurnStatus::succeeded, {}).fields();
    older.responseUsage = {record(5)};
    WorkTurnProjection::Fields newer = projectionTestTurn("t2", WorkTurnStatus::running, {}).fields();
    newer.responseUsage = {record(7, 1), record(9, 0, "m2")};
    const auto projection = WorkProjection::fromTurns(projectionTestMetadata(),
                                                      {WorkTurnProjection(older), WorkTurnProjection(newer)});
    ASSERT_TRUE(projection.providerContextObservation());
    EXPECT_EQ(projection.providerContextObservation()->outputTokens, 5);

    WorkTurnProjection::Fields unknown = older;
    unknown.usage = WorkUsageProjection{1, 100, std::nullopt};
    const auto stopped = WorkProjection::fromTurns(projectionTestMetadata(),
                                                   {WorkTurnProjection(older), WorkTurnProjection(unknown)});
    EXPECT_FALSE(stopped.providerContextObservation());
    WorkProjection::Metadata noSelection = projectionTestMetadata();
    noSelection.modelSelection.reset();
    EXPECT_FALSE(
        WorkProjection::fromTurns(noSelection, {WorkTurnProjection(older)}).providerContextObservation());
}

TEST(WorkProjectionTest, CorruptionAndCommandResult) {
    EXPECT_EQ(WorkProjectionCorruption(QStringLiteral("w9")).toString(),
              QStringLiteral("WorkProjectionCorruption(w9)"));
    const auto projection = WorkProjection::fromTurns(projectionTestMetadata(), {});
    const auto rejected =
        WorkCommandResult::rejectedWith(projection, WorkTransitionRejection::storageUnavailable());
    EXPECT_FALSE(rejected.accepted);
    EXPECT_EQ(rejected.rejection->message, QStringLiteral("AI 本地存储暂时不可用，未发起请求。"));
    EXPECT_TRUE(rejected.projection.isSameObject(projection));
}

}  // namespace
