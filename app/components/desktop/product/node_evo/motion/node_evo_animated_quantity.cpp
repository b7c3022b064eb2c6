#include "components/desktop/product/node_evo/motion/node_evo_animated_quantity.h"

#include "utils/app_clock.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kAnimatedQuantityFrame{16};

Decimal animatedQuantityWhole(const Decimal& value) {
    return value.round(0);
}

}  // namespace

double nodeEvoQuantityCurve(double t) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

NodeEvoQuantityFrame nodeEvoQuantityFrame(const NodeQuantityMotion* motion, const Decimal& value, double t,
                                          bool running, const std::optional<Decimal>& step) {
    NodeEvoQuantityFrame frame;
    if (!motion) {
        frame.value = value;
        return frame;
    }
    if (t >= 1) {
        frame.value = motion->to;
    } else {
        const Decimal e = Decimal::parse(QString::number(nodeEvoQuantityCurve(t), 'f', 12));
        const Decimal v = motion->from + (motion->to - motion->from) * e;
        const Decimal s = step.value_or(Decimal(1));
        if (s <= 0) {
            frame.value = animatedQuantityWhole(v);
        } else {
            Decimal steps = v / s;
            if (!steps.hasFiniteExpansion())
                steps = steps.truncate(12);
            frame.value = animatedQuantityWhole(steps) * s;
        }
    }
    if (running && t < 1) {
        if (motion->direction == NodeQuantityDirection::increase)
            frame.tone = NodeEvoQuantityFrame::Tone::increase;
        else if (motion->direction == NodeQuantityDirection::decrease)
            frame.tone = NodeEvoQuantityFrame::Tone::decrease;
    }
    const double swell = t <= 0.5 ? 2 * t : 2 * (1 - t);
    frame.scale = 1 + 0.06 * std::clamp(swell, 0.0, 1.0);
    return frame;
}

NodeEvoAnimatedQuantity::NodeEvoAnimatedQuantity(QObject* parent) : QObject(parent) {}

NodeEvoAnimatedQuantity::~NodeEvoAnimatedQuantity() {
    detach();
}

void NodeEvoAnimatedQuantity::detach() {
    QObject::disconnect(_listening);
    _registration.reset();
    _frameTimer.reset();
    _running = false;
}

void NodeEvoAnimatedQuantity::setSource(NodeEvoQuantityMotionCoordinator* coordinator,
                                        const NodeQuantityKey& key) {
    if (_registration && coordinator == _coordinator && key == _key)
        return;
    detach();
    _motion.reset();
    _lastSequence.reset();
    _coordinator = coordinator;
    _key = key;
    if (!coordinator || coordinator->isDisposed())
        return;
    _registration = coordinator->registerKey(key);
    if (NodeQuantityMotionHolder* holder = _registration->motion()) {
        _listening =
            connect(holder, &NodeQuantityMotionHolder::changed, this, &NodeEvoAnimatedQuantity::handle);
        handle();
    }
}

void NodeEvoAnimatedQuantity::handle() {
    NodeQuantityMotionHolder* holder = _registration ? _registration->motion() : nullptr;
    std::shared_ptr<const NodeQuantityMotion> motion = holder ? holder->value() : nullptr;
    if (!motion) {
        _frameTimer.reset();
        _running = false;
        if (_motion) {
            _motion.reset();
            Q_EMIT repaintRequested();
        }
        return;
    }
    if (_lastSequence == motion->sequence)
        return;
    _motion = std::move(motion);
    _lastSequence = _motion->sequence;
    _startedMs = _coordinator ? _coordinator->clock().elapsedMs() : 0;
    _running = true;
    tick();
}

double NodeEvoAnimatedQuantity::progress() const {
    if (!_motion)
        return 0;
    if (!_running || !_coordinator)
        return 1;
    const double elapsed = double(_coordinator->clock().elapsedMs() - _startedMs);
    return std::clamp(elapsed / double(NodeEvoQuantityMotionCoordinator::duration.count()), 0.0, 1.0);
}

void NodeEvoAnimatedQuantity::tick() {
    if (!_running || !_coordinator)
        return;
    if (progress() >= 1) {
        _running = false;
        _frameTimer.reset();
    } else {
        _frameTimer = _coordinator->clock().singleShot(kAnimatedQuantityFrame, [this] { tick(); });
    }
    Q_EMIT repaintRequested();
}

bool NodeEvoAnimatedQuantity::running() const {
    return _running && progress() < 1;
}

NodeEvoQuantityFrame NodeEvoAnimatedQuantity::frame() const {
    return nodeEvoQuantityFrame(_motion.get(), _value, progress(), running(), _step);
}
