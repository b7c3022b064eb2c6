#include "ai_harness/core/harness_execution_clock.h"

#include "utils/app_clock.h"

#include <QPromise>

HarnessExecutionDeadline::HarnessExecutionDeadline(AppClock& clock, std::chrono::microseconds after)
    : _promise(std::make_shared<QPromise<void>>()) {
    _promise->start();
    // Round up so that a deadline never fires before its time.
    const auto delay = std::chrono::ceil<std::chrono::milliseconds>(after);
    _timer = clock.singleShot(delay, [promise = _promise] { promise->finish(); });
}

HarnessExecutionDeadline::~HarnessExecutionDeadline() = default;

QFuture<void> HarnessExecutionDeadline::completion() const {
    return _promise->future();
}

void HarnessExecutionDeadline::cancel() {
    _timer->cancel();
}

SystemHarnessExecutionClock::SystemHarnessExecutionClock(AppClock& clock) : _clock(clock) {}

SystemHarnessExecutionClock& SystemHarnessExecutionClock::instance() {
    static SystemHarnessExecutionClock clock(AppClock::system());
    return clock;
}

std::chrono::microseconds SystemHarnessExecutionClock::monotonicTime() const {
    return std::chrono::milliseconds(_clock.elapsedMs());
}

std::unique_ptr<HarnessExecutionDeadline> SystemHarnessExecutionClock::startDeadline(
    std::chrono::microseconds after) const {
    return std::make_unique<HarnessExecutionDeadline>(_clock, after);
}
