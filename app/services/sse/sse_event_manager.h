#pragma once

#include "services/sse/sse_frame_decoder.h"
#include "utils/async.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class SseScheduledTask;
class SseScheduler;
class SseTransport;
class SseTransportConnection;
class SseTransportException;

enum class SseConnectionPhase {
    stopped,
    connecting,
    connected,
    reconnecting,
    authenticationRequired,
    forbidden
};
enum class SseRevisionTrust { unknown, trusted, unavailable };
enum class SseConnectionHealth { green, yellow, red };
enum class SseTopicSignalKind { event, resync };

const EnumTable<SseConnectionPhase>& sseConnectionPhases();
const EnumTable<SseRevisionTrust>& sseRevisionTrusts();
const EnumTable<SseConnectionHealth>& sseConnectionHealths();
const EnumTable<SseTopicSignalKind>& sseTopicSignalKinds();

// The stream's state as published. Every publish is a new value that notifies
// every listener, equal or not.
struct SseConnectionStatus {
    SseConnectionPhase phase = SseConnectionPhase::stopped;
    SseRevisionTrust revisionTrust = SseRevisionTrust::unknown;
    bool outage = false;  // no frame was accepted for 100 seconds

    SseConnectionHealth health() const;
};

struct SseBusinessEvent {
    QString eventType;
    qint64 revision = 0;
    std::optional<QString> sourceClientInstanceId;
    JsonObject scope;
};

// What a topic's consumers are told: an event, or to reload what they show.
struct SseTopicSignal {
    SseTopicSignalKind kind = SseTopicSignalKind::resync;
    std::optional<SseBusinessEvent> event;  // absent for a resync
    bool fromThisClient = false;            // the event came from this app run's own request

    static SseTopicSignal makeEvent(SseBusinessEvent event, bool fromThisClient);
    static SseTopicSignal resync();
};

// A cancel handle: cancel() runs its callback the first time only. Copies share it.
class SseCancelHandle {
public:
    SseCancelHandle() = default;
    explicit SseCancelHandle(std::function<void()> onCancel);
    void cancel();
    bool cancelled() const { return !_state || _state->cancelled; }

private:
    struct State {
        std::function<void()> onCancel;
        bool cancelled = false;
    };
    std::shared_ptr<State> _state;
};

class SseTopicSubscription : public SseCancelHandle {
public:
    using SseCancelHandle::SseCancelHandle;
};

class SseLifecycleSubscription : public SseCancelHandle {
public:
    using SseCancelHandle::SseCancelHandle;
};

// Keeps the app's one server event stream for the selected tenant open, trusts a
// topic's events only while their revisions follow each other without a gap, tells
// the topic's consumers to resynchronise otherwise, reconnects with growing jittered
// delays and watches the stream for silence.
class SseEventManager : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const SseTopicSignal&)>;
    using Jitter = std::function<std::chrono::microseconds(std::chrono::microseconds)>;
    using ConsumerErrorHandler = std::function<void(const QString& error, const QString& stackTrace)>;

    static constexpr std::chrono::seconds outageAfter{100};
    // Base reconnect delays by attempt; the last one repeats.
    static const std::chrono::seconds reconnectDelays[7];

    // `scheduler` defaults to one-shot timers of the system clock.
    SseEventManager(QString clientInstanceId, std::function<void()> onAuthenticationRequired,
                    std::shared_ptr<SseTransport> transport,
                    std::shared_ptr<SseScheduler> scheduler = nullptr, QObject* parent = nullptr);
    ~SseEventManager() override;

    void setJitter(Jitter jitter) { _jitter = std::move(jitter); }
    void setConsumerErrorHandler(ConsumerErrorHandler handler) { _onConsumerError = std::move(handler); }

    QCoro::Task<> start(qint64 tenantId);
    QCoro::Task<> stop();
    QCoro::Task<> suspend();
    QCoro::Task<> resume();
    QCoro::Task<> retryNow();

    SseTopicSubscription subscribe(const QSet<QString>& eventTypes, Callback callback, const QString& topic);
    SseLifecycleSubscription listenForStop(std::function<void()> listener);

    const SseConnectionStatus& status() const { return _status; }
    const QString& clientInstanceId() const { return _clientInstanceId; }
    std::optional<qint64> tenantId() const { return _tenantId; }
    bool isStarted() const { return _started; }
    bool isSuspended() const { return _suspended; }
    std::optional<qint64> lastRevision(const QString& topic) const;
    bool isRevisionPending(const QString& topic) const { return _revisionPendingTopics.contains(topic); }
    const std::optional<QString>& connectionId() const { return _connectionId; }
    int reconnectAttempt() const { return _reconnectAttempt; }

    // A zero delay unchanged, any other scaled by 0.8 + 0.4 r with r from the secure
    // random source, in whole microseconds.
    static std::chrono::microseconds defaultJitter(std::chrono::microseconds delay);

Q_SIGNALS:
    void statusChanged(const SseConnectionStatus& status);

private:
    struct Subscriber {
        QSet<QString> eventTypes;
        Callback callback;
    };

    QCoro::Task<> connectOnce();
    QCoro::Task<> performConnect();
    QCoro::Task<> invalidateTransport();
    void handleConnectFailure(const SseTransportException& failure);
    void handleDisconnect(int generation);
    void scheduleReconnect();
    void cancelReconnect();
    void armOutageTimer();
    void cancelOutageTimer();
    void onOutage();
    void detachStream();

    void acceptBytes(int generation, const QByteArray& chunk);
    bool acceptFrame(const SseFrame& frame);
    void acceptControlFrame(bool hello, const JsonObject& data);
    void acceptBusinessFrame(const JsonObject& data);
    void markValidFrame();

    bool hasSubscribers(const QString& topic) const;
    void dispatch(const QString& topic, const SseTopicSignal& signal);
    void resync(const QString& topic);
    void resyncAll();
    void recordRevision(const QString& topic, qint64 revision);
    void forgetRevision(const QString& topic);
    void clearRevisions();
    void unsubscribe(const QString& topic, int id);
    void reportConsumerError(const QString& error, const QString& stackTrace);
    void setStatus(SseConnectionPhase phase);

    QString _clientInstanceId;
    std::function<void()> _onAuthenticationRequired;
    std::shared_ptr<SseTransport> _transport;
    std::shared_ptr<SseScheduler> _scheduler;
    Jitter _jitter;
    ConsumerErrorHandler _onConsumerError;

    SseConnectionStatus _status;
    // The last revision believed per topic, in insertion order.
    QList<QString> _revisionOrder;
    QHash<QString, qint64> _lastRevisions;
    // Topics whose revision the server did not give: their first event may begin at 1.
    QSet<QString> _revisionPendingTopics;
    // The subscribed topics in subscription order, with the union of their event types.
    QList<QString> _topicOrder;
    QHash<QString, QSet<QString>> _topicEventTypes;
    QHash<QString, std::map<int, Subscriber>> _subscribers;
    std::vector<std::pair<int, std::function<void()>>> _stopListeners;

    std::shared_ptr<SseTransportConnection> _connection;
    // The running connect attempt; there is only ever one, under the one key.
    InFlightRequests<int, void> _connectAttempt;
    SseFrameDecoder _decoder;
    int _nextSubscriberId = 1;
    std::optional<qint64> _tenantId;
    bool _started = false;
    bool _suspended = false;
    int _generation = 0;
    int _reconnectAttempt = 0;
    bool _outage = false;
    SseRevisionTrust _revisionTrust = SseRevisionTrust::unknown;
    std::unique_ptr<SseScheduledTask> _reconnectTask;
    std::unique_ptr<SseScheduledTask> _outageTask;
    std::optional<QString> _connectionId;
};
