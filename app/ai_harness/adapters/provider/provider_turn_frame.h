#pragma once

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "utils/detached_task.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The frame of one model turn: what its body may fail with as seen from outside, and the race of
// the body against the turn's time limits.
class ProviderTurnFrame {
public:
    // The outer mapping of a request's failure: model-turn failures, retry signals and anything
    // that is not an HTTP client failure pass unchanged; a client failure becomes "cancelled",
    // the retryable signal "provider_network_error" (transport trouble) or
    // "provider_client_error" "Provider 客户端未能安全构造请求。".
    static std::exception_ptr mapRequestFailure(std::exception_ptr failure, bool turnCancelled);

    // "provider_timeout" "所属根任务已超过总时限。"
    static ModelTurnFailure rootDeadlineFailure();
    // "provider_timeout" "Provider 回合超过总时限。"
    static ModelTurnFailure turnBudgetFailure();

    // The limits a turn without request recovery races against. `stop` cancels the turn's token
    // and its current HTTP request with the reason given.
    struct Limits {
        std::optional<QFuture<void>> scopeEnd;
        std::optional<QFuture<void>> budgetExpiry;
        std::function<void(const QString& reason)> stop;
    };

    // The first outcome of the body and the limits. The body goes on after losing, up to its next
    // cancellation check; its late outcome is dropped.
    template <class T>
    static QCoro::Task<T> race(QCoro::Task<T> body, Limits limits);

private:
    template <class T>
    struct RaceState {
        QPromise<T> promise;
        bool settled = false;
        void fail(std::exception_ptr failure) {
            if (settled)
                return;
            settled = true;
            promise.setException(std::move(failure));
            promise.finish();
        }
    };

    template <class T>
    static QCoro::Task<> runBody(QCoro::Task<T> body, std::shared_ptr<RaceState<T>> state);
};

template <class T>
QCoro::Task<> ProviderTurnFrame::runBody(QCoro::Task<T> body, std::shared_ptr<RaceState<T>> state) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(body);
            if (!state->settled) {
                state->settled = true;
                state->promise.finish();
            }
        } else {
            T value = co_await std::move(body);
            if (!state->settled) {
                state->settled = true;
                state->promise.addResult(std::move(value));
                state->promise.finish();
            }
        }
    } catch (...) {
        state->fail(std::current_exception());
    }
}

template <class T>
QCoro::Task<T> ProviderTurnFrame::race(QCoro::Task<T> body, Limits limits) {
    auto state = std::make_shared<RaceState<T>>();
    state->promise.start();
    const QFuture<T> outcome = state->promise.future();
    const auto limit = [state, stop = limits.stop](const QString& reason, ModelTurnFailure failure) {
        if (state->settled)
            return;
        if (stop)
            stop(reason);
        state->fail(std::make_exception_ptr(std::move(failure)));
    };
    if (limits.scopeEnd)
        limits.scopeEnd->then(QtFuture::Launch::Sync, [limit] {
            limit(QStringLiteral("root execution deadline"), rootDeadlineFailure());
        });
    if (limits.budgetExpiry)
        limits.budgetExpiry->then(QtFuture::Launch::Sync, [limit] {
            limit(QStringLiteral("provider total turn timeout"), turnBudgetFailure());
        });
    QCoro::Task<> runner = runBody<T>(std::move(body), state);
    startDetached(std::move(runner));
    if constexpr (std::is_void_v<T>) {
        co_await outcome;
    } else {
        co_return co_await outcome;
    }
}
