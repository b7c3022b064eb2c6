#include "components/desktop/product/node_evo/motion/node_evo_quantity_motion_coordinator.h"

#include "utils/app_clock.h"
#include "utils/errors.h"

void NodeQuantityRegistration::dispose() {
    if (_released)
        return;
    _released = true;
    if (_release)
        _release();
}

NodeEvoQuantityMotionCoordinator::NodeEvoQuantityMotionCoordinator(AppClock& clock, QObject* parent)
    : QObject(parent), _clock(clock) {}

NodeEvoQuantityMotionCoordinator::~NodeEvoQuantityMotionCoordinator() {
    dispose();
}

std::unique_ptr<NodeQuantityRegistration> NodeEvoQuantityMotionCoordinator::registerKey(
    const NodeQuantityKey& key) {
    if (_disposed)
        throw StateError(QStringLiteral("NodeEvoQuantityMotionCoordinator is disposed."));
    std::shared_ptr<Binding>& slot = _bindings[key];
    if (!slot) {
        slot = std::make_shared<Binding>();
        slot->motion = new NodeQuantityMotionHolder(this);
    }
    ++slot->count;
    std::shared_ptr<Binding> binding = slot;
    QPointer<NodeEvoQuantityMotionCoordinator> self(this);
    return std::make_unique<NodeQuantityRegistration>(binding->motion, [self, key, binding] {
        if (self)
            self->release(key, binding);
    });
}

void NodeEvoQuantityMotionCoordinator::release(const NodeQuantityKey& key,
                                               const std::shared_ptr<Binding>& binding) {
    if (_disposed)
        return;
    if (--binding->count > 0)
        return;
    // A binding dropped and made anew under the same key is not this one's to remove.
    if (_bindings.value(key) != binding)
        return;
    _bindings.remove(key);
    delete binding->motion;
    binding->motion = nullptr;
}

bool NodeEvoQuantityMotionCoordinator::isRegistered(const NodeQuantityKey& key) const {
    const auto found = _bindings.constFind(key);
    return found != _bindings.cend() && (*found)->count > 0;
}

QCoro::Task<> NodeEvoQuantityMotionCoordinator::play(std::vector<NodeQuantityImpact> impacts) {
    if (_disposed)
        co_return;
    std::vector<NodeQuantityImpact> kept;
    for (NodeQuantityImpact& impact : impacts) {
        if (isRegistered(impact.quantityKey))
            kept.push_back(std::move(impact));
    }
    if (kept.empty())
        co_return;
    const int sequence = ++_sequence;
    for (const NodeQuantityImpact& impact : kept) {
        auto motion = std::make_shared<NodeQuantityMotion>();
        motion->sequence = sequence;
        motion->from = impact.before;
        motion->to = impact.after;
        motion->direction = impact.after > impact.before   ? NodeQuantityDirection::increase
                            : impact.after < impact.before ? NodeQuantityDirection::decrease
                                                           : NodeQuantityDirection::unchanged;
        if (auto binding = _bindings.value(impact.quantityKey); binding && binding->motion)
            binding->motion->setValue(std::move(motion));
    }
    auto wait = _clock.sleep(duration);
    co_await std::move(wait);
}

void NodeEvoQuantityMotionCoordinator::clear() {
    if (_disposed)
        return;
    const auto bindings = _bindings.values();
    for (const auto& binding : bindings) {
        if (binding->motion && binding->motion->value())
            binding->motion->setValue(nullptr);
    }
}

void NodeEvoQuantityMotionCoordinator::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    for (const auto& binding : std::as_const(_bindings)) {
        if (binding->motion) {
            binding->motion->disconnect();
            delete binding->motion;
            binding->motion = nullptr;
        }
    }
    _bindings.clear();
}
