#include "utils/app_clock.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimeZone>
#include <QTimer>

namespace {

class SystemAppTimer final : public AppTimer {
public:
    SystemAppTimer(std::chrono::milliseconds delay, std::function<void()> callback) {
        _timer.setSingleShot(true);
        QObject::connect(&_timer, &QTimer::timeout, [cb = std::move(callback)] { cb(); });
        _timer.start(delay);
    }
    void cancel() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
};

class SystemAppClock final : public AppClock {
public:
    SystemAppClock() { _elapsed.start(); }
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    qint64 elapsedMs() const override { return _elapsed.elapsed(); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override { co_await QCoro::sleepFor(duration); }
    std::unique_ptr<AppTimer> singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override {
        return std::make_unique<SystemAppTimer>(delay, std::move(callback));
    }

private:
    QElapsedTimer _elapsed;
};

}  // namespace

AppClock& AppClock::system() {
    static SystemAppClock clock;
    return clock;
}

QDateTime toServerTime(const QDateTime& time) { return time.toTimeZone(QTimeZone(8 * 3600)); }

QDateTime serverNow(const AppClock& clock) { return toServerTime(clock.now()); }
