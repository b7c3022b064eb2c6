#include "components/desktop/common/clock_tween.h"

#include "utils/app_clock.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kClockTweenFrameMs = 16;
}

ClockTween::ClockTween(AppClock& clock, double value, QObject* parent)
    : QObject(parent), _clock(clock), _value(value), _from(value), _to(value) {}

ClockTween::~ClockTween() = default;

double ClockTween::value() const {
    if (!running() || _durationMs <= 0)
        return _value;
    const double spent =
        static_cast<double>(std::clamp<qint64>(_clock.elapsedMs() - _startMs, 0, _durationMs));
    return _from + (_to - _from) * spent / static_cast<double>(_durationMs);
}

double ClockTween::eased() const {
    return _curve.valueForProgress(std::clamp(value(), 0.0, 1.0));
}

bool ClockTween::running() const {
    return _frame && _frame->isActive();
}

void ClockTween::animateTo(double to, std::chrono::milliseconds duration, double full) {
    _frame.reset();
    _from = _value;
    _to = to;
    const double part = full > 0 ? std::min(1.0, std::abs(to - _value) / full) : 1.0;
    _durationMs = std::llround(static_cast<double>(duration.count()) * part);
    _startMs = _clock.elapsedMs();
    if (_durationMs <= 0 || _from == _to) {
        _from = _value = to;
        Q_EMIT valueChanged(_value);
        Q_EMIT finished();
        return;
    }
    schedule();
}

void ClockTween::stop() {
    _frame.reset();
}

void ClockTween::setValue(double value) {
    _frame.reset();
    _from = _to = _value = value;
    Q_EMIT valueChanged(_value);
}

void ClockTween::schedule() {
    const qint64 left = _startMs + _durationMs - _clock.elapsedMs();
    QPointer<ClockTween> self(this);
    _frame =
        _clock.singleShot(std::chrono::milliseconds(std::clamp<qint64>(left, 0, kClockTweenFrameMs)), [self] {
            if (self)
                self->tick();
        });
}

void ClockTween::tick() {
    const qint64 spent = _clock.elapsedMs() - _startMs;
    if (spent >= _durationMs) {
        _frame.reset();
        _from = _value = _to;
        Q_EMIT valueChanged(_value);
        Q_EMIT finished();
        return;
    }
    _value = _from + (_to - _from) * static_cast<double>(spent) / static_cast<double>(_durationMs);
    schedule();
    Q_EMIT valueChanged(_value);
}
