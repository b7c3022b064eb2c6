#include "dao/http_cancel_token.h"

#include <map>

struct HttpCancelToken::State {
    bool cancelled = false;
    QString reason;
    int nextId = 1;
    std::map<int, std::function<void()>> listeners;
};

HttpCancelToken::HttpCancelToken() : _state(std::make_shared<State>()) {}

void HttpCancelToken::cancel(const QString& reason) {
    if (_state->cancelled)
        return;
    _state->cancelled = true;
    _state->reason = reason;
    // Listeners may remove themselves or others while running.
    auto listeners = std::move(_state->listeners);
    _state->listeners.clear();
    for (auto& [id, listener] : listeners) {
        if (listener)
            listener();
    }
}

bool HttpCancelToken::isCancelled() const {
    return _state->cancelled;
}

QString HttpCancelToken::reason() const {
    return _state->reason;
}

int HttpCancelToken::addListener(std::function<void()> listener) {
    if (_state->cancelled) {
        listener();
        return 0;
    }
    const int id = _state->nextId++;
    _state->listeners.emplace(id, std::move(listener));
    return id;
}

void HttpCancelToken::removeListener(int id) {
    _state->listeners.erase(id);
}
