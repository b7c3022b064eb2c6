#pragma once

#include <QObject>
#include <memory>
#include <optional>

class SseEventManager;

// Whether the machine has a network connection, as a stream of changes.
class SseOnlineSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void onlineChanged(bool online);
};

// The platform's connectivity (QNetworkInformation): online unless it reports no
// connection at all; only changes are passed on.
class SystemSseOnlineSource final : public SseOnlineSource {
    Q_OBJECT
public:
    explicit SystemSseOnlineSource(QObject* parent = nullptr);
    // Passes `online` on when it differs from the last value passed on.
    void report(bool online);

private:
    std::optional<bool> _last;
};

// Reconnects the stream at once when the network comes back, instead of waiting for
// the next scheduled reconnect.
class SseNetworkBinding : public QObject {
    Q_OBJECT
public:
    SseNetworkBinding(SseEventManager& manager, std::unique_ptr<SseOnlineSource> online,
                      QObject* parent = nullptr);
    ~SseNetworkBinding() override;

    // A binding over the platform's connectivity events.
    static std::unique_ptr<SseNetworkBinding> system(SseEventManager& manager);

    // Starts listening; only the first call has an effect.
    void attach();

private:
    void onOnline(bool online);

    SseEventManager& _manager;
    std::unique_ptr<SseOnlineSource> _online;
    bool _listening = false;
    bool _wentOffline = false;
};
