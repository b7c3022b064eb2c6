#include "services/sse/sse_scheduler.h"

#include "utils/app_clock.h"

namespace {

class TimerSseScheduledTask final : public SseScheduledTask {
public:
    struct Pending {
        std::function<void()> action;
    };

    TimerSseScheduledTask(std::shared_ptr<Pending> pending, std::unique_ptr<AppTimer> timer)
        : _pending(std::move(pending)), _timer(std::move(timer)) {}
    ~TimerSseScheduledTask() override { cancel(); }
    void cancel() override {
        _pending->action = nullptr;
        _timer->cancel();
    }

private:
    std::shared_ptr<Pending> _pending;
    std::unique_ptr<AppTimer> _timer;
};

}  // namespace

TimerSseScheduler::TimerSseScheduler(AppClock& clock) : _clock(clock) {}

std::unique_ptr<SseScheduledTask> TimerSseScheduler::schedule(std::chrono::microseconds delay,
                                                              std::function<void()> action) {
    auto pending = std::make_shared<TimerSseScheduledTask::Pending>();
    pending->action = std::move(action);
    auto timer = _clock.singleShot(std::chrono::round<std::chrono::milliseconds>(delay), [pending] {
        // Moved out first: the action may destroy the task that holds it.
        auto action = std::move(pending->action);
        pending->action = nullptr;
        if (action)
            action();
    });
    return std::make_unique<TimerSseScheduledTask>(std::move(pending), std::move(timer));
}
