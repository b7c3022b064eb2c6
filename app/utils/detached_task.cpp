#include "utils/detached_task.h"

#include <cstdio>
#include <exception>

namespace {

UncaughtAsyncErrorHandler& detachedTaskHandler() {
    static UncaughtAsyncErrorHandler handler;
    return handler;
}

QCoro::Task<> detachedTaskRunner(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        reportUncaughtAsyncError(QString::fromUtf8(e.what()));
    } catch (...) {
        reportUncaughtAsyncError(QStringLiteral("unknown exception"));
    }
}

}  // namespace

void setUncaughtAsyncErrorHandler(UncaughtAsyncErrorHandler handler) { detachedTaskHandler() = std::move(handler); }

void reportUncaughtAsyncError(const QString& error, const QString& detail) {
    if (auto& handler = detachedTaskHandler()) {
        handler(error, detail);
        return;
    }
    std::fprintf(stderr, "Uncaught asynchronous error: %s\n%s\n", error.toUtf8().constData(),
                 detail.toUtf8().constData());
}

void startDetached(QCoro::Task<> task) {
    // The runner frame outlives the dropped handle and frees itself when done.
    auto runner = detachedTaskRunner(std::move(task));
    Q_UNUSED(runner);
}
