#include "utils/debug_print.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace {

struct DebugPrintState {
    QMutex mutex;
    DebugPrintHandler handler;
};

DebugPrintState& debugPrintState() {
    static DebugPrintState state;
    return state;
}

}  // namespace

void debugPrint(const QString& message) {
    if (message.isNull())
        return;
    DebugPrintHandler handler;
    {
        QMutexLocker lock(&debugPrintState().mutex);
        handler = debugPrintState().handler;
    }
    if (handler) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

void setDebugPrintHandler(DebugPrintHandler handler) {
    QMutexLocker lock(&debugPrintState().mutex);
    debugPrintState().handler = std::move(handler);
}

void consolePrint(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::fflush(stderr);
}
