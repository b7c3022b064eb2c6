#pragma once

#include "utils/app_clock.h"

#include <QDateTime>
#include <QTimeZone>
#include <map>
#include <memory>

// Virtual time for tests: nothing happens until advance(), which fires every due
// timer in order and lets the event loop run between them so resumed coroutines
// can schedule their next step.
class FakeClock final : public AppClock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()));
    ~FakeClock() override;

    QDateTime now() const override;
    qint64 elapsedMs() const override { return _elapsed; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
    std::unique_ptr<AppTimer> singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;

    void advance(std::chrono::milliseconds duration);
    int pendingTimers() const;
    // Milliseconds until the next timer fires; -1 when none.
    qint64 nextDueIn() const;

    struct Entry;

private:
    QDateTime _start;
    qint64 _elapsed = 0;
    quint64 _sequence = 0;
    std::shared_ptr<std::map<std::pair<qint64, quint64>, std::shared_ptr<Entry>>> _queue;
};
