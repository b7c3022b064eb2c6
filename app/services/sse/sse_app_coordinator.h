#pragma once

#include <QCoroTask>
#include <QObject>
#include <optional>

class LocalCacheSseConsumer;
class NodeChangeSseConsumer;
class SseEventManager;

// Starts, restarts and stops the event stream and its two built-in consumers as the
// tenant and the user's rights change. Calls are serialised by the caller.
class SseAppCoordinator : public QObject {
    Q_OBJECT
public:
    // `localCacheConsumer` is null when the local cache failed to open.
    SseAppCoordinator(SseEventManager& manager, NodeChangeSseConsumer& nodeChangeConsumer,
                      LocalCacheSseConsumer* localCacheConsumer, bool nodeChangeSupported,
                      QObject* parent = nullptr);

    // A tenant of 0 means none: the stream stops.
    QCoro::Task<> reconcile(bool canReadNodes, bool tenantActive, qint64 tenantId);
    QCoro::Task<> stop();

    std::optional<qint64> tenantId() const { return _tenantId; }

private:
    SseEventManager& _manager;
    NodeChangeSseConsumer& _nodeChangeConsumer;
    LocalCacheSseConsumer* _localCacheConsumer;
    bool _nodeChangeSupported;
    std::optional<qint64> _tenantId;
    bool _canReadNodes = false;
    bool _tenantActive = false;
};
