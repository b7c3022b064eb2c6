#pragma once

#include <QFuture>
#include <chrono>
#include <memory>
#include <optional>

class SystemHarnessExecutionClock;

// The provider time of one turn: time counts while the budget runs, not while it is paused (a
// retry wait, a recovery wait). A budget with a total expires once that much time has run; one
// without a total never expires and only keeps its accounting.
class ProviderExecutionBudget {
public:
    // Starts running at once; with a total it arms for the whole total.
    explicit ProviderExecutionBudget(SystemHarnessExecutionClock& clock,
                                     std::optional<std::chrono::microseconds> total = std::nullopt);
    ~ProviderExecutionBudget();
    ProviderExecutionBudget(const ProviderExecutionBudget&) = delete;
    ProviderExecutionBudget& operator=(const ProviderExecutionBudget&) = delete;

    void pause();
    // Runs again; with a total it arms for what remains, or expires at once when nothing does.
    // Nothing when cancelled or expired.
    void resume();
    // Final: pauses for good, and the budget never expires afterwards.
    void cancel();

    // Completes when the budget expires.
    QFuture<void> expired() const;
    bool isExpired() const;
    bool isRunning() const;
    std::chrono::microseconds usedTime() const;

    struct State;

private:
    std::shared_ptr<State> _state;
};
