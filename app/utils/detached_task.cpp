#include "utils/detached_task.h"

#include "utils/app_scope.h"

#include <cstdio>
#include <exception>

namespace {

// The handler of the installed app scope.
struct DetachedTaskHandler {
    UncaughtAsyncErrorHandler handler;
};

UncaughtAsyncErrorHandler detachedTaskHandler() {
    AppScope* scope = AppScope::current();
    const DetachedTaskHandler* installed = scope ? scope->find<DetachedTaskHandler>() : nullptr;
    return installed ? installed->handler : UncaughtAsyncErrorHandler();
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

void setUncaughtAsyncErrorHandler(UncaughtAsyncErrorHandler handler) {
    AppScope::require().service<DetachedTaskHandler>().handler = std::move(handler);
}

void reportUncaughtAsyncError(const QString& error, const QString& detail) {
    if (const UncaughtAsyncErrorHandler handler = detachedTaskHandler()) {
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
