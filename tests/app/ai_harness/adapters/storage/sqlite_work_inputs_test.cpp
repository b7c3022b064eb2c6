#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/coordinator_wake_schedule.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

// Input drafts and identities, schedule occurrences consumed by admission, clearing the
// partition, and the SQLite side of usage recording.

namespace {

const QDateTime kInputsStart = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

class SqliteWorkInputsTest : public ::testing::Test {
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

    void createWork(const QString& workId, const QString& turnId) {
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s-") + workId;
        a.workId = workId;
        a.turnId = turnId;
        a.userMessage = QStringLiteral("查库存");
        a.admittedAt = kInputsStart;
        a.newWork = WorkAggregate::create(workId, a.userMessage);
        awaitTask(_repository->admitInput(a));
    }
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TarnoError& e) {
            return e.message();
        } catch (const SqliteException& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }
    // Runs a statement with the partition as ?1, ?2, ?3.
    void exec(const QString& sql) {
        const WorkStoragePartition& p = _repository->partition();
        QString bound = sql;
        bound.replace(QStringLiteral("?1"), QStringLiteral("'%1'").arg(p.userId))
            .replace(QStringLiteral("?2"), QStringLiteral("'%1'").arg(p.tenantId))
            .replace(QStringLiteral("?3"), QStringLiteral("'%1'").arg(p.clientInstanceId));
        _raw->exec(bound);
    }
    QStringList rows(const QString& sql) { return _raw->rows(sql); }

    FakeClock _clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    QTemporaryDir _dir;
    QString _path;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
};

JsonObject sqliteWorkInputsDraft(const QString& json) {
    return JsonReader::parse(json).toObject();
}

}  // namespace

TEST_F(SqliteWorkInputsTest, IdentitiesAreNumberedPerWorkAndAliasOrdinalsPerKind) {
    createWork("w1", "turn-1");
    struct Case {
        const char* alias;
        const char* kind;
        const char* locator;
        const char* reference;
        qint64 aliasOrdinal;
    };
    const Case cases[] = {
        {"卡", "nfc_tag", "04A1", "I1", 1},
        {"订单", "basic:order", "SO-7", "I2", 1},
        {"卡", "nfc_tag", "04B2", "I3", 2},
        // The same object again keeps its first identity, whatever alias it comes with now.
        {"别名", "nfc_tag", "04A1", "I1", 1},
    };
    for (const Case& c : cases) {
        const WorkInputIdentity identity =
            awaitTask(_repository->introduceWorkInput(c.alias, c.kind, c.locator, "w1"));
        EXPECT_EQ(identity.reference, QString::fromUtf8(c.reference)) << c.locator;
        EXPECT_EQ(identity.aliasOrdinal, c.aliasOrdinal) << c.locator;
        EXPECT_EQ(identity.publicLocator, QString::fromUtf8(c.locator));
    }
    EXPECT_EQ(awaitTask(_repository->introduceWorkInput("别名", "nfc_tag", "04A1", "w1")).alias, u"卡");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM work_input_identity"), QStringList{"3"});
    // Another work counts from I1 again; "@new" needs no work row.
    EXPECT_EQ(awaitTask(_repository->introduceWorkInput("卡", "nfc_tag", "04A1", "@new")).reference, u"I1");
}

TEST_F(SqliteWorkInputsTest, SearchMatchesLocatorsIgnoringCaseAndAliasesExactly) {
    createWork("w1", "turn-1");
    awaitTask(_repository->introduceWorkInput("Order", "basic:order", "xABCx", "w1"));
    awaitTask(_repository->introduceWorkInput("Order", "basic:order", "SO-2", "w1"));
    awaitTask(_repository->introduceWorkInput("Order", "basic:order", "so-order3", "w1"));
    const auto references = [&](const QString& text, qint64 page = 0) {
        QStringList out;
        for (const WorkInputIdentity& identity : awaitTask(_repository->searchWorkInputs(page, text, "w1")))
            out << identity.reference;
        return out;
    };
    EXPECT_EQ(references("abc"), QStringList{"I1"});
    EXPECT_EQ(references("Order3"), QStringList{"I3"});  // alias + ordinal
    EXPECT_EQ(references("der2"), QStringList{"I2"});
    EXPECT_EQ(references("order3"), QStringList{"I3"});  // only through the locator
    EXPECT_EQ(references("order2"), QStringList{});      // alias matching keeps case
    EXPECT_EQ(references(""), (QStringList{"I1", "I2", "I3"}));
    EXPECT_EQ(references("%"), QStringList{});  // taken literally
    EXPECT_THROW(awaitTask(_repository->searchWorkInputs(-1, "", "w1")), ArgumentError);

    for (int i = 0; i < 22; ++i)
        awaitTask(_repository->introduceWorkInput("卡", "nfc_tag", QStringLiteral("T%1").arg(i), "w1"));
    EXPECT_EQ(references("", 0).size(), 20);
    EXPECT_EQ(references("", 1).first(), u"I21");
    EXPECT_EQ(references("", 1).size(), 5);
}

TEST_F(SqliteWorkInputsTest, DraftsBelongToEditableWorks) {
    createWork("w1", "turn-1");
    const JsonObject blank =
        sqliteWorkInputsDraft(R"({"parts":[{"type":"text","text":"  "}],"attachments":[]})");
    awaitTask(_repository->saveWorkInputDraft("w1", blank));
    EXPECT_EQ(rows("SELECT has_content FROM work_input_draft WHERE work_id = 'w1'"), QStringList{"0"});
    const JsonObject typed =
        sqliteWorkInputsDraft(R"({"parts":[{"type":"text","text":"盘点"}],"attachments":[]})");
    awaitTask(_repository->saveWorkInputDraft("w1", typed));
    EXPECT_EQ(rows("SELECT has_content FROM work_input_draft WHERE work_id = 'w1'"), QStringList{"1"});
    EXPECT_EQ(awaitTask(_repository->loadWorkInputDraft("w1")), std::optional<JsonObject>(typed));
    EXPECT_FALSE(awaitTask(_repository->loadWorkInputDraft("w2")));
    awaitTask(_repository->saveWorkInputDraft("@new", typed));

    const QString refused = QStringLiteral("Input Work is no longer editable");
    EXPECT_EQ(errorOf([&] { awaitTask(_repository->saveWorkInputDraft("ghost", typed)); }), refused);
    EXPECT_EQ(errorOf([&] { awaitTask(_repository->introduceWorkInput("卡", "nfc_tag", "04", "ghost")); }),
              refused);
    for (const char* change :
         {"UPDATE agent_work SET archived = 1", "UPDATE agent_work SET archived = 0, status = 'failed'"}) {
        exec(QString::fromUtf8(change));
        EXPECT_EQ(errorOf([&] { awaitTask(_repository->saveWorkInputDraft("w1", blank)); }), refused)
            << change;
        EXPECT_EQ(errorOf([&] { awaitTask(_repository->introduceWorkInput("卡", "nfc_tag", "04", "w1")); }),
                  refused);
    }
    // A finished work's draft can still be read back.
    EXPECT_EQ(awaitTask(_repository->loadWorkInputDraft("w1")), std::optional<JsonObject>(typed));
}

TEST_F(SqliteWorkInputsTest, CoordinatorAdmissionConsumesDueOccurrencesOrNothing) {
    createWork("c1", "turn-0");
    WorkTurnFinish stop;
    stop.workStatus = WorkStatus::idle;
    awaitTask(_repository->finishTurn("c1", "turn-0", WorkTurnStatus::stopped, kInputsStart, stop));
    exec("INSERT INTO work_coordinator VALUES (?1, ?2, ?3, 'c1', 0, 1)");
    exec(
        "INSERT INTO work_coordinator_schedule VALUES (?1, ?2, ?3, 'c1', 'once', 1, 'once', 0, 1000, NULL, "
        "'盘点', '月底')");
    exec(
        "INSERT INTO work_coordinator_schedule VALUES (?1, ?2, ?3, 'c1', 'daily', 2, 'daily', 0, 2000, NULL, "
        "'早报', '每日')");
    const auto occurrence = [](const char* id, qint64 revision, qint64 due, std::optional<qint64> next) {
        CoordinatorScheduleOccurrence o;
        o.schedule.scheduleId = QString::fromUtf8(id);
        o.schedule.revision = revision;
        o.schedule.nextDueAt = QDateTime::fromMSecsSinceEpoch(due, Qt::UTC);
        o.dueTime = o.schedule.nextDueAt;
        if (next)
            o.nextTime = QDateTime::fromMSecsSinceEpoch(*next, Qt::UTC);
        return o;
    };
    WorkInputAdmission wake;
    wake.submissionId = QStringLiteral("wake-1");
    wake.workId = QStringLiteral("c1");
    wake.turnId = QStringLiteral("turn-1");
    wake.userMessage = QStringLiteral("定时唤醒");
    wake.admittedAt = kInputsStart;
    wake.coordinatorSources = {JsonValue(QStringLiteral("schedule"))};
    wake.coordinatorBatchReceiptId = QStringLiteral("batch-1");
    // The daily schedule changed revision since it was read: nothing is consumed, no turn starts.
    wake.coordinatorOccurrences = {occurrence("once", 1, 1000, std::nullopt),
                                   occurrence("daily", 1, 2000, 5000)};
    EXPECT_EQ(errorOf([&] { awaitTask(_repository->admitInput(wake)); }),
              u"Coordinator schedule changed before admission");
    EXPECT_EQ(rows("SELECT schedule_id, next_due_at FROM work_coordinator_schedule ORDER BY schedule_id"),
              (QStringList{"daily|2000", "once|1000"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM work_turn WHERE turn_id = 'turn-1'"), QStringList{"0"});

    wake.coordinatorOccurrences = {occurrence("once", 1, 1000, std::nullopt),
                                   occurrence("daily", 2, 2000, 5000)};
    awaitTask(_repository->admitInput(wake));
    EXPECT_EQ(rows("SELECT schedule_id, next_due_at FROM work_coordinator_schedule"),
              QStringList{"daily|5000"});
    const std::optional<WorkAdmissionReceipt> batch = awaitTask(_repository->loadAdmissionReceipt("batch-1"));
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->inputId, u"turn-1");

    // A disabled coordinator takes no automatic input.
    WorkTurnFinish done;
    done.workStatus = WorkStatus::idle;
    awaitTask(_repository->finishTurn("c1", "turn-1", WorkTurnStatus::stopped, kInputsStart, done));
    exec("UPDATE work_coordinator SET enabled = 0");
    wake.submissionId = QStringLiteral("wake-2");
    wake.turnId = QStringLiteral("turn-2");
    wake.coordinatorBatchReceiptId.reset();
    wake.coordinatorOccurrences = {};
    EXPECT_EQ(errorOf([&] { awaitTask(_repository->admitInput(wake)); }),
              u"Automatic admission requires the enabled coordinator Work");
}

TEST_F(SqliteWorkInputsTest, ClearingKeepsTheCoordinatorsTree) {
    createWork("c1", "turn-c");
    createWork("w1", "turn-1");
    createWork("w2", "turn-2");
    exec(
        "INSERT INTO agent_work (user_id, tenant_id, client_instance_id, work_id, parent_work_id, "
        "root_work_id, "
        "depth, objective, title, status, archived, revision, provider_epoch, created_at, updated_at) VALUES "
        "(?1, ?2, ?3, 'c1-child', 'c1', 'c1', 1, 'o', 't', 'idle', 0, 0, 0, 0, 0)");
    // A call whose items its deletion must not trip over.
    exec(
        "INSERT INTO work_turn_item VALUES (?1, ?2, ?3, 'w1', 'turn-1', 'fc', 1, "
        "'{\"type\":\"function_call\"}', "
        "NULL, 0, NULL)");
    exec(
        "INSERT INTO work_capability_call (user_id, tenant_id, client_instance_id, work_id, turn_id, "
        "call_id, "
        "capability_id, schema_revision, status, started_at, function_call_item_id) VALUES (?1, ?2, ?3, "
        "'w1', "
        "'turn-1', 'call-1', 'query.execute', 1, 'calling', 0, 'fc')");
    for (const char* work : {"c1", "w1", "c1-child"}) {
        exec(QStringLiteral(
                 "INSERT INTO work_file_result VALUES (?1, ?2, ?3, '%1', 't', 'c', 0, 'F-%1', 'key-%1', "
                 "'pdf', 'a.pdf', 1, 'd', 'published')")
                 .arg(QString::fromUtf8(work)));
        exec(QStringLiteral("INSERT INTO work_composer_draft VALUES (?1, ?2, ?3, '%1', '草稿', 0)")
                 .arg(QString::fromUtf8(work)));
    }
    exec(
        "INSERT INTO work_file_result VALUES (?1, ?2, ?3, 'w2', 't', 'c', 0, 'F-old', 'key-old', 'pdf', "
        "'a.pdf', "
        "1, 'd', 'cleaned')");
    exec("INSERT INTO continuous_workspace_preferences VALUES (?1, ?2, ?3, 1, 0)");
    awaitTask(_repository->saveWorkInputDraft("@new", JsonObject()));
    exec("INSERT INTO work_coordinator VALUES (?1, ?2, ?3, 'c1', 0, 0)");  // disabled, still kept

    const std::optional<QStringList> cleared = awaitTask(_repository->clearOrdinaryWork());
    ASSERT_TRUE(cleared);
    QStringList sorted = *cleared;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{"w1", "w2"}));
    EXPECT_EQ(rows("SELECT work_id FROM agent_work ORDER BY work_id"), (QStringList{"c1", "c1-child"}));
    EXPECT_EQ(rows("SELECT work_id FROM work_composer_draft ORDER BY work_id"),
              (QStringList{"c1", "c1-child"}));
    EXPECT_EQ(rows("SELECT work_id, state FROM work_file_result ORDER BY work_id"),
              (QStringList{"c1|published", "c1-child|published", "w1|cleanupPending", "w2|cleaned"}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM continuous_workspace_preferences"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM work_input_draft"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM work_capability_call"), QStringList{"0"});

    // Without a coordinator everything goes, and the answer is none.
    exec("DELETE FROM work_coordinator");
    EXPECT_FALSE(awaitTask(_repository->clearOrdinaryWork()));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM agent_work"), QStringList{"0"});
    EXPECT_EQ(
        rows("SELECT work_id, state FROM work_file_result ORDER BY work_id"),
        (QStringList{"c1|cleanupPending", "c1-child|cleanupPending", "w1|cleanupPending", "w2|cleaned"}));
}

TEST_F(SqliteWorkInputsTest, UsageOutOfRangeIsRefusedAndAConflictIsLogged) {
    createWork("w1", "turn-1");
    ProviderResponseUsageProjection valid;
    valid.provider = QStringLiteral("openai");
    valid.responseId = QStringLiteral("resp-1");
    valid.responseSequence = 1;
    valid.offeringId = QStringLiteral("offer");
    valid.connectionId = QStringLiteral("default");
    valid.adapter = QStringLiteral("responses");
    valid.model = QStringLiteral("gpt");
    valid.inputTokens = 10;
    valid.outputTokens = 2;
    struct Case {
        const char* name;
        std::function<void(ProviderResponseUsageProjection&)> change;
    };
    const Case invalid[] = {
        {"blank model", [](auto& u) { u.model = QStringLiteral("  "); }},
        {"sequence 0", [](auto& u) { u.responseSequence = 0; }},
        {"fingerprint of 129", [](auto& u) { u.policyFingerprint = QString(129, u'f'); }},
        {"empty fingerprint", [](auto& u) { u.policyFingerprint = QString(); }},
        {"negative epoch", [](auto& u) { u.providerEpoch = -1; }},
        {"negative cached tokens", [](auto& u) { u.cachedInputTokens = -1; }},
    };
    for (const Case& c : invalid) {
        ProviderResponseUsageProjection u = valid;
        c.change(u);
        EXPECT_EQ(
            errorOf([&] { awaitTask(_repository->recordCompletedProviderResponseUsage("w1", "turn-1", u)); }),
            u"Invalid completed Provider response usage")
            << c.name;
    }
    ProviderResponseUsageProjection fingerprinted = valid;
    fingerprinted.policyFingerprint = QString(128, u'f');
    awaitTask(_repository->recordCompletedProviderResponseUsage("w1", "turn-1", fingerprinted));
    ProviderResponseUsageProjection second = fingerprinted;
    second.outputTokens = 3;
    awaitTask(_repository->recordCompletedProviderResponseUsage("w1", "turn-1", second));
    EXPECT_EQ(rows("SELECT input_tokens, output_tokens, total_tokens FROM work_provider_response_usage"),
              QStringList{"NULL|NULL|NULL"});
    const QStringList logs = awaitTask(_repository->loadProviderExceptionLogs("w1"));
    ASSERT_EQ(logs.size(), 1);
    const JsonObject log = JsonReader::parse(logs[0]).toObject();
    EXPECT_EQ(log.value(u"stage").toString(), u"provider_usage_conflict");
    EXPECT_EQ(log.value(u"first_output_tokens").toNumber().toInt(), 2);
    EXPECT_EQ(log.value(u"second_output_tokens").toNumber().toInt(), 3);
    EXPECT_EQ(log.value(u"schema_version").toNumber().toInt(), 1);
}
