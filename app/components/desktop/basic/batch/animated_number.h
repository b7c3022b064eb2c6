#pragma once

#include "utils/app_text_styles.h"

#include <QEasingCurve>
#include <QLabel>
#include <chrono>
#include <optional>

class AppClock;
class ClockTween;

struct AnimatedNumberConfig {
    double value = 0;
    // Where the first count starts.
    double startValue = 0;
    std::chrono::milliseconds duration{160};
    QEasingCurve curve{QEasingCurve::OutCubic};
    std::optional<TextStyle> style;
    int fractionDigits = 2;
};

// A number that counts from the previous value to the new one; a rebuild with the same
// value leaves a running count alone.
class AnimatedNumber : public QLabel {
    Q_OBJECT
public:
    AnimatedNumber(AnimatedNumberConfig config, AppClock& clock, QWidget* parent = nullptr);
    ~AnimatedNumber() override;

    void setConfig(AnimatedNumberConfig config);
    // The number of this frame.
    double current() const;
    bool running() const;

    // A whole number as such (rounded), any other with exactly `fractionDigits` digits.
    static QString format(double number, int fractionDigits);

private:
    void restart();
    void show(double progress);

    AnimatedNumberConfig _config;
    double _previous;
    ClockTween* _controller;
};
