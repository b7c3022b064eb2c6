#pragma once

// The one toolkit for pending results shared by several callers, serial queues and
// ready or failed futures. A QCoro::Task may be awaited once; a QFuture any number of
// times, so everything shared here is a QFuture.

#include "utils/detached_task.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace async_detail {

template <class T>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<QPromise<T>> promise) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            promise->addResult(co_await std::move(task));
        }
    } catch (...) {
        promise->setException(std::current_exception());
    }
    promise->finish();
}

}  // namespace async_detail

// The value type of the task a callable returns: TaskResultOf<decltype(op)>.
template <class F>
using TaskResultOf = typename async_detail::TaskValue<std::invoke_result_t<F&>>::type;

// Starts the task now and hands out its result as a future that any number of
// coroutines may await. The task's exception becomes the future's.
template <class T>
QFuture<T> shareTask(QCoro::Task<T> task) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    startDetached(async_detail::settle(std::move(task), std::move(promise)));
    return future;
}

inline QFuture<void> readyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

template <class T>
QFuture<std::decay_t<T>> readyFuture(T&& value) {
    QPromise<std::decay_t<T>> promise;
    promise.start();
    promise.addResult(std::forward<T>(value));
    promise.finish();
    return promise.future();
}

template <class T = void>
QFuture<T> failedFuture(std::exception_ptr error) {
    QPromise<T> promise;
    promise.start();
    promise.setException(std::move(error));
    promise.finish();
    return promise.future();
}

// Runs asynchronous operations one at a time in the order they were queued. An
// operation starts when the one before it has ended, whether that one succeeded or
// failed; a failure goes only to the caller of the failed operation.
class SerialQueue {
public:
    template <class F>
    QFuture<TaskResultOf<F>> enqueue(F operation) {
        using T = TaskResultOf<F>;
        QFuture<T> result =
            shareTask(runAfter<T>(_tail, std::function<QCoro::Task<T>()>(std::move(operation))));
        _tail = quiet(result);
        return result;
    }

    // Ends when everything queued so far has ended.
    QFuture<void> idle() const { return _tail; }

private:
    template <class T>
    static QCoro::Task<T> runAfter(QFuture<void> previous, std::function<QCoro::Task<T>()> operation) {
        co_await previous;
        co_return co_await operation();
    }

    template <class T>
    static QFuture<void> quiet(QFuture<T> future) {
        return shareTask(endOf(std::move(future)));
    }

    template <class T>
    static QCoro::Task<> endOf(QFuture<T> future) {
        try {
            co_await future;
        } catch (...) {
            // The caller of the failed operation sees its failure; the queue goes on.
        }
    }

    QFuture<void> _tail = readyFuture();
};

// One pending request per key: callers asking for a key while its request runs share
// that request's result. The entry goes when the request ends, before anyone sees the
// result, so the next caller starts a fresh request.
template <class Key, class T>
class InFlightRequests {
public:
    template <class F>
    QFuture<T> run(const Key& key, F request) {
        if (auto it = _state->pending.find(key); it != _state->pending.end())
            return it->second.future;
        const quint64 serial = ++_state->nextSerial;
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        _state->pending.emplace(key, Pending{serial, future});
        startDetached(drive(_state, key, serial, std::function<QCoro::Task<T>()>(std::move(request)),
                            std::move(promise)));
        return future;
    }

    bool contains(const Key& key) const { return _state->pending.count(key) != 0; }
    // The running request's result under the key, if one runs.
    std::optional<QFuture<T>> pending(const Key& key) const {
        if (auto it = _state->pending.find(key); it != _state->pending.end())
            return it->second.future;
        return std::nullopt;
    }
    std::size_t size() const { return _state->pending.size(); }

private:
    struct Pending {
        quint64 serial;
        QFuture<T> future;
    };
    struct State {
        std::map<Key, Pending> pending;
        quint64 nextSerial = 0;
    };

    static QCoro::Task<> drive(std::weak_ptr<State> weakState, Key key, quint64 serial,
                               std::function<QCoro::Task<T>()> request,
                               std::shared_ptr<QPromise<T>> promise) {
        std::exception_ptr failure;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await request();
                value = true;
            } else {
                value = co_await request();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (const std::shared_ptr<State> state = weakState.lock()) {
            auto it = state->pending.find(key);
            if (it != state->pending.end() && it->second.serial == serial)
                state->pending.erase(it);
        }
        if (failure) {
            promise->setException(failure);
        } else if constexpr (!std::is_void_v<T>) {
            promise->addResult(std::move(*value));
        }
        promise->finish();
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};
