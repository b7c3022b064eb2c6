#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/work_input.h"
#include "ai_harness/core/work_projection.h"
#include "ai_harness/core/work_records.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include "agent_store_test_support.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

// Whether a call may hand a generated PDF to the printer, and how far its print got. A print
// cannot be taken back: a repeated or unrequested print is the fault these tests guard against.

namespace {

const QDateTime kPrintingStart = QDateTime(QDate(2026, 3, 6), QTime(8, 0), Qt::UTC);
const QString kPrintingAsk = QStringLiteral("打印出库单");

class SqliteWorkPrintingTest : public ::testing::Test {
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
        a.userMessage = QStringLiteral("导出本周出库单并") + kPrintingAsk +
                        QStringLiteral("，可能重复出纸也请再打印一次");
        a.admittedAt = kPrintingStart;
        a.newWork = WorkAggregate::create("w1", a.userMessage);
        awaitTask(_repository->admitInput(a));
        // Earlier turns of the work, numbered below the running one.
        _raw->exec("UPDATE work_turn SET turn_number = 5 WHERE turn_id = 't1'");
        addTurn("t0", 1);
        registerCall("c1");
    }
    void TearDown() override {
        _raw.reset();
        awaitTask(_repository->close());
    }

    void addTurn(const QString& turnId, qint64 number) {
        _raw->exec(
            QStringLiteral("INSERT INTO work_turn (user_id, tenant_id, client_instance_id, work_id, turn_id, "
                           "turn_number, user_message, status, started_at) VALUES ('u', 't', '%1', 'w1', "
                           "'%2', %3, '打印', 'completed', 0)")
                .arg(_repository->partition().clientInstanceId, turnId)
                .arg(number));
    }
    void registerCall(const QString& callId) {
        awaitTask(_repository->registerCapabilityCall(
            "document.print", QStringLiteral("fc-") + callId,
            QStringLiteral(
                R"({"type":"function_call","status":"completed","call_id":"%1","name":"print","arguments":"{}"})")
                .arg(callId),
            1, kPrintingStart, "t1", "w1"));
    }
    // An attempt recorded behind the store's back, as an earlier call left it.
    void addAttempt(const QString& turnId, const QString& callId, const QString& file, const QString& digest,
                    const QString& state) {
        _raw->exec(
            QStringLiteral("INSERT INTO work_print_attempt (user_id, tenant_id, client_instance_id, "
                           "work_id, turn_id, call_id, file_reference, file_digest, printer_digest, state) "
                           "VALUES ('u', 't', '%1', 'w1', '%2', '%3', '%4', '%5', 'printer-a', '%6')")
                .arg(_repository->partition().clientInstanceId, turnId, callId, file, digest, state));
    }
    WorkPrintAttempt reserve(const QString& callId, const QString& file, bool reprint = false,
                             const QString& instruction = kPrintingAsk,
                             const QString& printer = QStringLiteral("printer-a")) {
        return awaitTask(_repository->reservePrintAttempt(callId, QStringLiteral("digest-") + file, file,
                                                          printer, reprint, "t1", instruction, "w1"));
    }
    QString failureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const TarnoError& e) {
            return e.message();
        } catch (const CapabilityFailure& e) {
            return e.code();
        }
        return QStringLiteral("<no failure>");
    }
    QStringList attempts() {
        return _raw->rows(
            "SELECT turn_id, call_id, file_reference, state, reported_success FROM "
            "work_print_attempt ORDER BY rowid");
    }

protected:
    QTemporaryDir _dir;
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
};

}  // namespace

TEST_F(SqliteWorkPrintingTest, OnlyTheFirstReservationOfAFileAndPrinterMayPrint) {
    const WorkPrintAttempt first = reserve("c1", "X1");
    EXPECT_TRUE(first.maySubmit);
    EXPECT_EQ(first.state, WorkPrintState::reserved);
    EXPECT_EQ(first.fileDigest, u"digest-X1");

    // The retried call gets its own attempt back.
    const WorkPrintAttempt retried = reserve("c1", "X1");
    EXPECT_FALSE(retried.maySubmit);
    EXPECT_EQ(retried.callId, u"c1");
    EXPECT_EQ(failureOf([&] { reserve("c1", "X2"); }), u"Print owner mismatch");

    struct Case {
        const char* name;
        QString file;
        QString printer;
        bool maySubmit;
        const char* returnedCall;
    };
    const Case cases[] = {
        // Even an attempt that was never submitted stands for the same file and printer.
        {"same file, same printer", QStringLiteral("X1"), QStringLiteral("printer-a"), false, "c1"},
        // The turn already has a print on that printer whose outcome is open.
        {"other file while this turn's print is open", QStringLiteral("X3"), QStringLiteral("printer-a"),
         false, "c1"},
        {"another printer", QStringLiteral("X1"), QStringLiteral("printer-b"), true, nullptr},
    };
    int n = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString callId = QStringLiteral("c%1").arg(++n);
        registerCall(callId);
        const WorkPrintAttempt a = reserve(callId, c.file, false, kPrintingAsk, c.printer);
        EXPECT_EQ(a.maySubmit, c.maySubmit);
        EXPECT_EQ(a.callId, c.returnedCall ? QString::fromUtf8(c.returnedCall) : callId);
    }
    EXPECT_EQ(attempts(), (QStringList{"t1|c1|X1|reserved|0", "t1|c4|X1|reserved|0"}));
}

TEST_F(SqliteWorkPrintingTest, AReprintNeedsTheUsersRequestInALaterTurn) {
    struct Case {
        const char* name;
        const char* earlierTurn;  // nullptr: no earlier attempt
        bool maySubmit;
        const char* failure;
    };
    const Case cases[] = {
        {"reprint of a file printed in an earlier turn", "t0", true, nullptr},
        {"reprint of a file printed in this turn", "t1", false, nullptr},
        {"reprint of a file whose turn is gone", "gone", false, nullptr},
        {"reprint of a file never printed", nullptr, false, "invalid_arguments"},
    };
    const QString ask = QStringLiteral("可能重复出纸也请再打印");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _raw->exec("DELETE FROM work_print_attempt");
        if (c.earlierTurn)
            addAttempt(QString::fromUtf8(c.earlierTurn), "old", "X1", "digest-X1", "platformReportedSuccess");
        const QString callId = QStringLiteral("r%1").arg(++n);
        registerCall(callId);
        if (c.failure) {
            EXPECT_EQ(failureOf([&] { reserve(callId, "X1", true, ask); }), QString::fromUtf8(c.failure));
            EXPECT_EQ(attempts(), QStringList());
            continue;
        }
        const WorkPrintAttempt a = reserve(callId, "X1", true, ask);
        EXPECT_EQ(a.maySubmit, c.maySubmit);
        EXPECT_EQ(a.callId, c.maySubmit ? callId : QStringLiteral("old"));
    }
    // Without the reprint flag an earlier print of the same file is never repeated.
    _raw->exec("DELETE FROM work_print_attempt");
    addAttempt("t0", "old", "X9", "digest-X1", "notSubmitted");
    registerCall("plain");
    EXPECT_FALSE(reserve("plain", "X1").maySubmit);
}

TEST_F(SqliteWorkPrintingTest, APrintTheUserDidNotAskForIsRefused) {
    struct Case {
        const char* name;
        QString instruction;
        std::function<void()> arrange;
        const char* failure;
    };
    WorkInputIdentity customer;
    customer.reference = QStringLiteral("I1");
    customer.kind = QStringLiteral("basic:customer");
    customer.alias = QStringLiteral("请打印客户清单");
    const WorkInputMessage mentioned{
        {WorkInputPart::text(QStringLiteral("查看")), WorkInputPart::mention(customer)}};
    const Case cases[] = {
        {"a quote the user did not write", QStringLiteral("打印全部库存"), {}, "invalid_arguments"},
        {"a quote without a print request", QStringLiteral("导出本周出库单"), {}, "invalid_arguments"},
        {"a call that no longer runs", kPrintingAsk,
         [&] { _raw->exec("UPDATE work_capability_call SET status = 'failed' WHERE call_id = 'c1'"); },
         "File owner is no longer active"},
        // A mentioned object's name is business data, not the user's words.
        {"a print request only inside a mention label", customer.alias,
         [&] {
             _raw->exec(
                 QStringLiteral("UPDATE work_turn SET user_message = '%1', user_input_json = '%2' WHERE "
                                "turn_id = 't1'")
                     .arg(mentioned.text(), JsonWriter::write(mentioned.toJson())));
         },
         "invalid_arguments"},
        {"a turn that is no longer running", kPrintingAsk,
         [&] { _raw->exec("UPDATE work_turn SET status = 'completed' WHERE turn_id = 't1'"); },
         "invalid_arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.arrange)
            c.arrange();
        EXPECT_EQ(failureOf([&] { reserve("c1", "X1", false, c.instruction); }),
                  QString::fromUtf8(c.failure));
        EXPECT_EQ(attempts(), QStringList());
    }
}

TEST_F(SqliteWorkPrintingTest, UpdatesFollowThePrintAndOnlyACommittedSuccessIsFinal) {
    struct Step {
        WorkPrintState target;
        const char* outcome;  // the stored "state|reported_success" or the failure
    };
    struct Case {
        const char* name;
        QList<Step> steps;
        WorkCapabilityCallStatus callStatus;
        const char* settled;
    };
    const Case cases[] = {
        {"printed and reported",
         {{WorkPrintState::submitting, "submitting|0"},
          {WorkPrintState::platformReportedSuccess, "submitting|1"}},
         WorkCapabilityCallStatus::succeeded,
         "platformReportedSuccess|1"},
        {"reported but the call failed",
         {{WorkPrintState::submitting, "submitting|0"},
          {WorkPrintState::platformReportedSuccess, "submitting|1"}},
         WorkCapabilityCallStatus::failed,
         "unknown|1"},
        {"never handed over",
         {{WorkPrintState::unknown, "Print state conflict"},
          {WorkPrintState::platformReportedSuccess, "Print state conflict"},
          {WorkPrintState::notSubmitted, "notSubmitted|0"},
          {WorkPrintState::submitting, "Print state conflict"}},
         WorkCapabilityCallStatus::succeeded,
         "notSubmitted|0"},
        {"handed over without a report",
         {{WorkPrintState::reserved, "Print state conflict"},
          {WorkPrintState::submitting, "submitting|0"},
          {WorkPrintState::unknown, "unknown|0"},
          {WorkPrintState::notSubmitted, "Print state conflict"}},
         WorkCapabilityCallStatus::succeeded,
         "unknown|0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString callId = QStringLiteral("u%1").arg(++n);
        registerCall(callId);
        const WorkPrintAttempt attempt = reserve(callId, QStringLiteral("X%1").arg(n), false, kPrintingAsk,
                                                 QStringLiteral("printer-%1").arg(n));
        ASSERT_TRUE(attempt.maySubmit);
        const QString row = QStringLiteral(
                                "SELECT state || '|' || reported_success FROM work_print_attempt WHERE "
                                "call_id = '%1'")
                                .arg(callId);
        for (const Step& step : c.steps) {
            const QString failure =
                failureOf([&] { awaitTask(_repository->updatePrintAttempt(attempt, step.target)); });
            EXPECT_EQ(failure == u"<no failure>" ? _raw->scalar(row) : failure,
                      QString::fromUtf8(step.outcome));
        }
        awaitTask(_repository->completeCapabilityExchange(callId, kPrintingStart.addSecs(5), "{}",
                                                          c.callStatus, "t1", "w1"));
        EXPECT_EQ(_raw->scalar(row), QString::fromUtf8(c.settled));
    }
    WorkPrintAttempt missing;
    missing.workId = QStringLiteral("w1");
    missing.turnId = QStringLiteral("t1");
    missing.callId = QStringLiteral("nobody");
    EXPECT_EQ(
        failureOf([&] { awaitTask(_repository->updatePrintAttempt(missing, WorkPrintState::submitting)); }),
        u"Missing print attempt");
}
