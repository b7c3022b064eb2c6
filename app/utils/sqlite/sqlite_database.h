#pragma once

#include "utils/sqlite/sqlite_worker.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <deque>
#include <memory>
#include <type_traits>
#include <utility>

class SqliteDatabase;

// A first-come-first-served lock held by asynchronous scopes on the UI thread.
class SqliteAsyncLock {
public:
    QCoro::Task<> lock();
    void unlock();
    bool isLocked() const { return _held; }
    int waiting() const { return static_cast<int>(_waiters.size()); }

private:
    bool _held = false;
    std::deque<std::shared_ptr<QPromise<void>>> _waiters;
};

// One transaction: an asynchronous scope on the UI thread that holds the database's
// lock from begin to commit, so the caller may await its own checks between
// statements. Every statement still runs on the worker. Destroying an uncommitted
// transaction (an exception, an early return) rolls it back.
class SqliteTransaction {
public:
    SqliteTransaction(SqliteTransaction&& other) noexcept
        : _database(std::exchange(other._database, nullptr)) {}
    SqliteTransaction& operator=(SqliteTransaction&&) = delete;
    SqliteTransaction(const SqliteTransaction&) = delete;
    ~SqliteTransaction();

    // Runs one job inside the transaction and returns its result.
    template <class F>
    auto run(F job) -> QCoro::Task<std::invoke_result_t<F&, SqliteConnection&>>;
    QCoro::Task<> commit();
    bool isOpen() const { return _database != nullptr; }

private:
    friend class SqliteDatabase;
    explicit SqliteTransaction(SqliteDatabase* database) : _database(database) {}
    void rollbackAndRelease();

    SqliteDatabase* _database;
};

// Name a job before awaiting it ("auto job = [...](SqliteConnection& c) {...};
// co_await db.execute(std::move(job));"): g++ 12 destroys a lambda temporary that is
// written inside a co_await expression twice, which corrupts its captures.
//
// The shared machinery of a database owner: the worker with its connection and the
// transaction lock. Owners (the local cache, the agent store) open, check, quarantine
// and close their file through it and expose typed operations on top.
class SqliteDatabase {
public:
    explicit SqliteDatabase(const QString& name = {});
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // One job outside any transaction. It waits for the lock, so it sees the file
    // before or after a transaction, never in the middle of one.
    template <class F>
    auto execute(F job) -> QCoro::Task<std::invoke_result_t<F&, SqliteConnection&>> {
        using R = std::invoke_result_t<F&, SqliteConnection&>;
        co_await _lock.lock();
        LockRelease release{&_lock};
        if constexpr (std::is_void_v<R>) {
            co_await _worker.submit(std::move(job));
        } else {
            co_return co_await _worker.submit(std::move(job));
        }
    }

    // Waits for the lock, then opens a transaction ("BEGIN IMMEDIATE").
    QCoro::Task<SqliteTransaction> begin();

    SqliteWorker& worker() { return _worker; }
    SqliteAsyncLock& lock() { return _lock; }

private:
    friend class SqliteTransaction;
    struct LockRelease {
        SqliteAsyncLock* lock;
        ~LockRelease() { lock->unlock(); }
    };

    SqliteAsyncLock _lock;
    SqliteWorker _worker;
};

template <class F>
auto SqliteTransaction::run(F job) -> QCoro::Task<std::invoke_result_t<F&, SqliteConnection&>> {
    using R = std::invoke_result_t<F&, SqliteConnection&>;
    if (!_database)
        throw SqliteException(21 /* SQLITE_MISUSE */, QStringLiteral("transaction is closed"));
    if constexpr (std::is_void_v<R>) {
        co_await _database->_worker.submit(std::move(job));
    } else {
        co_return co_await _database->_worker.submit(std::move(job));
    }
}
