#include "utils/app_scope.h"

#include "utils/errors.h"

#include <QString>
#include <algorithm>
#include <atomic>

namespace {

// The installed scopes, oldest first; the one process-wide slot everything else hangs on.
struct AppScopeStack {
    std::mutex mutex;
    std::vector<AppScope*> scopes;
    std::atomic<AppScope*> top{nullptr};

    void remove(AppScope* scope) {
        std::lock_guard lock(mutex);
        if (auto it = std::find(scopes.rbegin(), scopes.rend(), scope); it != scopes.rend())
            scopes.erase(std::next(it).base());
        top.store(scopes.empty() ? nullptr : scopes.back());
    }
};

// Constant-initialised and never destroyed, so it outlives every scope.
AppScopeStack& appScopeStack() {
    static auto* stack = new AppScopeStack;
    return *stack;
}

}  // namespace

AppScope::AppScope() = default;

AppScope::~AppScope() {
    // A scope that goes while still installed stops being current first.
    appScopeStack().remove(this);
    // Newest first; a destructor may still look objects up (or make new ones).
    for (;;) {
        std::function<void()> destroy;
        {
            std::lock_guard lock(_mutex);
            if (_entries.empty())
                break;
            destroy = std::move(_entries.back().destroy);
            _entries.back().object = nullptr;
        }
        destroy();
        std::lock_guard lock(_mutex);
        _entries.erase(
            std::find_if(_entries.begin(), _entries.end(), [](const Entry& e) { return !e.object; }));
    }
}

AppScope* AppScope::current() {
    return appScopeStack().top.load();
}

AppScope& AppScope::require() {
    if (AppScope* scope = current())
        return *scope;
    throw StateError(QStringLiteral("No app scope is installed"));
}

void* AppScope::lookup(std::type_index type) const {
    std::lock_guard lock(_mutex);
    for (const Entry& entry : _entries) {
        if (entry.type == type && entry.object)
            return entry.object;
    }
    return nullptr;
}

void* AppScope::insert(std::type_index type, void* object, std::function<void()> destroy) {
    std::lock_guard lock(_mutex);
    for (const Entry& entry : _entries) {
        if (entry.type == type && entry.object)
            return entry.object;
    }
    _entries.push_back(Entry{type, object, std::move(destroy)});
    return object;
}

AppScope::Installation::Installation(AppScope& scope) : _scope(scope) {
    AppScopeStack& stack = appScopeStack();
    std::lock_guard lock(stack.mutex);
    stack.scopes.push_back(&scope);
    stack.top.store(&scope);
}

AppScope::Installation::~Installation() {
    appScopeStack().remove(&_scope);
}
