#include "ai_harness/core/context_compaction.h"
#include "ai_harness/core/provider_usage.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

ProviderResponseUsageProjection usageTestRecord() {
    ProviderResponseUsageProjection u;
    u.provider = QStringLiteral("openai:default");
    u.responseId = QStringLiteral("resp_1");
    u.responseSequence = 1;
    u.offeringId = QStringLiteral("o");
    u.connectionId = QStringLiteral("default");
    u.adapter = QStringLiteral("responses");
    u.model = QStringLiteral("m1");
    u.providerEpoch = 2;
    u.policyFingerprint = QStringLiteral("p");
    u.elapsedMilliseconds = 900;
    u.inputTokens = 100;
    u.outputTokens = 20;
    return u;
}

TEST(ProviderUsageTest, ClassificationTable) {
    const auto stored = usageTestRecord();
    EXPECT_EQ(classifyProviderResponseUsage({}, stored), ProviderResponseUsageDisposition::insert);
    const std::pair<std::function<void(ProviderResponseUsageProjection&)>, ProviderResponseUsageDisposition>
        cases[] = {
            {[](auto& u) { u.elapsedMilliseconds = 5; }, ProviderResponseUsageDisposition::idempotent},
            {[](auto& u) { u.inputTokens = 120; }, ProviderResponseUsageDisposition::usageConflict},
            {[](auto& u) { u.reasoningOutputTokens = 3; }, ProviderResponseUsageDisposition::usageConflict},
            {[](auto& u) { u.model = QStringLiteral("m2"); }, ProviderResponseUsageDisposition::conflict},
            {[](auto& u) { u.policyFingerprint.reset(); }, ProviderResponseUsageDisposition::conflict},
            {[](auto& u) { u.responseId = QStringLiteral("resp_2"); },
             ProviderResponseUsageDisposition::conflict},
            {[](auto& u) {
                 u.responseId = QStringLiteral("resp_2");
                 u.responseSequence = 2;
             },
             ProviderResponseUsageDisposition::insert},
        };
    for (const auto& [change, expected] : cases) {
        auto next = stored;
        change(next);
        EXPECT_EQ(classifyProviderResponseUsage({stored}, next), expected)
            << providerResponseUsageDispositions().name(expected).toStdString();
    }
}

TEST(ProviderUsageTest, TokensEqualityAndConflictText) {
    auto u = usageTestRecord();
    EXPECT_EQ(u.contextTokens(), 120);
    EXPECT_TRUE(u.known());
    u.outputTokens.reset();
    EXPECT_FALSE(u.contextTokens());
    EXPECT_FALSE(u.known());
    EXPECT_EQ(usageTestRecord(), usageTestRecord());
    EXPECT_EQ(qHash(usageTestRecord()), qHash(usageTestRecord()));
    EXPECT_NE(usageTestRecord(), u);
    EXPECT_EQ(ProviderResponseUsageConflict(QStringLiteral("p"), QStringLiteral("r")).toString(),
              QStringLiteral("ProviderResponseUsageConflict(p, r)"));
    const CompletedUsageRecord completed{QStringLiteral("p"), QStringLiteral("r"), 100, 20};
    EXPECT_EQ(completed.contextTokens(), 120);
}

TEST(ProviderTurnCheckpointTest, StoredFormAndStrictReading) {
    ProviderTurnCheckpoint c;
    c.epochId = QStringLiteral("w1-epoch-2");
    c.connectionId = QStringLiteral("default");
    c.adapter = QStringLiteral("responses");
    c.model = QStringLiteral("m1");
    c.policyFingerprint = QStringLiteral("p");
    c.catalogFingerprint = QStringLiteral("c");
    c.previousResponseId = QStringLiteral("resp_1");
    c.adapterRevision = QStringLiteral("responses-sse-v1");
    c.completedAt = 1740789000000;
    const char* golden =
        R"({"epoch_id":"w1-epoch-2","offering_id":null,"connection_id":"default","adapter":"responses","model":"m1",)"
        R"("effort":null,"policy_fingerprint":"p","catalog_fingerprint":"c","previous_response_id":"resp_1",)"
        R"("adapter_revision":"responses-sse-v1","completed_at":1740789000000,"checkpoint_sequence":null,)"
        R"("checkpoint_checksum":null})";
    EXPECT_EQ(compact(c.toJson()), QString::fromUtf8(golden));
    EXPECT_EQ(ProviderTurnCheckpoint::fromJson(parse(golden)), c);
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, JsonValue>>{
             {"model", JsonValue()},
             {"effort", JsonValue(3)},
             {"completed_at", JsonValue(QStringLiteral("x"))}}) {
        JsonObject o = parse(golden).toObject();
        o.insert(QString::fromLatin1(key), value);
        EXPECT_EQ(messageOf<FormatException>([&] { ProviderTurnCheckpoint::fromJson(JsonValue(o)); }),
                  QStringLiteral("Invalid normalized Provider checkpoint"))
            << key;
    }
}

TEST(ContextCompactionTest, SourceAndAnchorsRoundTrip) {
    CompactionSourceSnapshot source{
        QStringLiteral("w1"),
        QStringLiteral("t3"),
        3,
        12,
        QStringLiteral("h"),
        {CompactionSourceAnchor{QStringLiteral("t1"), 1, 2, std::nullopt, QStringLiteral("a")}}};
    const char* golden =
        R"({"work_id":"w1","turn_id":"t3","turn_number":3,"replay_sequence":12,"source_hash":"h",)"
        R"("anchors":[{"turn_id":"t1","turn_number":1,"replay_sequence":2,"item_id":null,"content_hash":"a"}]})";
    EXPECT_EQ(compact(source.toJson()), QString::fromUtf8(golden));
    EXPECT_EQ(CompactionSourceSnapshot::fromJson(parse(golden)), source);
    source.anchors.clear();
    EXPECT_TRUE(compact(source.toJson()).endsWith(QStringLiteral("\"anchors\":[]}")));
    EXPECT_TRUE(CompactionSourceSnapshot::fromJson(JsonValue(source.toJson())).anchors.isEmpty());
    EXPECT_EQ(CompactionConflict(QStringLiteral("source_changed")).toString(),
              QStringLiteral("CompactionConflict(source_changed)"));
    EXPECT_EQ(CompactionSourceCorruption().toString(), QStringLiteral("CompactionSourceCorruption"));
}

TEST(ContextCompactionTest, SkillResults) {
    EXPECT_EQ(CompactionSkillResult::fromCall(QStringLiteral("skill.load"), true,
                                              parse(R"({"name":"s","status":"loaded","content":"x"})")),
              (CompactionSkillResult{QStringLiteral("s"), CompactionSkillResultKind::loaded}));
    EXPECT_EQ(CompactionSkillResult::fromCall(QStringLiteral("skill.load"), true,
                                              parse(R"({"name":"s","status":"already_loaded"})")),
              (CompactionSkillResult{QStringLiteral("s"), CompactionSkillResultKind::alreadyLoaded}));
    EXPECT_FALSE(CompactionSkillResult::fromCall(QStringLiteral("order.read"), true, parse("{}")));
    EXPECT_FALSE(CompactionSkillResult::fromCall(QStringLiteral("skill.load"), false, parse("{}")));
    for (const char* bad :
         {R"({"name":"s","status":"loaded","content":""})", R"({"name":"","status":"already_loaded"})",
          R"({"name":"s","status":"stale"})", R"([])"}) {
        EXPECT_EQ(messageOf<FormatException>([&] {
                      CompactionSkillResult::fromCall(QStringLiteral("skill.load"), true, parse(bad));
                  }),
                  QStringLiteral("Invalid skill result"))
            << bad;
    }
}

}  // namespace
