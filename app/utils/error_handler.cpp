#include "utils/error_handler.h"

#include "utils/app_clock.h"
#include "utils/app_scope.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/log_util.h"
#include "utils/secret_redaction.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <cstdio>

namespace {

void errorHandlerMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The log of the installed app scope. Going with the scope, it hands Qt's messages back
// to the handler it replaced and drops the writes still queued.
struct ErrorHandlerState {
    bool initialized = false;
    std::optional<QString> logFile;
    AppClock* clock = nullptr;
    std::function<bool(const QString&)> folderLauncher;
    QtMessageHandler previousMessageHandler = nullptr;
    bool messageHandlerInstalled = false;
    // The handler replaced was ours already (an outer scope's log): it stays when this goes.
    bool replacedOwnHandler = false;
    // Receives the queued writes; lives on the UI thread.
    std::atomic<QObject*> writeQueue{nullptr};

    ErrorHandlerState() = default;
    ErrorHandlerState(const ErrorHandlerState&) = delete;
    ErrorHandlerState& operator=(const ErrorHandlerState&) = delete;
    ~ErrorHandlerState() {
        // Only when ours is still the installed handler: a later one chained to ours.
        if (messageHandlerInstalled && !replacedOwnHandler) {
            const QtMessageHandler current = qInstallMessageHandler(previousMessageHandler);
            if (current != errorHandlerMessageHandler)
                qInstallMessageHandler(current);
        }
        delete writeQueue.exchange(nullptr);
    }
};

// The state of the installed scope, made on first use; none without a scope (then every
// entry is dropped).
ErrorHandlerState* errorHandlerState() {
    AppScope* scope = AppScope::current();
    return scope ? &scope->service<ErrorHandlerState>() : nullptr;
}

thread_local bool errorHandlerInsideMessageHandler = false;

QString errorHandlerTimestamp(const ErrorHandlerState& state) {
    const AppClock& clock = state.clock ? *state.clock : AppClock::system();
    // Local time, ISO 8601 extended form with milliseconds and no zone designator.
    return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// One entry: length check, possible rotation, append. Every failure loses the entry.
void errorHandlerAppendLog(ErrorHandlerState& state, const QString& tag, const QString& message,
                           const QString& detail) {
    if (!state.logFile)
        return;
    const QString entry = QLatin1Char('[') + errorHandlerTimestamp(state) + QStringLiteral("] ") + tag +
                          QStringLiteral(": ") + redactSecretsInText(message) + QLatin1Char('\n') +
                          redactSecretsInText(detail) + QLatin1Char('\n');
    const QFileInfo info(*state.logFile);
    if (info.exists() && info.size() + entry.size() > ErrorHandler::maxLogBytes)
        ErrorHandler::rotateIfNeeded();
    QFile file(*state.logFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(entry.toUtf8());
    file.flush();
}

QString errorHandlerLogFolder() {
    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (support.isEmpty())
        return {};
    return QDir(support).filePath(QStringLiteral("logs"));
}

void errorHandlerMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    ErrorHandlerState* installed = errorHandlerState();
    // Qt prints the message to the console in its usual form first.
    if (installed && installed->previousMessageHandler)
        installed->previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    if (!installed)
        return;
    ErrorHandlerState& state = *installed;
    if (type == QtDebugMsg || type == QtInfoMsg || errorHandlerInsideMessageHandler)
        return;
    errorHandlerInsideMessageHandler = true;
    QString detail;
    if (context.file)
        detail = QStringLiteral("%1:%2 %3")
                     .arg(QString::fromUtf8(context.file))
                     .arg(context.line)
                     .arg(QString::fromUtf8(context.function ? context.function : ""));
    if (type == QtFatalMsg && QThread::currentThread() == qApp->thread()) {
        // The process ends right after this handler: write now, not later.
        errorHandlerAppendLog(state, QString::fromLatin1(ErrorHandler::toolkitErrorTag), message, detail);
    } else {
        ErrorHandler::appendLogSync(QString::fromLatin1(ErrorHandler::toolkitErrorTag), message, detail);
    }
    errorHandlerInsideMessageHandler = false;
}

}  // namespace

QCoro::Task<> ErrorHandler::initialize() {
    // Every step is synchronous; the task form lets start-up run it without waiting.
    initializeNow();
    co_return;
}

void ErrorHandler::initializeNow() {
    ErrorHandlerState* installed = errorHandlerState();
    if (!installed) {
        std::fprintf(stderr, "ErrorHandler.initialize failed: no app scope\n\n");
        return;
    }
    ErrorHandlerState& state = *installed;
    if (state.initialized)
        return;
    state.initialized = true;
    try {
        const QString folder = errorHandlerLogFolder();
        if (folder.isEmpty())
            throw StateError(QStringLiteral("no application-support folder"));
        if (!QDir().mkpath(folder))
            throw StateError(QStringLiteral("cannot create ") + folder);
        state.logFile = QDir(folder).filePath(QStringLiteral("app.log"));
        if (!state.writeQueue.load()) {
            auto* queue = new QObject;
            queue->moveToThread(qApp->thread());
            state.writeQueue.store(queue);
        }
        rotateIfNeeded();
        appendLogSync(QString::fromLatin1(initTag), QStringLiteral("ErrorHandler initialized"));

        const QtMessageHandler previous = qInstallMessageHandler(errorHandlerMessageHandler);
        state.replacedOwnHandler = previous == errorHandlerMessageHandler;
        state.previousMessageHandler = state.replacedOwnHandler ? nullptr : previous;
        state.messageHandlerInstalled = true;

        setUncaughtAsyncErrorHandler([](const QString& error, const QString& detail) {
            appendLogSync(QString::fromLatin1(dispatcherErrorTag), error, detail);
        });

        // Debug output, the app's and the HTTP layer's, now goes only to the log file.
        setDebugPrintHandler(
            [](const QString& message) { appendLogSync(QString::fromLatin1(printTag), message); });
        LogUtil::setDebugOutput([](const QString& message) {
            if (!message.isNull())
                appendLogSync(QString::fromLatin1(printTag), message);
        });

        appendLogSync(QString::fromLatin1(initTag), QStringLiteral("Handlers registered"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ErrorHandler.initialize failed: %s\n\n", e.what());
    }
}

void ErrorHandler::appendLogSync(const QString& tag, const QString& message, const QString& detail) {
    ErrorHandlerState* target = errorHandlerState();
    QObject* queue = target ? target->writeQueue.load() : nullptr;
    if (!queue)
        return;
    // The queue goes with the state, and its pending writes with it.
    QMetaObject::invokeMethod(
        queue, [target, tag, message, detail] { errorHandlerAppendLog(*target, tag, message, detail); },
        Qt::QueuedConnection);
}

void ErrorHandler::rotateIfNeeded() {
    const ErrorHandlerState* state = errorHandlerState();
    if (!state || !state->logFile)
        return;
    const QString path = *state->logFile;
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= maxLogBytes)
        return;
    for (int i = 2; i >= 0; --i) {
        const QString source = i == 0 ? path : path + QLatin1Char('.') + QString::number(i);
        const QString target = path + QLatin1Char('.') + QString::number(i + 1);
        if (!QFile::exists(source))
            continue;
        if (QFile::exists(target) && !QFile::remove(target))
            return;
        if (!QFile::rename(source, target))
            return;
    }
}

std::optional<QString> ErrorHandler::currentLogPath() {
    ErrorHandlerState* state = errorHandlerState();
    if (state && state->logFile)
        return state->logFile;
    const QString folder = errorHandlerLogFolder();
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = QDir(folder).filePath(QStringLiteral("app.log"));
    if (state)
        state->logFile = path;
    return path;
}

void ErrorHandler::openLogsFolder() {
    const std::optional<QString> path = currentLogPath();
    if (!path)
        return;
    const QString folder = QFileInfo(*path).absolutePath();
    const ErrorHandlerState* state = errorHandlerState();
    if (state && state->folderLauncher)
        state->folderLauncher(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString ErrorHandler::tailLog() {
    const ErrorHandlerState* state = errorHandlerState();
    const std::optional<QString> path = state ? state->logFile : std::nullopt;
    if (!path || !QFile::exists(*path))
        return QStringLiteral("No log file found");
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Failed to read log: ") + file.errorString();
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (lines.size() > 40)
        lines = lines.mid(lines.size() - 40);
    return lines.join(QLatin1Char('\n'));
}

QString ErrorHandler::shortMessageFromException(std::exception_ptr error) {
    return shortMessageFromText(
        describeErrorIfKnown(std::move(error)).value_or(QStringLiteral("Unknown error")));
}

QString ErrorHandler::shortMessageFromText(const QString& text) {
    const QString firstLine = text.section(QLatin1Char('\n'), 0, 0);
    if (firstLine.size() > 150)
        return firstLine.left(147) + QStringLiteral("...");
    return firstLine;
}

void ErrorHandler::reportWorkerError(const QStringList& message) {
    const QString text = message.isEmpty() ? QStringLiteral("Worker error without message") : message.first();
    const QString detail = message.size() >= 2 ? message.at(1) : QString();
    appendLogSync(QString::fromLatin1(workerErrorTag), text, detail);
}

void ErrorHandler::setClock(AppClock* clock) {
    AppScope::require().service<ErrorHandlerState>().clock = clock;
}

void ErrorHandler::setFolderLauncher(std::function<bool(const QString&)> launcher) {
    AppScope::require().service<ErrorHandlerState>().folderLauncher = std::move(launcher);
}
