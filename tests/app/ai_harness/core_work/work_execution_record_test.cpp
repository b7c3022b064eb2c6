#include "ai_harness/core/work_execution_record.h"

#include "work_test_support.h"

namespace {

using namespace work_test;

const char* const kWorkExecutionGolden =
    R"({"work_id":"c1","turn_id":"ct1","root_work_id":"w1","root_turn_id":"t1","parent_turn_id":null,)"
    R"("owner":"runtime-a","generation":0,"max_subagent_depth":1,"control_basis":"t1/input/0",)"
    R"("calendar_utc":"2025-03-01T00:30:00.000Z","calendar_offset":480,"budget":{"total_milliseconds":60000,)"
    R"("max_responses":null,"max_calls":40,"elapsed_milliseconds":1234,"responses":2,"calls":3},)"
    R"("configuration_fingerprint":null})";

WorkExecutionRecord workExecutionTestRecord() {
    WorkExecutionRecord r;
    r.workId = QStringLiteral("c1");
    r.turnId = QStringLiteral("ct1");
    r.rootWorkId = QStringLiteral("w1");
    r.rootTurnId = QStringLiteral("t1");
    r.owner = QStringLiteral("runtime-a");
    r.maxSubagentDepth = 1;
    r.controlBasis = QStringLiteral("t1/input/0");
    r.calendar = {QStringLiteral("2025-03-01T00:30:00.000Z"), 480};
    r.budget = budget();
    return r;
}

TEST(WorkExecutionRecordTest, StoredFormWritesNullsAndReadsBack) {
    const QString text = compact(workExecutionTestRecord().toJson());
    EXPECT_EQ(text, QString::fromUtf8(kWorkExecutionGolden));
    EXPECT_EQ(sha256(text), QByteArray("f11ac7a8a53768b710dcd2e4ee29cc3def55673d7e451aa92dcda897dff57d84"));
    const auto read = WorkExecutionRecord::fromJson(parse(kWorkExecutionGolden));
    EXPECT_EQ(read, workExecutionTestRecord());
    EXPECT_FALSE(read.parentTurnId);

    JsonObject withoutOptional = parse(kWorkExecutionGolden).toObject();
    withoutOptional.remove(u"parent_turn_id");
    withoutOptional.remove(u"configuration_fingerprint");
    EXPECT_EQ(WorkExecutionRecord::fromJson(JsonValue(withoutOptional)), workExecutionTestRecord());
    for (const char* key : {"owner", "generation", "budget", "calendar_offset"}) {
        JsonObject broken = parse(kWorkExecutionGolden).toObject();
        broken.remove(QString::fromLatin1(key));
        EXPECT_THROW(WorkExecutionRecord::fromJson(JsonValue(broken)), FormatException) << key;
    }
}

TEST(WorkExecutionRecordTest, AcquiredTakesTheNextGeneration) {
    const auto record = workExecutionTestRecord();
    const auto taken = record.acquired(QStringLiteral("runtime-b"));
    EXPECT_EQ(taken.owner, QStringLiteral("runtime-b"));
    EXPECT_EQ(taken.generation, 1);
    WorkExecutionRecord expected = record;
    expected.owner = taken.owner;
    expected.generation = 1;
    EXPECT_EQ(taken, expected);
}

TEST(WorkFactoryContextTest, JsonAndStorage) {
    EXPECT_EQ(
        compact(WorkFactoryContext::found(QStringLiteral("厂规"), 3).toJson()),
        QStringLiteral(
            R"({"source":"tenant_shared_memory","status":"found","path":"/AGENTS.md","version":3,"content":"厂规"})"));
    EXPECT_EQ(compact(WorkFactoryContext::missing().toJson()),
              QStringLiteral(R"({"source":"tenant_shared_memory","status":"missing"})"));
    EXPECT_EQ(
        WorkFactoryContext::fromStorage(QStringLiteral(R"({"status":"found","version":2,"content":"x"})")),
        WorkFactoryContext::found(QStringLiteral("x"), 2));
    EXPECT_EQ(WorkFactoryContext::fromStorage(QStringLiteral(R"({"status":"unavailable"})")),
              WorkFactoryContext::unavailable());
    EXPECT_THROW(WorkFactoryContext::fromStorage(QStringLiteral(R"({"status":"found","content":"x"})")),
                 FormatException);
    EXPECT_EQ(messageOf<FormatException>(
                  [] { WorkFactoryContext::fromStorage(QStringLiteral(R"({"status":"stale"})")); }),
              QStringLiteral("Invalid saved factory context status"));
    const auto message = WorkFactoryContext::missing().message();
    EXPECT_EQ(message.role, ModelContextRole::system);
    EXPECT_TRUE(message.text.startsWith(QStringLiteral(R"({"factory_context":{"source")")));
    EXPECT_TRUE(message.text.endsWith(QStringLiteral("选项取得并采用当前版本。\"}")));
}

TEST(WorkFactoryContextTest, ProjectKeepsExactlyOneContextAfterThePreamble) {
    const ModelContextMessage instruction{ModelContextRole::instruction, QStringLiteral("i")};
    const ModelContextMessage system{ModelContextRole::system, QStringLiteral("s")};
    const ModelContextMessage old = WorkFactoryContext::missing().message();
    const ModelContextMessage user{ModelContextRole::user, QStringLiteral("u")};
    const auto fresh = WorkFactoryContext::found(QStringLiteral("新"), 4);
    const ModelContextPackage package{{instruction, system, old, user}};

    const auto projected = WorkFactoryContext::project(package, fresh);
    const QList<ModelContextMessage> expected{instruction, system, fresh.message(), user};
    EXPECT_EQ(projected.messages(), expected);
    EXPECT_EQ(WorkFactoryContext::project(package, std::nullopt).messages(),
              (QList<ModelContextMessage>{instruction, system, user}));
    const ModelContextPackage preambleOnly{{instruction, system}};
    EXPECT_EQ(WorkFactoryContext::project(preambleOnly, fresh).messages(),
              (QList<ModelContextMessage>{instruction, system, fresh.message()}));
}

}  // namespace
