#include "utils/sqlite/sqlite_database.h"

QCoro::Task<> SqliteAsyncLock::lock() {
    if (!_held) {
        _held = true;
        co_return;
    }
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    QFuture<void> turn = waiter->future();
    _waiters.push_back(std::move(waiter));
    // unlock() hands the lock over directly, so _held stays true for us.
    co_await turn;
}

void SqliteAsyncLock::unlock() {
    if (_waiters.empty()) {
        _held = false;
        return;
    }
    auto next = std::move(_waiters.front());
    _waiters.pop_front();
    next->finish();
}

SqliteTransaction::~SqliteTransaction() {
    rollbackAndRelease();
}

void SqliteTransaction::rollbackAndRelease() {
    SqliteDatabase* database = std::exchange(_database, nullptr);
    if (!database)
        return;
    // Queued before the lock passes on, so the next holder's BEGIN runs after it.
    database->_worker.post([](SqliteConnection& connection) {
        if (connection.inTransaction())
            connection.exec("ROLLBACK");
    });
    database->_lock.unlock();
}

QCoro::Task<> SqliteTransaction::commit() {
    if (!_database)
        throw SqliteException(21 /* SQLITE_MISUSE */, QStringLiteral("transaction is closed"));
    co_await _database->_worker.submit([](SqliteConnection& connection) { connection.exec("COMMIT"); });
    SqliteDatabase* database = std::exchange(_database, nullptr);
    database->_lock.unlock();
}

SqliteDatabase::SqliteDatabase(const QString& name) : _worker(name) {}

SqliteDatabase::~SqliteDatabase() = default;

QCoro::Task<SqliteTransaction> SqliteDatabase::begin() {
    co_await _lock.lock();
    SqliteTransaction transaction(this);
    // A failed BEGIN releases the lock through the transaction's destructor.
    co_await _worker.submit([](SqliteConnection& connection) { connection.exec("BEGIN IMMEDIATE"); });
    co_return transaction;
}
