#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/context_compaction.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

// A work's projection assembled from its rows, and the works the runtime starts from.

namespace {

const QDateTime kProjectionStart = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

class SqliteWorkProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("ai-harness.sqlite"));
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(_path, "u", "t", &_clock));
        _raw = std::make_unique<AgentStoreRawFile>(_path);
    }
    void TearDown() override {
        _raw.reset();
        awaitTask(_repository->close());
    }
    void startTurn(const QString& workId, const QString& turnId, bool createWork = true) {
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s-") + turnId;
        a.workId = workId;
        a.turnId = turnId;
        a.userMessage = QStringLiteral("查产量");
        a.admittedAt = kProjectionStart;
        if (createWork)
            a.newWork = WorkAggregate::create(workId, a.userMessage);
        awaitTask(_repository->admitInput(a));
    }
    // A display call and its output, committed.
    void call(const QString& callId, const QString& capability, const JsonObject& arguments,
              const JsonObject& output,
              WorkCapabilityCallStatus status = WorkCapabilityCallStatus::succeeded) {
        const JsonObject item{{"type", "function_call"},
                              {"status", "completed"},
                              {"call_id", JsonValue(callId)},
                              {"name", "run"},
                              {"arguments", JsonValue(JsonWriter::write(arguments))}};
        awaitTask(_repository->registerCapabilityCall(capability, QStringLiteral("fc-") + callId,
                                                      JsonWriter::write(item), 1, kProjectionStart, "t1",
                                                      "w1"));
        awaitTask(_repository->completeCapabilityExchange(callId, kProjectionStart, JsonWriter::write(output),
                                                          status, "t1", "w1"));
    }
    WorkProjection load() {
        const std::optional<WorkProjection> projection = awaitTask(_repository->loadWorkProjection("w1"));
        EXPECT_TRUE(projection);
        return *projection;
    }

    FakeClock _clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    QTemporaryDir _dir;
    QString _path;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
};

JsonObject sqliteWorkProjectionObject(std::initializer_list<std::pair<const char*, JsonValue>> members) {
    JsonObject o;
    for (const auto& [key, value] : members)
        o.insert(QString::fromUtf8(key), value);
    return o;
}

}  // namespace

TEST_F(SqliteWorkProjectionTest, CallItemsAreEnvelopesAndCallsShowTheirOperation) {
    startTurn("w1", "t1");
    awaitTask(
        _repository->appendCompletedTurnItem("w1", "t1", "r1", R"({"type":"reasoning"})", kProjectionStart));
    // Outputs report the types of query Q2 and forms F1, F2 (of two types) and F3.
    call("c1", "query.create", {}, sqliteWorkProjectionObject({{"query", "Q2"}, {"type", "stock_query"}}));
    JsonArray forms;
    forms.append(sqliteWorkProjectionObject({{"reference", "F1"}, {"type", "order_form"}}));
    forms.append(sqliteWorkProjectionObject({{"reference", "F2"}, {"type", "stock_form"}}));
    forms.append(sqliteWorkProjectionObject({{"reference", "F3"}, {"type", "order_form"}}));
    forms.append(sqliteWorkProjectionObject({{"reference", "F0"}, {"type", "never_recorded"}}));
    call("c2", "form.create", {}, sqliteWorkProjectionObject({{"forms", forms}}));
    call("c3", "query.execute", sqliteWorkProjectionObject({{"query", "Q2"}}), {});
    JsonArray mixed;
    mixed.append(JsonValue(QStringLiteral("F1")));
    mixed.append(JsonValue(QStringLiteral("F2")));
    call("c4", "form.submit", sqliteWorkProjectionObject({{"forms", mixed}}), {});
    JsonArray same;
    same.append(JsonValue(QStringLiteral("F1")));
    same.append(sqliteWorkProjectionObject({{"form", "F3"}}));
    call("c5", "form.submit", sqliteWorkProjectionObject({{"forms", same}}), {});
    call("c6", "view.load", sqliteWorkProjectionObject({{"operation", "stock_view"}}), {});
    JsonArray zero;
    zero.append(JsonValue(QStringLiteral("F0")));
    call("c7", "form.submit", sqliteWorkProjectionObject({{"forms", zero}}), {});
    JsonObject failure = sqliteWorkProjectionObject({{"error", sqliteWorkProjectionObject({{"code", ""}})}});
    call("c8", "query.execute", {}, failure, WorkCapabilityCallStatus::failed);
    failure = sqliteWorkProjectionObject({{"error", sqliteWorkProjectionObject({{"code", "stock_locked"}})}});
    call("c9", "query.execute", {}, failure, WorkCapabilityCallStatus::failed);

    const WorkTurnProjection turn = load().turns().at(0);
    QStringList shown;
    for (const WorkCapabilityCallProjection& c : turn.fields().capabilityCalls)
        shown << c.callId + u'=' + c.operationId.value_or(QStringLiteral("-")) + u'/' +
                     c.errorCode.value_or(QStringLiteral("-"));
    EXPECT_EQ(shown, (QStringList{"c1=-/-", "c2=-/-", "c3=stock_query/-", "c4=-/-", "c5=order_form/-",
                                  "c6=stock_view/-", "c7=-/-", "c8=-/-", "c9=-/stock_locked"}));
    // Items in replay order; a call's items carry no payload.
    const QList<WorkTurnItemProjection>& items = turn.items();
    ASSERT_EQ(items.size(), 19);
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].replaySequence(), i + 1);
    EXPECT_EQ(items[0].itemJson(), R"({"type":"reasoning"})");
    EXPECT_EQ(items[1].type(), u"function_call");
    EXPECT_EQ(items[2].type(), u"function_call_output");
    EXPECT_THROW(items[1].itemJson(), StateError);
}

TEST_F(SqliteWorkProjectionTest, UsageFollowsTheRecordsOrTheStoredCount) {
    startTurn("w1", "t1");
    const QString usage = QStringLiteral(
        "INSERT INTO work_provider_response_usage (user_id, tenant_id, client_instance_id, work_id, turn_id, "
        "provider, "
        "response_id, response_sequence, offering_id, connection_id, adapter, model, provider_epoch, "
        "input_tokens, "
        "output_tokens) SELECT user_id, tenant_id, client_instance_id, work_id, turn_id, 'openai', '%1', %2, "
        "'o', 'c', "
        "'a', 'm', 0, 10, 2 FROM work_turn");
    const auto usageText = [this] {
        const std::optional<WorkUsageProjection> u = load().turns().at(0).fields().usage;
        const auto count = [](const std::optional<qint64>& n) {
            return n ? QString::number(*n) : QStringLiteral("-");
        };
        return u ? QString::number(u->responseCount) + u'/' + count(u->inputTokens) + u'/' +
                       count(u->outputTokens)
                 : QStringLiteral("none");
    };
    EXPECT_EQ(usageText(), u"none");  // running, no records
    _raw->exec(usage.arg("r1").arg(1));
    _raw->exec(usage.arg("r2").arg(2));
    EXPECT_EQ(usageText(), u"2/20/4");
    // A turn that finished with more responses than it kept records keeps its stored count.
    _raw->exec(
        QStringLiteral("UPDATE work_turn SET status = 'failed', response_count = 3, input_tokens = 33, "
                       "output_tokens = NULL"));
    EXPECT_EQ(usageText(), u"3/33/-");
}

TEST_F(SqliteWorkProjectionTest, HistoryThatDoesNotHoldTogetherIsACorruption) {
    startTurn("w1", "t1");
    struct Case {
        const char* name;
        const char* damage;
    };
    const Case cases[] = {
        {"final item elsewhere", "UPDATE work_turn SET final_item_id = 'ghost'"},
        {"malformed input", "UPDATE work_turn SET final_item_id = NULL, user_input_json = '{broken'"},
        {"item without type",
         "UPDATE work_turn SET user_input_json = NULL; INSERT INTO work_turn_item SELECT user_id, tenant_id, "
         "client_instance_id, work_id, turn_id, 'x', 1, '{\"kind\":1}', NULL, 0, NULL FROM work_turn"},
    };
    for (const Case& c : cases) {
        _raw->exec(QString::fromUtf8(c.damage));
        try {
            awaitTask(_repository->loadWorkProjection("w1"));
            ADD_FAILURE() << c.name;
        } catch (const WorkProjectionCorruption& e) {
            EXPECT_EQ(e.workId(), u"w1") << c.name;
        }
    }
    EXPECT_FALSE(awaitTask(_repository->loadWorkProjection("other")));
}

TEST_F(SqliteWorkProjectionTest, StartupListLeavesOutTheCoordinatorsRestingChildren) {
    startTurn("c", "tc");
    startTurn("other", "to");
    _raw->exec(QStringLiteral("UPDATE work_turn SET status = 'succeeded'"));
    _raw->exec(QStringLiteral("UPDATE agent_work SET status = 'idle'"));
    const WorkStoragePartition& p = _repository->partition();
    const QString insert = QStringLiteral(
        "INSERT INTO agent_work (user_id, tenant_id, client_instance_id, work_id, parent_work_id, "
        "root_work_id, depth, "
        "objective, title, status, archived, revision, provider_epoch, created_at, updated_at) VALUES ('%1', "
        "'%2', "
        "'%3', '%4', '%5', '%5', 1, 'o', 't', '%6', 0, 0, 0, %7, 0)");
    _raw->exec(insert.arg(p.userId, p.tenantId, p.clientInstanceId, "resting", "c", "resultReady", "1"));
    _raw->exec(insert.arg(p.userId, p.tenantId, p.clientInstanceId, "asking", "c", "attentionRequired", "2"));
    _raw->exec(insert.arg(p.userId, p.tenantId, p.clientInstanceId, "elsewhere", "other", "idle", "3"));
    QStringList ids;
    for (const WorkAggregate& work : awaitTask(_repository->loadStartupWorks("c")))
        ids << work.id();
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"asking", "c", "elsewhere", "other"}));
}

TEST_F(SqliteWorkProjectionTest, ResponseSequencesAreNeverHandedOutTwice) {
    startTurn("w1", "t1");
    for (qint64 expected : {1, 2, 3})
        EXPECT_EQ(awaitTask(_repository->allocateProviderResponseSequence("t1", "w1")), expected);
    EXPECT_EQ(_raw->scalar("SELECT high_water FROM work_response_sequence_counter"), u"3");
    // Usage rows above the counter win; the counter above the rows wins.
    struct Case {
        const char* arrange;
        qint64 expected;
    };
    const Case cases[] = {
        {"UPDATE work_response_sequence_counter SET high_water = 0", 4},
        {"UPDATE work_response_sequence_counter SET high_water = 7", 8},
    };
    const QString usage = QStringLiteral(
        "INSERT INTO work_provider_response_usage (user_id, tenant_id, client_instance_id, work_id, turn_id, "
        "provider, "
        "response_id, response_sequence, offering_id, connection_id, adapter, model, provider_epoch) SELECT "
        "user_id, "
        "tenant_id, client_instance_id, work_id, turn_id, 'openai', 'r3', 3, 'o', 'c', 'a', 'm', 0 FROM "
        "work_turn");
    _raw->exec(usage);
    for (const Case& c : cases) {
        _raw->exec(QString::fromUtf8(c.arrange));
        EXPECT_EQ(awaitTask(_repository->allocateProviderResponseSequence("t1", "w1")), c.expected)
            << c.arrange;
    }
    _raw->exec(QStringLiteral("UPDATE work_turn SET status = 'failed'"));
    try {
        awaitTask(_repository->allocateProviderResponseSequence("t1", "w1"));
        ADD_FAILURE() << "allocated for a finished turn";
    } catch (const CompactionConflict& e) {
        EXPECT_EQ(e.reason(), u"turn_not_running");
    }
    EXPECT_EQ(_raw->scalar("SELECT high_water FROM work_response_sequence_counter"), u"8");
}

TEST_F(SqliteWorkProjectionTest, TheFirstRunningTurnOwnsTheSkillCatalog) {
    startTurn("w1", "t1");
    for (int i = 1; i <= 4; ++i)
        awaitTask(_repository->appendCompletedTurnItem("w1", "t1", QStringLiteral("r%1").arg(i),
                                                       R"({"type":"reasoning"})", kProjectionStart));
    const QString catalog = QStringLiteral(R"({"type":"harness_skill_catalog","skills":[]})");
    EXPECT_THROW(awaitTask(_repository->saveFirstSkillCatalog("[1]", "t1", "w1")), FormatException);
    EXPECT_FALSE(awaitTask(_repository->loadSkillCatalogTurnId("w1")));
    awaitTask(_repository->saveFirstSkillCatalog(catalog, "t1", "w1"));
    EXPECT_EQ(awaitTask(_repository->loadSkillCatalogTurnId("w1")), std::optional<QString>("t1"));
    EXPECT_EQ(
        _raw->scalar("SELECT replay_sequence FROM work_turn_item WHERE item_id = 'harness-skill-catalog'"),
        u"5");
    try {
        awaitTask(_repository->saveFirstSkillCatalog(catalog, "t1", "w1"));
        ADD_FAILURE() << "a second catalogue was stored";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Skill catalog already acquired");
    }
    startTurn("w2", "t2");
    _raw->exec(QStringLiteral("UPDATE work_turn SET status = 'failed' WHERE turn_id = 't2'"));
    try {
        awaitTask(_repository->saveFirstSkillCatalog(catalog, "t2", "w2"));
        ADD_FAILURE() << "a finished turn took the catalogue";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"Skill catalog turn is not running");
    }
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM work_turn_item WHERE item_id = 'harness-skill-catalog'"),
              u"1");
}

TEST_F(SqliteWorkProjectionTest, TheLatestFactoryContextIsKept) {
    startTurn("w1", "t1");
    EXPECT_FALSE(awaitTask(_repository->loadFactoryContext("w1")));
    awaitTask(
        _repository->saveFactoryContext("w1", "t1", WorkFactoryContext::found(QStringLiteral("# 工厂"), 3)));
    awaitTask(
        _repository->saveFactoryContext("w1", "t1", WorkFactoryContext::found(QStringLiteral("# 新版"), 4)));
    EXPECT_EQ(awaitTask(_repository->loadFactoryContext("w1")),
              std::optional<WorkFactoryContext>(WorkFactoryContext::found(QStringLiteral("# 新版"), 4)));
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM work_factory_context"), u"1");
    _raw->exec(QStringLiteral(
        R"(UPDATE work_factory_context SET observation_json = '{"source":"tenant_shared_memory","status":"missing","extra":1}')"));
    EXPECT_EQ(awaitTask(_repository->loadFactoryContext("w1")),
              std::optional<WorkFactoryContext>(WorkFactoryContext::missing()));
    _raw->exec(QStringLiteral(
        R"(UPDATE work_factory_context SET observation_json = '{"status":"found","content":"x"}')"));
    EXPECT_ANY_THROW(awaitTask(_repository->loadFactoryContext("w1")));
    _raw->exec(QStringLiteral("UPDATE work_turn SET status = 'succeeded'"));
    EXPECT_THROW(awaitTask(_repository->saveFactoryContext("w1", "t1", WorkFactoryContext::missing())),
                 StateError);
}
