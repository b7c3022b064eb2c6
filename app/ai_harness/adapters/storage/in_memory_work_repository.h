#pragma once

#include "ai_harness/adapters/storage/agent_tree_repository_port.h"
#include "ai_harness/adapters/storage/work_execution_repository_port.h"
#include "ai_harness/adapters/storage/work_record_repository_port.h"
#include "ai_harness/adapters/storage/work_turn_repository_port.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class AppClock;

// The agent's works while no signed-in partition is current: the same meaning as the
// SQLite store for the operations they share, kept in memory and gone with the app.
class InMemoryWorkRepository final : public WorkTurnRepositoryPort,
                                     public RequestRecoveryRepositoryPort,
                                     public AgentEventRepositoryPort,
                                     public WorkTreeRepositoryPort,
                                     public WorkRecordRepositoryPort {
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

    QCoro::Task<AgentEvent> acceptAgentEvent(AgentEvent event, std::function<void()> validate = {}) override;
    QCoro::Task<QList<AgentEvent>> deliverAgentEvents(QString workId, QString turnId,
                                                      std::optional<QString> callId = std::nullopt,
                                                      std::optional<QString> requestId = std::nullopt,
                                                      std::optional<qint64> limit = std::nullopt) override;
    QCoro::Task<QList<AgentEvent>> pendingAgentEvents(QString workId, QString turnId, qint64 count) override;
    QCoro::Task<std::optional<AgentEvent>> loadAgentEvent(QString eventId) override;
    QCoro::Task<> completeAgentEventRequest(QString workId, QString turnId, QString responseId) override;
    // Every pending control: nothing here continues after a restart.
    QCoro::Task<> interruptPendingAgentControls() override;
    // Also interrupts the pending controls of the stopped branch addressed to the work.
    QCoro::Task<> recordAgentStop(AgentStopFact fact) override;
    QCoro::Task<std::optional<AgentStopFact>> latestUserAgentStop(QString workId) override;
    QCoro::Task<QList<WorkDelegationReceipt>> unreportedAgentResults() override;
    QCoro::Task<QList<AgentEvent>> loadAgentProcessEvents(QString workId, QString turnId) override;

    QCoro::Task<std::optional<WorkTreeMembership>> loadWorkMembership(QString workId) override;
    // Delegation ids are "delegation-" and the acceptance order; no execution record is kept.
    QCoro::Task<WorkDelegationReceipt> admitDelegation(WorkDelegationAdmission admission) override;
    QCoro::Task<> setDelegationPhase(QString workId, QString turnId, WorkDelegationPhase phase,
                                     std::optional<QDateTime> startedAt = std::nullopt) override;
    QCoro::Task<QList<WorkDelegationReceipt>> loadActiveDelegations(QString workId, QString turnId) override;
    QCoro::Task<std::optional<WorkDelegationReceipt>> loadTurnDelegation(QString workId,
                                                                         QString turnId) override;
    QCoro::Task<std::optional<WorkDelegationReceipt>> loadDelegationReceipt(QString parentWorkId,
                                                                            QString parentTurnId,
                                                                            QString callId) override;

    QCoro::Task<WorkTreePage> loadWorkTree(QString workId, qint64 limit,
                                           std::optional<QString> cursor = std::nullopt,
                                           bool entireTree = false) override;
    QCoro::Task<WorkChildPage> loadWorkChildren(QString workId, qint64 pageSize = 50,
                                                std::optional<QString> cursor = std::nullopt) override;
    // The request records of the removed turns stay.
    QCoro::Task<QStringList> deleteWorkTree(QString workId) override;
    // Records of root works; nothing here has unresolved writes or a coordinator work.
    QCoro::Task<WorkRecordPage> loadRecordPage(std::optional<QString> cursor = std::nullopt,
                                               qint64 pageSize = 20) override;
    QCoro::Task<std::optional<WorkRecord>> locateRecord(QString workId) override;
    QCoro::Task<WorkActivitySnapshot> loadWorkActivity(bool includeEntries) override;
    QCoro::Task<> markFinalRead(WorkFinalLocator locator) override;
    QCoro::Task<ContinuousWorkspacePreferences> loadContinuousPreferences() override;
    QCoro::Task<> saveContinuousPreferences(ContinuousWorkspacePreferences preferences) override;

    std::optional<WorkProjection> projection(const QString& workId) const;
    // Every work's aggregate in the order the works were created.
    QCoro::Task<QList<WorkAggregate>> loadAll();
    QCoro::Task<> clearPartition();

private:
    using TurnKey = QPair<QString, QString>;  // work id, turn id

    // The work's one turn of that id; "Active input turn is stale" otherwise.
    const WorkTurnProjection& runningInputTurn(const QString& workId, const QString& turnId) const;
    void createWork(const WorkAggregate& work, const QDateTime& createdAt);
    void acceptTurn(const WorkAggregate& work, const QDateTime& acceptedAt, const QString& turnId,
                    const QString& message, const std::optional<WorkInputMessage>& userInput);
    void replaceTurn(const QString& workId, const WorkTurnProjection& turn);
    void forgetWork(const QString& workId);

    // The work runs and its projection holds the turn, running.
    bool runningTreeTurn(const QString& workId, const QString& turnId) const;
    // "Delegating turn is not active" unless the turn runs and its delegation is not stopping.
    void requireActiveTreeTurn(const QString& workId, const QString& turnId) const;
    const WorkDelegationReceipt* turnDelegation(const QString& workId, const QString& turnId) const;
    // Every work below the given one, depth first in the order the works were made.
    QList<QString> descendants(const QString& workId) const;
    qint64 nextAgentAcceptanceOrder() const;
    qsizetype agentEventIndex(const QString& eventId) const;
    // A node of a tree page, or with the run start and completion of a children page.
    WorkTreeNode treeNode(const QString& workId, bool childPage) const;
    // The record of a work, its tree's state included or not.
    WorkRecord record(const QString& workId, bool includeDescendants = true) const;
    // Every root work's record, newest first, then by work id, greater first.
    QList<WorkRecord> records(bool includeDescendants = true) const;

    QList<QString> _workOrder;
    QHash<QString, WorkAggregate> _aggregates;
    QHash<QString, WorkProjection> _projections;
    QHash<QString, QDateTime> _creationTimes;
    QHash<QString, WorkTreeMembership> _memberships;
    // Events in the order of first acceptance (a delivered event keeps its place).
    QList<AgentEvent> _agentEvents;
    QList<AgentStopFact> _stopFacts;
    // Receipts in admission order, one per parent work, parent turn and call.
    QList<WorkDelegationReceipt> _delegations;
    QHash<TurnKey, WorkDelegationPhase> _delegationPhases;
    QHash<TurnKey, QDateTime> _delegationRunStarts;
    // The turn number of the last final answer read, by work.
    QHash<QString, qint64> _readMarks;
    ContinuousWorkspacePreferences _preferences;
    QHash<QString, AcceptedWorkInput> _acceptedInputs;
    QHash<QString, WorkAdmissionReceipt> _receipts;
    QHash<QString, QString> _composerDrafts;
    // Request records by work, turn and request id, in the order they were first kept.
    QList<RequestRecoveryRecord> _requestRecoveries;
    AppClock& _clock;
};
