#pragma once

#include <QEasingCurve>
#include <QObject>
#include <chrono>
#include <memory>

class AppClock;
class AppTimer;

// A value that moves from one number to another over a duration, driven by the app clock
// in frames of 16 ms, so that tests run fades and slides in virtual time. Starting again
// from the current value turns a running tween around without a jump.
class ClockTween : public QObject {
    Q_OBJECT
public:
    explicit ClockTween(AppClock& clock, double value = 0, QObject* parent = nullptr);
    ~ClockTween() override;

    // The value at the clock's present time (between two frames too).
    double value() const;
    // The curve applied to the value (for a 0..1 controller).
    double eased() const;
    bool running() const;
    double target() const { return _to; }

    // Moves to `to` over `duration` (a part of it when the value is already on the way).
    // `full` is the span the duration belongs to; a move over half of it takes half the time.
    void animateTo(double to, std::chrono::milliseconds duration, double full = 1.0);
    void stop();
    // Jumps to `value` and stops.
    void setValue(double value);
    void setCurve(const QEasingCurve& curve) { _curve = curve; }

Q_SIGNALS:
    void valueChanged(double value);
    // The value reached the target of the last move.
    void finished();

private:
    void tick();
    void schedule();

    AppClock& _clock;
    QEasingCurve _curve{QEasingCurve::Linear};
    double _value;
    double _from = 0;
    double _to = 0;
    qint64 _startMs = 0;
    qint64 _durationMs = 0;
    std::unique_ptr<AppTimer> _frame;
};
