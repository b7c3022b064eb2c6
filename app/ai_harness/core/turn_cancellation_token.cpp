#include "ai_harness/core/turn_cancellation_token.h"

#include <algorithm>

TurnCancellationToken::TurnCancellationToken() : _future(_promise.future()) {
    _promise.start();
}

void TurnCancellationToken::cancel() {
    if (_cancelled)
        return;
    _cancelled = true;
    _promise.finish();
    // One at a time, in order: a listener may drop a later one (it then never runs) or end the
    // objects that own this token.
    const std::shared_ptr<Listeners> listeners = _listeners;
    while (!listeners->entries.empty()) {
        const std::function<void()> listener = std::move(listeners->entries.front().second);
        listeners->entries.erase(listeners->entries.begin());
        listener();
    }
}

TurnCancellationToken::Subscription TurnCancellationToken::onCancelled(std::function<void()> listener) const {
    if (_cancelled) {
        listener();
        return Subscription();
    }
    const quint64 id = ++_listeners->nextId;
    _listeners->entries.emplace_back(id, std::move(listener));
    return Subscription(_listeners, id);
}

TurnCancellationToken::Subscription& TurnCancellationToken::Subscription::operator=(
    Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        _listeners = std::move(other._listeners);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void TurnCancellationToken::Subscription::reset() {
    if (const auto listeners = _listeners.lock(); listeners && _id) {
        auto& entries = listeners->entries;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [this](const auto& entry) { return entry.first == _id; }),
                      entries.end());
    }
    _listeners.reset();
    _id = 0;
}
