#pragma once

#include "components/desktop/product/node_evo/operation/node_operation_impact.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class AppClock;

// One play of one figure; compared by identity.
struct NodeQuantityMotion {
    int sequence = 0;
    Decimal from;
    Decimal to;
    NodeQuantityDirection direction = NodeQuantityDirection::unchanged;
};

// The current motion of one figure key; every element showing that figure listens to it.
class NodeQuantityMotionHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::shared_ptr<const NodeQuantityMotion>& value() const { return _value; }
    void setValue(std::shared_ptr<const NodeQuantityMotion> value) {
        _value = std::move(value);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<const NodeQuantityMotion> _value;
};

// One screen element's claim on a figure key; released once, by dispose or destruction.
class NodeQuantityRegistration {
public:
    NodeQuantityRegistration(NodeQuantityMotionHolder* motion, std::function<void()> release)
        : _motion(motion), _release(std::move(release)) {}
    ~NodeQuantityRegistration() { dispose(); }
    NodeQuantityRegistration(const NodeQuantityRegistration&) = delete;
    NodeQuantityRegistration& operator=(const NodeQuantityRegistration&) = delete;

    // None once the coordinator has dropped the binding (after its dispose).
    NodeQuantityMotionHolder* motion() const { return _motion; }
    bool released() const { return _released; }
    void dispose();

private:
    QPointer<NodeQuantityMotionHolder> _motion;
    std::function<void()> _release;
    bool _released = false;
};

// Connects the impacts of an operation to the figures on screen: only registered figures
// play, and a play waits out the motion's duration so the reload is applied after it.
class NodeEvoQuantityMotionCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds duration{300};

    explicit NodeEvoQuantityMotionCoordinator(AppClock& clock, QObject* parent = nullptr);
    ~NodeEvoQuantityMotionCoordinator() override;

    // Throws StateError after dispose.
    std::unique_ptr<NodeQuantityRegistration> registerKey(const NodeQuantityKey& key);
    bool isRegistered(const NodeQuantityKey& key) const;
    // Done at once when no impact reaches a figure on screen; else after the duration.
    QCoro::Task<> play(std::vector<NodeQuantityImpact> impacts);
    void clear();
    void dispose();

    int sequence() const { return _sequence; }
    bool isDisposed() const { return _disposed; }
    AppClock& clock() const { return _clock; }

private:
    struct Binding {
        NodeQuantityMotionHolder* motion = nullptr;
        int count = 0;
    };
    void release(const NodeQuantityKey& key, const std::shared_ptr<Binding>& binding);

    AppClock& _clock;
    QHash<NodeQuantityKey, std::shared_ptr<Binding>> _bindings;
    int _sequence = 0;
    bool _disposed = false;
};
