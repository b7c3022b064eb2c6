#pragma once

#include <QString>
#include <functional>
#include <memory>

// Cancels the requests it was given. Copies share one state; cancelling a second
// time does nothing. The reason travels in the cancellation failure of the request.
class HttpCancelToken {
public:
    HttpCancelToken();

    void cancel(const QString& reason = QString());
    bool isCancelled() const;
    QString reason() const;

    // Runs `listener` once when the token is cancelled (at once when it already is).
    // Returns an id for removeListener.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    bool operator==(const HttpCancelToken& other) const { return _state == other._state; }

    struct State;

private:
    std::shared_ptr<State> _state;
};
