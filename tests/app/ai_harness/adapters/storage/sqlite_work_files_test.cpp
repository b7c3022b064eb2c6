#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/work_projection.h"
#include "ai_harness/core/work_records.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include "agent_store_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

// What the commit of a call's output settles besides the output item: the call's generated
// files, its direct print and the shared definitions the model has already seen.

namespace {

const QDateTime kFilesStart = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);
const char* const kFilesQuery =
    R"({"query":{"type":"b.query.list","definition":"pending:a626b1cde2478943a078a2e94b2a0f621f65063ab3895850aba4a2ed567f97e5"},"definitions":[{"definition":"pending:a626b1cde2478943a078a2e94b2a0f621f65063ab3895850aba4a2ed567f97e5","kind":"query","type":"b.query.list","contract":2,"base":{}}]})";

class SqliteWorkFilesTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(
            _dir.filePath(QStringLiteral("ai-harness.sqlite")), "u", "t"));
        _raw = std::make_unique<AgentStoreRawFile>(_repository->databasePath());
        WorkInputAdmission a;
        a.submissionId = QStringLiteral("s1");
        a.workId = QStringLiteral("w1");
        a.turnId = QStringLiteral("t1");
        a.userMessage = QStringLiteral("导出本周出库单并打印");
        a.admittedAt = kFilesStart;
        a.newWork = WorkAggregate::create("w1", a.userMessage);
        awaitTask(_repository->admitInput(a));
        registerCall("call-1");
    }
    void TearDown() override {
        _raw.reset();
        awaitTask(_repository->close());
    }

    void registerCall(const QString& callId) {
        awaitTask(_repository->registerCapabilityCall(
            "document.pdf", QStringLiteral("fc-") + callId,
            QStringLiteral(
                R"({"type":"function_call","status":"completed","call_id":"%1","name":"pdf","arguments":"{}"})")
                .arg(callId),
            1, kFilesStart, "t1", "w1"));
    }
    void addFile(qint64 ordinal, const QString& state, const QString& callId = QStringLiteral("call-1")) {
        _raw->exec(
            QStringLiteral("INSERT INTO work_file_result (user_id, tenant_id, client_instance_id, work_id, "
                           "turn_id, call_id, output_ordinal, reference, storage_key, format, display_name, "
                           "byte_count, digest, state) VALUES ('u', 't', '%1', 'w1', 't1', '%2', %3, "
                           "'X%3%2', 'key-%2-%3', 'pdf', '出库单%3.pdf', 120%3, '%4', '%5')")
                .arg(_repository->partition().clientInstanceId, callId)
                .arg(ordinal)
                .arg(QString(64, u'c'), state));
    }
    void complete(const QString& output, WorkCapabilityCallStatus status,
                  const QString& callId = QStringLiteral("call-1")) {
        awaitTask(_repository->completeCapabilityExchange(callId, kFilesStart.addSecs(5), output, status,
                                                          "t1", "w1"));
    }
    // The output text the commit stored, or "" when the call has no output item.
    QString storedOutput(const QString& callId = QStringLiteral("call-1")) {
        const QString item = _raw->scalar(
            QStringLiteral("SELECT item_json FROM work_turn_item WHERE item_id = 'function-call-output:%1'")
                .arg(callId));
        return item.isEmpty() ? item : JsonReader::parse(item).toObject().value(u"output").toString();
    }
    QStringList fileStates() {
        return _raw->rows(
            "SELECT output_ordinal, state FROM work_file_result ORDER BY call_id, output_ordinal");
    }
    QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TarnoError& e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

protected:
    QTemporaryDir _dir;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
};

}  // namespace

TEST_F(SqliteWorkFilesTest, ACallWithoutFilesKeepsItsOutputButNeverAFilesMember) {
    struct Case {
        const char* name;
        QString output;
        QString stored;
    };
    const Case cases[] = {
        {"plain text", QStringLiteral("已完成"), QStringLiteral("已完成")},
        {"an object", QStringLiteral(R"({"ok":true})"), QStringLiteral(R"({"ok":true})")},
        {"a files member the call did not make",
         QStringLiteral(R"({"ok":true,"files":[{"reference":"X9"}]})"), QStringLiteral(R"({"ok":true})")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString callId = QStringLiteral("plain-%1").arg(++n);
        registerCall(callId);
        complete(c.output, WorkCapabilityCallStatus::succeeded, callId);
        EXPECT_EQ(storedOutput(callId), c.stored);
    }
}

TEST_F(SqliteWorkFilesTest, ASucceededCallPublishesItsReadyFilesWithTheirReceipts) {
    addFile(1, "bytesReady");
    addFile(0, "bytesReady");
    addFile(2, "cleaned");  // settled long ago, left alone
    complete(R"({"ok":true,"files":"made up"})", WorkCapabilityCallStatus::succeeded);
    const JsonObject output = JsonReader::parse(storedOutput()).toObject();
    const JsonArray files = output.value(u"files").toArray();
    ASSERT_EQ(files.size(), 2);
    const JsonObject first = files.at(0).toObject();
    EXPECT_EQ(first.value(u"reference").toString(), u"X0call-1");
    EXPECT_EQ(first.value(u"name").toString(), u"出库单0.pdf");
    EXPECT_EQ(first.value(u"format").toString(), u"pdf");
    EXPECT_EQ(first.value(u"byte_count"), JsonValue(qint64(1200)));
    EXPECT_EQ(first.value(u"sha256").toString(), QString(64, u'c'));
    EXPECT_EQ(files.at(1).toObject().value(u"reference").toString(), u"X1call-1");
    EXPECT_EQ(fileStates(), (QStringList{"0|published", "1|published", "2|cleaned"}));
}

TEST_F(SqliteWorkFilesTest, ACallThatDidNotSucceedHasItsFilesCleanedUp) {
    for (WorkCapabilityCallStatus status :
         {WorkCapabilityCallStatus::failed, WorkCapabilityCallStatus::cancelled,
          WorkCapabilityCallStatus::outcomeUnknown}) {
        const QString callId = QStringLiteral("call-") + workCapabilityCallStatuses().name(status);
        SCOPED_TRACE(callId.toStdString());
        registerCall(callId);
        addFile(0, "bytesReady", callId);
        addFile(1, "staging", callId);
        complete(R"({"error":{"code":"render_failed"},"files":[]})", status, callId);
        EXPECT_EQ(storedOutput(callId), QStringLiteral(R"({"error":{"code":"render_failed"}})"));
        EXPECT_EQ(
            _raw->rows(QStringLiteral("SELECT state FROM work_file_result WHERE call_id = '%1' ORDER BY "
                                      "output_ordinal")
                           .arg(callId)),
            (QStringList{"cleanupPending", "cleanupPending"}));
    }
}

TEST_F(SqliteWorkFilesTest, ARefusedSettlementLeavesTheCallCallingAndItsFilesAsTheyWere) {
    struct Case {
        const char* name;
        const char* state;
        QString output;
        QString message;
    };
    const Case cases[] = {
        {"output not an object", "bytesReady", QStringLiteral("done"),
         QStringLiteral("Expected file capability output")},
        {"bytes still staging", "staging", QStringLiteral(R"({"ok":true})"),
         QStringLiteral("File bytes are not ready")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _raw->exec("DELETE FROM work_file_result");
        addFile(0, c.state);
        EXPECT_EQ(errorOf([&] { complete(c.output, WorkCapabilityCallStatus::succeeded); }), c.message);
        EXPECT_EQ(fileStates(), QStringList{QStringLiteral("0|") + c.state});
        EXPECT_EQ(awaitTask(_repository->loadCapabilityCall("call-1", "t1", "w1"))->status,
                  WorkCapabilityCallStatus::calling);
        EXPECT_EQ(storedOutput(), QString());
    }
}

TEST_F(SqliteWorkFilesTest, TheCommitSettlesTheCallsPrintAndRecoveryEndsOpenPrints) {
    const auto addPrint = [&](const QString& turn, const QString& call, const char* state, int reported) {
        _raw->exec(
            QStringLiteral("INSERT INTO work_print_attempt (user_id, tenant_id, client_instance_id, work_id, "
                           "turn_id, call_id, file_reference, file_digest, printer_digest, state, "
                           "reported_success) VALUES ('u', 't', '%1', 'w1', '%2', '%3', 'X1', 'f', 'p', "
                           "'%4', %5)")
                .arg(_repository->partition().clientInstanceId, turn, call, state)
                .arg(reported));
    };
    struct Case {
        const char* call;
        const char* state;
        int reported;
        WorkCapabilityCallStatus status;
        const char* settled;
    };
    const Case cases[] = {
        {"p-ok", "submitting", 1, WorkCapabilityCallStatus::succeeded, "platformReportedSuccess"},
        {"p-silent", "submitting", 0, WorkCapabilityCallStatus::succeeded, "unknown"},
        {"p-failed", "submitting", 1, WorkCapabilityCallStatus::failed, "unknown"},
        {"p-reserved", "reserved", 0, WorkCapabilityCallStatus::succeeded, "reserved"},
        {"p-not-submitted", "notSubmitted", 0, WorkCapabilityCallStatus::cancelled, "notSubmitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        registerCall(c.call);
        addPrint("t1", c.call, c.state, c.reported);
        complete(R"({"ok":true})", c.status, c.call);
        EXPECT_EQ(
            _raw->scalar(
                QStringLiteral("SELECT state FROM work_print_attempt WHERE call_id = '%1'").arg(c.call)),
            QString::fromLatin1(c.settled));
    }

    addPrint("t0", "open-reserved", "reserved", 0);
    addPrint("t0", "open-submitting", "submitting", 1);
    awaitTask(_repository->recoverPrintAttempts());
    EXPECT_EQ(
        _raw->rows("SELECT call_id, state FROM work_print_attempt WHERE turn_id = 't0' ORDER BY call_id"),
        (QStringList{"open-reserved|notSubmitted", "open-submitting|unknown"}));
    EXPECT_EQ(_raw->scalar("SELECT state FROM work_print_attempt WHERE call_id = 'p-reserved'"),
              u"notSubmitted");
}

TEST_F(SqliteWorkFilesTest, RecoveryMarksTheFilesOfCallsThatNoLongerRun) {
    addFile(0, "staging");  // call-1 still runs: its file stays
    registerCall("done");
    complete(R"({"ok":true})", WorkCapabilityCallStatus::succeeded, "done");
    addFile(0, "bytesReady", "done");
    addFile(1, "cleaned", "done");
    addFile(0, "staging", "ghost");  // no call at all
    addFile(0, "published", "shown");
    const QList<WorkFileMetadata> settled = awaitTask(_repository->recoverWorkFiles());
    QStringList keys;
    for (const WorkFileMetadata& file : settled)
        keys << file.storageKey + u'|' + workFileStates().name(file.state);
    keys.sort();
    EXPECT_EQ(keys,
              (QStringList{"key-done-0|cleanupPending", "key-done-1|cleaned", "key-ghost-0|cleanupPending"}));
    EXPECT_EQ(_raw->scalar("SELECT state FROM work_file_result WHERE storage_key = 'key-call-1-0'"),
              u"staging");
    EXPECT_EQ(_raw->scalar("SELECT state FROM work_file_result WHERE storage_key = 'key-shown-0'"),
              u"published");
}

TEST_F(SqliteWorkFilesTest, DefinitionsTheWorkHasShownAreNotShownAgain) {
    complete(kFilesQuery, WorkCapabilityCallStatus::succeeded);
    const JsonObject first = JsonReader::parse(storedOutput()).toObject();
    EXPECT_EQ(first.value(u"query").toObject().value(u"definition").toString(), u"D1");
    ASSERT_EQ(first.value(u"definitions").toArray().size(), 1);

    registerCall("call-2");
    complete(kFilesQuery, WorkCapabilityCallStatus::succeeded, "call-2");
    const JsonObject second = JsonReader::parse(storedOutput("call-2")).toObject();
    EXPECT_EQ(second.value(u"query").toObject().value(u"definition").toString(), u"D1");
    EXPECT_FALSE(second.contains(u"definitions"));
}
