#include "services/sse/sse_network_binding.h"

#include "services/sse/sse_event_manager.h"
#include "utils/detached_task.h"

#include <QNetworkInformation>

SystemSseOnlineSource::SystemSseOnlineSource(QObject* parent) : SseOnlineSource(parent) {
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return;  // no backend on this platform: no connectivity events
    QObject::connect(info, &QNetworkInformation::reachabilityChanged, this,
                     [this](QNetworkInformation::Reachability reachability) {
                         report(reachability != QNetworkInformation::Reachability::Disconnected);
                     });
}

void SystemSseOnlineSource::report(bool online) {
    if (_last == online)
        return;
    _last = online;
    Q_EMIT onlineChanged(online);
}

SseNetworkBinding::SseNetworkBinding(SseEventManager& manager, std::unique_ptr<SseOnlineSource> online,
                                     QObject* parent)
    : QObject(parent), _manager(manager), _online(std::move(online)) {}

SseNetworkBinding::~SseNetworkBinding() = default;

std::unique_ptr<SseNetworkBinding> SseNetworkBinding::system(SseEventManager& manager) {
    return std::make_unique<SseNetworkBinding>(manager, std::make_unique<SystemSseOnlineSource>());
}

void SseNetworkBinding::attach() {
    if (_listening || !_online)
        return;
    _listening = true;
    QObject::connect(_online.get(), &SseOnlineSource::onlineChanged, this, &SseNetworkBinding::onOnline);
}

void SseNetworkBinding::onOnline(bool online) {
    if (!online) {
        _wentOffline = true;
        return;
    }
    if (!_wentOffline)
        return;
    _wentOffline = false;
    startDetached(_manager.retryNow());
}
