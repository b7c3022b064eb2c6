#include "utils/error_handler.h"

#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/error_screen.h"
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

struct ErrorHandlerState {
    bool initialized = false;
    std::optional<QString> logFile;
    AppClock* clock = nullptr;
    std::function<bool(const QString&)> folderLauncher;
    QtMessageHandler previousMessageHandler = nullptr;
    bool messageHandlerInstalled = false;
    // Receives the queued writes; lives on the UI thread.
    std::atomic<QObject*> writeQueue{nullptr};
};

ErrorHandlerState& errorHandlerState() {
    static ErrorHandlerState state;
    return state;
}

thread_local bool errorHandlerInsideMessageHandler = false;

QString errorHandlerTimestamp() {
    ErrorHandlerState& state = errorHandlerState();
    const AppClock& clock = state.clock ? *state.clock : AppClock::system();
    // Local time, ISO 8601 extended form with milliseconds and no zone designator.
    return clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// One entry: length check, possible rotation, append. Every failure loses the entry.
void errorHandlerAppendLog(const QString& tag, const QString& message, const QString& detail) {
    ErrorHandlerState& state = errorHandlerState();
    if (!state.logFile)
        return;
    const QString entry = QLatin1Char('[') + errorHandlerTimestamp() + QStringLiteral("] ") + tag +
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
    ErrorHandlerState& state = errorHandlerState();
    // Qt prints the message to the console in its usual form first.
    if (state.previousMessageHandler)
        state.previousMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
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
        errorHandlerAppendLog(QString::fromLatin1(ErrorHandler::toolkitErrorTag), message, detail);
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
    ErrorHandlerState& state = errorHandlerState();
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

        state.previousMessageHandler = qInstallMessageHandler(errorHandlerMessageHandler);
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
    QObject* queue = errorHandlerState().writeQueue.load();
    if (!queue)
        return;
    QMetaObject::invokeMethod(
        queue, [tag, message, detail] { errorHandlerAppendLog(tag, message, detail); }, Qt::QueuedConnection);
}

void ErrorHandler::rotateIfNeeded() {
    ErrorHandlerState& state = errorHandlerState();
    if (!state.logFile)
        return;
    const QString path = *state.logFile;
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
    ErrorHandlerState& state = errorHandlerState();
    if (!state.logFile) {
        const QString folder = errorHandlerLogFolder();
        if (folder.isEmpty())
            return std::nullopt;
        state.logFile = QDir(folder).filePath(QStringLiteral("app.log"));
    }
    return state.logFile;
}

void ErrorHandler::openLogsFolder() {
    const std::optional<QString> path = currentLogPath();
    if (!path)
        return;
    const QString folder = QFileInfo(*path).absolutePath();
    ErrorHandlerState& state = errorHandlerState();
    if (state.folderLauncher)
        state.folderLauncher(folder);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString ErrorHandler::tailLog() {
    const std::optional<QString>& path = errorHandlerState().logFile;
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

QWidget* ErrorHandler::errorView(std::exception_ptr error, QWidget* parent) {
    return new ErrorIconButton(shortMessageFromException(error), parent);
}

void ErrorHandler::reportWorkerError(const QStringList& message) {
    const QString text = message.isEmpty() ? QStringLiteral("Worker error without message") : message.first();
    const QString detail = message.size() >= 2 ? message.at(1) : QString();
    appendLogSync(QString::fromLatin1(workerErrorTag), text, detail);
}

void ErrorHandler::setClock(AppClock* clock) {
    errorHandlerState().clock = clock;
}

void ErrorHandler::setFolderLauncher(std::function<bool(const QString&)> launcher) {
    errorHandlerState().folderLauncher = std::move(launcher);
}

void ErrorHandler::resetForTesting() {
    ErrorHandlerState& state = errorHandlerState();
    if (state.messageHandlerInstalled) {
        qInstallMessageHandler(state.previousMessageHandler);
        state.messageHandlerInstalled = false;
    }
    state.previousMessageHandler = nullptr;
    setUncaughtAsyncErrorHandler({});
    setDebugPrintHandler({});
    LogUtil::setDebugOutput({});
    if (QObject* queue = state.writeQueue.exchange(nullptr))
        delete queue;  // drops writes still queued
    state.initialized = false;
    state.logFile.reset();
    state.clock = nullptr;
    state.folderLauncher = {};
}
