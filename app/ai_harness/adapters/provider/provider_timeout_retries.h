#pragma once

#include "ai_harness/adapters/provider/provider_timeout_retry_event.h"
#include "ai_harness/adapters/provider/response_stream_reader.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

class AppClock;
class ProviderExecutionBudget;
class TurnCancellationToken;

// The schedule of timeout retries: three short retries, then three long rounds, each opened by
// a long wait and followed by two short retries.
struct ProviderTimeoutRetryPolicy {
    int shortRetries = 3;
    int longRounds = 3;
    std::chrono::milliseconds shortDelay{1000};
    std::chrono::milliseconds longDelay{600000};

    int maxRetries() const { return shortRetries + longRounds * 3; }
    // The wait before retry number `retry` (from 1): long for the first retry of each long round.
    std::chrono::milliseconds delayBefore(int retry) const;
};

// Runs the attempts of a provider request that has no recovery controller, retrying provider
// time-outs on the schedule above and telling the timeline of each retry.
class ProviderTimeoutRetries {
public:
    struct Context {
        AppClock* clock = nullptr;
        TurnCancellationToken* token = nullptr;
        ProviderExecutionBudget* budget = nullptr;  // paused while a retry waits
        qint64* eventCounter = nullptr;             // the turn's counter, numbers the events
        std::function<void()> renewCancelToken;     // a fresh HTTP cancel token for each attempt
        std::function<void(const ProviderTimeoutRetryEvent&)> onTimeoutRetry;
        ProviderTimeoutRetryPolicy policy = {};
    };
    using Operation = std::function<QCoro::Task<ReceivedProviderResponse>(int retries)>;

    // `enabled` only on the direct transport: elsewhere a time-out passes on at once. Throws
    // "provider_timeout_retries_exhausted" after the last retry, "cancelled" when the turn is
    // cancelled, and every failure other than a time-out as it is (a retryable signal after a
    // retry as a plain failure of its code and message).
    static QCoro::Task<ReceivedProviderResponse> run(bool enabled, Context context, Operation operation);

    // "provider_timeout_retries_exhausted" "多次重试失败：短重试 3 次及 3
    // 轮长等待重试均未成功，请检查模型服务后再试。"
    static ModelTurnFailure exhaustedFailure();
};

// Waits `delay` on the clock or until the turn is cancelled, whichever comes first.
QCoro::Task<> waitUnlessCancelled(AppClock& clock, TurnCancellationToken& token,
                                  std::chrono::milliseconds delay);
