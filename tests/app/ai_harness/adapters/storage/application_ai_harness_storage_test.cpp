#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/adapters/storage/ai_harness_database_recovery.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "utils/errors.h"
#include "utils/sqlite/sqlite_connection.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QTemporaryDir>

namespace {

class ApplicationAiHarnessStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _previous = qgetenv("LOCALAPPDATA");
        qputenv("LOCALAPPDATA", _dir.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("LOCALAPPDATA", _previous); }

    QString path() const { return _dir.filePath(QStringLiteral("TarnoMES/ai_harness/ai-harness.sqlite")); }

    // An opener that waits for the test's go and counts its calls.
    ApplicationAiHarnessStorage::Opener gatedOpener() {
        return [this]() -> QCoro::Task<std::unique_ptr<SqliteWorkRepository>> {
            ++_opens;
            QFuture<void> go = _gate->future();
            co_await go;
            if (_failNextOpen) {
                _failNextOpen = false;
                throw StateError(QStringLiteral("disk went away"));
            }
            co_return co_await SqliteWorkRepository::openApplicationPartition(
                ApplicationAiHarnessStorage::databasePath(), QStringLiteral("u"), QStringLiteral("t"));
        };
    }
    void releaseGate() {
        _gate->finish();
        _gate = std::make_shared<QPromise<void>>();
        _gate->start();
    }

    QTemporaryDir _dir;
    QByteArray _previous;
    int _opens = 0;
    bool _failNextOpen = false;
    std::shared_ptr<QPromise<void>> _gate = [] {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        return gate;
    }();
};

QCoro::Task<WorkStoragePartition> applicationAiHarnessStoragePartition(ApplicationAiHarnessStorage& storage) {
    co_return co_await storage.storagePartition();
}

QCoro::Task<> applicationAiHarnessStorageClose(ApplicationAiHarnessStorage& storage) {
    co_await storage.close();
}

// Runs a task to its end in the background and keeps what it gave.
template <class T>
struct ApplicationAiHarnessStorageOutcome {
    bool done = false;
    std::optional<T> value;
    QString error;
};

template <class T>
QCoro::Task<> applicationAiHarnessStorageCollect(
    QCoro::Task<T> task, std::shared_ptr<ApplicationAiHarnessStorageOutcome<T>> outcome) {
    try {
        outcome->value = co_await std::move(task);
    } catch (...) {
        outcome->error = describeError(std::current_exception());
    }
    outcome->done = true;
}

}  // namespace

TEST_F(ApplicationAiHarnessStorageTest, ConcurrentFirstOperationsShareOneOpening) {
    ApplicationAiHarnessStorage storage(gatedOpener());
    auto first = std::make_shared<ApplicationAiHarnessStorageOutcome<WorkStoragePartition>>();
    auto second = std::make_shared<ApplicationAiHarnessStorageOutcome<WorkStoragePartition>>();
    auto a = applicationAiHarnessStorageCollect(applicationAiHarnessStoragePartition(storage), first);
    auto b = applicationAiHarnessStorageCollect(applicationAiHarnessStoragePartition(storage), second);
    processEventsFor(std::chrono::milliseconds(20));
    releaseGate();
    ASSERT_TRUE(waitUntil([&] { return first->done && second->done; }));
    EXPECT_EQ(_opens, 1);
    ASSERT_TRUE(first->value && second->value) << first->error.toStdString() << second->error.toStdString();
    EXPECT_EQ(*first->value, *second->value);
    EXPECT_EQ(first->value->userId, u"u");
    awaitTask(applicationAiHarnessStorageClose(storage));
}

TEST_F(ApplicationAiHarnessStorageTest, AFailedOpeningIsTriedAgainByTheNextOperation) {
    ApplicationAiHarnessStorage storage(gatedOpener());
    _failNextOpen = true;
    _gate->finish();  // every opening goes ahead at once
    try {
        awaitTask(applicationAiHarnessStoragePartition(storage));
        FAIL() << "opened";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"disk went away");
    }
    const WorkStoragePartition partition = awaitTask(applicationAiHarnessStoragePartition(storage));
    EXPECT_EQ(partition.tenantId, u"t");
    EXPECT_EQ(_opens, 2);
    awaitTask(applicationAiHarnessStorageClose(storage));
}

TEST_F(ApplicationAiHarnessStorageTest, ClosingDuringTheOpeningClosesWhatWasOpened) {
    ApplicationAiHarnessStorage storage(gatedOpener());
    auto pending = std::make_shared<ApplicationAiHarnessStorageOutcome<WorkStoragePartition>>();
    auto running = applicationAiHarnessStorageCollect(applicationAiHarnessStoragePartition(storage), pending);
    processEventsFor(std::chrono::milliseconds(10));
    QFuture<void> closing = storage.close();
    QFuture<void> again = storage.close();
    EXPECT_FALSE(closing.isFinished());
    releaseGate();
    ASSERT_TRUE(waitUntil([&] { return pending->done && closing.isFinished() && again.isFinished(); }));
    EXPECT_EQ(pending->error, u"AI storage is closed");
    EXPECT_EQ(_opens, 1);
    // The file was really closed: it can be moved away at once.
    EXPECT_TRUE(QFile::rename(path(), path() + QStringLiteral(".moved")));
    try {
        awaitTask(applicationAiHarnessStoragePartition(storage));
        FAIL() << "served after close";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"AI storage is closed");
    }
}

TEST_F(ApplicationAiHarnessStorageTest, ClosingANeverOpenedFacadeTouchesNoDisk) {
    ApplicationAiHarnessStorage storage(gatedOpener());
    awaitTask(applicationAiHarnessStorageClose(storage));
    EXPECT_EQ(_opens, 0);
    EXPECT_FALSE(QFileInfo::exists(_dir.filePath(QStringLiteral("TarnoMES"))));
}

TEST_F(ApplicationAiHarnessStorageTest, DatabasePathNeedsTheApplicationDataFolderAndKeepsItPrivate) {
    for (const QByteArray& missing : {QByteArray(), QByteArray("")}) {
        if (missing.isNull())
            qunsetenv("LOCALAPPDATA");
        else
            qputenv("LOCALAPPDATA", missing);
        try {
            ApplicationAiHarnessStorage::databasePath();
            ADD_FAILURE() << "a path without the folder";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), u"Windows local application-data path is unavailable");
        }
    }
    qputenv("LOCALAPPDATA", _dir.path().toLocal8Bit());
    EXPECT_EQ(QDir::fromNativeSeparators(ApplicationAiHarnessStorage::databasePath()), path());
    const QFile::Permissions permissions = QFileInfo(QFileInfo(path()).absolutePath()).permissions();
    EXPECT_TRUE(permissions.testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(permissions.testFlag(QFileDevice::ReadGroup));
    EXPECT_FALSE(permissions.testFlag(QFileDevice::ReadOther));
}

TEST(AiHarnessDatabaseRecoveryTest, RecognisesPhysicalCorruptionByCodeOrText) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool recognised;
    };
    const Case cases[] = {
        {"corrupt", std::make_exception_ptr(SqliteException(11, QStringLiteral("x"))), true},
        {"extended corrupt code", std::make_exception_ptr(SqliteException(267, QStringLiteral("x"))), true},
        {"not a database", std::make_exception_ptr(SqliteException(26, QStringLiteral("x"))), true},
        {"text in capitals",
         std::make_exception_ptr(SqliteException(1, QStringLiteral("FILE IS NOT A DATABASE"))), true},
        {"malformed text",
         std::make_exception_ptr(SqliteException(0, QStringLiteral("database disk image is malformed"))),
         true},
        {"busy", std::make_exception_ptr(SqliteException(5, QStringLiteral("database is locked"))), false},
        {"locked", std::make_exception_ptr(SqliteException(6, QStringLiteral("database table is locked"))),
         false},
        {"not a database failure",
         std::make_exception_ptr(StateError(QStringLiteral("file is not a database"))), false},
        {"no failure", std::exception_ptr(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AiHarnessDatabaseRecovery::identifiesPhysicalCorruption(c.error), c.recognised) << c.name;
}

TEST_F(ApplicationAiHarnessStorageTest, ConfirmedCorruptionIsMovedAsideNotDeleted) {
    FakeClock clock(QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    QDir().mkpath(QFileInfo(path()).absolutePath());
    const auto writeJunk = [](const QString& file) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(4096, 'x'));
    };
    writeJunk(path());
    ApplicationAiHarnessStorage storage(QStringLiteral("u"), QStringLiteral("t"), &clock);
    std::exception_ptr failure;
    try {
        awaitTask(applicationAiHarnessStoragePartition(storage));
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(AiHarnessDatabaseRecovery::identifiesPhysicalCorruption(failure))
        << describeError(failure).toStdString();

    EXPECT_FALSE(awaitTask(storage.deleteConfirmedPhysicalCorruption(
        std::make_exception_ptr(SqliteException(5, QStringLiteral("database is locked"))))));
    EXPECT_FALSE(storage.isClosed());
    EXPECT_TRUE(QFileInfo::exists(path()));

    writeJunk(path() + QStringLiteral("-wal"));
    EXPECT_TRUE(awaitTask(storage.deleteConfirmedPhysicalCorruption(failure)));
    EXPECT_TRUE(storage.isClosed());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(QFileInfo::exists(path() + QStringLiteral("-wal")));
    EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral(".corrupt.1700000000000")));
    EXPECT_TRUE(QFileInfo::exists(path() + QStringLiteral("-wal.corrupt.1700000000000")));
}

TEST_F(ApplicationAiHarnessStorageTest, AFileAnotherProcessIsUsingIsLeftAlone) {
    QDir().mkpath(QFileInfo(path()).absolutePath());
    AgentStoreRawFile other(path());
    other.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    other.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    bool closed = false;
    AiHarnessDatabaseRecovery recovery(path(), [&closed]() -> QCoro::Task<> {
        closed = true;
        co_return;
    });
    EXPECT_FALSE(awaitTask(recovery.deleteConfirmedPhysicalCorruption(
        std::make_exception_ptr(SqliteException(11, QStringLiteral("database disk image is malformed"))))));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(QFileInfo::exists(path()));
    other.exec(QStringLiteral("COMMIT"));
}

TEST_F(ApplicationAiHarnessStorageTest, OperationsForwardToTheStoreUntilClosed) {
    ApplicationAiHarnessStorage storage(QStringLiteral("u"), QStringLiteral("t"));
    WorkInputAdmission admission;
    admission.submissionId = QStringLiteral("s1");
    admission.workId = QStringLiteral("w1");
    admission.turnId = QStringLiteral("turn-1");
    admission.userMessage = QStringLiteral("你好");
    admission.admittedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    admission.newWork = WorkAggregate::create(admission.workId, admission.userMessage);
    EXPECT_EQ(awaitTask(storage.admitInput(admission)).turnId, u"turn-1");
    EXPECT_EQ(awaitTask(storage.loadAgentWork(QStringLiteral("w1")))->status(), WorkStatus::running);
    awaitTask(applicationAiHarnessStorageClose(storage));
    try {
        awaitTask(storage.loadAgentWork(QStringLiteral("w1")));
        FAIL() << "served after close";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), u"AI storage is closed");
    }
    // What was admitted is in the file for the next facade.
    ApplicationAiHarnessStorage next(QStringLiteral("u"), QStringLiteral("t"));
    EXPECT_TRUE(awaitTask(next.loadAdmissionReceipt(QStringLiteral("s1"))));
    awaitTask(applicationAiHarnessStorageClose(next));
}

TEST_F(ApplicationAiHarnessStorageTest, LoadingAllRecoversFirstAndClearingTheWorkspaceRemovesEveryWork) {
    ApplicationAiHarnessStorage storage(QStringLiteral("u"), QStringLiteral("t"));
    for (const char* id : {"w2", "w1"}) {
        WorkInputAdmission admission;
        admission.submissionId = QStringLiteral("s-") + id;
        admission.workId = QString::fromLatin1(id);
        admission.turnId = admission.workId + QStringLiteral("-t1");
        admission.userMessage = QStringLiteral("盘点");
        admission.admittedAt = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
        admission.newWork = WorkAggregate::create(admission.workId, admission.userMessage);
        awaitTask(storage.admitInput(admission));
    }
    const QString instance = awaitTask(storage.storagePartition()).clientInstanceId;
    AgentStoreRawFile raw(path());
    for (const auto& [call, state] : {std::pair{"c-reserved", "reserved"}, {"c-submitting", "submitting"}})
        raw.exec(QStringLiteral(
                     "INSERT INTO work_print_attempt (user_id, tenant_id, client_instance_id, work_id, "
                     "turn_id, call_id, file_reference, file_digest, printer_digest, state) VALUES ('u', "
                     "'t', '%1', 'w1', 'w1-t1', '%2', 'X1', 'f', 'p', '%3')")
                     .arg(instance, call, state));

    // The turns the ended run left running are failed before the works are read.
    const QList<WorkAggregate> all = awaitTask(storage.loadAll());
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].id(), u"w1");  // same time: by work id
    EXPECT_NE(all[0].status(), WorkStatus::running);
    awaitTask(storage.recoverInterruptedRecords());
    EXPECT_EQ(raw.rows("SELECT call_id, state FROM work_print_attempt ORDER BY call_id"),
              (QStringList{"c-reserved|notSubmitted", "c-submitting|unknown"}));

    awaitTask(storage.clearPartition());
    EXPECT_TRUE(awaitTask(storage.loadAll()).isEmpty());
    awaitTask(applicationAiHarnessStorageClose(storage));
}
