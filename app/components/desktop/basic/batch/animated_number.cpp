#include "components/desktop/basic/batch/animated_number.h"

#include "components/desktop/common/clock_tween.h"

#include <algorithm>
#include <cmath>

AnimatedNumber::AnimatedNumber(AnimatedNumberConfig config, AppClock& clock, QWidget* parent)
    : QLabel(parent), _config(std::move(config)), _previous(_config.startValue) {
    setObjectName(QStringLiteral("animatedNumber"));
    if (_config.style) {
        setFont(_config.style->font);
        if (_config.style->color.isValid())
            setStyleSheet(QStringLiteral("color: %1;").arg(_config.style->color.name(QColor::HexArgb)));
    }
    _controller = new ClockTween(clock, 0, this);
    connect(_controller, &ClockTween::valueChanged, this, [this](double progress) { show(progress); });
    restart();
}

AnimatedNumber::~AnimatedNumber() = default;

void AnimatedNumber::setConfig(AnimatedNumberConfig config) {
    const double old = _config.value;
    _config = std::move(config);
    if (_config.value == old)
        return;
    _previous = old;
    restart();
}

void AnimatedNumber::restart() {
    _controller->setCurve(_config.curve);
    _controller->setValue(0);
    _controller->animateTo(1, _config.duration);
}

double AnimatedNumber::current() const {
    const double eased = _config.curve.valueForProgress(std::clamp(_controller->value(), 0.0, 1.0));
    return _previous + (_config.value - _previous) * eased;
}

bool AnimatedNumber::running() const {
    return _controller->running();
}

void AnimatedNumber::show(double /*progress*/) {
    setText(format(current(), _config.fractionDigits));
}

QString AnimatedNumber::format(double number, int fractionDigits) {
    if (!std::isfinite(number))
        return QString::number(number);
    if (number == std::trunc(number))
        return QString::number(static_cast<qint64>(std::llround(number)));
    return QString::number(number, 'f', std::max(0, fractionDigits));
}
