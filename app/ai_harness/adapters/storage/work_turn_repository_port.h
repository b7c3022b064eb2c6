#pragma once

#include "ai_harness/core/provider_usage.h"
#include "ai_harness/core/work_aggregate.h"
#include "ai_harness/core/work_input.h"
#include "ai_harness/core/work_projection.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

// How a finished turn ends: its answer, usage and checkpoint, and the work's new status.
struct WorkTurnFinish {
    std::optional<QString> finalItemId = {};
    std::optional<QString> errorCode = {};
    std::optional<QString> errorMessage = {};
    std::optional<WorkUsageProjection> usage = {};
    std::optional<ProviderTurnCheckpoint> providerCheckpoint = {};
    std::optional<WorkStatus> workStatus = {};
    std::optional<qint64> workRevision = {};
    std::optional<qint64> providerEpoch = {};
};

// The road of one request through the agent store, as both the SQLite store and the
// in-memory store serve it: admit an input (starting a turn), append the turn's items,
// finish the turn, and keep the work's metadata.
class WorkTurnRepositoryPort {
public:
    virtual ~WorkTurnRepositoryPort() = default;

    // Idempotent by submission id: a known id gives its first receipt and writes nothing.
    virtual QCoro::Task<WorkAdmissionReceipt> admitInput(WorkInputAdmission admission) = 0;
    virtual QCoro::Task<std::optional<WorkAdmissionReceipt>> loadAdmissionReceipt(QString submissionId) = 0;

    virtual QCoro::Task<> updateWorkMetadata(WorkAggregate work) = 0;
    virtual QCoro::Task<std::optional<WorkAggregate>> loadAgentWork(QString workId) = 0;

    // Appends to a running turn under the turn's next replay sequence.
    virtual QCoro::Task<WorkTurnItemProjection> appendCompletedTurnItem(
        QString workId, QString turnId, QString itemId, QString itemJson, QDateTime completedAt,
        std::optional<std::chrono::milliseconds> reasoningDuration = std::nullopt) = 0;
    // The turn's items in replay order, without deliveries that are still unanswered.
    virtual QCoro::Task<QList<WorkTurnItemProjection>> loadTurnItemsForReplay(QString workId,
                                                                              QString turnId) = 0;

    virtual QCoro::Task<> finishTurn(QString workId, QString turnId, WorkTurnStatus status,
                                     QDateTime completedAt, WorkTurnFinish finish = {}) = 0;

    // The work's read model with every turn, or none for an unknown work.
    virtual QCoro::Task<std::optional<WorkProjection>> loadWorkProjection(QString workId) = 0;
    // Fails every turn an ended run of the app left running (a persistent store spares turns
    // whose execution is to continue).
    virtual QCoro::Task<> recoverInterruptedRecords() = 0;

    // Hands the running turn's pending inputs to one model request: each becomes a turn item
    // under the next replay sequence and is bound to the request. Returns them in accept order.
    virtual QCoro::Task<QList<AcceptedWorkInput>> bindPendingInputs(QDateTime boundAt, QString requestId,
                                                                    QString turnId, QString workId) = 0;
    // The request's bound inputs reached the model; other inputs are left alone.
    virtual QCoro::Task<> completeInputRequest(QString requestId, QString responseId, QString turnId,
                                               QString workId) = 0;
    // Every accepted input of the turn, in any state, by accept sequence.
    virtual QCoro::Task<QList<AcceptedWorkInput>> loadAcceptedInputs(QString turnId, QString workId) = 0;

    // Counts one completed provider response once: a repeat gives the stored record, a repeat
    // with other token counts voids them, one with another identity is refused
    // (ProviderResponseUsageConflict).
    virtual QCoro::Task<ProviderResponseUsageProjection> recordCompletedProviderResponseUsage(
        QString workId, QString turnId, ProviderResponseUsageProjection usage) = 0;

    // Whether a finished turn's status and the work's resting status go together.
    static bool matchesTurnStatus(WorkTurnStatus turn, std::optional<WorkStatus> work);
};
