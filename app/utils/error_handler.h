#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>

class AppClock;

// The app's log file and the catcher of errors no other code handles: messages Qt
// reports, exceptions of tasks nobody awaits, errors of worker threads, and the debug
// output. Entries go to "logs/app.log" under the application-support folder; the file
// rotates to .1, .2 and .3 once it has grown past maxLogBytes. Static only: there is
// one log per app scope, and it goes with the scope (handlers uninstalled).
class ErrorHandler {
public:
    static constexpr qint64 maxLogBytes = 2097152;

    // Tags of the entries.
    static constexpr const char* initTag = "INIT";
    static constexpr const char* printTag = "PRINT";
    static constexpr const char* toolkitErrorTag = "QT_ERROR";
    static constexpr const char* dispatcherErrorTag = "PLATFORM_DISPATCHER_ERROR";
    static constexpr const char* workerErrorTag = "WORKER_ERROR";

    // Sets everything up once; a second call does nothing. Never fails: a failure is
    // printed to standard error and the remaining steps are skipped.
    static QCoro::Task<> initialize();
    static void initializeNow();

    // Queues one entry and returns at once; the write runs later on the UI thread, in
    // queue order. Safe to call from any thread. Entries queued before the log file is
    // set are dropped.
    static void appendLogSync(const QString& tag, const QString& message, const QString& detail = {});

    // Rotates the files when the current one has grown past maxLogBytes.
    static void rotateIfNeeded();

    // The log file's path; works it out and keeps it when not set yet. None when the
    // application-support folder cannot be found.
    static std::optional<QString> currentLogPath();
    // Shows the log's folder in the system's file manager; failures are ignored.
    static void openLogsFolder();
    // The last 40 lines of the log joined by line feeds.
    static QString tailLog();

    // The first line of an exception's text, cut to 150 characters.
    static QString shortMessageFromException(std::exception_ptr error);
    static QString shortMessageFromText(const QString& text);

    // The worker-error port: [message, stack] of an error on a worker thread. Safe to
    // call from any thread.
    static void reportWorkerError(const QStringList& message);

    // Test seams: the clock of the entries' time stamps and the launcher of the log folder.
    static void setClock(AppClock* clock);
    static void setFolderLauncher(std::function<bool(const QString& folder)> launcher);
};
