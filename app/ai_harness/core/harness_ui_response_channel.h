#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <any>
#include <functional>
#include <memory>
#include <optional>

// A kind of UI response with its payload type; per-root types are delivered once per root work.
template <class T>
struct HarnessUiResponseType {
    QString name;
    bool perRoot = false;
};

// Where a response comes from.
struct HarnessUiResponseOrigin {
    QString workId;
    QString rootWorkId;
    QString turnId;
    QString callId;

    bool operator==(const HarnessUiResponseOrigin& other) const = default;
};

template <class T>
struct HarnessUiResponse {
    HarnessUiResponseOrigin origin;
    T payload;
    QString objectKey;
};

class HarnessUiResponseChannel;

// What a capability call publishes through: a channel and the call's origin.
class HarnessUiResponsePublisher {
public:
    HarnessUiResponsePublisher(HarnessUiResponseChannel& channel, HarnessUiResponseOrigin origin)
        : _channel(&channel), _origin(std::move(origin)) {}

    template <class T>
    void publish(const HarnessUiResponseType<T>& type, T payload, const QString& objectKey) const;
    const HarnessUiResponseOrigin& origin() const { return _origin; }

private:
    HarnessUiResponseChannel* _channel;
    HarnessUiResponseOrigin _origin;
};

// Carries UI responses from executing calls to listening screens, once per object and call (or
// per object and root work), and only while the identity the framework runs under is unchanged.
class HarnessUiResponseChannel {
public:
    using LivenessCheck = std::function<bool()>;
    using RootWorkResolver = std::function<QFuture<std::optional<QString>>(const QString& workId)>;

    HarnessUiResponseChannel(LivenessCheck liveness, RootWorkResolver rootWorkResolver);

    template <class T>
    void registerType(const HarnessUiResponseType<T>& type) {
        if (active() && !_listeners.contains(type.name))
            _listeners.insert(type.name, {});
    }

    // A cancel function; one that does nothing when the channel is closed or the type unknown.
    template <class T, class F>
    std::function<void()> subscribe(const HarnessUiResponseType<T>& type, F listener) {
        if (!active() || !_listeners.contains(type.name))
            return [] {};
        const qint64 token = ++_nextToken;
        _listeners[type.name].insert(token, [listener = std::move(listener)](const std::any& response) {
            listener(std::any_cast<const HarnessUiResponse<T>&>(response));
        });
        return [this, name = type.name, token] {
            const auto found = _listeners.find(name);
            if (found != _listeners.end())
                found->remove(token);
        };
    }

    template <class T>
    void publish(const HarnessUiResponseType<T>& type, const HarnessUiResponseOrigin& origin, T payload,
                 const QString& objectKey) {
        if (!claimDelivery(type.name, type.perRoot, origin, objectKey))
            return;
        deliver(type.name, std::any(HarnessUiResponse<T>{origin, std::move(payload), objectKey}));
    }

    HarnessUiResponsePublisher publisher(const HarnessUiResponseOrigin& origin) { return {*this, origin}; }
    const RootWorkResolver& rootWorkResolver() const { return _rootWorkResolver; }

    // False once closed; a liveness check that fails or answers false closes the channel for good.
    bool active();
    void close();

private:
    using Listener = std::function<void(const std::any&)>;
    bool claimDelivery(const QString& type, bool perRoot, const HarnessUiResponseOrigin& origin,
                       const QString& objectKey);
    void deliver(const QString& type, const std::any& response);

    LivenessCheck _liveness;
    RootWorkResolver _rootWorkResolver;
    QHash<QString, QMap<qint64, Listener>> _listeners;
    QSet<QString> _delivered;
    qint64 _nextToken = 0;
    bool _closed = false;
};

template <class T>
void HarnessUiResponsePublisher::publish(const HarnessUiResponseType<T>& type, T payload,
                                         const QString& objectKey) const {
    _channel->publish(type, _origin, std::move(payload), objectKey);
}
