#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>

// Where exceptions of tasks that nobody awaits go. The error log installs itself
// here at start-up; until then they are written to standard error.
using UncaughtAsyncErrorHandler = std::function<void(const QString& error, const QString& detail)>;
void setUncaughtAsyncErrorHandler(UncaughtAsyncErrorHandler handler);
void reportUncaughtAsyncError(const QString& error, const QString& detail = {});

// Starts a task that nobody awaits. Its escaping exception is reported as an
// uncaught asynchronous error instead of vanishing with the dropped task.
void startDetached(QCoro::Task<> task);
