#pragma once

#include "services/sse/sse_event_manager.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

// Cancels what a factory-status source registered; a second cancel does nothing.
class FactoryStatusSseSubscription {
public:
    virtual ~FactoryStatusSseSubscription() = default;
    virtual void cancel() = 0;
};

// The port through which the machine-status board and the agent's factory
// observations reach the event stream.
class FactoryStatusSseSource {
public:
    virtual ~FactoryStatusSseSource() = default;
    virtual std::shared_ptr<FactoryStatusSseSubscription> subscribe(const QSet<QString>& eventTypes,
                                                                    SseEventManager::Callback callback,
                                                                    const QString& topic) = 0;
    // `listener` runs whenever the event-stream session stops.
    virtual std::shared_ptr<FactoryStatusSseSubscription> listenForSessionStop(
        std::function<void()> listener) = 0;
    // `listener` gets the current status after every change.
    virtual std::shared_ptr<FactoryStatusSseSubscription> listenForStatus(
        std::function<void(const SseConnectionStatus&)> listener) = 0;
    virtual SseConnectionStatus currentStatus() const = 0;
};

// The port over the app's one event manager.
class SseManagerFactoryStatusSource final : public FactoryStatusSseSource {
public:
    explicit SseManagerFactoryStatusSource(SseEventManager& manager);

    std::shared_ptr<FactoryStatusSseSubscription> subscribe(const QSet<QString>& eventTypes,
                                                            SseEventManager::Callback callback,
                                                            const QString& topic) override;
    std::shared_ptr<FactoryStatusSseSubscription> listenForSessionStop(
        std::function<void()> listener) override;
    std::shared_ptr<FactoryStatusSseSubscription> listenForStatus(
        std::function<void(const SseConnectionStatus&)> listener) override;
    SseConnectionStatus currentStatus() const override;

private:
    QPointer<SseEventManager> _manager;
};
