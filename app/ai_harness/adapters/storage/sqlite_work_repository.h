#pragma once

#include "ai_harness/core/work_execution_record.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <memory>

class AppClock;
class SqliteDatabase;

// The agent store of one partition (user, tenant and the file's client instance id) in
// one SQLite file that every user and tenant of the account shares. Every statement is
// confined to the partition; writes of several rows run in one transaction.
class SqliteWorkRepository {
public:
    // Opens (creating or upgrading) the file, then reads or makes the file's client
    // instance id. The only way to obtain a repository.
    static QCoro::Task<std::unique_ptr<SqliteWorkRepository>> openApplicationPartition(
        QString databasePath, QString userId, QString tenantId, AppClock* clock = nullptr);
    ~SqliteWorkRepository();
    SqliteWorkRepository(const SqliteWorkRepository&) = delete;
    SqliteWorkRepository& operator=(const SqliteWorkRepository&) = delete;

    const QString& databasePath() const { return _databasePath; }
    const WorkStoragePartition& partition() const { return _partition; }
    QCoro::Task<> close();

    // 16 bytes of the system's secure random source as 32 lower-case hexadecimal digits.
    static QString secureIdentifier();
    // The stored milliseconds as a UTC time; StateError beyond 100,000,000 days from the epoch.
    static QDateTime dateTime(qint64 milliseconds);

private:
    SqliteWorkRepository(std::unique_ptr<SqliteDatabase> database, QString databasePath,
                         WorkStoragePartition partition, AppClock& clock);
    qint64 nowMs() const;

    std::unique_ptr<SqliteDatabase> _database;
    QString _databasePath;
    WorkStoragePartition _partition;
    AppClock& _clock;
};
