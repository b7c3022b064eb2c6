#pragma once

#include <QFuture>
#include <chrono>
#include <memory>

class AppClock;
class AppTimer;
template <class T>
class QPromise;

// A one-shot deadline: its completion finishes when the time has come. After cancel() it never
// finishes while the deadline lives (destroying a pending deadline cancels the future instead).
class HarnessExecutionDeadline {
public:
    HarnessExecutionDeadline(AppClock& clock, std::chrono::microseconds after);
    ~HarnessExecutionDeadline();
    HarnessExecutionDeadline(const HarnessExecutionDeadline&) = delete;
    HarnessExecutionDeadline& operator=(const HarnessExecutionDeadline&) = delete;

    QFuture<void> completion() const;
    void cancel();

private:
    std::shared_ptr<QPromise<void>> _promise;
    std::unique_ptr<AppTimer> _timer;
};

// Monotonic time and deadlines of a turn's execution budget, read from one process-wide
// stopwatch (the app clock's elapsed time; tests hand in a virtual clock).
class SystemHarnessExecutionClock {
public:
    explicit SystemHarnessExecutionClock(AppClock& clock);
    // The process-wide clock over AppClock::system().
    static SystemHarnessExecutionClock& instance();

    std::chrono::microseconds monotonicTime() const;
    std::unique_ptr<HarnessExecutionDeadline> startDeadline(std::chrono::microseconds after) const;

private:
    AppClock& _clock;
};
