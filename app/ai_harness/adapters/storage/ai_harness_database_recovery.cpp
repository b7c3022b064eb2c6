#include "ai_harness/adapters/storage/ai_harness_database_recovery.h"

#include "utils/app_clock.h"
#include "utils/sqlite/sqlite_connection.h"
#include "utils/sqlite/sqlite_database.h"
#include "utils/sqlite/sqlite_files.h"

#include <sqlite3.h>
#include <QFileInfo>
#include <QLockFile>

namespace {

// True while another connection holds a write lock on the file. The probe only reads, so
// it changes none of the files it looks at; a damaged file answers with its own error.
bool aiHarnessDatabaseRecoveryFileInUse(const QString& path) {
    if (!QFileInfo::exists(path))
        return false;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 0);
        rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        rc = sqlite3_errcode(db);
    }
    sqlite3_close_v2(db);
    const int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace

AiHarnessDatabaseRecovery::AiHarnessDatabaseRecovery(QString databasePath, Closer closer, AppClock* clock)
    : _databasePath(std::move(databasePath))
    , _closer(std::move(closer))
    , _clock(clock ? *clock : AppClock::system()) {}

bool AiHarnessDatabaseRecovery::identifiesPhysicalCorruption(std::exception_ptr error) {
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const SqliteException& e) {
        const int primary = e.primaryResultCode();
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            return true;
        const QString text = e.message().toLower();
        for (const char* marker : {"database disk image is malformed", "file is not a database",
                                   "sqlite_corrupt", "sqlite_notadb"}) {
            if (text.contains(QLatin1String(marker)))
                return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> AiHarnessDatabaseRecovery::deleteConfirmedPhysicalCorruption(std::exception_ptr error) {
    if (!identifiesPhysicalCorruption(error))
        co_return false;
    co_await _closer();
    // Two recoveries (two windows, two processes) must not move the files at the same time.
    QLockFile recoveryLock(_databasePath + QStringLiteral(".recovery.lock"));
    recoveryLock.setStaleLockTime(0);
    if (!recoveryLock.tryLock(0))
        co_return false;
    // The file belongs to every user and tenant of the account: never pull it from under
    // another process that is using it.
    auto probe = [path = _databasePath]() { return aiHarnessDatabaseRecoveryFileInUse(path); };
    SqliteDatabase worker(QStringLiteral("ai-harness-recovery"));
    auto job = [probe](SqliteConnection&) { return probe(); };
    const bool inUse = co_await worker.execute(std::move(job));
    if (inUse)
        co_return false;
    quarantineSqliteFiles(_databasePath, _clock.now().toMSecsSinceEpoch());
    co_return true;
}
