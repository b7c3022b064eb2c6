#pragma once

#include "ai_harness/adapters/storage/agent_tree_repository_port.h"
#include "ai_harness/adapters/storage/work_execution_repository_port.h"
#include "ai_harness/adapters/storage/work_record_repository_port.h"
#include "ai_harness/adapters/storage/work_turn_repository_port.h"
#include "ai_harness/core/context_compaction.h"
#include "ai_harness/core/memory_document_reference.h"
#include "ai_harness/core/request_recovery_record.h"
#include "ai_harness/core/work_execution_record.h"

#include <QCoroTask>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class AppClock;
class ExecutionLockTable;
struct CoordinatorWakeSchedule;
struct CoordinatorWorkState;
struct CapabilityExchangeDetails;
struct WorkCapabilityCallProjection;
enum class WorkCapabilityCallStatus;
struct WorkFileMetadata;
struct WorkFileOwner;
enum class WorkFileFormat;
struct WorkPrintAttempt;
enum class WorkPrintState;
enum class CapabilityWriteStageStatus;
class SqliteDatabase;
class SqliteStatement;
class SqliteConnection;

// The agent store of one partition (user, tenant and the file's client instance id) in
// one SQLite file that every user and tenant of the account shares. Every statement is
// confined to the partition; writes of several rows run in one transaction.
class SqliteWorkRepository final : public WorkTurnRepositoryPort,
                                   public WorkExecutionRepositoryPort,
                                   public RequestRecoveryRepositoryPort,
                                   public AgentEventRepositoryPort,
                                   public WorkTreeRepositoryPort,
                                   public WorkRecordRepositoryPort {
public:
    // Opens (creating or upgrading) the file, then reads or makes the file's client
    // instance id. The only way to obtain a repository.
    static QCoro::Task<std::unique_ptr<SqliteWorkRepository>> openApplicationPartition(
        QString databasePath, QString userId, QString tenantId, AppClock* clock = nullptr);
    ~SqliteWorkRepository() override;
    SqliteWorkRepository(const SqliteWorkRepository&) = delete;
    SqliteWorkRepository& operator=(const SqliteWorkRepository&) = delete;

    const QString& databasePath() const { return _databasePath; }
    const WorkStoragePartition& partition() const { return _partition; }
    QCoro::Task<> close();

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

    // The durable record of a model function call: registered "calling" with its
    // function-call item, then settled once with its output item.
    QCoro::Task<> registerCapabilityCall(QString capabilityId, QString functionCallItemId,
                                         QString functionCallItemJson, qint64 schemaRevision,
                                         QDateTime startedAt, QString turnId, QString workId);
    // Folds the call's write stages into the output as "write_stages", publishes its files (their
    // guards are awaited inside the transaction) and keeps the memory documents the published
    // output really shows.
    QCoro::Task<> completeCapabilityExchange(QString callId, QDateTime completedAt, QString output,
                                             WorkCapabilityCallStatus status, QString turnId, QString workId,
                                             QList<MemoryDocumentReference> memoryDocumentReferences = {});
    QCoro::Task<std::optional<WorkCapabilityCallProjection>> loadCapabilityCall(QString callId,
                                                                                QString turnId,
                                                                                QString workId);
    QCoro::Task<CapabilityExchangeDetails> loadCapabilityExchangeDetails(QString callId, QString turnId,
                                                                         QString workId);
    // The first contract bound to the work, for ever.
    QCoro::Task<QString> bindCapabilityContract(QString contractId, QString workId);
    // The next ordinal of a one-letter reference kind in the work, from 1.
    QCoro::Task<qint64> reserveCapabilityReferenceOrdinal(QString referenceKind, QString workId);

    // Write claims of a running call: one write identity (64 lower-case hex digits) per
    // purpose and work at a time. False when any identity is held already; nothing is then
    // claimed. Confirmed claims of calls that succeeded are dropped first.
    QCoro::Task<bool> claimCapabilityWrites(QString callId, QStringList identities, QString purpose,
                                            QString turnId, QString workId);
    QCoro::Task<> confirmCapabilityWrites(QString callId, QStringList identities, QString purpose,
                                          QString turnId, QString workId);
    QCoro::Task<> releaseCapabilityWrites(QString callId, QStringList identities, QString purpose,
                                          QString turnId, QString workId);
    // How far one step of a running call got; a stage only moves forward.
    QCoro::Task<> recordCapabilityWriteStage(QString callId, QString stage, CapabilityWriteStageStatus status,
                                             QString turnId, QString workId);

    // The work's read model, or none for a work the partition lacks; WorkProjectionCorruption
    // when the stored history does not hold together. Read in one transaction.
    QCoro::Task<std::optional<WorkProjection>> loadWorkProjection(QString workId) override;
    // After the start-up recovery: every top-level work, every work of other trees, and the
    // coordinator's children that are still active, oldest first.
    QCoro::Task<QList<WorkAggregate>> loadStartupWorks(QString coordinatorWorkId);
    // After the start-up recovery: every work of the partition, oldest first.
    QCoro::Task<QList<WorkAggregate>> loadAll();

    // Execution lease and ownership. The lease is an exclusive lock file per database and
    // partition, shared by the stores of this process and held until close; another process
    // of the partition can then neither begin nor take over executions (false / none).
    QCoro::Task<bool> beginExecution(WorkExecutionRecord record) override;
    QCoro::Task<bool> ownsExecution(WorkExecutionRecord record) override;
    // With the budget raised to what the turn's agent tree is seen to have spent.
    QCoro::Task<std::optional<WorkExecutionRecord>> loadExecution(QString workId, QString turnId) override;
    // Root executions before their children; a damaged one quarantines its work instead.
    QCoro::Task<QList<WorkExecutionRecord>> loadContinuingExecutions() override;
    // Compare-and-set on the record's owner and generation; settles the former owner's calls
    // and moves the turn's request records to a new generation. None when the takeover lost.
    QCoro::Task<std::optional<WorkExecutionRecord>> acquireExecution(WorkExecutionRecord record,
                                                                     QString owner) override;
    QCoro::Task<QList<WorkTurnItemProjection>> loadExecutionItems(QString workId, QString turnId) override;
    // Fails what an ended run of the app left running without a continuing execution.
    QCoro::Task<> recoverInterruptedRecords() override;
    QString executionLockPath() const;

    // Request recovery records: created at revision 0, then replaced only by their successor.
    QCoro::Task<bool> saveRequestRecovery(RequestRecoveryRecord record,
                                          std::optional<qint64> expectedRevision = std::nullopt) override;
    QCoro::Task<QList<RequestRecoveryRecord>> loadRequestRecoveries(QString turnId, QString workId) override;
    // Settles a turn's request records inside the caller's transaction when the turn ends.
    static void finishRequestRecoveriesIn(SqliteConnection& c, const WorkStoragePartition& p,
                                          const QString& workId, const QString& turnId, bool appInterrupted,
                                          bool succeeded);

    // Context compaction. An attempt is stored "pending" for the work's newest running turn, its
    // summary saved as "candidate" and then made the checkpoint in force (generation + 1); every
    // step first captures the covered history again and refuses with a CompactionConflict when it
    // is no longer the source the summary was made from.
    QCoro::Task<> beginCompactionAttempt(CompactionAttempt attempt);
    QCoro::Task<> saveCompactionCandidate(CompactionCheckpoint checkpoint);
    // Idempotent for the checkpoint in force. `guard` runs after the writes, inside the
    // transaction; its failure rolls them back.
    QCoro::Task<CompactionCheckpoint> activateCompactionCandidate(
        QString attemptId, std::function<void()> guard, QString contractFingerprint,
        QString profileFingerprint, QString selectionFingerprint, QString workId);
    // `code` is 1 to 120 of [a-z0-9_].
    QCoro::Task<> failCompactionAttempt(QString attemptId, QString code, QString workId);
    QCoro::Task<std::optional<CompactionAttempt>> loadCompactionAttempt(QString attemptId, QString workId);
    // None at generation 0; CompactionSourceCorruption when the checkpoint in force no longer proves
    // what it summarises. A busy or failing database is reported as such.
    QCoro::Task<std::optional<CompactionCheckpoint>> loadActiveCompactionCheckpoint(QString workId);
    QCoro::Task<QString> loadCompactionSelectionFingerprint(QString workId);
    QCoro::Task<QString> loadCompactionScopeFingerprint(QString workId);
    // Whether the turn already tried a compaction on that generation.
    QCoro::Task<bool> hasDeferredCompaction(QString workId, QString turnId, qint64 parentGeneration);
    // The work's history up to and including the turn: its user inputs and replayable items with
    // the hashes of their stored texts, and one hash over them and the covered calls and claims.
    QCoro::Task<CompactionSourceSnapshot> captureCompactionSource(QString turnId, QString workId);
    // One anchored text, after checking that the source still holds.
    QCoro::Task<QString> readCompactionSource(CompactionSourceAnchor anchor, CompactionSourceSnapshot source,
                                              QString workId);
    // (turn id, call id) of the calls inside the source that hold write claims.
    QCoro::Task<QSet<QPair<QString, QString>>> loadCompactionClaimedCalls(CompactionSourceSnapshot source,
                                                                          QString workId);

    // The turn's next response sequence, from 1, never handed out twice; CompactionConflict
    // "turn_not_running" for a turn that is not running.
    QCoro::Task<qint64> allocateProviderResponseSequence(QString turnId, QString workId);

    // The skill catalogue is shown once per work: the first running turn to store it owns it.
    QCoro::Task<> saveFirstSkillCatalog(QString itemJson, QString turnId, QString workId);
    QCoro::Task<std::optional<QString>> loadSkillCatalogTurnId(QString workId);
    // The latest factory-notes observation of a work, replacing the previous one.
    QCoro::Task<> saveFactoryContext(QString workId, QString turnId, WorkFactoryContext context);
    QCoro::Task<std::optional<WorkFactoryContext>> loadFactoryContext(QString workId);

    // The mailbox of an agent tree. An event is accepted once (a repeat returns the stored one
    // without calling `validate`), in the acceptance order it shares with delegations.
    QCoro::Task<AgentEvent> acceptAgentEvent(AgentEvent event, std::function<void()> validate = {}) override;
    // Takes the turn's pending events (a page of at most 32) for a model request (as turn
    // items) or for a tool call (the same call gets the same events again).
    QCoro::Task<QList<AgentEvent>> deliverAgentEvents(QString workId, QString turnId,
                                                      std::optional<QString> callId = std::nullopt,
                                                      std::optional<QString> requestId = std::nullopt,
                                                      std::optional<qint64> limit = std::nullopt) override;
    // At most one event, whatever the count.
    QCoro::Task<QList<AgentEvent>> pendingAgentEvents(QString workId, QString turnId, qint64 count) override;
    QCoro::Task<std::optional<AgentEvent>> loadAgentEvent(QString eventId) override;
    QCoro::Task<> completeAgentEventRequest(QString workId, QString turnId, QString responseId) override;
    // After a restart: pending messages and follow-ups of works without a continuing execution.
    QCoro::Task<> interruptPendingAgentControls() override;
    // The first fact of a turn stays.
    QCoro::Task<> recordAgentStop(AgentStopFact fact) override;
    QCoro::Task<std::optional<AgentStopFact>> latestUserAgentStop(QString workId) override;
    // Delegations whose child turn ended and whose "result:" event was not sent yet (100 at most).
    QCoro::Task<QList<WorkDelegationReceipt>> unreportedAgentResults() override;
    // What a turn sent and received, its delegations included, in display order.
    QCoro::Task<QList<AgentEvent>> loadAgentProcessEvents(QString workId, QString turnId) override;

    // The agent tree. A delegation starts one turn of a child work; admitting the same call again
    // returns the first receipt. A failed admission leaves nothing behind.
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
    // Marks the tree's generated files for clean-up; file rows and print attempts stay.
    QCoro::Task<QStringList> deleteWorkTree(QString workId) override;
    // "Delegating turn is not active" unless the work runs unarchived, the turn runs and the
    // turn's own delegation is not stopping.
    static void requireActiveTreeTurnIn(SqliteConnection& c, const WorkStoragePartition& p,
                                        const QString& workId, const QString& turnId);
    static std::optional<WorkTreeMembership> membershipIn(SqliteConnection& c, const WorkStoragePartition& p,
                                                          const QString& workId);
    // One more than the largest acceptance order of the partition's delegations and events.
    static qint64 nextAgentAcceptanceOrderIn(SqliteConnection& c, const WorkStoragePartition& p);

    // The partition's one coordinator work, made the first time it is switched on; afterwards
    // only its enabled flag changes. None when it never existed.
    QCoro::Task<std::optional<CoordinatorWorkState>> loadCoordinatorWork();
    // `guard` runs before the first read and after the last write, inside the transaction.
    QCoro::Task<std::optional<CoordinatorWorkState>> setCoordinatorWorkEnabled(
        std::function<WorkAggregate()> workFactory, bool enabled, QDateTime at, std::function<void()> guard);
    // The wake sources input admission recorded for the turn, empty for a turn no wake started.
    QCoro::Task<QStringList> loadCoordinatorWakeSources(QString workId, QString turnId);
    // Creates a schedule, or with `reschedule` replaces one (revision + 1); false when there was
    // none to replace. Only the coordinator work has schedules.
    QCoro::Task<bool> saveCoordinatorSchedule(bool reschedule, CoordinatorWakeSchedule schedule,
                                              std::function<void()> guard, QString workId);
    QCoro::Task<bool> cancelCoordinatorSchedule(QString scheduleId, std::function<void()> guard,
                                                QString workId);
    // By next due time, then schedule id.
    QCoro::Task<QList<CoordinatorWakeSchedule>> loadCoordinatorSchedules(QString workId);

    // The composer's unsent structured input of a work ("@new" before the work exists).
    QCoro::Task<> saveWorkInputDraft(QString workId, JsonObject draft);
    QCoro::Task<std::optional<JsonObject>> loadWorkInputDraft(QString workId);
    // The work's identity of an object, registered on first mention: "I1", "I2", ... per work,
    // alias ordinals counted per kind.
    QCoro::Task<WorkInputIdentity> introduceWorkInput(QString alias, QString kind, QString publicLocator,
                                                      QString workId);
    // Twenty identities a page, in registration order, by locator (ignoring case) or alias+ordinal.
    QCoro::Task<QList<WorkInputIdentity>> searchWorkInputs(qint64 page, QString search, QString workId);

    // Removes every work outside the coordinator's tree and marks their files for clean-up.
    // The removed work ids, or none when the partition has no coordinator (all works went).
    QCoro::Task<std::optional<QStringList>> clearOrdinaryWork();

    // The workspace's records: root works other than the coordinator's, with their tree's state.
    QCoro::Task<WorkRecordPage> loadRecordPage(std::optional<QString> cursor = std::nullopt,
                                               qint64 pageSize = 20) override;
    // The coordinator's work too.
    QCoro::Task<std::optional<WorkRecord>> locateRecord(QString workId) override;
    // Summary and entries read in one transaction, so they agree.
    QCoro::Task<WorkActivitySnapshot> loadWorkActivity(bool includeEntries) override;
    QCoro::Task<> markFinalRead(WorkFinalLocator locator) override;
    QCoro::Task<ContinuousWorkspacePreferences> loadContinuousPreferences() override;
    QCoro::Task<> saveContinuousPreferences(ContinuousWorkspacePreferences preferences) override;

    // Provider exception records of a turn. Only redacted text is stored: members named
    // like secrets lose their values and texts lose credentials, whatever the caller sent.
    QCoro::Task<> appendProviderExceptionLog(QString workId, QString turnId, QString diagnosticJson);
    // A work's records in the order they were appended.
    QCoro::Task<QStringList> loadProviderExceptionLogs(QString workId);

    // 16 bytes of the system's secure random source as 32 lower-case hexadecimal digits.
    static QString secureIdentifier();
    // The stored milliseconds as a UTC time; StateError beyond 100,000,000 days from the epoch.
    static QDateTime dateTime(qint64 milliseconds);
    // A statement of the partition: parameters 1 to 3 are bound to its user, tenant and client
    // instance, as every statement's WHERE clause starts.
    static SqliteStatement partitionStatement(SqliteConnection& c, const WorkStoragePartition& p,
                                              const char* sql);
    static SqliteStatement partitionStatement(SqliteConnection& c, const WorkStoragePartition& p,
                                              const QByteArray& sql);

    // Row readers shared by the theme files. The work row's columns: work_id, objective, title,
    // status, error_code, error_message, archived, revision, provider_epoch and the five selection
    // columns from selection_offering_id on, in the table's order.
    static WorkAggregate normalizedWorkFromRow(const SqliteStatement& s);
    // item_id, replay_sequence, item_json, memory_document_references_json, completed_at,
    // reasoning_duration_ms.
    static WorkTurnItemProjection turnItemFromRow(const SqliteStatement& s);
    // A delegation row read in the column order delegation id, parent work, parent turn, call,
    // work, turn, root work, root turn, control basis, accepted order, accepted at.
    static WorkDelegationReceipt delegationReceiptFromRow(const SqliteStatement& s);
    // Inserts a work row inside the caller's transaction, a root without a membership.
    static void createWorkIn(SqliteConnection& c, const WorkStoragePartition& p, const WorkAggregate& work,
                             qint64 createdAtMs, const std::optional<WorkTreeMembership>& membership = {});
    // Starts the work's next turn with a user message: the work must rest, have no running turn
    // and not have changed meanwhile.
    static void startTurnIn(SqliteConnection& c, const WorkStoragePartition& p, qint64 acceptedAtMs,
                            const QString& turnId, const QString& message, const QString& workId);
    static QList<AcceptedWorkInput> acceptedInputsIn(SqliteConnection& c, const WorkStoragePartition& p,
                                                     const QString& workId, const QString& turnId);

    // The one commit of a call's output inside the caller's transaction: writes the output item
    // (with the call's write stages folded in) and settles the call that must still be calling.
    static void commitCapabilityOutputIn(SqliteConnection& c, const WorkStoragePartition& p,
                                         const QString& callId, qint64 completedAtMs, const QString& output,
                                         WorkCapabilityCallStatus status, const QString& turnId,
                                         const QString& workId,
                                         const QList<MemoryDocumentReference>& memoryDocumentReferences = {});

    // The call's generated files settled inside its commit: published with their receipts under
    // "files" when it succeeded (all bytes must be ready), else marked for clean-up. Returns the
    // output to store.
    static QString settleWorkFilesIn(SqliteConnection& c, const WorkStoragePartition& p,
                                     const QString& callId, const QString& output,
                                     WorkCapabilityCallStatus status, const QString& turnId,
                                     const QString& workId);
    // "File owner is no longer active" unless the call is still calling in a running turn.
    static void requireFileCallIn(SqliteConnection& c, const WorkStoragePartition& p, const QString& workId,
                                  const QString& turnId, const QString& callId);
    // A print handed to the printing system ends with its call: a success the printer reported
    // stands only for a call that succeeded.
    static void settlePrintIn(SqliteConnection& c, const WorkStoragePartition& p, const QString& workId,
                              const QString& turnId, const QString& callId, WorkCapabilityCallStatus status);
    // Files of calls that no longer run are marked for clean-up; returns every file to clean up
    // or cleaned already.
    QCoro::Task<QList<WorkFileMetadata>> recoverWorkFiles();

    // The rows of generated files, for the file service. A file is reserved for a call that is
    // still calling in a running turn ("X" + the work's next file number, a fresh storage key),
    // its bytes marked ready once written and read back, and abandoned to clean-up on failure.
    // The guard of a reserved file is awaited when its call's success is committed, while the
    // completion holds the store's transaction: it must not wait for the store itself.
    using FileGuard = std::function<QCoro::Task<>()>;
    QCoro::Task<WorkFileMetadata> reserveFile(WorkFileOwner owner, WorkFileFormat format, QString displayName,
                                              qint64 byteCount, QString digest, FileGuard guard);
    QCoro::Task<> readyFile(WorkFileMetadata file);
    QCoro::Task<> abandonFile(WorkFileMetadata file);
    QCoro::Task<std::optional<WorkFileMetadata>> findFile(WorkFileOwner owner);
    // A published file of a work that still exists.
    QCoro::Task<std::optional<WorkFileMetadata>> publishedFile(QString workId, QString reference);
    QCoro::Task<> cleanedFile(WorkFileMetadata file);
    static QStringList publishedFileKeysIn(SqliteConnection& c, const WorkStoragePartition& p,
                                           const QString& workId, const QString& turnId,
                                           const QString& callId);
    // After a restart: a reserved print was never submitted, a submitting one is unknown.
    QCoro::Task<> recoverPrintAttempts();
    // Whether the call may hand the file to the printer: only on the user's own print request in
    // the running turn, and never twice for one file and printer of the work unless the user asks
    // to print again in a later turn. Only a newly created attempt has maySubmit; an earlier one is
    // returned instead. CapabilityFailure "invalid_arguments" when the user did not ask.
    QCoro::Task<WorkPrintAttempt> reservePrintAttempt(QString callId, QString fileDigest,
                                                      QString fileReference, QString printerDigest,
                                                      bool reprint, QString turnId, QString userInstruction,
                                                      QString workId);
    // reserved -> submitting -> (success reported) / notSubmitted / unknown; "Print state
    // conflict" for any other step.
    QCoro::Task<> updatePrintAttempt(WorkPrintAttempt attempt, WorkPrintState target);

    // A usage row read from `providerResponseUsageColumns()` starting at column `first`.
    static ProviderResponseUsageProjection providerResponseUsageFromRow(const SqliteStatement& s, int first);
    static const char* providerResponseUsageColumns();

private:
    SqliteWorkRepository(std::unique_ptr<SqliteDatabase> database, QString databasePath,
                         WorkStoragePartition partition, AppClock& clock);
    qint64 nowMs() const;
    bool holdExecutionLease();
    void releaseExecutionLease();
    QCoro::Task<> quarantineExecution(QString workId);

    std::unique_ptr<SqliteDatabase> _database;
    QString _databasePath;
    WorkStoragePartition _partition;
    AppClock& _clock;
    std::optional<QString> _leaseKey;
    ExecutionLockTable* _leaseTable = nullptr;  // the app scope's, which outlives the store
    // Storage key -> the check that the file's producing call is still current.
    QHash<QString, FileGuard> _fileGuards;
};
