#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <utility>
#include <vector>

// The owner of what would otherwise be process-wide state: the log sinks, the notice
// hooks, the error log, the settings, the HTTP client, the router and the like. The app's
// context owns one scope for the life of the window and installs it; every test runs in
// a fresh one, so no state carries over from one test (or repetition) to the next.
//
// The static accessors the code calls (LogUtil::e, AppDio::instance(), router(), ...)
// read the installed scope; each object in it is made on first use and destroyed with
// the scope, newest first. Installed scopes nest; the newest still installed is current.
class AppScope {
public:
    AppScope();
    ~AppScope();
    AppScope(const AppScope&) = delete;
    AppScope& operator=(const AppScope&) = delete;

    // The current scope, or nullptr when none is installed. Any thread.
    static AppScope* current();
    // The current scope; throws StateError when none is installed.
    static AppScope& require();

    // The scope's object of type T, made by `make` (returning std::unique_ptr<T>) on first
    // use. Any thread; `make` runs without the scope's lock and may use other objects.
    template <class T, class Make>
    T& service(Make&& make) {
        if (T* found = find<T>())
            return *found;
        std::unique_ptr<T> made = std::forward<Make>(make)();
        T* raw = made.get();
        void* kept = insert(typeid(T), raw, [raw] { delete raw; });
        if (kept == raw) {
            made.release();
            return *raw;
        }
        return *static_cast<T*>(kept);  // another thread was first
    }
    template <class T>
    T& service() {
        return service<T>([] { return std::make_unique<T>(); });
    }
    // The object when it has been made.
    template <class T>
    T* find() const {
        return static_cast<T*>(lookup(typeid(T)));
    }

    // Makes `scope` current until the installation ends (in any order with others).
    class Installation {
    public:
        explicit Installation(AppScope& scope);
        ~Installation();
        Installation(const Installation&) = delete;
        Installation& operator=(const Installation&) = delete;

    private:
        AppScope& _scope;
    };

private:
    struct Entry {
        std::type_index type;
        void* object;
        std::function<void()> destroy;
    };

    void* lookup(std::type_index type) const;
    // Keeps the object unless one of the type exists; returns the one kept.
    void* insert(std::type_index type, void* object, std::function<void()> destroy);

    mutable std::mutex _mutex;
    std::vector<Entry> _entries;
};
