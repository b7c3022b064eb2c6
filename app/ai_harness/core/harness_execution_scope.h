#pragma once

#include "utils/json_value.h"

#include <QFuture>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

class SystemHarnessExecutionClock;
template <class T>
class QPromise;

// Caps of one turn's execution; an absent cap sets no limit. The default policy has none.
struct HarnessExecutionPolicy {
    std::optional<std::chrono::microseconds> totalTime;
    std::optional<qint64> maxResponses;
    std::optional<qint64> maxCalls;

    bool operator==(const HarnessExecutionPolicy& other) const = default;
};

// The saved state of a turn's budget, stored with request-recovery and work-execution records.
struct HarnessExecutionBudgetSnapshot {
    HarnessExecutionPolicy policy;
    std::chrono::microseconds elapsed{0};
    qint64 responses = 0;
    qint64 calls = 0;

    // {"total_milliseconds", "max_responses", "max_calls", "elapsed_milliseconds", "responses", "calls"};
    // milliseconds truncated, absent limits as null.
    JsonObject toJson() const;
    // FormatException "Invalid execution budget snapshot" for a missing or non-integer required
    // member, a non-integer limit, a negative time or count, or a response or call cap below 1.
    static HarnessExecutionBudgetSnapshot fromJson(const JsonValue& json);

    bool operator==(const HarnessExecutionBudgetSnapshot& other) const = default;
};

// The running budget of one turn execution: responses and calls consumed and monotonic time
// used, with time paused for request recovery left out. Bound once; the first binding wins.
class HarnessExecutionScope {
public:
    // A fresh, unbound scope; `clock` is the clock that bindClock() binds.
    explicit HarnessExecutionScope(SystemHarnessExecutionClock& clock);
    HarnessExecutionScope();
    ~HarnessExecutionScope();
    HarnessExecutionScope(const HarnessExecutionScope&) = delete;
    HarnessExecutionScope& operator=(const HarnessExecutionScope&) = delete;

    // Continues a stored budget: its policy and counts, the clock bound, measurement going on
    // from the stored elapsed time.
    static std::unique_ptr<HarnessExecutionScope> fromSnapshot(const HarnessExecutionBudgetSnapshot& snapshot,
                                                               SystemHarnessExecutionClock& clock);

    // Unbound: takes the default policy and completes done() when `future` finishes with a value.
    // Starts no clock.
    void bind(const QFuture<void>& future);
    // Unbound: takes the default policy and starts measuring time now.
    void bindClock();

    const std::optional<HarnessExecutionPolicy>& policy() const { return _policy; }
    qint64 responses() const { return _responses; }
    qint64 calls() const { return _calls; }
    QFuture<void> done() const;
    bool isPaused() const { return _pausedAt.has_value(); }

    std::chrono::microseconds consumedTime() const;
    // Count, then false once the cap is exceeded.
    bool consumeCalls(qint64 count);
    bool consumeResponse();
    // "execution_time_budget", "execution_response_budget" or "execution_call_budget": the first
    // exhausted budget. With `beforeResponse`, reaching the response cap already counts.
    std::optional<QString> limitReason(bool beforeResponse = false) const;
    void pauseForRecovery();
    void resumeAfterRecovery();
    HarnessExecutionBudgetSnapshot snapshot() const;

private:
    SystemHarnessExecutionClock& _clockSource;
    std::optional<HarnessExecutionPolicy> _policy;
    qint64 _responses = 0;
    qint64 _calls = 0;
    std::shared_ptr<QPromise<void>> _done;
    SystemHarnessExecutionClock* _clock = nullptr;
    std::optional<std::chrono::microseconds> _startedAt;
    std::optional<std::chrono::microseconds> _pausedAt;
    std::chrono::microseconds _excludedTime{0};
};
