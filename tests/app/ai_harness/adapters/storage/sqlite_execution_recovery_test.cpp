#include "ai_harness/adapters/storage/execution_lock_file.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/capability_call_claim.h"
#include "utils/app_scope.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

// The execution lease, takeovers, request recovery records and the recovery after a restart,
// each restart simulated by a new store object on the same file.

namespace {

const QDateTime kRecoveryStart = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

class SqliteExecutionRecoveryTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("ai-harness.sqlite"));
        _repository = open();
        _raw = std::make_unique<AgentStoreRawFile>(_path);
    }
    void TearDown() override {
        _raw.reset();
        if (_repository)
            awaitTask(_repository->close());
    }

    std::unique_ptr<SqliteWorkRepository> open(const QString& user = QStringLiteral("u")) {
        return awaitTask(SqliteWorkRepository::openApplicationPartition(_path, user, "t", &_clock));
    }
    // The app ends and starts again: a new store object on the same file.
    void restart() {
        awaitTask(_repository->close());
        _repository = open();
    }
    void startTurn(const QString& workId, const QString& turnId, bool createWork = true) {
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s-") + turnId;
        a.workId = workId;
        a.turnId = turnId;
        a.userMessage = QStringLiteral("盘点库存");
        a.admittedAt = kRecoveryStart;
        if (createWork)
            a.newWork = WorkAggregate::create(workId, a.userMessage);
        awaitTask(_repository->admitInput(a));
    }
    static WorkExecutionRecord record(const QString& workId, const QString& turnId, const QString& owner) {
        WorkExecutionRecord r;
        r.workId = workId;
        r.turnId = turnId;
        r.rootWorkId = workId;
        r.rootTurnId = turnId;
        r.owner = owner;
        r.maxSubagentDepth = 1;
        r.controlBasis = turnId + QStringLiteral("/input/0");
        r.calendar = {QStringLiteral("2026-03-01T08:00:00.000Z"), 480};
        r.budget.responses = 0;
        return r;
    }
    static QString callItem(const QString& callId) {
        JsonObject item{{"type", "function_call"},
                        {"status", "completed"},
                        {"call_id", JsonValue(callId)},
                        {"name", "query_stock"},
                        {"arguments", "{}"}};
        return JsonWriter::write(item);
    }
    void registerCall(const QString& workId, const QString& turnId, const QString& callId,
                      const QString& capability = QStringLiteral("query.execute")) {
        awaitTask(_repository->registerCapabilityCall(capability, QStringLiteral("fc-") + callId,
                                                      callItem(callId), 1, kRecoveryStart, turnId, workId));
    }
    static RequestRecoveryRecord request(const QString& workId, const QString& turnId,
                                         const QString& requestId) {
        RequestRecoveryRecord r;
        r.workId = workId;
        r.turnId = turnId;
        r.requestId = requestId;
        r.sequence = 1;
        r.selectionFingerprint = QStringLiteral("sel");
        r.profileFingerprint = QStringLiteral("prof");
        r.catalogFingerprint = QStringLiteral("cat");
        r.inputIds = {QStringLiteral("input:a")};
        r.providerEpoch = 0;
        r.calendarUtc = QStringLiteral("2026-03-01T08:00:00.000Z");
        r.calendarOffset = 480;
        r.rootWorkId = workId;
        r.rootTurnId = turnId;
        return r;
    }
    QStringList rows(const QString& sql) { return _raw->rows(sql); }
    QString scalar(const QString& sql) { return _raw->scalar(sql); }

    FakeClock _clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    QTemporaryDir _dir;
    QString _path;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
};

}  // namespace

TEST_F(SqliteExecutionRecoveryTest, TheLeaseIsSharedInTheProcessAndRefusedToAnother) {
    startTurn("w1", "t1");
    startTurn("w2", "t2");
    startTurn("w3", "t3");
    const QString lockPath = _repository->executionLockPath();
    EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(_path) +
                                                                       u"\\.execution-[0-9a-f]{64}\\.lock"))
                    .match(lockPath)
                    .hasMatch())
        << lockPath.toStdString();
    std::unique_ptr<SqliteWorkRepository> sibling = open();
    EXPECT_TRUE(awaitTask(_repository->beginExecution(record("w1", "t1", "a"))));
    EXPECT_TRUE(awaitTask(sibling->beginExecution(record("w2", "t2", "a"))));
    EXPECT_EQ(AppScope::require().service<ExecutionLockTable>().holders(lockPath), 2);
    EXPECT_TRUE(QFileInfo::exists(lockPath));

    {
        // Another process: its own lock table opens the file afresh and is refused.
        AppScope otherProcess;
        AppScope::Installation installed(otherProcess);
        std::unique_ptr<SqliteWorkRepository> other = open();
        EXPECT_FALSE(awaitTask(other->beginExecution(record("w3", "t3", "b"))));
        EXPECT_FALSE(awaitTask(other->acquireExecution(record("w1", "t1", "a"), "b")));
        EXPECT_EQ(scalar("SELECT owner FROM work_execution WHERE work_id = 'w1'"), u"a");
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM work_execution WHERE work_id = 'w3'"), u"0");
        // Another partition of the same file has a lock of its own.
        std::unique_ptr<SqliteWorkRepository> otherUser = open(QStringLiteral("u2"));
        EXPECT_NE(otherUser->executionLockPath(), lockPath);
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s-x");
        a.workId = a.turnId = QStringLiteral("x");
        a.userMessage = QStringLiteral("x");
        a.admittedAt = kRecoveryStart;
        a.newWork = WorkAggregate::create(a.workId, a.userMessage);
        awaitTask(otherUser->admitInput(a));
        EXPECT_TRUE(awaitTask(otherUser->beginExecution(record("x", "x", "b"))));
        awaitTask(otherUser->close());

        // The lock stays while either store of the first process is open.
        awaitTask(sibling->close());
        EXPECT_FALSE(awaitTask(other->beginExecution(record("w3", "t3", "b"))));
        awaitTask(_repository->close());
        _repository.reset();
        EXPECT_TRUE(awaitTask(other->beginExecution(record("w3", "t3", "b"))));
        awaitTask(other->close());
    }
    EXPECT_EQ(AppScope::require().service<ExecutionLockTable>().holders(lockPath), 0);
}

TEST_F(SqliteExecutionRecoveryTest, ATurnIsBegunOnceAndOwnedByItsOwnerAndGeneration) {
    startTurn("w1", "t1");
    const WorkExecutionRecord mine = record("w1", "t1", "a");
    EXPECT_FALSE(awaitTask(_repository->beginExecution(record("w1", "nowhere", "a"))));
    EXPECT_TRUE(awaitTask(_repository->beginExecution(mine)));
    EXPECT_FALSE(awaitTask(_repository->beginExecution(mine)));  // even for the same owner
    EXPECT_TRUE(awaitTask(_repository->ownsExecution(mine)));
    WorkExecutionRecord stale = mine;
    stale.generation = 1;
    EXPECT_FALSE(awaitTask(_repository->ownsExecution(stale)));
    EXPECT_EQ(awaitTask(_repository->loadExecution("w1", "t1")), std::optional<WorkExecutionRecord>(mine));
    EXPECT_FALSE(awaitTask(_repository->loadExecution("w1", "t9")));

    awaitTask(_repository->appendCompletedTurnItem(
        "w1", "t1", "m1", R"({"type":"message","role":"assistant","content":"好了"})", kRecoveryStart));
    WorkTurnFinish finish;
    finish.finalItemId = QStringLiteral("m1");
    finish.workStatus = WorkStatus::resultReady;
    awaitTask(_repository->finishTurn("w1", "t1", WorkTurnStatus::succeeded, kRecoveryStart, finish));
    EXPECT_FALSE(awaitTask(_repository->ownsExecution(mine)));
    EXPECT_EQ(scalar("SELECT continue_intent FROM work_execution"), u"0");
}

TEST_F(SqliteExecutionRecoveryTest, LoadingChargesWhatTheTreeSpent) {
    startTurn("w1", "t1");
    WorkExecutionRecord mine = record("w1", "t1", "a");
    struct Case {
        qint64 stored;
        qint64 expected;
    };
    const Case cases[] = {{3, 5}, {7, 7}};
    for (const Case& c : cases) {
        mine.budget.calls = c.stored;
        _raw->exec(QStringLiteral("DELETE FROM work_execution"));
        ASSERT_TRUE(awaitTask(_repository->beginExecution(mine)));
        if (scalar("SELECT COUNT(*) FROM work_capability_call") == u"0") {
            for (int i = 0; i < 5; ++i)
                registerCall("w1", "t1", QStringLiteral("c%1").arg(i));
        }
        EXPECT_EQ(awaitTask(_repository->loadExecution("w1", "t1"))->budget.calls, c.expected) << c.stored;
    }
    // A row whose record names another owner cannot be trusted.
    _raw->exec(QStringLiteral("UPDATE work_execution SET owner = 'z'"));
    EXPECT_THROW(awaitTask(_repository->loadExecution("w1", "t1")), WorkProjectionCorruption);
}

TEST_F(SqliteExecutionRecoveryTest, ATakeoverSettlesInFlightCallsAndMovesRequestsOn) {
    startTurn("w1", "t1");
    const WorkExecutionRecord first = record("w1", "t1", "a");
    ASSERT_TRUE(awaitTask(_repository->beginExecution(first)));
    registerCall("w1", "t1", "c1");
    registerCall("w1", "t1", "c2");
    awaitTask(_repository->recordCapabilityWriteStage("c2", "save", CapabilityWriteStageStatus::dispatched,
                                                      "t1", "w1"));
    ASSERT_TRUE(awaitTask(_repository->saveRequestRecovery(request("w1", "t1", "t1/request/1"))));
    restart();

    // A takeover with an outdated generation loses and touches nothing.
    WorkExecutionRecord outdated = first;
    outdated.generation = 4;
    EXPECT_FALSE(awaitTask(_repository->acquireExecution(outdated, "b")));
    EXPECT_EQ(rows("SELECT status FROM work_capability_call ORDER BY call_id"),
              (QStringList{"calling", "calling"}));

    const QList<WorkExecutionRecord> continuing = awaitTask(_repository->loadContinuingExecutions());
    ASSERT_EQ(continuing.size(), 1);
    const std::optional<WorkExecutionRecord> taken =
        awaitTask(_repository->acquireExecution(continuing[0], "b"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->owner, u"b");
    EXPECT_EQ(taken->generation, 1);
    EXPECT_FALSE(awaitTask(_repository->ownsExecution(first)));
    EXPECT_TRUE(awaitTask(_repository->ownsExecution(*taken)));
    // Both calls settled once, as unknown outcomes with an output; the staged one names its stage.
    EXPECT_EQ(
        rows("SELECT status, function_output_item_id IS NOT NULL FROM work_capability_call ORDER BY call_id"),
        (QStringList{"outcomeUnknown|1", "outcomeUnknown|1"}));
    const JsonObject staged =
        JsonReader::parse(JsonReader::parse(scalar("SELECT item_json FROM work_turn_item WHERE item_id = "
                                                   "'function-call-output:c2'"))
                              .toObject()
                              .value(u"output")
                              .toString())
            .toObject();
    EXPECT_EQ(staged.value(u"error").toObject().value(u"code").toString(), u"outcome_unknown");
    EXPECT_TRUE(staged.value(u"write_stages").toObject().contains(u"save"));
    // The former owner's next save of its request fails on the raised revision.
    const QList<RequestRecoveryRecord> requests = awaitTask(_repository->loadRequestRecoveries("t1", "w1"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].revision, 1);
    EXPECT_EQ(requests[0].generation, 1);
    RequestRecoveryRecord late = request("w1", "t1", "t1/request/1").advance(RequestRecoveryPhase::completed);
    EXPECT_FALSE(awaitTask(_repository->saveRequestRecovery(late, 0)));
    // A second takeover with the old record loses.
    EXPECT_FALSE(awaitTask(_repository->acquireExecution(continuing[0], "c")));
}

TEST_F(SqliteExecutionRecoveryTest, ADelegatingCallIsSettledAsTheDelegationItMade) {
    startTurn("w1", "t1");
    const WorkExecutionRecord first = record("w1", "t1", "a");
    ASSERT_TRUE(awaitTask(_repository->beginExecution(first)));
    registerCall("w1", "t1", "spawn", QStringLiteral("agent.spawn"));
    registerCall("w1", "t1", "follow", QStringLiteral("agent.followup"));
    const WorkStoragePartition& p = _repository->partition();
    const QString partition =
        QStringLiteral("'%1', '%2', '%3'").arg(p.userId, p.tenantId, p.clientInstanceId);
    int order = 0;
    for (const char* child : {"spawn", "follow"}) {
        const QString id = QString::fromUtf8(child);
        _raw->exec(
            QStringLiteral("INSERT INTO agent_work (user_id, tenant_id, client_instance_id, work_id, "
                           "parent_work_id, root_work_id, depth, color_key, icon_key, objective, title, "
                           "status, archived, revision, provider_epoch, created_at, updated_at) VALUES (%1, "
                           "'child-%2', 'w1', 'w1', 1, 'blue', 'gear', 'o', 't', 'running', 0, 1, 0, 0, 0)")
                .arg(partition, id));
        _raw->exec(QStringLiteral(
                       "INSERT INTO work_turn (user_id, tenant_id, client_instance_id, work_id, turn_id, "
                       "turn_number, user_message, status, started_at) VALUES (%1, 'child-%2', 'ct-%2', 1, "
                       "'m', 'running', 0)")
                       .arg(partition, id));
        const QStringList columns = _raw->columns(QStringLiteral("work_delegation"));
        QStringList values;
        for (const QString& column : columns) {
            const QHash<QString, QString> known{
                {"user_id", QStringLiteral("'%1'").arg(p.userId)},
                {"tenant_id", QStringLiteral("'%1'").arg(p.tenantId)},
                {"client_instance_id", QStringLiteral("'%1'").arg(p.clientInstanceId)},
                {"delegation_id", QStringLiteral("'d-%1'").arg(id)},
                {"parent_work_id", "'w1'"},
                {"parent_turn_id", "'t1'"},
                {"call_id", QStringLiteral("'%1'").arg(id)},
                {"work_id", QStringLiteral("'child-%1'").arg(id)},
                {"turn_id", QStringLiteral("'ct-%1'").arg(id)},
                {"root_work_id", "'w1'"},
                {"root_turn_id", "'t1'"},
                {"accepted_order", QString::number(++order)},
                {"accepted_at", "0"},
                {"phase", "'queued'"}};
            values << known.value(column, QStringLiteral("'x'"));
        }
        _raw->exec(QStringLiteral("INSERT INTO work_delegation (%1) VALUES (%2)")
                       .arg(columns.join(u", "), values.join(u", ")));
    }
    registerCall("w1", "t1", "orphan", QStringLiteral("agent.spawn"));  // no delegation was stored
    restart();
    ASSERT_TRUE(awaitTask(_repository->acquireExecution(first, "b")));
    EXPECT_EQ(rows("SELECT call_id, status FROM work_capability_call ORDER BY call_id"),
              (QStringList{"follow|succeeded", "orphan|outcomeUnknown", "spawn|succeeded"}));
    const auto output = [&](const char* callId) {
        return JsonReader::parse(
                   JsonReader::parse(scalar(QStringLiteral("SELECT item_json FROM work_turn_item WHERE "
                                                           "item_id = 'function-call-output:%1'")
                                                .arg(QString::fromUtf8(callId))))
                       .toObject()
                       .value(u"output")
                       .toString())
            .toObject();
    };
    EXPECT_EQ(output("follow").value(u"mode").toString(), u"new_turn");
    EXPECT_EQ(output("follow").value(u"delegation_id").toString(), u"d-follow");
    EXPECT_FALSE(output("spawn").contains(u"mode"));
    EXPECT_EQ(output("spawn").value(u"agent_id").toString(), u"child-spawn");
    EXPECT_EQ(output("spawn").value(u"status").toString(), u"queued");
}

TEST_F(SqliteExecutionRecoveryTest, ACrashAfterAnyDurableStepLeavesEveryCallSettledOnce) {
    // The durable steps of one turn, in order; the app ends after step k.
    const std::function<void(SqliteExecutionRecoveryTest&, bool)> steps[] = {
        [](auto& t, bool) { t.startTurn("w1", "t1"); },
        [](auto& t, bool continuing) {
            if (continuing) {
                ASSERT_TRUE(awaitTask(t._repository->beginExecution(record("w1", "t1", "a"))));
            }
        },
        [](auto& t, bool) {
            ASSERT_TRUE(awaitTask(t._repository->saveRequestRecovery(request("w1", "t1", "r1"))));
        },
        [](auto& t, bool) {
            awaitTask(t._repository->appendCompletedTurnItem("w1", "t1", "r", R"({"type":"reasoning"})",
                                                             kRecoveryStart));
        },
        [](auto& t, bool) { t.registerCall("w1", "t1", "c1"); },
        [](auto& t, bool) {
            awaitTask(t._repository->recordCapabilityWriteStage(
                "c1", "save", CapabilityWriteStageStatus::dispatched, "t1", "w1"));
        },
        [](auto& t, bool) {
            awaitTask(t._repository->completeCapabilityExchange(
                "c1", kRecoveryStart, R"({"ok":true})", WorkCapabilityCallStatus::succeeded, "t1", "w1"));
        },
        [](auto& t, bool) { t.registerCall("w1", "t1", "c2"); },
        [](auto& t, bool) {
            awaitTask(t._repository->appendCompletedTurnItem(
                "w1", "t1", "m1", R"({"type":"message","role":"assistant","content":"完成"})",
                kRecoveryStart));
        },
    };
    const int count = static_cast<int>(std::size(steps));
    for (const bool continuing : {false, true}) {
        for (int crashAfter = 0; crashAfter < count; ++crashAfter) {
            SCOPED_TRACE(QStringLiteral("continuing %1, crash after step %2")
                             .arg(continuing)
                             .arg(crashAfter)
                             .toStdString());
            _raw.reset();
            awaitTask(_repository->close());
            QFile::remove(_path);
            _repository = open();
            _raw = std::make_unique<AgentStoreRawFile>(_path);
            for (int i = 0; i <= crashAfter; ++i)
                steps[i](*this, continuing);
            restart();

            awaitTask(_repository->recoverInterruptedRecords());
            for (const WorkExecutionRecord& execution : awaitTask(_repository->loadContinuingExecutions()))
                ASSERT_TRUE(awaitTask(_repository->acquireExecution(execution, "b")));
            const QStringList settledOnce = rows("SELECT status FROM work_capability_call");
            EXPECT_FALSE(settledOnce.contains(u"calling"));
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM work_capability_call AS k WHERE (SELECT COUNT(*) FROM "
                             "work_turn_item "
                             "AS i WHERE i.item_id = 'function-call-output:' || k.call_id) > 1"),
                      u"0");
            // A staged call always gets an output that names its stage.
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM work_capability_call AS k WHERE EXISTS (SELECT 1 FROM "
                             "work_capability_write_stage AS s WHERE s.call_id = k.call_id) AND "
                             "k.function_output_item_id IS NULL"),
                      u"0");
            const QString turnStatus = scalar("SELECT status FROM work_turn");
            EXPECT_EQ(turnStatus, continuing && crashAfter >= 1 ? u"running" : u"failed");
            // Recovery again changes nothing.
            const QStringList before = rows("SELECT * FROM work_capability_call") +
                                       rows("SELECT * FROM work_turn") + rows("SELECT * FROM agent_work") +
                                       rows("SELECT * FROM work_request_recovery");
            awaitTask(_repository->recoverInterruptedRecords());
            EXPECT_EQ(rows("SELECT * FROM work_capability_call") + rows("SELECT * FROM work_turn") +
                          rows("SELECT * FROM agent_work") + rows("SELECT * FROM work_request_recovery"),
                      before);
        }
    }
}

TEST_F(SqliteExecutionRecoveryTest, RecoveryFailsInterruptedTurnsAndKeepsContinuingOnes) {
    startTurn("w1", "t1");
    startTurn("w2", "t2");
    startTurn("w3", "t3");
    ASSERT_TRUE(awaitTask(_repository->beginExecution(record("w1", "t1", "a"))));
    ASSERT_TRUE(awaitTask(_repository->saveRequestRecovery(request("w3", "t3", "r1"))));
    WorkInputAdmission running;
    running.submissionId = QStringLiteral("late");
    running.workId = QStringLiteral("w2");
    running.turnId = QStringLiteral("t2");
    running.userMessage = QStringLiteral("再看看");
    running.admittedAt = kRecoveryStart;
    running.mode = WorkInputAdmissionMode::currentTurn;
    awaitTask(_repository->admitInput(running));
    _raw->exec(QStringLiteral("UPDATE work_turn SET started_at = %1 WHERE turn_id = 't2'")
                   .arg(_clock.now().toMSecsSinceEpoch() + 60000));
    restart();
    awaitTask(_repository->recoverInterruptedRecords());

    EXPECT_EQ(rows("SELECT work_id, status FROM work_turn ORDER BY work_id"),
              (QStringList{"w1|running", "w2|failed", "w3|failed"}));
    EXPECT_EQ(rows("SELECT work_id, status, error_code FROM agent_work ORDER BY work_id"),
              (QStringList{"w1|running|NULL", "w2|attentionRequired|app_interrupted",
                           "w3|attentionRequired|app_interrupted"}));
    // A turn that started "later" than now ends at its start.
    EXPECT_EQ(scalar("SELECT completed_at - started_at FROM work_turn WHERE turn_id = 't2'"), u"0");
    EXPECT_EQ(scalar("SELECT error_message FROM work_turn WHERE turn_id = 't2'"),
              u"应用在回合完成前退出，请决定是否重试。");
    // Records were kept for w3: the user is told the inputs and done steps stayed.
    EXPECT_EQ(scalar("SELECT error_message FROM agent_work WHERE work_id = 'w3'"),
              u"原任务已中断，输入和已完成步骤已保留，等待恢复。");
    EXPECT_EQ(awaitTask(_repository->loadRequestRecoveries("t3", "w3"))[0].phase,
              RequestRecoveryPhase::interrupted);
    EXPECT_EQ(rows("SELECT state, interruption_reason FROM work_running_input"),
              QStringList{"interrupted|app_interrupted"});
    ASSERT_EQ(awaitTask(_repository->loadContinuingExecutions()).size(), 1);
}

TEST_F(SqliteExecutionRecoveryTest, ADamagedContinuingExecutionQuarantinesItsWork) {
    startTurn("root", "t0");
    startTurn("w1", "t1");
    startTurn("w2", "t2");
    ASSERT_TRUE(awaitTask(_repository->beginExecution(record("w2", "t2", "a"))));
    ASSERT_TRUE(awaitTask(_repository->beginExecution(record("w1", "t1", "a"))));
    ASSERT_TRUE(awaitTask(_repository->beginExecution(record("root", "t0", "a"))));
    _raw->exec(
        QStringLiteral("UPDATE work_execution SET record_json = replace(record_json, '480', '841') WHERE "
                       "work_id = 'w1'"));
    _raw->exec(
        QStringLiteral("UPDATE work_execution SET record_json = replace(record_json, '.000Z', '.000') WHERE "
                       "work_id = 'w2'"));
    const QList<WorkExecutionRecord> kept = awaitTask(_repository->loadContinuingExecutions());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].workId, u"root");
    EXPECT_EQ(
        rows("SELECT work_id, status, error_code, archived FROM agent_work WHERE work_id <> 'root' ORDER BY "
             "work_id"),
        (QStringList{"w1|failed|local_state_corrupt|1", "w2|failed|local_state_corrupt|1"}));
}

TEST_F(SqliteExecutionRecoveryTest, RequestRecordsOnlyMoveForward) {
    startTurn("w1", "t1");
    ASSERT_TRUE(awaitTask(_repository->beginExecution(record("w1", "t1", "a"))));
    RequestRecoveryRecord created = request("w1", "t1", "r1");
    RequestRecoveryRecord wrongStart = created;
    wrongStart.revision = 1;
    EXPECT_FALSE(awaitTask(_repository->saveRequestRecovery(wrongStart)));
    EXPECT_FALSE(awaitTask(_repository->saveRequestRecovery(request("w1", "t9", "r1"))));
    ASSERT_TRUE(awaitTask(_repository->saveRequestRecovery(created)));
    EXPECT_FALSE(awaitTask(_repository->saveRequestRecovery(created)));  // one row per request

    RequestRecoveryRecord::Advance attempt;
    attempt.newAttempt = true;
    attempt.relayAttemptId = QStringLiteral("relay-1");
    const RequestRecoveryRecord first = created.advance(RequestRecoveryPhase::active, attempt);
    ASSERT_TRUE(awaitTask(_repository->saveRequestRecovery(first, 0)));
    EXPECT_FALSE(awaitTask(_repository->saveRequestRecovery(first.advance(RequestRecoveryPhase::active), 0)));
    struct Case {
        const char* name;
        std::function<RequestRecoveryRecord()> next;
        bool accepted;
    };
    const Case cases[] = {
        {"the plain successor", [&] { return first.advance(RequestRecoveryPhase::active); }, true},
        {"other sequence",
         [&] {
             RequestRecoveryRecord r = first.advance(RequestRecoveryPhase::active);
             r.sequence = 2;
             return r;
         },
         false},
        {"lower attempt",
         [&] {
             RequestRecoveryRecord r = first.advance(RequestRecoveryPhase::active);
             r.attempt = 0;
             return r;
         },
         false},
        {"new relay attempt without naming the old one",
         [&] {
             RequestRecoveryRecord::Advance a;
             a.relayAttemptId = QStringLiteral("relay-2");
             return first.advance(RequestRecoveryPhase::recovering, a);
         },
         false},
        {"new relay attempt retrying the old one",
         [&] {
             RequestRecoveryRecord::Advance a;
             a.relayAttemptId = QStringLiteral("relay-2");
             a.retryOfRelayAttemptId = QStringLiteral("relay-1");
             return first.advance(RequestRecoveryPhase::recovering, a);
         },
         true},
    };
    for (const Case& c : cases) {
        const bool saved = awaitTask(_repository->saveRequestRecovery(c.next(), 1));
        EXPECT_EQ(saved, c.accepted) << c.name;
        if (saved)
            _raw->exec(QStringLiteral("UPDATE work_request_recovery SET revision = 1, record_json = '%1'")
                           .arg(JsonWriter::write(first.toJson())));
    }

    // The attempt's first response id stays; the root execution's budget only grows.
    RequestRecoveryRecord::Advance answered;
    answered.responseId = QStringLiteral("resp-1");
    answered.relayAttemptId = QStringLiteral("relay-1");
    answered.executionBudget = HarnessExecutionBudgetSnapshot{{}, std::chrono::milliseconds(10), 1, 2};
    const RequestRecoveryRecord withResponse = first.advance(RequestRecoveryPhase::active, answered);
    _raw->exec(
        QStringLiteral("UPDATE work_execution SET record_json = json_set(record_json, '$.budget.calls', 5)"));
    ASSERT_TRUE(awaitTask(_repository->saveRequestRecovery(withResponse, 1)));
    answered.responseId = QStringLiteral("resp-other");
    ASSERT_TRUE(awaitTask(
        _repository->saveRequestRecovery(withResponse.advance(RequestRecoveryPhase::active, answered), 2)));
    EXPECT_EQ(rows("SELECT attempt, response_id FROM work_request_attempt"), QStringList{"1|resp-1"});
    EXPECT_EQ(scalar("SELECT json_extract(record_json, '$.budget.calls') || '/' || json_extract(record_json, "
                     "'$.budget.responses') FROM work_execution"),
              u"5/1");

    // A turn that fails ends its requests for good.
    WorkTurnFinish failed;
    failed.errorCode = QStringLiteral("provider_failed");
    failed.workStatus = WorkStatus::attentionRequired;
    awaitTask(_repository->finishTurn("w1", "t1", WorkTurnStatus::failed, kRecoveryStart, failed));
    const RequestRecoveryRecord ended = awaitTask(_repository->loadRequestRecoveries("t1", "w1"))[0];
    EXPECT_EQ(ended.phase, RequestRecoveryPhase::stopped);
    EXPECT_EQ(ended.reason, std::optional<QString>("execution_ended"));
    EXPECT_FALSE(ended.continueIntent);
    // A damaged row fails the whole load.
    _raw->exec(
        QStringLiteral("UPDATE work_request_recovery SET record_json = json_set(record_json, '$.request_id', "
                       "'other')"));
    EXPECT_THROW(awaitTask(_repository->loadRequestRecoveries("t1", "w1")), WorkProjectionCorruption);
}
