#pragma once

#include "utils/sqlite/sqlite_connection.h"

#include <QFuture>
#include <QPromise>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

// The one thread on which every statement of a database runs. Jobs run in the order
// they were submitted; each gets the thread's connection. The worker never waits for
// the UI thread: results go back through futures that the UI thread awaits.
class SqliteWorker {
public:
    using Job = std::function<void(SqliteConnection&)>;

    explicit SqliteWorker(const QString& name = {});
    // Runs the jobs still queued, closes the connection and joins the thread.
    ~SqliteWorker();
    SqliteWorker(const SqliteWorker&) = delete;
    SqliteWorker& operator=(const SqliteWorker&) = delete;

    // Queues a job without a result (rollbacks, closes). Nobody waits for it, so its
    // failure goes to the error log as a worker error.
    void post(Job job);

    // Queues a job and returns the future of its result or its exception.
    template <class F>
    auto submit(F job) -> QFuture<std::invoke_result_t<F&, SqliteConnection&>> {
        using R = std::invoke_result_t<F&, SqliteConnection&>;
        auto promise = std::make_shared<QPromise<R>>();
        promise->start();
        QFuture<R> future = promise->future();
        post([promise, job = std::move(job)](SqliteConnection& connection) mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    job(connection);
                } else {
                    promise->addResult(job(connection));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

private:
    void loop();

    QString _name;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;
    bool _stopping = false;
    std::thread _thread;
};
