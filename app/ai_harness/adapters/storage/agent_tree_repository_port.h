#pragma once

#include "ai_harness/core/work_tree.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The mailbox between the works of one agent tree, as both the SQLite store and the in-memory
// store keep it.
class AgentEventRepositoryPort {
public:
    virtual ~AgentEventRepositoryPort() = default;

    // Accepted once: a repeat returns the stored event without calling `validate`.
    virtual QCoro::Task<AgentEvent> acceptAgentEvent(AgentEvent event,
                                                     std::function<void()> validate = {}) = 0;
    // A page of the turn's pending events, as turn items (no call id) or for one tool call (the
    // same call gets the same events again). `limit` is accepted and not used.
    virtual QCoro::Task<QList<AgentEvent>> deliverAgentEvents(QString workId, QString turnId,
                                                              std::optional<QString> callId = std::nullopt,
                                                              std::optional<QString> requestId = std::nullopt,
                                                              std::optional<qint64> limit = std::nullopt) = 0;
    // At most one event, whatever the count.
    virtual QCoro::Task<QList<AgentEvent>> pendingAgentEvents(QString workId, QString turnId,
                                                              qint64 count) = 0;
    virtual QCoro::Task<std::optional<AgentEvent>> loadAgentEvent(QString eventId) = 0;
    virtual QCoro::Task<> completeAgentEventRequest(QString workId, QString turnId, QString responseId) = 0;
    virtual QCoro::Task<> interruptPendingAgentControls() = 0;
    virtual QCoro::Task<> recordAgentStop(AgentStopFact fact) = 0;
    virtual QCoro::Task<std::optional<AgentStopFact>> latestUserAgentStop(QString workId) = 0;
    virtual QCoro::Task<QList<WorkDelegationReceipt>> unreportedAgentResults() = 0;
    virtual QCoro::Task<QList<AgentEvent>> loadAgentProcessEvents(QString workId, QString turnId) = 0;
};

// The shape of agent trees and the delegations that start child turns.
class WorkTreeRepositoryPort {
public:
    virtual ~WorkTreeRepositoryPort() = default;

    virtual QCoro::Task<std::optional<WorkTreeMembership>> loadWorkMembership(QString workId) = 0;
    // The receipt of the delegation, new or admitted already for the same call.
    virtual QCoro::Task<WorkDelegationReceipt> admitDelegation(WorkDelegationAdmission admission) = 0;
    virtual QCoro::Task<> setDelegationPhase(QString workId, QString turnId, WorkDelegationPhase phase,
                                             std::optional<QDateTime> startedAt = std::nullopt) = 0;
    // Every delegation under the turn, at any depth, whose child turn still runs, by acceptance order.
    virtual QCoro::Task<QList<WorkDelegationReceipt>> loadActiveDelegations(QString workId,
                                                                            QString turnId) = 0;
    virtual QCoro::Task<std::optional<WorkDelegationReceipt>> loadTurnDelegation(QString workId,
                                                                                 QString turnId) = 0;
    virtual QCoro::Task<std::optional<WorkDelegationReceipt>> loadDelegationReceipt(QString parentWorkId,
                                                                                    QString parentTurnId,
                                                                                    QString callId) = 0;

    // A page of `limit` (1 to 100) works below the work, or of its whole tree, newest first, with
    // the work's summary. ArgumentError for the limit, StateError "Work tree unavailable".
    virtual QCoro::Task<WorkTreePage> loadWorkTree(QString workId, qint64 limit,
                                                   std::optional<QString> cursor = std::nullopt,
                                                   bool entireTree = false) = 0;
    // Fifty direct children a page in the order they were first delegated; the size asked for
    // is not used.
    virtual QCoro::Task<WorkChildPage> loadWorkChildren(QString workId, qint64 pageSize = 50,
                                                        std::optional<QString> cursor = std::nullopt) = 0;
    // Removes a root work with every work below it and returns their ids. StateError "Only a
    // root Work tree can be deleted", or "An active Work tree cannot be deleted" while anything
    // of the tree runs; nothing is removed then.
    virtual QCoro::Task<QStringList> deleteWorkTree(QString workId) = 0;
};

// The delivery mark of an event too large for any page: it is never delivered (cut, the model
// would act on a part of it), and never left pending at the head of the mailbox.
extern const QString kAgentEventOversizedDelivery;
// Whether the event's projection alone passes the bound of a delivery page.
bool isOversizedAgentEvent(const AgentEvent& event);
