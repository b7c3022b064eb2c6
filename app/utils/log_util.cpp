#include "utils/log_util.h"

#include "utils/app_scope.h"

#include <atomic>
#include <cstdio>

namespace {

// The sinks of the installed app scope.
struct LogUtilSinks {
    LogUtil::Sink console;
    LogUtil::Sink debugOutput;
    std::atomic<bool> debuggable{false};
};

LogUtil::Sink logUtilSink(LogUtil::Sink LogUtilSinks::*which) {
    AppScope* scope = AppScope::current();
    const LogUtilSinks* sinks = scope ? scope->find<LogUtilSinks>() : nullptr;
    return sinks ? sinks->*which : LogUtil::Sink();
}

void logUtilWriteStderr(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void logUtilConsole(const QString& line) {
    if (const LogUtil::Sink sink = logUtilSink(&LogUtilSinks::console))
        sink(line);
    else
        logUtilWriteStderr(line);
}

}  // namespace

const QString LogUtil::TAG = QStringLiteral("Log");
bool LogUtil::debuggable() {
    AppScope* scope = AppScope::current();
    const LogUtilSinks* sinks = scope ? scope->find<LogUtilSinks>() : nullptr;
    return sinks && sinks->debuggable.load(std::memory_order_relaxed);
}

void LogUtil::setDebuggable(bool on) {
    AppScope::require().service<LogUtilSinks>().debuggable.store(on, std::memory_order_relaxed);
}

void LogUtil::e(const QString& message) {
    logUtilConsole(TAG + QStringLiteral("  #error#  ") + message);
}

void LogUtil::d(const QString& message) {
    if (debuggable())
        logUtilConsole(TAG + QStringLiteral("  #debug#  ") + message);
}

void LogUtil::setConsoleSink(Sink sink) {
    AppScope::require().service<LogUtilSinks>().console = std::move(sink);
}

void LogUtil::setDebugOutput(Sink sink) {
    AppScope::require().service<LogUtilSinks>().debugOutput = std::move(sink);
}

void LogUtil::debugOutput(const QString& text) {
    if (const LogUtil::Sink sink = logUtilSink(&LogUtilSinks::debugOutput))
        sink(text);
    else
        logUtilWriteStderr(text);
}
