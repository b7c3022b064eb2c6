#pragma once

#include "services/sse/sse_event_manager.h"

#include <functional>
#include <memory>
#include <optional>

// The lanes of the local-cache sync coordinator that the event stream wakes.
struct LocalCacheSseWakeTarget {
    std::function<void()> wakeMaster;
    std::function<void()> wakeTenant;
    std::function<void()> wakeBoth;
};

// Wakes the local-cache lanes on the topic "local-cache": "master.changed" the master
// lane, "tenant.changed" the tenant lane, anything else (a resync above all) both.
class LocalCacheSseConsumer {
public:
    LocalCacheSseConsumer(SseEventManager& manager, LocalCacheSseWakeTarget coordinator);
    ~LocalCacheSseConsumer();
    LocalCacheSseConsumer(const LocalCacheSseConsumer&) = delete;
    LocalCacheSseConsumer& operator=(const LocalCacheSseConsumer&) = delete;

    void start();
    void stop();
    bool isActive() const { return _subscription.has_value(); }

private:
    void onSignal(const SseTopicSignal& signal);

    SseEventManager& _manager;
    LocalCacheSseWakeTarget _coordinator;
    std::optional<SseTopicSubscription> _subscription;
    // What the subscription's callback holds: it ends with this consumer, so a signal
    // already under way when the consumer goes finds it gone.
    std::shared_ptr<LocalCacheSseConsumer*> _self = std::make_shared<LocalCacheSseConsumer*>(this);
};
