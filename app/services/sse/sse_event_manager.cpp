#include "services/sse/sse_event_manager.h"

#include "services/sse/sse_scheduler.h"
#include "services/sse/sse_transport.h"
#include "utils/app_clock.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QCoroFuture>
#include <QPointer>
#include <QRandomGenerator>
#include <cmath>
#include <limits>

namespace {

const QString& sseEventManagerHello() {
    static const QString name = QStringLiteral("system.hello");
    return name;
}
const QString& sseEventManagerHeartbeat() {
    static const QString name = QStringLiteral("system.heartbeat");
    return name;
}
const QString& sseEventManagerBusiness() {
    static const QString name = QStringLiteral("business.event");
    return name;
}
const QString& sseEventManagerResyncType() {
    static const QString name = QStringLiteral("system.resync");
    return name;
}

// A JSON number as an integer, a fraction cut off; anything else is absent.
std::optional<qint64> sseEventManagerInteger(const JsonValue& value) {
    const JsonNumber* number = value.asNumber();
    if (!number)
        return std::nullopt;
    if (number->isInteger())
        return number->toInt();
    const double truncated = std::trunc(number->toDouble());
    if (truncated >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (truncated <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(truncated);
}

bool sseEventManagerIsSchemaOne(const JsonValue& value) {
    const JsonNumber* number = value.asNumber();
    return number && number->toDouble() == 1.0;
}

QCoro::Task<> sseEventManagerCloseQuietly(std::shared_ptr<SseTransportConnection> connection) {
    try {
        co_await connection->close();
    } catch (...) {
        // The stream is being dropped anyway; the failure is only worth a debug line.
        debugPrint(QStringLiteral("Unable to close SSE stream: ") + describeError(std::current_exception()));
    }
}

QCoro::Task<> sseEventManagerCloseOnServer(std::shared_ptr<SseTransport> transport, QString connectionId,
                                           qint64 tenantId) {
    try {
        co_await transport->closeServerConnection(connectionId, tenantId);
    } catch (...) {
        debugPrint(QStringLiteral("Unable to close SSE server connection: ") +
                   describeError(std::current_exception()));
    }
}

}  // namespace

// ---- enumerations and values ------------------------------------------------

const EnumTable<SseConnectionPhase>& sseConnectionPhases() {
    static const EnumTable<SseConnectionPhase> table{
        {SseConnectionPhase::stopped, QStringLiteral("stopped"), 0, {}},
        {SseConnectionPhase::connecting, QStringLiteral("connecting"), 1, {}},
        {SseConnectionPhase::connected, QStringLiteral("connected"), 2, {}},
        {SseConnectionPhase::reconnecting, QStringLiteral("reconnecting"), 3, {}},
        {SseConnectionPhase::authenticationRequired, QStringLiteral("authenticationRequired"), 4, {}},
        {SseConnectionPhase::forbidden, QStringLiteral("forbidden"), 5, {}},
    };
    return table;
}

const EnumTable<SseRevisionTrust>& sseRevisionTrusts() {
    static const EnumTable<SseRevisionTrust> table{
        {SseRevisionTrust::unknown, QStringLiteral("unknown"), 0, {}},
        {SseRevisionTrust::trusted, QStringLiteral("trusted"), 1, {}},
        {SseRevisionTrust::unavailable, QStringLiteral("unavailable"), 2, {}},
    };
    return table;
}

const EnumTable<SseConnectionHealth>& sseConnectionHealths() {
    static const EnumTable<SseConnectionHealth> table{
        {SseConnectionHealth::green, QStringLiteral("green"), 0, QStringLiteral("实时同步正常")},
        {SseConnectionHealth::yellow, QStringLiteral("yellow"), 1, QStringLiteral("实时同步连接中")},
        {SseConnectionHealth::red, QStringLiteral("red"), 2, QStringLiteral("实时同步不可用")},
    };
    return table;
}

const EnumTable<SseTopicSignalKind>& sseTopicSignalKinds() {
    static const EnumTable<SseTopicSignalKind> table{
        {SseTopicSignalKind::event, QStringLiteral("event"), 0, {}},
        {SseTopicSignalKind::resync, QStringLiteral("resync"), 1, {}},
    };
    return table;
}

SseConnectionHealth SseConnectionStatus::health() const {
    if (phase == SseConnectionPhase::authenticationRequired || phase == SseConnectionPhase::forbidden)
        return SseConnectionHealth::red;
    if (revisionTrust == SseRevisionTrust::unavailable || outage)
        return SseConnectionHealth::red;
    if (phase == SseConnectionPhase::connected && revisionTrust == SseRevisionTrust::trusted)
        return SseConnectionHealth::green;
    return SseConnectionHealth::yellow;
}

SseTopicSignal SseTopicSignal::makeEvent(SseBusinessEvent event, bool fromThisClient) {
    SseTopicSignal s;
    s.kind = SseTopicSignalKind::event;
    s.event = std::move(event);
    s.fromThisClient = fromThisClient;
    return s;
}

SseTopicSignal SseTopicSignal::resync() {
    return SseTopicSignal{};
}

SseCancelHandle::SseCancelHandle(std::function<void()> onCancel) : _state(std::make_shared<State>()) {
    _state->onCancel = std::move(onCancel);
}

void SseCancelHandle::cancel() {
    if (!_state || _state->cancelled)
        return;
    _state->cancelled = true;
    auto onCancel = std::move(_state->onCancel);
    _state->onCancel = nullptr;
    if (onCancel)
        onCancel();
}

// ---- the manager ------------------------------------------------------------

const std::chrono::seconds SseEventManager::reconnectDelays[7] = {
    std::chrono::seconds(0),  std::chrono::seconds(2),  std::chrono::seconds(4),  std::chrono::seconds(8),
    std::chrono::seconds(16), std::chrono::seconds(32), std::chrono::seconds(60),
};

SseEventManager::SseEventManager(QString clientInstanceId, std::function<void()> onAuthenticationRequired,
                                 std::shared_ptr<SseTransport> transport,
                                 std::shared_ptr<SseScheduler> scheduler, QObject* parent)
    : QObject(parent)
    , _clientInstanceId(std::move(clientInstanceId))
    , _onAuthenticationRequired(std::move(onAuthenticationRequired))
    , _transport(std::move(transport))
    , _scheduler(scheduler ? std::move(scheduler) : std::make_shared<TimerSseScheduler>(AppClock::system()))
    , _jitter(&SseEventManager::defaultJitter) {}

SseEventManager::~SseEventManager() {
    _reconnectTask.reset();
    _outageTask.reset();
    detachStream();
    if (_connection)
        startDetached(sseEventManagerCloseQuietly(std::exchange(_connection, nullptr)));
}

std::chrono::microseconds SseEventManager::defaultJitter(std::chrono::microseconds delay) {
    if (delay.count() == 0)
        return delay;
    const double r = QRandomGenerator::system()->generateDouble();
    return std::chrono::microseconds(std::llround(static_cast<double>(delay.count()) * (0.8 + 0.4 * r)));
}

std::optional<qint64> SseEventManager::lastRevision(const QString& topic) const {
    const auto it = _lastRevisions.constFind(topic);
    if (it == _lastRevisions.constEnd())
        return std::nullopt;
    return *it;
}

// ---- lifecycle ----

QCoro::Task<> SseEventManager::start(qint64 tenantId) {
    if (_started && _tenantId == tenantId && (_connection || _reconnectTask))
        co_return;
    const bool tenantChanged = _tenantId != tenantId;
    QPointer<SseEventManager> self(this);
    co_await invalidateTransport();
    if (!self)
        co_return;
    _started = true;
    _suspended = false;
    _tenantId = tenantId;
    _reconnectAttempt = 0;
    _outage = false;
    _revisionTrust = SseRevisionTrust::unknown;
    if (tenantChanged)
        clearRevisions();
    setStatus(SseConnectionPhase::connecting);
    armOutageTimer();
    co_await connectOnce();
}

QCoro::Task<> SseEventManager::stop() {
    const auto listeners = _stopListeners;
    for (const auto& [id, listener] : listeners) {
        try {
            listener();
        } catch (...) {
            reportConsumerError(describeError(std::current_exception()), {});
        }
    }
    _started = false;
    _suspended = false;
    clearRevisions();
    cancelReconnect();
    cancelOutageTimer();
    QPointer<SseEventManager> self(this);
    co_await invalidateTransport();
    if (!self)
        co_return;
    _tenantId.reset();
    _revisionTrust = SseRevisionTrust::unknown;
    _outage = false;
    setStatus(SseConnectionPhase::stopped);
}

QCoro::Task<> SseEventManager::suspend() {
    if (!_started || _suspended)
        co_return;
    _suspended = true;
    cancelReconnect();
    cancelOutageTimer();
    QPointer<SseEventManager> self(this);
    co_await invalidateTransport();
    if (!self)
        co_return;
    _revisionTrust = SseRevisionTrust::unknown;
    _outage = false;
    setStatus(SseConnectionPhase::stopped);
}

QCoro::Task<> SseEventManager::resume() {
    if (!_started || !_suspended)
        co_return;
    _suspended = false;
    _reconnectAttempt = 0;
    _revisionTrust = SseRevisionTrust::unknown;
    _outage = false;
    setStatus(SseConnectionPhase::connecting);
    armOutageTimer();
    co_await connectOnce();
}

QCoro::Task<> SseEventManager::retryNow() {
    if (!_started || _suspended || _status.phase == SseConnectionPhase::authenticationRequired ||
        _status.phase == SseConnectionPhase::forbidden)
        co_return;
    cancelReconnect();
    QPointer<SseEventManager> self(this);
    co_await invalidateTransport();
    if (!self)
        co_return;
    co_await connectOnce();
}

// ---- connecting ----

QCoro::Task<> SseEventManager::connectOnce() {
    if (!_started || _suspended)
        co_return;
    // One attempt at a time: later callers wait for the running one.
    QFuture<void> attempt = _connectAttempt.run(0, [this] { return performConnect(); });
    co_await attempt;
}

QCoro::Task<> SseEventManager::performConnect() {
    cancelReconnect();
    const int generation = ++_generation;
    _decoder = SseFrameDecoder();
    setStatus(_reconnectAttempt > 0 ? SseConnectionPhase::reconnecting : SseConnectionPhase::connecting);

    QPointer<SseEventManager> self(this);
    std::shared_ptr<SseTransport> transport = _transport;
    std::shared_ptr<SseTransportConnection> connection;
    std::exception_ptr failure;
    try {
        connection = co_await transport->connect();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (!self || generation != _generation)
            co_return;
        try {
            std::rethrow_exception(failure);
        } catch (const SseTransportException& e) {
            handleConnectFailure(e);
        } catch (...) {
            debugPrint(QStringLiteral("SSE connection failed: ") + describeError(failure));
            scheduleReconnect();
        }
        co_return;
    }
    if (!self)
        co_return;
    if (!connection) {
        if (generation == _generation)
            scheduleReconnect();
        co_return;
    }
    if (!_started || generation != _generation) {
        co_await sseEventManagerCloseQuietly(connection);
        co_return;
    }
    _connection = connection;
    QObject::connect(connection.get(), &SseTransportConnection::received, this,
                     [this, generation](const QByteArray& chunk) { acceptBytes(generation, chunk); });
    QObject::connect(connection.get(), &SseTransportConnection::ended, this,
                     [this, generation](const QString&) { handleDisconnect(generation); });
    connection->start();
}

void SseEventManager::handleConnectFailure(const SseTransportException& failure) {
    switch (failure.kind()) {
        case SseConnectFailureKind::authenticationRequired:
            cancelReconnect();
            cancelOutageTimer();
            setStatus(SseConnectionPhase::authenticationRequired);
            if (_onAuthenticationRequired)
                _onAuthenticationRequired();
            return;
        case SseConnectFailureKind::forbidden:
            cancelReconnect();
            cancelOutageTimer();
            setStatus(SseConnectionPhase::forbidden);
            return;
        case SseConnectFailureKind::retryable:
            scheduleReconnect();
            return;
    }
}

void SseEventManager::handleDisconnect(int generation) {
    if (!_started || generation != _generation)
        return;
    ++_generation;
    detachStream();
    auto connection = std::exchange(_connection, nullptr);
    _connectionId.reset();
    if (connection)
        startDetached(sseEventManagerCloseQuietly(std::move(connection)));
    scheduleReconnect();
}

void SseEventManager::detachStream() {
    if (_connection)
        QObject::disconnect(_connection.get(), nullptr, this, nullptr);
}

QCoro::Task<> SseEventManager::invalidateTransport() {
    ++_generation;
    const std::optional<QString> connectionId = std::exchange(_connectionId, std::nullopt);
    if (_tenantId && connectionId)
        startDetached(sseEventManagerCloseOnServer(_transport, *connectionId, *_tenantId));

    QPointer<SseEventManager> self(this);
    std::shared_ptr<SseTransport> transport = _transport;
    co_await transport->cancelPendingConnect();
    if (!self)
        co_return;
    if (std::optional<QFuture<void>> running = _connectAttempt.pending(0)) {
        try {
            co_await *running;
        } catch (...) {
            // The attempt's own caller gets its failure; here only its end counts.
        }
        if (!self)
            co_return;
    }
    detachStream();
    if (auto connection = std::exchange(_connection, nullptr))
        co_await sseEventManagerCloseQuietly(std::move(connection));
}

// ---- timers ----

void SseEventManager::scheduleReconnect() {
    if (!_started || _suspended || _reconnectTask)
        return;
    const auto base = reconnectDelays[std::min(_reconnectAttempt, 6)];
    const auto delay = _jitter ? _jitter(base) : std::chrono::microseconds(base);
    ++_reconnectAttempt;
    setStatus(SseConnectionPhase::reconnecting);
    _reconnectTask = _scheduler->schedule(delay, [this] {
        _reconnectTask.reset();
        startDetached(connectOnce());
    });
}

void SseEventManager::cancelReconnect() {
    if (auto task = std::exchange(_reconnectTask, nullptr))
        task->cancel();
}

void SseEventManager::armOutageTimer() {
    cancelOutageTimer();
    _outageTask = _scheduler->schedule(outageAfter, [this] {
        _outageTask.reset();
        onOutage();
    });
}

void SseEventManager::cancelOutageTimer() {
    if (auto task = std::exchange(_outageTask, nullptr))
        task->cancel();
}

void SseEventManager::onOutage() {
    _outage = true;
    setStatus(_status.phase);
    if (_connection)
        handleDisconnect(_generation);
}

// ---- receiving ----

void SseEventManager::acceptBytes(int generation, const QByteArray& chunk) {
    if (generation != _generation)
        return;
    const QList<SseFrame> frames = _decoder.add(chunk);
    for (const SseFrame& frame : frames) {
        // A consumer may have stopped or restarted the stream meanwhile.
        if (generation != _generation)
            return;
        if (acceptFrame(frame) && generation == _generation)
            markValidFrame();
    }
}

void SseEventManager::markValidFrame() {
    _outage = false;
    armOutageTimer();
    setStatus(_status.phase);
}

bool SseEventManager::acceptFrame(const SseFrame& frame) {
    const bool hello = frame.event == sseEventManagerHello();
    const bool heartbeat = frame.event == sseEventManagerHeartbeat();
    const bool business = frame.event == sseEventManagerBusiness();
    if (!hello && !heartbeat && !business)
        return false;
    JsonValue json;
    try {
        json = JsonReader::parse(QStringView(frame.data));
    } catch (const std::exception&) {
        return false;
    }
    const JsonObject* data = json.asObject();
    if (!data)
        return false;
    if (business)
        acceptBusinessFrame(*data);
    else
        acceptControlFrame(hello, *data);
    return true;
}

void SseEventManager::acceptControlFrame(bool hello, const JsonObject& data) {
    if (hello) {
        const QString* id = data.value(u"connectionId").asString();
        _connectionId = id && !id->isEmpty() ? std::optional<QString>(*id) : std::nullopt;
    }
    const JsonValue& available = data.value(u"revisionAvailable");
    const JsonObject* revisions = data.value(u"revisions").asObject();
    const bool usable = sseEventManagerIsSchemaOne(data.value(u"schemaVersion")) &&
                        !(available.isBool() && !available.toBool()) && revisions;
    if (!usable) {
        const SseRevisionTrust previous = _revisionTrust;
        _revisionTrust = SseRevisionTrust::unavailable;
        if (previous != SseRevisionTrust::unavailable)
            resyncAll();
        if (hello)
            setStatus(SseConnectionPhase::connected);
        return;
    }
    _revisionTrust = SseRevisionTrust::trusted;

    QList<QString> known = _revisionOrder;
    for (const QString& topic : std::as_const(_topicOrder)) {
        if (!known.contains(topic))
            known.append(topic);
    }
    // A consumer may stop or restart the stream from a resync; then the rest is moot.
    const int generation = _generation;
    const JsonObject listed = *revisions;
    for (const auto& [topic, value] : listed) {
        const std::optional<qint64> revision = sseEventManagerInteger(value);
        if (!revision) {
            if (known.contains(topic) && !_revisionPendingTopics.contains(topic))
                resync(topic);
            if (generation != _generation)
                return;
            forgetRevision(topic);
            _revisionPendingTopics.insert(topic);
            continue;
        }
        const std::optional<qint64> last = lastRevision(topic);
        const bool pending = _revisionPendingTopics.remove(topic);
        if (!last && !pending) {
            if (hasSubscribers(topic))
                resync(topic);
        } else if (pending) {
            if (*revision != 0)
                resync(topic);
        } else if (*last != *revision) {
            resync(topic);
        }
        if (generation != _generation)
            return;
        recordRevision(topic, *revision);
    }
    for (const QString& topic : std::as_const(known)) {
        if (listed.contains(topic))
            continue;
        if (!_revisionPendingTopics.contains(topic))
            resync(topic);
        if (generation != _generation)
            return;
        forgetRevision(topic);
        _revisionPendingTopics.insert(topic);
    }
    if (hello) {
        _reconnectAttempt = 0;
        setStatus(SseConnectionPhase::connected);
    } else {
        setStatus(_status.phase);
    }
}

void SseEventManager::acceptBusinessFrame(const JsonObject& data) {
    const QString* topicText = data.value(u"topic").asString();
    if (!topicText || !_topicEventTypes.contains(*topicText))
        return;
    const QString topic = *topicText;
    const std::optional<qint64> revision = sseEventManagerInteger(data.value(u"revision"));
    if (!revision) {
        resync(topic);
        return;
    }
    const std::optional<qint64> last = lastRevision(topic);
    const bool pending = _revisionPendingTopics.contains(topic);
    if (last && *revision == *last)
        return;  // a repeat
    if (last && *revision < *last) {
        resync(topic);
        return;
    }
    const bool inSequence = last ? *revision == *last + 1 : (pending && *revision == 1);
    const QString* eventType = data.value(u"eventType").asString();
    const bool deliver = inSequence && sseEventManagerIsSchemaOne(data.value(u"schemaVersion")) &&
                         eventType && _topicEventTypes.value(topic).contains(*eventType) &&
                         *eventType != sseEventManagerResyncType();
    // Recorded first, so that the event after a resync is in sequence again.
    _revisionPendingTopics.remove(topic);
    recordRevision(topic, *revision);
    if (!deliver) {
        resync(topic);
        return;
    }
    SseBusinessEvent event;
    event.eventType = *eventType;
    event.revision = *revision;
    if (const QString* source = data.value(u"sourceClientInstanceId").asString())
        event.sourceClientInstanceId = *source;
    if (const JsonObject* scope = data.value(u"scope").asObject())
        event.scope = *scope;
    const bool fromThisClient =
        event.sourceClientInstanceId && *event.sourceClientInstanceId == _clientInstanceId;
    dispatch(topic, SseTopicSignal::makeEvent(std::move(event), fromThisClient));
}

// ---- revisions ----

void SseEventManager::recordRevision(const QString& topic, qint64 revision) {
    if (!_lastRevisions.contains(topic))
        _revisionOrder.append(topic);
    _lastRevisions.insert(topic, revision);
}

void SseEventManager::forgetRevision(const QString& topic) {
    if (_lastRevisions.remove(topic))
        _revisionOrder.removeOne(topic);
}

void SseEventManager::clearRevisions() {
    _lastRevisions.clear();
    _revisionOrder.clear();
    _revisionPendingTopics.clear();
}

// ---- subscriptions and dispatch ----

SseTopicSubscription SseEventManager::subscribe(const QSet<QString>& eventTypes, Callback callback,
                                                const QString& topic) {
    const int id = _nextSubscriberId++;
    if (!_topicEventTypes.contains(topic))
        _topicOrder.append(topic);
    _topicEventTypes[topic].unite(eventTypes);
    _subscribers[topic].emplace(id, Subscriber{eventTypes, std::move(callback)});
    QPointer<SseEventManager> self(this);
    return SseTopicSubscription([self, topic, id] {
        if (self)
            self->unsubscribe(topic, id);
    });
}

void SseEventManager::unsubscribe(const QString& topic, int id) {
    auto it = _subscribers.find(topic);
    if (it == _subscribers.end())
        return;
    it->erase(id);
    if (it->empty()) {
        _subscribers.erase(it);
        _topicEventTypes.remove(topic);
        _topicOrder.removeOne(topic);
        return;
    }
    QSet<QString> remaining;
    for (const auto& [subscriberId, subscriber] : *it)
        remaining.unite(subscriber.eventTypes);
    _topicEventTypes.insert(topic, remaining);
}

SseLifecycleSubscription SseEventManager::listenForStop(std::function<void()> listener) {
    const int id = _nextSubscriberId++;
    _stopListeners.emplace_back(id, std::move(listener));
    QPointer<SseEventManager> self(this);
    return SseLifecycleSubscription([self, id] {
        if (self)
            std::erase_if(self->_stopListeners, [id](const auto& entry) { return entry.first == id; });
    });
}

bool SseEventManager::hasSubscribers(const QString& topic) const {
    const auto it = _subscribers.constFind(topic);
    return it != _subscribers.constEnd() && !it->empty();
}

void SseEventManager::dispatch(const QString& topic, const SseTopicSignal& signal) {
    const auto it = _subscribers.constFind(topic);
    if (it == _subscribers.constEnd())
        return;
    // A copy: callbacks may subscribe or cancel while they run.
    std::vector<Subscriber> targets;
    for (const auto& [id, subscriber] : *it)
        targets.push_back(subscriber);
    for (const Subscriber& subscriber : targets) {
        if (signal.kind == SseTopicSignalKind::event &&
            !subscriber.eventTypes.contains(signal.event->eventType))
            continue;
        try {
            subscriber.callback(signal);
        } catch (...) {
            reportConsumerError(describeError(std::current_exception()), {});
        }
    }
}

void SseEventManager::resync(const QString& topic) {
    dispatch(topic, SseTopicSignal::resync());
}

void SseEventManager::resyncAll() {
    const QList<QString> topics = _topicOrder;
    for (const QString& topic : topics)
        resync(topic);
}

void SseEventManager::reportConsumerError(const QString& error, const QString& stackTrace) {
    if (_onConsumerError) {
        _onConsumerError(error, stackTrace);
        return;
    }
    debugPrint(QStringLiteral("SSE consumer failed: ") + error + QLatin1Char('\n') + stackTrace);
}

void SseEventManager::setStatus(SseConnectionPhase phase) {
    _status = SseConnectionStatus{phase, _revisionTrust, _outage};
    Q_EMIT statusChanged(_status);
}
