#pragma once

#include "ai_harness/adapters/storage/work_execution_repository_port.h"
#include "ai_harness/adapters/storage/work_turn_repository_port.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class AppClock;

// The agent's works while no signed-in partition is current: the same meaning as the
// SQLite store for the operations they share, kept in memory and gone with the app.
class InMemoryWorkRepository final : public WorkTurnRepositoryPort, public RequestRecoveryRepositoryPort {
public:
    explicit InMemoryWorkRepository(AppClock* clock = nullptr);

    QCoro::Task<WorkAdmissionReceipt> admitInput(WorkInputAdmission admission) override;
    QCoro::Task<std::optional<WorkAdmissionReceipt>> loadAdmissionReceipt(QString submissionId) override;
    QCoro::Task<> updateWorkMetadata(WorkAggregate work) override;
    QCoro::Task<std::optional<WorkAggregate>> loadAgentWork(QString workId) override;
    QCoro::Task<WorkTurnItemProjection> appendCompletedTurnItem(
        QString workId, QString turnId, QString itemId, QString itemJson, QDateTime completedAt,
        std::optional<std::chrono::milliseconds> reasoningDuration = std::nullopt) override;
    QCoro::Task<QList<WorkTurnItemProjection>> loadTurnItemsForReplay(QString workId,
                                                                      QString turnId) override;
    QCoro::Task<> finishTurn(QString workId, QString turnId, WorkTurnStatus status, QDateTime completedAt,
                             WorkTurnFinish finish = {}) override;
    QCoro::Task<QList<AcceptedWorkInput>> bindPendingInputs(QDateTime boundAt, QString requestId,
                                                            QString turnId, QString workId) override;
    QCoro::Task<> completeInputRequest(QString requestId, QString responseId, QString turnId,
                                       QString workId) override;
    QCoro::Task<QList<AcceptedWorkInput>> loadAcceptedInputs(QString turnId, QString workId) override;
    QCoro::Task<ProviderResponseUsageProjection> recordCompletedProviderResponseUsage(
        QString workId, QString turnId, ProviderResponseUsageProjection usage) override;

    QCoro::Task<std::optional<WorkProjection>> loadWorkProjection(QString workId) override;
    QCoro::Task<> recoverInterruptedRecords() override;
    QCoro::Task<bool> saveRequestRecovery(RequestRecoveryRecord record,
                                          std::optional<qint64> expectedRevision = std::nullopt) override;
    QCoro::Task<QList<RequestRecoveryRecord>> loadRequestRecoveries(QString turnId, QString workId) override;

    std::optional<WorkProjection> projection(const QString& workId) const;
    // Every work's aggregate in the order the works were created.
    QCoro::Task<QList<WorkAggregate>> loadAll();
    QCoro::Task<> clearPartition();

private:
    struct Membership {
        QString rootWorkId;
        std::optional<QString> parentWorkId;
        qint64 depth = 0;
    };

    // The work's one turn of that id; "Active input turn is stale" otherwise.
    const WorkTurnProjection& runningInputTurn(const QString& workId, const QString& turnId) const;
    void createWork(const WorkAggregate& work, const QDateTime& createdAt);
    void acceptTurn(const WorkAggregate& work, const QDateTime& acceptedAt, const QString& turnId,
                    const QString& message, const std::optional<WorkInputMessage>& userInput);
    void replaceTurn(const QString& workId, const WorkTurnProjection& turn);
    void forgetWork(const QString& workId);

    QList<QString> _workOrder;
    QHash<QString, WorkAggregate> _aggregates;
    QHash<QString, WorkProjection> _projections;
    QHash<QString, QDateTime> _creationTimes;
    QHash<QString, Membership> _memberships;
    QHash<QString, AcceptedWorkInput> _acceptedInputs;
    QHash<QString, WorkAdmissionReceipt> _receipts;
    QHash<QString, QString> _composerDrafts;
    // Request records by work, turn and request id, in the order they were first kept.
    QList<RequestRecoveryRecord> _requestRecoveries;
    AppClock& _clock;
};
