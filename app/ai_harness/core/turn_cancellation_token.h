#pragma once

#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The single cancellation signal of one turn, shared by everything the turn starts. Waits of
// the turn (timers, retries, recovery waits) race against it through `onCancelled`.
class TurnCancellationToken {
    struct Listeners;

public:
    // Keeps one listener registered; it stops listening when destroyed or reset. May outlive
    // its token.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept
            : _listeners(std::move(other._listeners)), _id(std::exchange(other._id, 0)) {}
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        void reset();

    private:
        friend class TurnCancellationToken;
        Subscription(std::weak_ptr<Listeners> listeners, quint64 id)
            : _listeners(std::move(listeners)), _id(id) {}

        std::weak_ptr<Listeners> _listeners;
        quint64 _id = 0;
    };

    TurnCancellationToken();
    TurnCancellationToken(const TurnCancellationToken&) = delete;
    TurnCancellationToken& operator=(const TurnCancellationToken&) = delete;

    // Completes the signal and runs the listeners; a second call does nothing.
    void cancel();
    bool isCancelled() const { return _cancelled; }
    // Runs `listener` once, synchronously, when the turn is cancelled (at once when it already
    // is). Any number may listen at a time.
    [[nodiscard]] Subscription onCancelled(std::function<void()> listener) const;
    // Completes, without value, when the turn is cancelled. For awaiting and watching only:
    // Qt keeps a single `then` continuation per future, so a second one would silently replace
    // the first; listen through `onCancelled` instead.
    QFuture<void> cancelled() const { return _future; }

private:
    struct Listeners {
        quint64 nextId = 0;
        std::vector<std::pair<quint64, std::function<void()>>> entries;
    };

    QPromise<void> _promise;
    QFuture<void> _future;
    bool _cancelled = false;
    std::shared_ptr<Listeners> _listeners = std::make_shared<Listeners>();
};
