#pragma once

#include "ai_harness/adapters/storage/agent_tree_repository_port.h"
#include "ai_harness/adapters/storage/work_execution_repository_port.h"
#include "ai_harness/adapters/storage/work_file_validation.h"
#include "ai_harness/adapters/storage/work_record_repository_port.h"
#include "ai_harness/adapters/storage/work_turn_repository_port.h"
#include "ai_harness/core/context_compaction.h"
#include "ai_harness/core/memory_document_reference.h"
#include "ai_harness/core/work_execution_record.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class SqliteWorkRepository;
class WorkFileService;
struct WorkFileMetadata;
struct CoordinatorWakeSchedule;
struct CoordinatorWorkState;
struct CapabilityExchangeDetails;
struct WorkCapabilityCallProjection;
enum class WorkCapabilityCallStatus;
enum class CapabilityWriteStageStatus;
struct WorkPrintAttempt;
enum class WorkPrintState;

// The one way the agent framework of a signed-in user in a tenant reaches its store. The
// first operation opens the store; operations started meanwhile share that opening, and
// a failed opening is tried again by the next operation. After close every operation
// fails with "AI storage is closed"; a closed facade is never reopened.
class ApplicationAiHarnessStorage final : public WorkTurnRepositoryPort,
                                          public WorkExecutionRepositoryPort,
                                          public RequestRecoveryRepositoryPort,
                                          public AgentEventRepositoryPort,
                                          public WorkTreeRepositoryPort,
                                          public WorkRecordRepositoryPort {
public:
    using Opener = std::function<QCoro::Task<std::unique_ptr<SqliteWorkRepository>>()>;

    // `sheetCount` is the spreadsheet reader's sheet count, with which generated workbooks are
    // checked; without it no workbook is accepted.
    ApplicationAiHarnessStorage(QString userId, QString tenantId, AppClock* clock = nullptr,
                                WorkbookSheetCount sheetCount = {});
    // Opens through the given step instead of the file under the local application-data folder.
    explicit ApplicationAiHarnessStorage(Opener opener, AppClock* clock = nullptr,
                                         WorkbookSheetCount sheetCount = {});
    // Close and await the closing first: pending operations refer to the facade.
    ~ApplicationAiHarnessStorage() override;
    ApplicationAiHarnessStorage(const ApplicationAiHarnessStorage&) = delete;
    ApplicationAiHarnessStorage& operator=(const ApplicationAiHarnessStorage&) = delete;

    // "LOCALAPPDATA"/TarnoMES/ai_harness/ai-harness.sqlite; creates the folder, readable by
    // its owner only. StateError "Windows local application-data path is unavailable".
    static QString databasePath();

    QFuture<void> close();
    bool isClosed() const { return _closed; }

    // The open store (opening it on first use). Operations forward to it.
    QFuture<SqliteWorkRepository*> store();
    QCoro::Task<WorkStoragePartition> storagePartition();
    // The generated-file service over "generated-files" beside the database, made once.
    QFuture<WorkFileService*> fileResults();

    // Forwarders: each waits for the store, so after close or a failed opening it fails
    // with that failure.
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
    QCoro::Task<> registerCapabilityCall(QString capabilityId, QString functionCallItemId,
                                         QString functionCallItemJson, qint64 schemaRevision,
                                         QDateTime startedAt, QString turnId, QString workId);
    QCoro::Task<> completeCapabilityExchange(QString callId, QDateTime completedAt, QString output,
                                             WorkCapabilityCallStatus status, QString turnId, QString workId,
                                             QList<MemoryDocumentReference> memoryDocumentReferences = {});
    QCoro::Task<std::optional<WorkCapabilityCallProjection>> loadCapabilityCall(QString callId,
                                                                                QString turnId,
                                                                                QString workId);
    QCoro::Task<CapabilityExchangeDetails> loadCapabilityExchangeDetails(QString callId, QString turnId,
                                                                         QString workId);
    QCoro::Task<QString> bindCapabilityContract(QString contractId, QString workId);
    QCoro::Task<qint64> reserveCapabilityReferenceOrdinal(QString referenceKind, QString workId);
    QCoro::Task<bool> claimCapabilityWrites(QString callId, QStringList identities, QString purpose,
                                            QString turnId, QString workId);
    QCoro::Task<> confirmCapabilityWrites(QString callId, QStringList identities, QString purpose,
                                          QString turnId, QString workId);
    QCoro::Task<> releaseCapabilityWrites(QString callId, QStringList identities, QString purpose,
                                          QString turnId, QString workId);
    QCoro::Task<> recordCapabilityWriteStage(QString callId, QString stage, CapabilityWriteStageStatus status,
                                             QString turnId, QString workId);
    QCoro::Task<> appendProviderExceptionLog(QString workId, QString turnId, QString diagnosticJson);
    QCoro::Task<QStringList> loadProviderExceptionLogs(QString workId);

    QCoro::Task<std::optional<WorkProjection>> loadWorkProjection(QString workId) override;
    // The store's recovery, then that of print attempts left open, then the clean-up of files.
    QCoro::Task<> recoverInterruptedRecords() override;
    // The store's start-up works after the clean-up of generated files.
    QCoro::Task<QList<WorkAggregate>> loadStartupWorks(QString coordinatorWorkId);
    QCoro::Task<bool> beginExecution(WorkExecutionRecord record) override;
    QCoro::Task<std::optional<WorkExecutionRecord>> acquireExecution(WorkExecutionRecord record,
                                                                     QString owner) override;
    QCoro::Task<bool> ownsExecution(WorkExecutionRecord record) override;
    QCoro::Task<std::optional<WorkExecutionRecord>> loadExecution(QString workId, QString turnId) override;
    QCoro::Task<QList<WorkExecutionRecord>> loadContinuingExecutions() override;
    QCoro::Task<QList<WorkTurnItemProjection>> loadExecutionItems(QString workId, QString turnId) override;
    QCoro::Task<bool> saveRequestRecovery(RequestRecoveryRecord record,
                                          std::optional<qint64> expectedRevision = std::nullopt) override;
    QCoro::Task<QList<RequestRecoveryRecord>> loadRequestRecoveries(QString turnId, QString workId) override;
    QCoro::Task<std::optional<CompactionCheckpoint>> loadActiveCompactionCheckpoint(QString workId);
    QCoro::Task<std::optional<CompactionAttempt>> loadCompactionAttempt(QString attemptId, QString workId);
    QCoro::Task<> beginCompactionAttempt(CompactionAttempt attempt);
    QCoro::Task<> failCompactionAttempt(QString attemptId, QString code, QString workId);
    QCoro::Task<> saveCompactionCandidate(CompactionCheckpoint checkpoint);
    QCoro::Task<CompactionCheckpoint> activateCompactionCandidate(
        QString attemptId, std::function<void()> guard, QString contractFingerprint,
        QString profileFingerprint, QString selectionFingerprint, QString workId);
    QCoro::Task<bool> hasDeferredCompaction(QString workId, QString turnId, qint64 parentGeneration);
    QCoro::Task<CompactionSourceSnapshot> captureCompactionSource(QString turnId, QString workId);
    QCoro::Task<QString> readCompactionSource(CompactionSourceAnchor anchor, CompactionSourceSnapshot source,
                                              QString workId);
    QCoro::Task<QSet<QPair<QString, QString>>> loadCompactionClaimedCalls(CompactionSourceSnapshot source,
                                                                          QString workId);
    QCoro::Task<QString> loadCompactionScopeFingerprint(QString workId);
    QCoro::Task<QString> loadCompactionSelectionFingerprint(QString workId);
    QCoro::Task<qint64> allocateProviderResponseSequence(QString turnId, QString workId);
    QCoro::Task<> saveFirstSkillCatalog(QString itemJson, QString turnId, QString workId);
    QCoro::Task<std::optional<QString>> loadSkillCatalogTurnId(QString workId);
    QCoro::Task<> saveFactoryContext(QString workId, QString turnId, WorkFactoryContext context);
    QCoro::Task<std::optional<WorkFactoryContext>> loadFactoryContext(QString workId);
    QCoro::Task<> saveWorkInputDraft(QString workId, JsonObject draft);
    QCoro::Task<std::optional<JsonObject>> loadWorkInputDraft(QString workId);
    QCoro::Task<WorkInputIdentity> introduceWorkInput(QString alias, QString kind, QString publicLocator,
                                                      QString workId);
    QCoro::Task<QList<WorkInputIdentity>> searchWorkInputs(qint64 page, QString search, QString workId);
    QCoro::Task<std::optional<QStringList>> clearOrdinaryWork();
    // Removes every work outside the coordinator's tree (all of them without a coordinator),
    // revokes their generated files (one announcement of all when every work went) and deletes
    // the files' bytes.
    QCoro::Task<> clearPartition();
    // After the recovery of interrupted records: every work of the partition, oldest first; the
    // generated files left for clean-up are deleted.
    QCoro::Task<QList<WorkAggregate>> loadAll();
    // A work's published file by its reference ("X1"), or none.
    QCoro::Task<std::optional<WorkFileMetadata>> loadPublishedWorkFile(QString workId, QString reference);
    QCoro::Task<> recoverPrintAttempts();
    QCoro::Task<WorkPrintAttempt> reservePrintAttempt(QString callId, QString fileDigest,
                                                      QString fileReference, QString printerDigest,
                                                      bool reprint, QString turnId, QString userInstruction,
                                                      QString workId);
    QCoro::Task<> updatePrintAttempt(WorkPrintAttempt attempt, WorkPrintState target);

    QCoro::Task<AgentEvent> acceptAgentEvent(AgentEvent event, std::function<void()> validate = {}) override;
    QCoro::Task<QList<AgentEvent>> deliverAgentEvents(QString workId, QString turnId,
                                                      std::optional<QString> callId = std::nullopt,
                                                      std::optional<QString> requestId = std::nullopt,
                                                      std::optional<qint64> limit = std::nullopt) override;
    QCoro::Task<QList<AgentEvent>> pendingAgentEvents(QString workId, QString turnId, qint64 count) override;
    QCoro::Task<std::optional<AgentEvent>> loadAgentEvent(QString eventId) override;
    QCoro::Task<> completeAgentEventRequest(QString workId, QString turnId, QString responseId) override;
    QCoro::Task<> interruptPendingAgentControls() override;
    QCoro::Task<> recordAgentStop(AgentStopFact fact) override;
    QCoro::Task<std::optional<AgentStopFact>> latestUserAgentStop(QString workId) override;
    QCoro::Task<QList<WorkDelegationReceipt>> unreportedAgentResults() override;
    QCoro::Task<QList<AgentEvent>> loadAgentProcessEvents(QString workId, QString turnId) override;

    QCoro::Task<std::optional<WorkTreeMembership>> loadWorkMembership(QString workId) override;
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
    // The ids of the removed works; their generated files are revoked (announced per work) and
    // their bytes deleted.
    QCoro::Task<QStringList> deleteWorkTree(QString workId) override;
    QCoro::Task<WorkRecordPage> loadRecordPage(std::optional<QString> cursor = std::nullopt,
                                               qint64 pageSize = 20) override;
    QCoro::Task<std::optional<WorkRecord>> locateRecord(QString workId) override;
    QCoro::Task<WorkActivitySnapshot> loadWorkActivity(bool includeEntries) override;
    QCoro::Task<> markFinalRead(WorkFinalLocator locator) override;
    QCoro::Task<ContinuousWorkspacePreferences> loadContinuousPreferences() override;
    QCoro::Task<> saveContinuousPreferences(ContinuousWorkspacePreferences preferences) override;

    QCoro::Task<std::optional<CoordinatorWorkState>> loadCoordinatorWork();
    QCoro::Task<std::optional<CoordinatorWorkState>> setCoordinatorWorkEnabled(
        std::function<WorkAggregate()> workFactory, bool enabled, QDateTime at, std::function<void()> guard);
    QCoro::Task<QStringList> loadCoordinatorWakeSources(QString workId, QString turnId);
    QCoro::Task<bool> saveCoordinatorSchedule(bool reschedule, CoordinatorWakeSchedule schedule,
                                              std::function<void()> guard, QString workId);
    QCoro::Task<bool> cancelCoordinatorSchedule(QString scheduleId, std::function<void()> guard,
                                                QString workId);
    QCoro::Task<QList<CoordinatorWakeSchedule>> loadCoordinatorSchedules(QString workId);

    // After the user's confirmation: closes the facade and moves a physically damaged file
    // aside. False, touching nothing, for any other failure.
    QCoro::Task<bool> deleteConfirmedPhysicalCorruption(std::exception_ptr error, bool confirmed = true);

private:
    QCoro::Task<SqliteWorkRepository*> openDelegate();
    QCoro::Task<> closeDelegate();
    QCoro::Task<WorkFileService*> openFileService();
    QCoro::Task<> recoverFiles();

    Opener _opener;
    AppClock& _clock;
    std::optional<QFuture<SqliteWorkRepository*>> _openTask;
    bool _openFailed = false;
    std::unique_ptr<SqliteWorkRepository> _store;
    bool _closed = false;
    std::optional<QFuture<void>> _closeTask;
    WorkbookSheetCount _sheetCount;
    std::optional<QFuture<WorkFileService*>> _fileServiceTask;
    bool _fileServiceFailed = false;
    std::unique_ptr<WorkFileService> _fileService;
};
