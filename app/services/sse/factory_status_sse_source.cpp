#include "services/sse/factory_status_sse_source.h"

namespace {

class FactoryStatusSseSourceSubscription final : public FactoryStatusSseSubscription {
public:
    explicit FactoryStatusSseSourceSubscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
    void cancel() override {
        if (auto cancel = std::exchange(_cancel, nullptr))
            cancel();
    }

private:
    std::function<void()> _cancel;
};

}  // namespace

SseManagerFactoryStatusSource::SseManagerFactoryStatusSource(SseEventManager& manager) : _manager(&manager) {}

std::shared_ptr<FactoryStatusSseSubscription> SseManagerFactoryStatusSource::subscribe(
    const QSet<QString>& eventTypes, SseEventManager::Callback callback, const QString& topic) {
    if (!_manager)
        return std::make_shared<FactoryStatusSseSourceSubscription>(nullptr);
    SseTopicSubscription subscription = _manager->subscribe(eventTypes, std::move(callback), topic);
    return std::make_shared<FactoryStatusSseSourceSubscription>(
        [subscription]() mutable { subscription.cancel(); });
}

std::shared_ptr<FactoryStatusSseSubscription> SseManagerFactoryStatusSource::listenForSessionStop(
    std::function<void()> listener) {
    if (!_manager)
        return std::make_shared<FactoryStatusSseSourceSubscription>(nullptr);
    SseLifecycleSubscription subscription = _manager->listenForStop(std::move(listener));
    return std::make_shared<FactoryStatusSseSourceSubscription>(
        [subscription]() mutable { subscription.cancel(); });
}

std::shared_ptr<FactoryStatusSseSubscription> SseManagerFactoryStatusSource::listenForStatus(
    std::function<void(const SseConnectionStatus&)> listener) {
    if (!_manager)
        return std::make_shared<FactoryStatusSseSourceSubscription>(nullptr);
    QPointer<SseEventManager> manager = _manager;
    const QMetaObject::Connection connection =
        QObject::connect(manager.data(), &SseEventManager::statusChanged, manager.data(),
                         [manager, listener = std::move(listener)](const SseConnectionStatus&) {
                             if (manager)
                                 listener(manager->status());
                         });
    return std::make_shared<FactoryStatusSseSourceSubscription>(
        [connection] { QObject::disconnect(connection); });
}

SseConnectionStatus SseManagerFactoryStatusSource::currentStatus() const {
    return _manager ? _manager->status() : SseConnectionStatus{};
}
