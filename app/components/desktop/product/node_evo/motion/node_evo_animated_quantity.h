#pragma once

#include "components/desktop/product/node_evo/motion/node_evo_quantity_motion_coordinator.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class AppTimer;

// What an animated figure shows at one moment of its motion.
struct NodeEvoQuantityFrame {
    enum class Tone { rest, increase, decrease };
    Decimal value;
    Tone tone = Tone::rest;
    double scale = 1.0;
};

// The ease-out cubic of the figures (the Bézier 0.215, 0.61, 0.355, 1.0) at t in 0..1.
double nodeEvoQuantityCurve(double t);

// The figure at time t of its motion (none: the resting value). Intermediate values go in
// `step` (1 when absent; whole numbers when not above zero), halves away from zero.
NodeEvoQuantityFrame nodeEvoQuantityFrame(const NodeQuantityMotion* motion, const Decimal& value, double t,
                                          bool running, const std::optional<Decimal>& step);

// One figure on a card that follows its key's motion: registered while it lives, it counts
// from the motion's `from` to its `to` over the coordinator's duration and holds `to` until
// the motion is cleared.
class NodeEvoAnimatedQuantity : public QObject {
    Q_OBJECT
public:
    explicit NodeEvoAnimatedQuantity(QObject* parent = nullptr);
    ~NodeEvoAnimatedQuantity() override;

    // A rebuild: another coordinator or key registers anew; the same ones keep the motion.
    void setSource(NodeEvoQuantityMotionCoordinator* coordinator, const NodeQuantityKey& key);
    void setValue(const Decimal& value) { _value = value; }
    void setStep(std::optional<Decimal> step) { _step = std::move(step); }

    NodeEvoQuantityFrame frame() const;
    bool running() const;
    const NodeQuantityKey& key() const { return _key; }

Q_SIGNALS:
    // Each animation frame and each start or end of a motion.
    void repaintRequested();

private:
    void detach();
    void handle();
    void tick();
    double progress() const;

    QPointer<NodeEvoQuantityMotionCoordinator> _coordinator;
    NodeQuantityKey _key;
    std::unique_ptr<NodeQuantityRegistration> _registration;
    QMetaObject::Connection _listening;
    std::shared_ptr<const NodeQuantityMotion> _motion;
    std::optional<int> _lastSequence;
    qint64 _startedMs = 0;
    bool _running = false;
    std::unique_ptr<AppTimer> _frameTimer;
    Decimal _value;
    std::optional<Decimal> _step;
};
