#include "components/desktop/product/node_evo/motion/node_evo_card_transitions.h"

#include "utils/app_clock.h"

#include <QEasingCurve>
#include <QPointF>
#include <algorithm>

namespace {

constexpr std::chrono::milliseconds kCardTransitionsFrame{16};
// Keys of elements that left the card pile up; past this many the resting ones go.
constexpr qsizetype kCardTransitionsKept = 96;

}  // namespace

double nodeEvoEase(NodeEvoEase ease, double t) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    if (ease == NodeEvoEase::inCubic)
        curve.addCubicBezierSegment(QPointF(0.55, 0.055), QPointF(0.675, 0.19), QPointF(1.0, 1.0));
    else
        curve.addCubicBezierSegment(QPointF(0.215, 0.61), QPointF(0.355, 1.0), QPointF(1.0, 1.0));
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

NodeEvoCardTransitions::NodeEvoCardTransitions(AppClock& clock, QObject* parent)
    : QObject(parent), _clock(clock) {}

NodeEvoCardTransitions::~NodeEvoCardTransitions() = default;

double NodeEvoCardTransitions::valueOf(const Transition& t) const {
    if (t.durationMs <= 0)
        return t.target;
    const double p = double(_clock.elapsedMs() - t.startMs) / double(t.durationMs);
    if (p >= 1)
        return t.target;
    return t.from + (t.target - t.from) * nodeEvoEase(t.ease, p);
}

bool NodeEvoCardTransitions::moving(const Transition& t) const {
    return t.durationMs > 0 && _clock.elapsedMs() - t.startMs < t.durationMs && t.from != t.target;
}

double NodeEvoCardTransitions::to(const QString& key, double target, std::chrono::milliseconds duration,
                                  NodeEvoEase ease, std::optional<double> from) {
    auto it = _transitions.find(key);
    if (it == _transitions.end()) {
        if (_transitions.size() >= kCardTransitionsKept) {
            for (auto i = _transitions.begin(); i != _transitions.end();)
                i = moving(*i) ? std::next(i) : _transitions.erase(i);
        }
        Transition t;
        t.from = from.value_or(target);
        t.target = target;
        t.startMs = _clock.elapsedMs();
        t.durationMs = from ? duration.count() : 0;
        t.ease = ease;
        it = _transitions.insert(key, t);
        if (moving(*it))
            schedule();
        return valueOf(*it);
    }
    if (it->target != target) {
        // A new end while moving starts from what is shown now.
        it->from = valueOf(*it);
        it->target = target;
        it->startMs = _clock.elapsedMs();
        it->durationMs = duration.count();
        it->ease = ease;
        if (moving(*it))
            schedule();
    }
    return valueOf(*it);
}

std::optional<double> NodeEvoCardTransitions::current(const QString& key) const {
    const auto it = _transitions.constFind(key);
    if (it == _transitions.cend())
        return std::nullopt;
    return valueOf(*it);
}

bool NodeEvoCardTransitions::running() const {
    return std::any_of(_transitions.cbegin(), _transitions.cend(),
                       [this](const Transition& t) { return moving(t); });
}

void NodeEvoCardTransitions::schedule() {
    if (_frameTimer && _frameTimer->isActive())
        return;
    _frameTimer = _clock.singleShot(kCardTransitionsFrame, [this] { tick(); });
}

void NodeEvoCardTransitions::tick() {
    _frameTimer.reset();
    if (running())
        schedule();
    Q_EMIT repaintRequested();
}
