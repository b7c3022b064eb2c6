#pragma once

#include <QFuture>
#include <QPromise>
#include <memory>

// The single cancellation signal of one turn, shared by everything the turn starts. Waits of
// the turn (timers, retries, recovery waits) race against `cancelled()`.
class TurnCancellationToken {
public:
    TurnCancellationToken();
    TurnCancellationToken(const TurnCancellationToken&) = delete;
    TurnCancellationToken& operator=(const TurnCancellationToken&) = delete;

    // Completes the signal; a second call does nothing.
    void cancel();
    bool isCancelled() const { return _cancelled; }
    // Completes, without value, when the turn is cancelled.
    QFuture<void> cancelled() const { return _future; }

private:
    QPromise<void> _promise;
    QFuture<void> _future;
    bool _cancelled = false;
};
