#include "utils/log_util.h"

#include <cstdio>

namespace {

LogUtil::Sink& logUtilConsoleSink() {
    static LogUtil::Sink sink;
    return sink;
}

LogUtil::Sink& logUtilDebugOutput() {
    static LogUtil::Sink sink;
    return sink;
}

void logUtilWriteStderr(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void logUtilConsole(const QString& line) {
    if (const auto& sink = logUtilConsoleSink())
        sink(line);
    else
        logUtilWriteStderr(line);
}

}  // namespace

const QString LogUtil::TAG = QStringLiteral("Log");
bool LogUtil::debuggable = false;

void LogUtil::e(const QString& message) {
    logUtilConsole(TAG + QStringLiteral("  #error#  ") + message);
}

void LogUtil::d(const QString& message) {
    if (debuggable)
        logUtilConsole(TAG + QStringLiteral("  #debug#  ") + message);
}

void LogUtil::setConsoleSink(Sink sink) {
    logUtilConsoleSink() = std::move(sink);
}

void LogUtil::setDebugOutput(Sink sink) {
    logUtilDebugOutput() = std::move(sink);
}

void LogUtil::debugOutput(const QString& text) {
    if (const auto& sink = logUtilDebugOutput())
        sink(text);
    else
        logUtilWriteStderr(text);
}
