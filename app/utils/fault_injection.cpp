#include "utils/fault_injection.h"

#include "utils/app_scope.h"

void FaultInjection::reach(const QString& point) {
    AppScope* scope = AppScope::current();
    FaultInjection* injection = scope ? scope->find<FaultInjection>() : nullptr;
    if (!injection)
        return;
    Handler handler;
    {
        const std::lock_guard lock(injection->_mutex);
        handler = injection->_handler;
    }
    if (handler)
        handler(point);
}

void FaultInjection::install(Handler handler) {
    FaultInjection& injection = AppScope::require().service<FaultInjection>();
    const std::lock_guard lock(injection._mutex);
    injection._handler = std::move(handler);
}
