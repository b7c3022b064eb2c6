#include "ai_harness/adapters/provider/provider_timeout_retries.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_execution_budget.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/app_clock.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTimeZone>
#include <exception>
#include <memory>
#include <optional>

namespace {

bool providerTimeoutRetriesIsTimeout(const ModelTurnFailure& failure) {
    return failure.code() == QLatin1String("provider_timeout") ||
           failure.code() == QLatin1String("provider_request_timeout");
}

}  // namespace

std::chrono::milliseconds ProviderTimeoutRetryPolicy::delayBefore(int retry) const {
    const bool opensLongRound = retry > shortRetries && (retry - shortRetries - 1) % 3 == 0;
    return opensLongRound ? longDelay : shortDelay;
}

ModelTurnFailure ProviderTimeoutRetries::exhaustedFailure() {
    return ModelTurnFailure(
        QStringLiteral("provider_timeout_retries_exhausted"),
        QStringLiteral("多次重试失败：短重试 3 次及 3 轮长等待重试均未成功，请检查模型服务后再试。"));
}

QCoro::Task<> waitUnlessCancelled(AppClock& clock, TurnCancellationToken& token,
                                  std::chrono::milliseconds delay) {
    if (token.isCancelled())
        co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto finished = std::make_shared<bool>(false);
    const auto finish = [promise, finished] {
        if (*finished)
            return;
        *finished = true;
        promise->finish();
    };
    const auto timer = clock.singleShot(delay, finish);
    const TurnCancellationToken::Subscription onCancel = token.onCancelled(finish);
    const QFuture<void> done = promise->future();
    co_await done;
    timer->cancel();
}

QCoro::Task<ReceivedProviderResponse> ProviderTimeoutRetries::run(bool enabled, Context context,
                                                                  Operation operation) {
    AppClock& clock = *context.clock;
    TurnCancellationToken& token = *context.token;
    int retries = 0;
    QString phase = QStringLiteral("request");
    const auto publish = [&](ProviderTimeoutRetryState state, std::optional<QDateTime> retryAt = {}) {
        const int n = retries > 0 ? retries - 1 : 0;
        ProviderTimeoutRetryEvent event;
        event.id = QStringLiteral("provider-timeout-retry:%1").arg((*context.eventCounter)++);
        event.state = state;
        event.round = n / 3;
        event.attempt = n % 3 + 1;
        event.totalRetries = state == ProviderTimeoutRetryState::waiting ? retries - 1 : retries;
        event.phase = phase;
        event.recordedAt = clock.now().toUTC();
        event.retryAt = std::move(retryAt);
        if (context.onTimeoutRetry)
            context.onTimeoutRetry(event);
    };

    while (!token.isCancelled()) {
        if (context.renewCancelToken)
            context.renewCancelToken();
        try {
            ReceivedProviderResponse response = co_await operation(retries);
            if (retries > 0)
                publish(ProviderTimeoutRetryState::recovered);
            co_return response;
        } catch (const RetryableBeforeSemantic& signal) {
            if (retries == 0)
                throw;
            throw ModelTurnFailure(signal.code(), signal.message());
        } catch (const ModelTurnFailure& timeout) {
            if (!providerTimeoutRetriesIsTimeout(timeout))
                throw;
            if (token.isCancelled())
                throw ModelTurnFailure::cancelled();
            const auto* phased = dynamic_cast<const ProviderTimeout*>(&timeout);
            phase = phased ? phased->phase() : QStringLiteral("upstream");
            if (!enabled)
                throw;
        }
        if (retries >= context.policy.maxRetries()) {
            publish(ProviderTimeoutRetryState::exhausted);
            throw exhaustedFailure();
        }
        ++retries;
        const std::chrono::milliseconds delay = context.policy.delayBefore(retries);
        if (delay == context.policy.longDelay)
            publish(ProviderTimeoutRetryState::waiting, clock.now().toUTC().addMSecs(delay.count()));
        if (context.budget)
            context.budget->pause();
        try {
            co_await waitUnlessCancelled(clock, token, delay);
        } catch (...) {
            if (context.budget)
                context.budget->resume();
            throw;
        }
        if (context.budget)
            context.budget->resume();
        if (token.isCancelled())
            throw ModelTurnFailure::cancelled();
        publish(ProviderTimeoutRetryState::retrying);
    }
    throw ModelTurnFailure::cancelled();
}
