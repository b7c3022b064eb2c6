#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/adapters/storage/sqlite_work_schema_migrations.h"
#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/sqlite/sqlite_database.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <array>

namespace {

// Several processes of the account may share the file; a writer waits this long for another.
constexpr int kSqliteWorkRepositoryBusyTimeoutMs = 5000;

}  // namespace

SqliteWorkRepository::SqliteWorkRepository(std::unique_ptr<SqliteDatabase> database, QString databasePath,
                                           WorkStoragePartition partition, AppClock& clock)
    : _database(std::move(database))
    , _databasePath(std::move(databasePath))
    , _partition(std::move(partition))
    , _clock(clock) {}

SqliteWorkRepository::~SqliteWorkRepository() {
    releaseExecutionLease();
}

QCoro::Task<std::unique_ptr<SqliteWorkRepository>> SqliteWorkRepository::openApplicationPartition(
    QString databasePath, QString userId, QString tenantId, AppClock* clock) {
    auto database = std::make_unique<SqliteDatabase>(QStringLiteral("ai-harness"));
    auto open = [databasePath](SqliteConnection& c) -> QString {
        try {
            c.open(databasePath);
            c.setBusyTimeout(kSqliteWorkRepositoryBusyTimeoutMs);
            c.exec("PRAGMA foreign_keys = ON");
            SqliteWorkSchemaMigrations::prepare(c);
            c.exec("BEGIN IMMEDIATE");
            try {
                SqliteStatement read = c.prepare("SELECT value FROM metadata WHERE key = ? LIMIT 1");
                read.bind(1, "client_instance_id");
                QString id;
                if (read.step()) {
                    if (read.isNull(0) || read.isInteger(0))
                        throw StateError(QStringLiteral("Stored client instance id is not text"));
                    id = read.text(0);
                } else {
                    id = secureIdentifier();
                    SqliteStatement insert = c.prepare("INSERT INTO metadata (key, value) VALUES (?, ?)");
                    insert.bind(1, "client_instance_id").bind(2, id);
                    insert.execute();
                }
                read = {};
                c.exec("COMMIT");
                return id;
            } catch (...) {
                if (c.inTransaction())
                    c.exec("ROLLBACK");
                throw;
            }
        } catch (...) {
            c.close();
            throw;
        }
    };
    const QString clientInstanceId = co_await database->execute(std::move(open));
    WorkStoragePartition partition{std::move(userId), std::move(tenantId), clientInstanceId};
    co_return std::unique_ptr<SqliteWorkRepository>(
        new SqliteWorkRepository(std::move(database), std::move(databasePath), std::move(partition),
                                 clock ? *clock : AppClock::system()));
}

QCoro::Task<> SqliteWorkRepository::close() {
    releaseExecutionLease();
    auto job = [](SqliteConnection& c) { c.close(); };
    co_await _database->execute(std::move(job));
}

QString SqliteWorkRepository::secureIdentifier() {
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex();
}

QDateTime SqliteWorkRepository::dateTime(qint64 milliseconds) {
    constexpr qint64 limit = 100'000'000LL * 86'400'000LL;
    if (milliseconds > limit || milliseconds < -limit)
        throw StateError(QStringLiteral("Stored time is out of range"));
    return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
}

SqliteStatement SqliteWorkRepository::partitionStatement(SqliteConnection& c, const WorkStoragePartition& p,
                                                         const char* sql) {
    SqliteStatement s = c.prepare(sql);
    s.bind(1, p.userId).bind(2, p.tenantId).bind(3, p.clientInstanceId);
    return s;
}

SqliteStatement SqliteWorkRepository::partitionStatement(SqliteConnection& c, const WorkStoragePartition& p,
                                                         const QByteArray& sql) {
    return partitionStatement(c, p, sql.constData());
}

qint64 SqliteWorkRepository::nowMs() const {
    return _clock.now().toMSecsSinceEpoch();
}
