#include "fake_clock.h"

#include "test_wait.h"

#include <QFuture>
#include <QPromise>
#include <QCoroFuture>

struct FakeClock::Entry {
    std::function<void()> callback;
    bool active = true;
};

namespace {

class FakeClockTimer final : public AppTimer {
public:
    explicit FakeClockTimer(std::shared_ptr<FakeClock::Entry> entry) : _entry(std::move(entry)) {}
    ~FakeClockTimer() override { cancel(); }
    void cancel() override { _entry->active = false; }
    bool isActive() const override { return _entry->active; }

private:
    std::shared_ptr<FakeClock::Entry> _entry;
};

}  // namespace

FakeClock::FakeClock(QDateTime start)
    : _start(std::move(start)),
      _queue(std::make_shared<std::map<std::pair<qint64, quint64>, std::shared_ptr<Entry>>>()) {}

FakeClock::~FakeClock() = default;

QDateTime FakeClock::now() const { return _start.addMSecs(_elapsed); }

std::unique_ptr<AppTimer> FakeClock::singleShot(std::chrono::milliseconds delay, std::function<void()> callback) {
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    _queue->emplace(std::make_pair(_elapsed + std::max<qint64>(0, delay.count()), _sequence++), entry);
    return std::make_unique<FakeClockTimer>(entry);
}

QCoro::Task<> FakeClock::sleep(std::chrono::milliseconds duration) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    auto entry = std::make_shared<Entry>();
    entry->callback = [promise] { promise->finish(); };
    _queue->emplace(std::make_pair(_elapsed + std::max<qint64>(0, duration.count()), _sequence++), entry);
    co_await future;
}

void FakeClock::advance(std::chrono::milliseconds duration) {
    const qint64 target = _elapsed + duration.count();
    processEventsFor(std::chrono::milliseconds(0));
    for (;;) {
        auto it = _queue->begin();
        while (it != _queue->end() && !it->second->active)
            it = _queue->erase(it);
        if (it == _queue->end() || it->first.first > target)
            break;
        _elapsed = it->first.first;
        auto entry = it->second;
        _queue->erase(it);
        entry->active = false;
        entry->callback();
        // Let resumed coroutines and queued calls run before the next timer.
        processEventsFor(std::chrono::milliseconds(0));
        processEventsFor(std::chrono::milliseconds(0));
    }
    _elapsed = target;
}

int FakeClock::pendingTimers() const {
    int n = 0;
    for (const auto& [key, entry] : *_queue)
        n += entry->active ? 1 : 0;
    return n;
}

qint64 FakeClock::nextDueIn() const {
    for (const auto& [key, entry] : *_queue) {
        if (entry->active)
            return key.first - _elapsed;
    }
    return -1;
}
