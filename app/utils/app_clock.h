#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <chrono>
#include <functional>
#include <memory>

// A pending one-shot callback; destroying the handle cancels it.
class AppTimer {
public:
    virtual ~AppTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// The source of time for code with timers, back-off ladders, polls and leases.
// Production code uses AppClock::system(); tests hand in a virtual clock so that a
// whole ladder runs in milliseconds.
class AppClock {
public:
    virtual ~AppClock() = default;
    // Wall-clock time.
    virtual QDateTime now() const = 0;
    // Monotonic milliseconds from an arbitrary origin.
    virtual qint64 elapsedMs() const = 0;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
    virtual std::unique_ptr<AppTimer> singleShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;

    static AppClock& system();
};

// Server time: UTC+08:00 as a fixed offset, never the machine's zone.
QDateTime serverNow(const AppClock& clock = AppClock::system());
QDateTime toServerTime(const QDateTime& time);
