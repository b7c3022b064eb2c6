#pragma once

#include <chrono>
#include <functional>
#include <memory>

class AppClock;

// A pending scheduled action; cancel() stops it. Destroying the task cancels it too.
class SseScheduledTask {
public:
    virtual ~SseScheduledTask() = default;
    virtual void cancel() = 0;
};

class SseScheduler {
public:
    virtual ~SseScheduler() = default;
    virtual std::unique_ptr<SseScheduledTask> schedule(std::chrono::microseconds delay,
                                                       std::function<void()> action) = 0;
};

// One-shot timers of an AppClock (virtual in tests). The action may drop its own task.
class TimerSseScheduler final : public SseScheduler {
public:
    explicit TimerSseScheduler(AppClock& clock);
    std::unique_ptr<SseScheduledTask> schedule(std::chrono::microseconds delay,
                                               std::function<void()> action) override;

private:
    AppClock& _clock;
};
