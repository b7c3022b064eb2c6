#include "utils/debug_print.h"

#include "utils/app_scope.h"

#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace {

struct DebugPrintState {
    QMutex mutex;
    DebugPrintHandler handler;
};

DebugPrintHandler debugPrintHandler() {
    AppScope* scope = AppScope::current();
    DebugPrintState* state = scope ? scope->find<DebugPrintState>() : nullptr;
    if (!state)
        return {};
    QMutexLocker lock(&state->mutex);
    return state->handler;
}

}  // namespace

void debugPrint(const QString& message) {
    if (message.isNull())
        return;
    if (const DebugPrintHandler handler = debugPrintHandler()) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

void setDebugPrintHandler(DebugPrintHandler handler) {
    DebugPrintState& state = AppScope::require().service<DebugPrintState>();
    QMutexLocker lock(&state.mutex);
    state.handler = std::move(handler);
}

void consolePrint(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    std::fflush(stderr);
}
