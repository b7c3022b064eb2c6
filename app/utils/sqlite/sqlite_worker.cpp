#include "utils/sqlite/sqlite_worker.h"

#include "utils/error_handler.h"
#include "utils/errors.h"

SqliteWorker::SqliteWorker(const QString& name) : _name(name) {
    _thread = std::thread([this] { loop(); });
}

SqliteWorker::~SqliteWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    _thread.join();
}

void SqliteWorker::post(Job job) {
    {
        std::lock_guard lock(_mutex);
        _jobs.push_back(std::move(job));
    }
    _wake.notify_one();
}

void SqliteWorker::loop() {
    // The connection is made, used and closed on this thread only.
    SqliteConnection connection;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_jobs.empty(); });
            if (_jobs.empty())
                break;
            job = std::move(_jobs.front());
            _jobs.pop_front();
        }
        try {
            job(connection);
        } catch (...) {
            // submit() hands its failures to the caller; a posted job has nobody to tell.
            ErrorHandler::reportWorkerError({QStringLiteral("SQLite worker %1: %2")
                                                 .arg(_name.isEmpty() ? QStringLiteral("-") : _name,
                                                      describeError(std::current_exception()))});
        }
    }
    connection.close();
}
