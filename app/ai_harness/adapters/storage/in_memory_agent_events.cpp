#include "ai_harness/adapters/storage/in_memory_work_repository.h"

#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <algorithm>

// The mailbox of agent trees in the in-memory store.

namespace {

constexpr qsizetype kInMemoryAgentEventsDeliveryRead = 32;
constexpr qsizetype kInMemoryAgentEventsResultLimit = 100;

bool inMemoryAgentEventsIsControl(const AgentEvent& event) {
    return event.kind == u"message" || event.kind == u"followup";
}

bool inMemoryAgentEventsPendingFor(const AgentEvent& event, const QString& workId, const QString& turnId) {
    return event.targetWorkId == workId && !event.deliveryTurnId &&
           (!event.targetTurnId || *event.targetTurnId == turnId);
}

}  // namespace

qsizetype InMemoryWorkRepository::agentEventIndex(const QString& eventId) const {
    for (qsizetype i = 0; i < _agentEvents.size(); ++i) {
        if (_agentEvents[i].eventId == eventId)
            return i;
    }
    return -1;
}

QCoro::Task<AgentEvent> InMemoryWorkRepository::acceptAgentEvent(AgentEvent event,
                                                                 std::function<void()> validate) {
    if (const qsizetype kept = agentEventIndex(event.eventId); kept >= 0)
        co_return AgentEvent(_agentEvents[kept]);
    if (validate)
        validate();
    const auto sender = _memberships.constFind(event.senderWorkId);
    const auto target = _memberships.constFind(event.targetWorkId);
    const std::optional<WorkProjection> senderWork = projection(event.senderWorkId);
    const bool senderTurnKnown =
        senderWork &&
        std::any_of(senderWork->turns().begin(), senderWork->turns().end(),
                    [&](const WorkTurnProjection& turn) { return turn.id() == event.senderTurnId; });
    if (sender == _memberships.constEnd() || target == _memberships.constEnd() ||
        sender->rootWorkId != target->rootWorkId || !senderTurnKnown)
        throw StateError(QStringLiteral("Invalid agent event ownership"));
    event.acceptedOrder = nextAgentAcceptanceOrder();
    event.acceptedAt = QDateTime::fromMSecsSinceEpoch(_clock.now().toMSecsSinceEpoch(), Qt::UTC);
    event.recipientTurnId = event.targetTurnId;
    if (!event.recipientTurnId) {
        const std::optional<WorkProjection> targetWork = projection(event.targetWorkId);
        if (targetWork && !targetWork->turns().isEmpty())
            event.recipientTurnId = targetWork->turns().constLast().id();
    }
    event.deliveryTurnId.reset();
    event.deliveryCallId.reset();
    event.requestId.reset();
    event.responseId.reset();
    _agentEvents.append(event);
    co_return event;
}

QCoro::Task<QList<AgentEvent>> InMemoryWorkRepository::deliverAgentEvents(QString workId, QString turnId,
                                                                          std::optional<QString> callId,
                                                                          std::optional<QString> requestId,
                                                                          std::optional<qint64> limit) {
    Q_UNUSED(limit);
    requireActiveTreeTurn(workId, turnId);
    if (callId) {
        QList<AgentEvent> again;
        for (const AgentEvent& event : std::as_const(_agentEvents)) {
            if (event.targetWorkId == workId && event.deliveryTurnId == turnId &&
                event.deliveryCallId == callId)
                again.append(event);
        }
        if (!again.isEmpty())
            co_return again;
    }
    // As in the SQLite store: an event too large for any page is rejected, not cut, and not left
    // to hold back the events behind it.
    QList<AgentEvent> pending;
    for (AgentEvent& event : _agentEvents) {
        if (pending.size() == kInMemoryAgentEventsDeliveryRead)
            break;
        if (!inMemoryAgentEventsPendingFor(event, workId, turnId))
            continue;
        if (isOversizedAgentEvent(event))
            event.deliveryTurnId = kAgentEventOversizedDelivery;
        else
            pending.append(event);
    }
    const QDateTime now = _clock.now().toUTC();
    QList<AgentEvent> delivered;
    for (AgentEvent event : boundedAgentEventPage(pending)) {
        if (!callId) {
            auto append = appendCompletedTurnItem(workId, turnId, event.eventId,
                                                  JsonWriter::write(JsonValue(event.providerItem())), now);
            co_await std::move(append);
        }
        event.deliveryTurnId = turnId;
        event.deliveryCallId = callId;
        event.requestId = requestId;
        _agentEvents[agentEventIndex(event.eventId)] = event;
        delivered.append(std::move(event));
    }
    co_return delivered;
}

QCoro::Task<QList<AgentEvent>> InMemoryWorkRepository::pendingAgentEvents(QString workId, QString turnId,
                                                                          qint64 count) {
    Q_UNUSED(count);
    for (const AgentEvent& event : std::as_const(_agentEvents)) {
        if (inMemoryAgentEventsPendingFor(event, workId, turnId))
            co_return QList<AgentEvent>{event};
    }
    co_return QList<AgentEvent>{};
}

QCoro::Task<std::optional<AgentEvent>> InMemoryWorkRepository::loadAgentEvent(QString eventId) {
    const qsizetype index = agentEventIndex(eventId);
    co_return index < 0 ? std::nullopt : std::optional<AgentEvent>(_agentEvents[index]);
}

QCoro::Task<> InMemoryWorkRepository::completeAgentEventRequest(QString workId, QString turnId,
                                                                QString responseId) {
    for (AgentEvent& event : _agentEvents) {
        if (event.targetWorkId == workId && event.deliveryTurnId == turnId && !event.responseId)
            event.responseId = responseId;
    }
    co_return;
}

QCoro::Task<> InMemoryWorkRepository::interruptPendingAgentControls() {
    for (AgentEvent& event : _agentEvents) {
        if (!event.deliveryTurnId && inMemoryAgentEventsIsControl(event))
            event.deliveryTurnId = QStringLiteral("interrupted:restart");
    }
    co_return;
}

QCoro::Task<> InMemoryWorkRepository::recordAgentStop(AgentStopFact fact) {
    const bool kept = std::any_of(_stopFacts.begin(), _stopFacts.end(), [&](const AgentStopFact& f) {
        return f.workId == fact.workId && f.turnId == fact.turnId;
    });
    if (kept)
        co_return;
    _stopFacts.append(fact);
    for (AgentEvent& event : _agentEvents) {
        if (event.targetWorkId == fact.workId && event.rootTurnId == fact.rootTurnId &&
            !event.deliveryTurnId && inMemoryAgentEventsIsControl(event))
            event.deliveryTurnId = QStringLiteral("interrupted:") + fact.turnId;
    }
}

QCoro::Task<std::optional<AgentStopFact>> InMemoryWorkRepository::latestUserAgentStop(QString workId) {
    for (auto fact = _stopFacts.crbegin(); fact != _stopFacts.crend(); ++fact) {
        if (fact->workId == workId && fact->stopSource == u"user")
            co_return *fact;
    }
    co_return std::nullopt;
}

QCoro::Task<QList<WorkDelegationReceipt>> InMemoryWorkRepository::unreportedAgentResults() {
    QList<WorkDelegationReceipt> owed;
    for (const WorkDelegationReceipt& receipt : std::as_const(_delegations)) {
        if (owed.size() == kInMemoryAgentEventsResultLimit)
            break;
        if (agentEventIndex(QStringLiteral("result:") + receipt.delegationId) >= 0)
            continue;
        const std::optional<WorkProjection> child = projection(receipt.workId);
        if (!child)
            continue;
        const QList<WorkTurnProjection>& turns = child->turns();
        if (std::any_of(turns.begin(), turns.end(), [&](const WorkTurnProjection& turn) {
                return turn.id() == receipt.turnId && turn.status() != WorkTurnStatus::running;
            }))
            owed.append(receipt);
    }
    co_return owed;
}

QCoro::Task<QList<AgentEvent>> InMemoryWorkRepository::loadAgentProcessEvents(QString workId,
                                                                              QString turnId) {
    QList<AgentEvent> all;
    for (const AgentEvent& event : std::as_const(_agentEvents)) {
        if ((event.senderWorkId == workId && event.senderTurnId == turnId) ||
            (event.targetWorkId == workId && event.recipientTurnId == turnId))
            all.append(event);
    }
    for (const WorkDelegationReceipt& receipt : std::as_const(_delegations)) {
        if ((receipt.parentWorkId == workId && receipt.parentTurnId == turnId) ||
            (receipt.workId == workId && receipt.turnId == turnId))
            all.append(agentDelegationEvent(receipt));
    }
    std::sort(all.begin(), all.end(), compareAgentProcessEvents);
    co_return all;
}
