#include "ai_harness/adapters/provider/provider_execution_budget.h"

#include "ai_harness/core/harness_execution_clock.h"

#include <QPromise>
#include <memory>
#include <utility>
#include <vector>

struct ProviderExecutionBudget::State {
    explicit State(SystemHarnessExecutionClock& source) : clock(source) {}

    SystemHarnessExecutionClock& clock;
    std::optional<std::chrono::microseconds> total;
    std::chrono::microseconds used{0};
    std::optional<std::chrono::microseconds> startedAt;
    // One promise per watcher: a Qt future keeps a single continuation, so watchers sharing
    // one future would replace each other's.
    std::vector<std::shared_ptr<QPromise<void>>> watchers;
    bool expired = false;
    bool cancelled = false;
    std::unique_ptr<HarnessExecutionDeadline> timer;
    quint64 armGeneration = 0;

    void expire() {
        if (expired || cancelled)
            return;
        expired = true;
        for (const std::shared_ptr<QPromise<void>>& watcher : std::exchange(watchers, {}))
            watcher->finish();
    }

    void pause() {
        if (startedAt) {
            used += clock.monotonicTime() - *startedAt;
            startedAt.reset();
        }
        ++armGeneration;
        if (timer)
            timer->cancel();
        timer.reset();
    }

    static void arm(const std::shared_ptr<State>& state, std::chrono::microseconds duration) {
        const quint64 generation = ++state->armGeneration;
        state->timer = state->clock.startDeadline(duration);
        std::weak_ptr<State> weak = state;
        state->timer->completion().then(QtFuture::Launch::Sync, [weak, generation] {
            const std::shared_ptr<State> alive = weak.lock();
            if (alive && !alive->cancelled && alive->armGeneration == generation)
                alive->expire();
        });
    }
};

ProviderExecutionBudget::ProviderExecutionBudget(SystemHarnessExecutionClock& clock,
                                                 std::optional<std::chrono::microseconds> total)
    : _state(std::make_shared<State>(clock)) {
    _state->total = total;
    _state->startedAt = clock.monotonicTime();
    if (total)
        State::arm(_state, *total);
}

ProviderExecutionBudget::~ProviderExecutionBudget() {
    _state->pause();
}

void ProviderExecutionBudget::pause() {
    _state->pause();
}

void ProviderExecutionBudget::resume() {
    State& state = *_state;
    if (state.cancelled || state.expired || state.startedAt)
        return;
    if (!state.total) {
        state.startedAt = state.clock.monotonicTime();  // accounting only
        return;
    }
    const std::chrono::microseconds remaining = *state.total - state.used;
    if (remaining <= std::chrono::microseconds::zero()) {
        state.expire();
        return;
    }
    state.startedAt = state.clock.monotonicTime();
    State::arm(_state, remaining);
}

void ProviderExecutionBudget::cancel() {
    _state->cancelled = true;
    _state->pause();
}

QFuture<void> ProviderExecutionBudget::expired() const {
    auto watcher = std::make_shared<QPromise<void>>();
    watcher->start();
    if (_state->expired)
        watcher->finish();
    else
        _state->watchers.push_back(watcher);
    return watcher->future();
}

bool ProviderExecutionBudget::isExpired() const {
    return _state->expired;
}

bool ProviderExecutionBudget::isRunning() const {
    return _state->startedAt.has_value();
}

std::chrono::microseconds ProviderExecutionBudget::usedTime() const {
    const State& state = *_state;
    std::chrono::microseconds used = state.used;
    if (state.startedAt)
        used += state.clock.monotonicTime() - *state.startedAt;
    return used;
}
