#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "utils/errors.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

const QDateTime kTurnsStart = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

template <class T>
struct SqliteWorkTurnsOutcome {
    bool done = false;
    bool ok = false;
    QString error;
};

template <class T>
QCoro::Task<> sqliteWorkTurnsCollect(QCoro::Task<T> task, std::shared_ptr<SqliteWorkTurnsOutcome<T>> out) {
    try {
        co_await std::move(task);
        out->ok = true;
    } catch (...) {
        out->error = describeError(std::current_exception());
    }
    out->done = true;
}

class SqliteWorkTurnsTest : public ::testing::Test {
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

    WorkInputAdmission admission(const QString& submission, const QString& turn, bool createWork = false) {
        WorkInputAdmission a;
        a.submissionId = submission;
        a.workId = QStringLiteral("w1");
        a.turnId = turn;
        a.userMessage = QStringLiteral("查库存");
        a.admittedAt = kTurnsStart;
        if (createWork)
            a.newWork = WorkAggregate::create(QStringLiteral("w1"), a.userMessage);
        return a;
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
    // Inserts a partition row through the raw connection.
    void insert(const char* table, const QString& columns, const QString& values) {
        const WorkStoragePartition& p = _repository->partition();
        _raw->exec(
            QStringLiteral("INSERT INTO %1 (user_id, tenant_id, client_instance_id, %2) VALUES ('%3', '%4', "
                           "'%5', %6)")
                .arg(QLatin1String(table), columns, p.userId, p.tenantId, p.clientInstanceId, values));
    }
    QString scalar(const QString& sql) { return _raw->scalar(sql); }

    FakeClock _clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    QTemporaryDir _dir;
    QString _path;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
};

WorkInputIdentity sqliteWorkTurnsIdentity(const QString& reference, const QString& alias) {
    WorkInputIdentity identity;
    identity.reference = reference;
    identity.kind = QStringLiteral("nfc_tag");
    identity.publicLocator = QStringLiteral("04A1B2C3D4E5F6");
    identity.alias = alias;
    identity.aliasOrdinal = 1;
    return identity;
}

}  // namespace

TEST_F(SqliteWorkTurnsTest, RacingTurnStartsAndFinishesChangeExactlyOneRow) {
    awaitTask(_repository->admitInput(admission("s0", "turn-0", true)));
    WorkTurnFinish stop;
    stop.workStatus = WorkStatus::idle;
    awaitTask(_repository->finishTurn("w1", "turn-0", WorkTurnStatus::stopped, kTurnsStart, stop));

    auto first = std::make_shared<SqliteWorkTurnsOutcome<WorkAdmissionReceipt>>();
    auto second = std::make_shared<SqliteWorkTurnsOutcome<WorkAdmissionReceipt>>();
    auto a = sqliteWorkTurnsCollect(_repository->admitInput(admission("s1", "turn-1")), first);
    auto b = sqliteWorkTurnsCollect(_repository->admitInput(admission("s2", "turn-2")), second);
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_TRUE(first->ok != second->ok)
        << first->error.toStdString() << " / " << second->error.toStdString();
    EXPECT_EQ(first->ok ? second->error : first->error, u"Work cannot accept another turn");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM work_turn WHERE status = 'running'"), u"1");
    EXPECT_EQ(scalar("SELECT revision FROM agent_work"), u"3");

    const QString running = first->ok ? QStringLiteral("turn-1") : QStringLiteral("turn-2");
    auto stopA = std::make_shared<SqliteWorkTurnsOutcome<void>>();
    auto stopB = std::make_shared<SqliteWorkTurnsOutcome<void>>();
    auto c = sqliteWorkTurnsCollect(
        _repository->finishTurn("w1", running, WorkTurnStatus::stopped, kTurnsStart, stop), stopA);
    auto d = sqliteWorkTurnsCollect(
        _repository->finishTurn("w1", running, WorkTurnStatus::cancelled, kTurnsStart, stop), stopB);
    ASSERT_TRUE(waitUntil([&] { return stopA->done && stopB->done; }));
    EXPECT_TRUE(stopA->ok && !stopB->ok);
    EXPECT_EQ(stopB->error, u"Turn is not running or does not exist");
    EXPECT_EQ(scalar("SELECT status FROM work_turn WHERE turn_id = '" + running + "'"), u"stopped");
}

TEST_F(SqliteWorkTurnsTest, InputForAChildWorkIsRefusedBeforeAnyWrite) {
    awaitTask(_repository->admitInput(admission("s0", "turn-0", true)));
    insert("agent_work",
           "work_id, parent_work_id, root_work_id, depth, objective, title, status, archived, revision, "
           "created_at, "
           "updated_at",
           "'child', 'w1', 'w1', 1, 'o', 'x', 'idle', 0, 0, 1, 1");
    WorkInputAdmission a = admission("s1", "turn-c");
    a.workId = QStringLiteral("child");
    EXPECT_EQ(errorOf([&] { awaitTask(_repository->admitInput(a)); }), u"Human input belongs to a root Work");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM work_turn WHERE work_id = 'child'"), u"0");
    EXPECT_FALSE(awaitTask(_repository->loadAdmissionReceipt("s1")));
}

TEST_F(SqliteWorkTurnsTest, StructuredInputsCheckIdentitiesAndSettleTheDraft) {
    const WorkInputIdentity tag = sqliteWorkTurnsIdentity("I1", "卡");
    const WorkInputIdentity other = sqliteWorkTurnsIdentity("I2", "卡");
    // An unsent new-work input kept its identities and draft under "@new".
    for (const WorkInputIdentity& identity : {tag, other}) {
        insert("work_input_identity",
               "work_id, kind, public_locator, reference, alias, alias_ordinal, ordinal",
               QStringLiteral("'@new', 'nfc_tag', '%1', '%2', '卡', 1, %3")
                   .arg(identity.publicLocator + identity.reference, identity.reference)
                   .arg(identity.reference.mid(1)));
    }
    WorkInputMessage message{{WorkInputPart::text("绑定"), WorkInputPart::mention(tag)}};
    message.attachments = {WorkInputAttachment{tag, JsonObject{{"qty", JsonValue(3)}}}};
    WorkInputAdmission a = admission("s1", "turn-1", true);
    a.pendingWorkId = QStringLiteral("@new");
    a.input = message;
    a.attachmentVersions = {{"I1", 4}};

    // The stored identity's locator differs from the attachment's: refused, nothing moved.
    EXPECT_EQ(errorOf([&] { awaitTask(_repository->admitInput(a)); }), u"Input identity mismatch");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM work_input_identity WHERE work_id = '@new'"), u"2");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM agent_work"), u"0");

    _raw->exec(QStringLiteral(
        "UPDATE work_input_identity SET public_locator = '04A1B2C3D4E5F6' WHERE reference = 'I1'"));
    JsonArray sentParts;
    for (const WorkInputPart& part : message.parts)
        sentParts.append(part.toJson());
    JsonObject draft{
        {"parts", sentParts},
        {"attachments", JsonArray{JsonValue(JsonObject{{"reference", "I1"}, {"read_sequence", 4}}),
                                  JsonValue(JsonObject{{"reference", "I2"}, {"read_sequence", 1}})}}};
    insert("work_input_draft", "work_id, draft_json, has_content",
           "'@new', '" + JsonWriter::write(draft) + "', 1");

    const WorkAdmissionReceipt receipt = awaitTask(_repository->admitInput(a));
    EXPECT_EQ(receipt.inputId, u"turn-1");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM work_input_identity WHERE work_id = 'w1'"), u"2");
    EXPECT_EQ(scalar("SELECT user_message FROM work_turn"), message.text());
    EXPECT_EQ(scalar("SELECT user_input_json FROM work_turn"), JsonWriter::write(message.toJson()));
    // The sent parts and the consumed attachment are gone; the unsent attachment stays.
    EXPECT_EQ(scalar("SELECT draft_json FROM work_input_draft WHERE work_id = 'w1'"),
              u"{\"parts\":[],\"attachments\":[{\"reference\":\"I2\",\"read_sequence\":1}]}");
}

TEST_F(SqliteWorkTurnsTest, CoordinatorInputsNeedTheEnabledCoordinatorAndKeepBothReceipts) {
    awaitTask(_repository->admitInput(admission("s0", "turn-0", true)));
    WorkTurnFinish stop;
    stop.workStatus = WorkStatus::idle;
    awaitTask(_repository->finishTurn("w1", "turn-0", WorkTurnStatus::stopped, kTurnsStart, stop));
    WorkInputAdmission wake = admission("wake-1", "turn-1");
    wake.coordinatorSources = {JsonValue("schedule")};
    wake.coordinatorBatchReceiptId = QStringLiteral("batch-1");
    const QString refused = QStringLiteral("Automatic admission requires the enabled coordinator Work");
    EXPECT_EQ(errorOf([&] { awaitTask(_repository->admitInput(wake)); }), refused);
    insert("work_coordinator", "work_id, first_enabled_at, enabled", "'w1', 1, 0");
    EXPECT_EQ(errorOf([&] { awaitTask(_repository->admitInput(wake)); }), refused);
    _raw->exec(QStringLiteral("UPDATE work_coordinator SET enabled = 1"));
    awaitTask(_repository->admitInput(wake));
    EXPECT_EQ(awaitTask(_repository->loadAdmissionReceipt("batch-1")),
              std::optional<WorkAdmissionReceipt>(WorkAdmissionReceipt{"batch-1", "w1", "turn-1", "turn-1"}));
    EXPECT_EQ(scalar("SELECT coordinator_sources FROM work_input_admission WHERE submission_id = 'wake-1'"),
              u"[\"schedule\"]");
}

TEST_F(SqliteWorkTurnsTest, RunningInputsAreStoredPendingInAcceptOrder) {
    awaitTask(_repository->admitInput(admission("s0", "turn-1", true)));
    for (const char* submission : {"r1", "r2"}) {
        WorkInputAdmission a = admission(submission, "turn-1");
        a.mode = WorkInputAdmissionMode::currentTurn;
        a.userMessage = QStringLiteral("补充：只看一车间");
        a.calendar = TurnCalendarContext{QStringLiteral("2026-03-01T08:00:00.000Z"), 480};
        awaitTask(_repository->admitInput(a));
    }
    EXPECT_EQ(_raw->rows(QStringLiteral("SELECT input_id, accept_sequence, state, request_id, calendar_utc, "
                                        "calendar_offset FROM work_running_input ORDER BY accept_sequence")),
              (QStringList{"input:r1|1|pending|NULL|2026-03-01T08:00:00.000Z|480",
                           "input:r2|2|pending|NULL|2026-03-01T08:00:00.000Z|480"}));
    EXPECT_EQ(scalar("SELECT input_json FROM work_running_input WHERE input_id = 'input:r1'"),
              JsonWriter::write(WorkInputMessage::plain(QStringLiteral("补充：只看一车间")).toJson()));
    EXPECT_EQ(awaitTask(_repository->loadAdmissionReceipt("r2"))->inputId, u"input:r2");

    WorkTurnFinish stop;
    stop.workStatus = WorkStatus::idle;
    awaitTask(_repository->finishTurn("w1", "turn-1", WorkTurnStatus::stopped, kTurnsStart, stop));
    EXPECT_EQ(_raw->rows(QStringLiteral("SELECT state, interruption_reason FROM work_running_input")),
              (QStringList{"interrupted|stopped", "interrupted|stopped"}));
}

TEST_F(SqliteWorkTurnsTest, EndingATurnSettlesItsCallsWithoutRepeatingWrites) {
    struct Case {
        WorkTurnStatus status;
        WorkStatus work;
        const char* claimed;    // status of the call that holds a write claim
        const char* unclaimed;  // status of the other call
    };
    const Case cases[] = {
        {WorkTurnStatus::stopped, WorkStatus::idle, "outcomeUnknown", "cancelled"},
        {WorkTurnStatus::failed, WorkStatus::attentionRequired, "outcomeUnknown", "outcomeUnknown"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        const QString turn = QStringLiteral("turn-%1").arg(++round);
        awaitTask(_repository->admitInput(admission(QStringLiteral("s%1").arg(round), turn, round == 1)));
        for (const char* call : {"claimed", "plain"}) {
            awaitTask(_repository->appendCompletedTurnItem("w1", turn, QStringLiteral("fc-") + call,
                                                           R"({"type":"function_call"})", kTurnsStart));
            insert("work_capability_call",
                   "work_id, turn_id, call_id, capability_id, schema_revision, status, started_at, "
                   "function_call_item_id",
                   QStringLiteral("'w1', '%1', '%2', 'cap', 1, 'calling', %3, 'fc-%2'")
                       .arg(turn, QLatin1String(call))
                       .arg(kTurnsStart.toMSecsSinceEpoch()));
        }
        ASSERT_TRUE(awaitTask(_repository->claimCapabilityWrites(
            "claimed", {QString(64, QLatin1Char('a' + round))}, "tag.binding", turn, "w1")));
        WorkTurnFinish finish;
        finish.workStatus = c.work;
        finish.errorCode =
            c.status == WorkTurnStatus::failed ? std::optional<QString>("provider_failed") : std::nullopt;
        // Completion before the turn's start is refused and changes nothing.
        EXPECT_EQ(
            errorOf([&] {
                awaitTask(_repository->finishTurn("w1", turn, c.status, kTurnsStart.addMSecs(-1), finish));
            }),
            u"Turn completion cannot precede its start");
        awaitTask(_repository->finishTurn("w1", turn, c.status, kTurnsStart, finish));
        EXPECT_EQ(scalar("SELECT status FROM work_capability_call WHERE call_id = 'claimed' AND turn_id = '" +
                         turn + "'"),
                  QString::fromUtf8(c.claimed));
        EXPECT_EQ(scalar("SELECT status FROM work_capability_call WHERE call_id = 'plain' AND turn_id = '" +
                         turn + "'"),
                  QString::fromUtf8(c.unclaimed));
        EXPECT_EQ(scalar("SELECT status FROM agent_work"), workStatuses().name(c.work));
    }
}

TEST_F(SqliteWorkTurnsTest, TurnUsageCountsStoredResponsesAndReportedOnes) {
    struct Case {
        int storedRows;
        std::optional<WorkUsageProjection> reported;
        const char* stored;  // response_count|input_tokens|output_tokens
    };
    const Case cases[] = {
        {0, std::nullopt, "NULL|NULL|NULL"},
        {0, WorkUsageProjection{2, 10, 20}, "2|10|20"},
        {2, WorkUsageProjection{3, 10, 20}, "3|NULL|NULL"},
        {2, std::nullopt, "2|30|70"},
        {2, WorkUsageProjection{1, std::nullopt, 5}, "2|NULL|NULL"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        const QString turn = QStringLiteral("turn-%1").arg(++round);
        awaitTask(_repository->admitInput(admission(QStringLiteral("s%1").arg(round), turn, round == 1)));
        for (int row = 1; row <= c.storedRows; ++row) {
            insert("work_provider_response_usage",
                   "work_id, turn_id, provider, response_id, response_sequence, offering_id, connection_id, "
                   "adapter, "
                   "model, provider_epoch, input_tokens, output_tokens",
                   QStringLiteral("'w1', '%1', 'openai', 'resp-%2', %2, 'o', 'c', 'a', 'm', 0, %3, %4")
                       .arg(turn)
                       .arg(row)
                       .arg(row * 10)
                       .arg(row == 1 ? 30 : 40));
        }
        WorkTurnFinish finish;
        finish.workStatus = WorkStatus::idle;
        finish.usage = c.reported;
        awaitTask(_repository->finishTurn("w1", turn, WorkTurnStatus::stopped, kTurnsStart, finish));
        EXPECT_EQ(
            _raw->rows("SELECT response_count, input_tokens, output_tokens FROM work_turn WHERE turn_id = '" +
                       turn + "'"),
            QStringList{QString::fromUtf8(c.stored)});
    }
}

TEST_F(SqliteWorkTurnsTest, MetadataUpdatesMarkTerminalWorksAndDropTheirPlace) {
    awaitTask(_repository->admitInput(admission("s1", "turn-1", true)));
    insert("work_composer_draft", "work_id, draft_text, updated_at", "'w1', '草稿', 1");
    insert("work_presentation", "work_id, placement, position, updated_at", "'w1', 'rail', 0, 1");
    WorkAggregate::Fields fields = awaitTask(_repository->loadAgentWork("w1"))->fields();
    fields.status = WorkStatus::resultReady;
    awaitTask(_repository->updateWorkMetadata(WorkAggregate::restore(fields)));
    EXPECT_EQ(scalar("SELECT terminal_at FROM agent_work"), u"NULL");
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM work_composer_draft") + scalar("SELECT COUNT(*) FROM work_presentation"),
        u"11");

    fields.status = WorkStatus::completed;
    awaitTask(_repository->updateWorkMetadata(WorkAggregate::restore(fields)));
    EXPECT_EQ(scalar("SELECT terminal_at FROM agent_work"),
              QString::number(_clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(scalar("SELECT updated_at FROM agent_work"), QString::number(_clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM work_composer_draft") + scalar("SELECT COUNT(*) FROM work_presentation"),
        u"00");
    // A stored selection without offering or connection reads back with the model and "default".
    _raw->exec(
        QStringLiteral("UPDATE agent_work SET selection_adapter = 'openai', selection_model = 'gpt', "
                       "selection_offering_id = NULL, selection_connection_id = NULL"));
    const std::optional<WorkModelSelection> selection =
        awaitTask(_repository->loadAgentWork("w1"))->modelSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->offeringId, u"gpt");
    EXPECT_EQ(selection->connectionId, u"default");
    // Another partition of the same file does not see the work.
    auto other = awaitTask(SqliteWorkRepository::openApplicationPartition(_path, "u2", "t"));
    EXPECT_FALSE(awaitTask(other->loadAgentWork("w1")));
    awaitTask(other->close());
}
