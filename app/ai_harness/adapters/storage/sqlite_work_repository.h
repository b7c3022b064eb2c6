#pragma once

#include "ai_harness/adapters/storage/work_turn_repository_port.h"
#include "ai_harness/core/work_execution_record.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class AppClock;
struct CapabilityExchangeDetails;
struct WorkCapabilityCallProjection;
enum class WorkCapabilityCallStatus;
enum class CapabilityWriteStageStatus;
class SqliteDatabase;
class SqliteStatement;

// The agent store of one partition (user, tenant and the file's client instance id) in
// one SQLite file that every user and tenant of the account shares. Every statement is
// confined to the partition; writes of several rows run in one transaction.
class SqliteWorkRepository final : public WorkTurnRepositoryPort {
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
    // Folds the call's write stages into the output as "write_stages".
    QCoro::Task<> completeCapabilityExchange(QString callId, QDateTime completedAt, QString output,
                                             WorkCapabilityCallStatus status, QString turnId, QString workId);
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

    // Provider exception records of a turn. Only redacted text is stored: members named
    // like secrets lose their values and texts lose credentials, whatever the caller sent.
    QCoro::Task<> appendProviderExceptionLog(QString workId, QString turnId, QString diagnosticJson);
    // A work's records in the order they were appended.
    QCoro::Task<QStringList> loadProviderExceptionLogs(QString workId);

    // 16 bytes of the system's secure random source as 32 lower-case hexadecimal digits.
    static QString secureIdentifier();
    // The stored milliseconds as a UTC time; StateError beyond 100,000,000 days from the epoch.
    static QDateTime dateTime(qint64 milliseconds);

    // A usage row read from `providerResponseUsageColumns()` starting at column `first`.
    static ProviderResponseUsageProjection providerResponseUsageFromRow(const SqliteStatement& s, int first);
    static const char* providerResponseUsageColumns();

private:
    SqliteWorkRepository(std::unique_ptr<SqliteDatabase> database, QString databasePath,
                         WorkStoragePartition partition, AppClock& clock);
    qint64 nowMs() const;

    std::unique_ptr<SqliteDatabase> _database;
    QString _databasePath;
    WorkStoragePartition _partition;
    AppClock& _clock;
};
