#include "services/sse/sse_app_coordinator.h"

#include "services/sse/local_cache_sse_consumer.h"
#include "services/sse/node_change_sse_consumer.h"
#include "services/sse/sse_event_manager.h"
#include "utils/detached_task.h"

#include <QPointer>

SseAppCoordinator::SseAppCoordinator(SseEventManager& manager, NodeChangeSseConsumer& nodeChangeConsumer,
                                     LocalCacheSseConsumer* localCacheConsumer, bool nodeChangeSupported,
                                     QObject* parent)
    : QObject(parent)
    , _manager(manager)
    , _nodeChangeConsumer(nodeChangeConsumer)
    , _localCacheConsumer(localCacheConsumer)
    , _nodeChangeSupported(nodeChangeSupported) {}

QCoro::Task<> SseAppCoordinator::reconcile(bool canReadNodes, bool tenantActive, qint64 tenantId) {
    if (!_nodeChangeSupported)
        canReadNodes = false;
    if (tenantId == 0) {
        co_await stop();
        co_return;
    }
    QPointer<SseAppCoordinator> self(this);
    if (_tenantId != tenantId) {
        co_await _nodeChangeConsumer.stop();
        if (!self)
            co_return;
        if (_localCacheConsumer)
            _localCacheConsumer->stop();
        co_await _manager.stop();
        if (!self)
            co_return;
        _tenantId = tenantId;
        _canReadNodes = canReadNodes;
        _tenantActive = tenantActive;
        if (_localCacheConsumer)
            _localCacheConsumer->start();
        // Connection failures show in the status, never to the caller.
        startDetached(_manager.start(tenantId));
        if (canReadNodes && tenantActive)
            co_await _nodeChangeConsumer.start();
        co_return;
    }
    if (canReadNodes != _canReadNodes || tenantActive != _tenantActive) {
        _canReadNodes = canReadNodes;
        _tenantActive = tenantActive;
        if (canReadNodes && tenantActive)
            co_await _nodeChangeConsumer.start();
        else
            co_await _nodeChangeConsumer.stop();
    }
}

QCoro::Task<> SseAppCoordinator::stop() {
    _tenantId.reset();
    _canReadNodes = false;
    _tenantActive = false;
    QPointer<SseAppCoordinator> self(this);
    co_await _nodeChangeConsumer.stop();
    if (!self)
        co_return;
    if (_localCacheConsumer)
        _localCacheConsumer->stop();
    co_await _manager.stop();
}
