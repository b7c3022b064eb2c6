#include "services/sse/local_cache_sse_consumer.h"

LocalCacheSseConsumer::LocalCacheSseConsumer(SseEventManager& manager, LocalCacheSseWakeTarget coordinator)
    : _manager(manager), _coordinator(std::move(coordinator)) {}

LocalCacheSseConsumer::~LocalCacheSseConsumer() {
    stop();
}

void LocalCacheSseConsumer::start() {
    stop();
    _subscription = _manager.subscribe(
        {QStringLiteral("master.changed"), QStringLiteral("tenant.changed")},
        [guard = std::weak_ptr<LocalCacheSseConsumer*>(_self)](const SseTopicSignal& signal) {
            if (const auto self = guard.lock())
                (*self)->onSignal(signal);
        },
        QStringLiteral("local-cache"));
}

void LocalCacheSseConsumer::stop() {
    if (auto subscription = std::exchange(_subscription, std::nullopt))
        subscription->cancel();
}

void LocalCacheSseConsumer::onSignal(const SseTopicSignal& signal) {
    if (signal.kind == SseTopicSignalKind::event && signal.event) {
        if (signal.event->eventType == QLatin1String("master.changed")) {
            _coordinator.wakeMaster();
            return;
        }
        if (signal.event->eventType == QLatin1String("tenant.changed")) {
            _coordinator.wakeTenant();
            return;
        }
    }
    _coordinator.wakeBoth();
}
