#include "utils/sqlite/sqlite_database.h"
#include "utils/error_handler.h"
#include "utils/sqlite/sqlite_files.h"
#include "utils/sqlite/sqlite_worker.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class SqliteDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("test.sqlite"));
        awaitTask(_db.execute([path = _path](SqliteConnection& c) {
            c.open(path);
            c.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, label TEXT)");
        }));
    }

    qint64 count() {
        return awaitTask(_db.execute([](SqliteConnection& c) {
            SqliteStatement s = c.prepare("SELECT COUNT(*) FROM t");
            s.step();
            return s.integer(0);
        }));
    }

    QTemporaryDir _dir;
    QString _path;
    SqliteDatabase _db;
};

QCoro::Task<> sqliteTestInsert(SqliteTransaction& tx, qint64 id, QString label) {
    auto job = [id, label](SqliteConnection& c) {
        SqliteStatement s = c.prepare("INSERT INTO t (id, label) VALUES (?, ?)");
        s.bind(1, id).bind(2, label);
        s.execute();
    };
    co_await tx.run(std::move(job));
}

}  // namespace

TEST_F(SqliteDatabaseTest, BoundTextRoundTripsUnchanged) {
    const QString tricky = QStringLiteral("it's \"quoted\"; DROP TABLE t; -- 物料");
    awaitTask(_db.execute([tricky](SqliteConnection& c) {
        SqliteStatement s = c.prepare("INSERT INTO t (id, label) VALUES (?, ?)");
        s.bind(1, qint64(1)).bind(2, tricky);
        s.execute();
        s.reset();
        s.bind(1, qint64(2)).bind(2, QString());
        s.execute();
    }));
    const auto rows = awaitTask(_db.execute([](SqliteConnection& c) {
        QList<std::pair<QString, bool>> out;
        SqliteStatement s = c.prepare("SELECT label FROM t ORDER BY id");
        while (s.step())
            out.append({s.text(0), s.isNull(0)});
        return out;
    }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].first, tricky);
    EXPECT_FALSE(rows[0].second);
    EXPECT_TRUE(rows[1].second);  // a null QString binds NULL
}

TEST_F(SqliteDatabaseTest, FailuresCarryTheResultCode) {
    try {
        awaitTask(_db.execute([](SqliteConnection& c) { c.exec("INSERT INTO missing VALUES (1)"); }));
        FAIL() << "no failure";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryResultCode(), SQLITE_ERROR);
        EXPECT_EQ(e.message(), u"no such table: missing");
    }
    try {
        awaitTask(_db.execute([](SqliteConnection& c) {
            c.exec("INSERT INTO t (id) VALUES (1)");
            c.exec("INSERT INTO t (id) VALUES (1)");
        }));
        FAIL() << "no failure";
    } catch (const SqliteException& e) {
        EXPECT_EQ(e.primaryResultCode(), SQLITE_CONSTRAINT);
    }
}

TEST_F(SqliteDatabaseTest, ReadsWaitUntilAnOpenTransactionEnds) {
    // The transaction awaits a check of its own on the UI thread between statements;
    // a read issued meanwhile must not see the transaction's first row.
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    QFuture<void> checked = gate->future();
    bool inserted = false;
    // The coroutine lambdas stay named: their captures live in the lambda objects.
    auto writeBody = [&]() -> QCoro::Task<> {
        SqliteTransaction tx = co_await _db.begin();
        co_await sqliteTestInsert(tx, 1, QStringLiteral("a"));
        inserted = true;
        co_await checked;
        co_await sqliteTestInsert(tx, 2, QStringLiteral("b"));
        co_await tx.commit();
    };
    auto writer = writeBody();
    ASSERT_TRUE(waitUntil([&] { return inserted; }));
    qint64 seen = -1;
    auto readBody = [&]() -> QCoro::Task<> {
        seen = co_await _db.execute([](SqliteConnection& c) {
            SqliteStatement s = c.prepare("SELECT COUNT(*) FROM t");
            s.step();
            return s.integer(0);
        });
    };
    auto reader = readBody();
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(seen, -1);
    EXPECT_EQ(_db.lock().waiting(), 1);
    gate->finish();
    awaitTask(std::move(writer));
    awaitTask(std::move(reader));
    EXPECT_EQ(seen, 2);
}

TEST_F(SqliteDatabaseTest, TransactionsRunFirstComeFirstServed) {
    QStringList order;
    auto run = [&](QString name, qint64 id) -> QCoro::Task<> {
        SqliteTransaction tx = co_await _db.begin();
        order.append(name + QStringLiteral(":begin"));
        co_await sqliteTestInsert(tx, id, name);
        co_await tx.commit();
        order.append(name + QStringLiteral(":commit"));
    };
    auto a = run(QStringLiteral("a"), 1);
    auto b = run(QStringLiteral("b"), 2);
    auto c = run(QStringLiteral("c"), 3);
    awaitTask(std::move(a));
    awaitTask(std::move(b));
    awaitTask(std::move(c));
    EXPECT_EQ(order, (QStringList{"a:begin", "a:commit", "b:begin", "b:commit", "c:begin", "c:commit"}));
    EXPECT_EQ(count(), 3);
    EXPECT_FALSE(_db.lock().isLocked());
}

TEST_F(SqliteDatabaseTest, AFailedTransactionRollsBackAndReleasesTheLock) {
    auto failing = [&]() -> QCoro::Task<> {
        SqliteTransaction tx = co_await _db.begin();
        co_await sqliteTestInsert(tx, 1, QStringLiteral("kept?"));
        co_await sqliteTestInsert(tx, 1, QStringLiteral("duplicate"));  // fails
        co_await tx.commit();
    };
    EXPECT_THROW(awaitTask(failing()), SqliteException);
    auto abandoned = [&]() -> QCoro::Task<> {
        SqliteTransaction tx = co_await _db.begin();
        co_await sqliteTestInsert(tx, 5, QStringLiteral("never committed"));
    };
    awaitTask(abandoned());
    EXPECT_EQ(count(), 0);
    // The next transaction starts cleanly after the rollbacks.
    auto next = [&]() -> QCoro::Task<> {
        SqliteTransaction tx = co_await _db.begin();
        co_await sqliteTestInsert(tx, 1, QStringLiteral("ok"));
        co_await tx.commit();
    };
    awaitTask(next());
    EXPECT_EQ(count(), 1);
}

TEST(SqliteFiles, QuarantineRenamesTheFileAndItsExistingSideFiles) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.sqlite"));
    for (const QString& name :
         QStringList{path, path + QStringLiteral("-wal"), path + QStringLiteral("-journal")}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    }
    const QStringList moved = quarantineSqliteFiles(path, 1767225600123);
    EXPECT_EQ(moved, (QStringList{path + ".corrupt.1767225600123", path + "-wal.corrupt.1767225600123",
                                  path + "-journal.corrupt.1767225600123"}));
    for (const QString& name : moved) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(name.startsWith(QString::fromUtf8(f.readAll())));  // content kept
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + "-shm.corrupt.1767225600123"));
}

TEST(SqliteFiles, QuickCheckAnswersForAHealthyFile) {
    QTemporaryDir dir;
    SqliteDatabase db;
    const bool ok =
        awaitTask(db.execute([path = dir.filePath(QStringLiteral("ok.sqlite"))](SqliteConnection& c) {
            c.open(path);
            c.exec("CREATE TABLE a (x)");
            return sqliteQuickCheckPasses(c);
        }));
    EXPECT_TRUE(ok);
}

TEST(SqliteWorkerTest, AFailedPostedJobReachesTheErrorLog) {
    ErrorHandler::initializeNow();
    const std::optional<QString> log = ErrorHandler::currentLogPath();
    ASSERT_TRUE(log.has_value());
    const auto logText = [&] {
        QFile file(*log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    {
        SqliteWorker worker(QStringLiteral("stock"));
        // What a failed ROLLBACK of a closing transaction looks like to the worker.
        worker.post([](SqliteConnection&) {
            throw SqliteException(1, QStringLiteral("cannot rollback - no transaction is active"));
        });
        worker.post([](SqliteConnection&) {});
    }
    ASSERT_TRUE(waitUntil([&] { return logText().contains(QStringLiteral("WORKER_ERROR")); }));
    EXPECT_TRUE(logText().contains(
        QStringLiteral("WORKER_ERROR: SQLite worker stock: cannot rollback - no transaction is active")))
        << logText().toStdString();
}
