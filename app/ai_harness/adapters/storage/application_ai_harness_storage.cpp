#include "ai_harness/adapters/storage/application_ai_harness_storage.h"

#include "ai_harness/adapters/storage/ai_harness_database_recovery.h"
#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/adapters/storage/work_file_service.h"
#include "ai_harness/core/capability_call_claim.h"
#include "ai_harness/core/coordinator_schedule.h"
#include "ai_harness/core/coordinator_wake_schedule.h"
#include "ai_harness/core/work_records.h"
#include "ai_harness/core/work_tree.h"
#include "utils/app_clock.h"
#include "utils/async.h"
#include "utils/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString applicationAiHarnessStorageClosedMessage() {
    return QStringLiteral("AI storage is closed");
}

}  // namespace

ApplicationAiHarnessStorage::ApplicationAiHarnessStorage(QString userId, QString tenantId, AppClock* clock,
                                                         WorkbookSheetCount sheetCount)
    : _clock(clock ? *clock : AppClock::system()), _sheetCount(std::move(sheetCount)) {
    _opener = [userId = std::move(userId), tenantId = std::move(tenantId), clock]() {
        return SqliteWorkRepository::openApplicationPartition(databasePath(), userId, tenantId, clock);
    };
}

ApplicationAiHarnessStorage::ApplicationAiHarnessStorage(Opener opener, AppClock* clock,
                                                         WorkbookSheetCount sheetCount)
    : _opener(std::move(opener))
    , _clock(clock ? *clock : AppClock::system())
    , _sheetCount(std::move(sheetCount)) {}

ApplicationAiHarnessStorage::~ApplicationAiHarnessStorage() = default;

QString ApplicationAiHarnessStorage::databasePath() {
    const QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        throw StateError(QStringLiteral("Windows local application-data path is unavailable"));
    const QString folder = QDir(base).filePath(QStringLiteral("TarnoMES/ai_harness"));
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Could not create the agent store folder"));
    // Every user's and tenant's agent history of the account lives here.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("ai-harness.sqlite")));
}

QFuture<SqliteWorkRepository*> ApplicationAiHarnessStorage::store() {
    if (_closed)
        return failedFuture<SqliteWorkRepository*>(
            std::make_exception_ptr(StateError(applicationAiHarnessStorageClosedMessage())));
    if (_openTask)
        return *_openTask;
    _openFailed = false;
    QFuture<SqliteWorkRepository*> opening = shareTask(openDelegate());
    // An opening that failed at once has already cleared itself; the next call opens again.
    if (!_openFailed)
        _openTask = opening;
    return opening;
}

QCoro::Task<SqliteWorkRepository*> ApplicationAiHarnessStorage::openDelegate() {
    try {
        Opener opener = _opener;
        std::unique_ptr<SqliteWorkRepository> opened = co_await opener();
        _store = std::move(opened);
    } catch (...) {
        _openFailed = true;
        _openTask.reset();
        throw;
    }
    // The store stays in its field so that the closing closes it.
    if (_closed)
        throw StateError(applicationAiHarnessStorageClosedMessage());
    co_return _store.get();
}

QFuture<void> ApplicationAiHarnessStorage::close() {
    _closed = true;
    if (!_closeTask)
        _closeTask = shareTask(closeDelegate());
    return *_closeTask;
}

QCoro::Task<> ApplicationAiHarnessStorage::closeDelegate() {
    // The file service first: its guards and passes refer to the store.
    if (_fileServiceTask) {
        try {
            QFuture<WorkFileService*> pending = *_fileServiceTask;
            co_await pending;
        } catch (...) {
            // A service that never came leaves nothing to close.
        }
    }
    if (_fileService)
        _fileService->close();
    if (!_store && _openTask) {
        try {
            QFuture<SqliteWorkRepository*> pending = *_openTask;
            co_await pending;
        } catch (...) {
            // A failed opening leaves nothing to close.
        }
    }
    if (_store)
        co_await _store->close();
}

QFuture<WorkFileService*> ApplicationAiHarnessStorage::fileResults() {
    if (_fileServiceTask)
        return *_fileServiceTask;
    _fileServiceFailed = false;
    QFuture<WorkFileService*> opening = shareTask(openFileService());
    if (!_fileServiceFailed)
        _fileServiceTask = opening;
    return opening;
}

QCoro::Task<WorkFileService*> ApplicationAiHarnessStorage::openFileService() {
    try {
        SqliteWorkRepository* repository = co_await store();
        if (!_fileService) {
            const QString root =
                QFileInfo(repository->databasePath()).dir().filePath(QStringLiteral("generated-files"));
            _fileService = std::make_unique<WorkFileService>(root, *repository, _sheetCount);
        }
        if (_closed) {
            _fileService->close();
            throw StateError(applicationAiHarnessStorageClosedMessage());
        }
        co_return _fileService.get();
    } catch (...) {
        _fileServiceFailed = true;
        _fileServiceTask.reset();
        throw;
    }
}

QCoro::Task<> ApplicationAiHarnessStorage::recoverFiles() {
    QFuture<WorkFileService*> opening = fileResults();
    WorkFileService* service = co_await opening;
    co_await service->recover();
}

QCoro::Task<std::optional<WorkFileMetadata>> ApplicationAiHarnessStorage::loadPublishedWorkFile(
    QString workId, QString reference) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->publishedFile(std::move(workId), std::move(reference));
}

QCoro::Task<WorkStoragePartition> ApplicationAiHarnessStorage::storagePartition() {
    SqliteWorkRepository* repository = co_await store();
    co_return repository->partition();
}

QCoro::Task<bool> ApplicationAiHarnessStorage::deleteConfirmedPhysicalCorruption(std::exception_ptr error,
                                                                                 bool confirmed) {
    Q_UNUSED(confirmed);
    AiHarnessDatabaseRecovery recovery(
        databasePath(), [this]() -> QCoro::Task<> { co_await close(); }, &_clock);
    co_return co_await recovery.deleteConfirmedPhysicalCorruption(error);
}

QCoro::Task<WorkAdmissionReceipt> ApplicationAiHarnessStorage::admitInput(WorkInputAdmission admission) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->admitInput(std::move(admission));
}

QCoro::Task<std::optional<WorkAdmissionReceipt>> ApplicationAiHarnessStorage::loadAdmissionReceipt(
    QString submissionId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadAdmissionReceipt(std::move(submissionId));
}

QCoro::Task<> ApplicationAiHarnessStorage::updateWorkMetadata(WorkAggregate work) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->updateWorkMetadata(std::move(work));
}

QCoro::Task<std::optional<WorkAggregate>> ApplicationAiHarnessStorage::loadAgentWork(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadAgentWork(std::move(workId));
}

QCoro::Task<WorkTurnItemProjection> ApplicationAiHarnessStorage::appendCompletedTurnItem(
    QString workId, QString turnId, QString itemId, QString itemJson, QDateTime completedAt,
    std::optional<std::chrono::milliseconds> reasoningDuration) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->appendCompletedTurnItem(std::move(workId), std::move(turnId),
                                                           std::move(itemId), std::move(itemJson),
                                                           std::move(completedAt), reasoningDuration);
}

QCoro::Task<QList<WorkTurnItemProjection>> ApplicationAiHarnessStorage::loadTurnItemsForReplay(
    QString workId, QString turnId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadTurnItemsForReplay(std::move(workId), std::move(turnId));
}

QCoro::Task<> ApplicationAiHarnessStorage::finishTurn(QString workId, QString turnId, WorkTurnStatus status,
                                                      QDateTime completedAt, WorkTurnFinish finish) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->finishTurn(std::move(workId), std::move(turnId), status, std::move(completedAt),
                                    std::move(finish));
}

QCoro::Task<bool> ApplicationAiHarnessStorage::claimCapabilityWrites(QString callId, QStringList identities,
                                                                     QString purpose, QString turnId,
                                                                     QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->claimCapabilityWrites(
        std::move(callId), std::move(identities), std::move(purpose), std::move(turnId), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::confirmCapabilityWrites(QString callId, QStringList identities,
                                                                   QString purpose, QString turnId,
                                                                   QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->confirmCapabilityWrites(std::move(callId), std::move(identities), std::move(purpose),
                                                 std::move(turnId), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::releaseCapabilityWrites(QString callId, QStringList identities,
                                                                   QString purpose, QString turnId,
                                                                   QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->releaseCapabilityWrites(std::move(callId), std::move(identities), std::move(purpose),
                                                 std::move(turnId), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::recordCapabilityWriteStage(QString callId, QString stage,
                                                                      CapabilityWriteStageStatus status,
                                                                      QString turnId, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->recordCapabilityWriteStage(std::move(callId), std::move(stage), status,
                                                    std::move(turnId), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::appendProviderExceptionLog(QString workId, QString turnId,
                                                                      QString diagnosticJson) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->appendProviderExceptionLog(std::move(workId), std::move(turnId),
                                                    std::move(diagnosticJson));
}

QCoro::Task<QStringList> ApplicationAiHarnessStorage::loadProviderExceptionLogs(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadProviderExceptionLogs(std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::registerCapabilityCall(QString capabilityId,
                                                                  QString functionCallItemId,
                                                                  QString functionCallItemJson,
                                                                  qint64 schemaRevision, QDateTime startedAt,
                                                                  QString turnId, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->registerCapabilityCall(std::move(capabilityId), std::move(functionCallItemId),
                                                std::move(functionCallItemJson), schemaRevision,
                                                std::move(startedAt), std::move(turnId), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::completeCapabilityExchange(
    QString callId, QDateTime completedAt, QString output, WorkCapabilityCallStatus status, QString turnId,
    QString workId, QList<MemoryDocumentReference> memoryDocumentReferences) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->completeCapabilityExchange(std::move(callId), std::move(completedAt),
                                                    std::move(output), status, std::move(turnId),
                                                    std::move(workId), std::move(memoryDocumentReferences));
}

QCoro::Task<std::optional<WorkCapabilityCallProjection>> ApplicationAiHarnessStorage::loadCapabilityCall(
    QString callId, QString turnId, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCapabilityCall(std::move(callId), std::move(turnId),
                                                      std::move(workId));
}

QCoro::Task<CapabilityExchangeDetails> ApplicationAiHarnessStorage::loadCapabilityExchangeDetails(
    QString callId, QString turnId, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCapabilityExchangeDetails(std::move(callId), std::move(turnId),
                                                                 std::move(workId));
}

QCoro::Task<QString> ApplicationAiHarnessStorage::bindCapabilityContract(QString contractId, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->bindCapabilityContract(std::move(contractId), std::move(workId));
}

QCoro::Task<qint64> ApplicationAiHarnessStorage::reserveCapabilityReferenceOrdinal(QString referenceKind,
                                                                                   QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->reserveCapabilityReferenceOrdinal(std::move(referenceKind),
                                                                     std::move(workId));
}

QCoro::Task<QList<AcceptedWorkInput>> ApplicationAiHarnessStorage::bindPendingInputs(QDateTime boundAt,
                                                                                     QString requestId,
                                                                                     QString turnId,
                                                                                     QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->bindPendingInputs(std::move(boundAt), std::move(requestId),
                                                     std::move(turnId), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::completeInputRequest(QString requestId, QString responseId,
                                                                QString turnId, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->completeInputRequest(std::move(requestId), std::move(responseId), std::move(turnId),
                                              std::move(workId));
}

QCoro::Task<QList<AcceptedWorkInput>> ApplicationAiHarnessStorage::loadAcceptedInputs(QString turnId,
                                                                                      QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadAcceptedInputs(std::move(turnId), std::move(workId));
}

QCoro::Task<ProviderResponseUsageProjection>
ApplicationAiHarnessStorage::recordCompletedProviderResponseUsage(QString workId, QString turnId,
                                                                  ProviderResponseUsageProjection usage) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->recordCompletedProviderResponseUsage(std::move(workId), std::move(turnId),
                                                                        std::move(usage));
}

QCoro::Task<> ApplicationAiHarnessStorage::saveWorkInputDraft(QString workId, JsonObject draft) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->saveWorkInputDraft(std::move(workId), std::move(draft));
}

QCoro::Task<std::optional<JsonObject>> ApplicationAiHarnessStorage::loadWorkInputDraft(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadWorkInputDraft(std::move(workId));
}

QCoro::Task<WorkInputIdentity> ApplicationAiHarnessStorage::introduceWorkInput(QString alias, QString kind,
                                                                               QString publicLocator,
                                                                               QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->introduceWorkInput(std::move(alias), std::move(kind),
                                                      std::move(publicLocator), std::move(workId));
}

QCoro::Task<QList<WorkInputIdentity>> ApplicationAiHarnessStorage::searchWorkInputs(qint64 page,
                                                                                    QString search,
                                                                                    QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->searchWorkInputs(page, std::move(search), std::move(workId));
}

QCoro::Task<std::optional<QStringList>> ApplicationAiHarnessStorage::clearOrdinaryWork() {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->clearOrdinaryWork();
}

QCoro::Task<std::optional<WorkProjection>> ApplicationAiHarnessStorage::loadWorkProjection(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadWorkProjection(std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::recoverInterruptedRecords() {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->recoverInterruptedRecords();
    co_await recoverPrintAttempts();
    co_await recoverFiles();
}

QCoro::Task<> ApplicationAiHarnessStorage::recoverPrintAttempts() {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->recoverPrintAttempts();
}

QCoro::Task<WorkPrintAttempt> ApplicationAiHarnessStorage::reservePrintAttempt(
    QString callId, QString fileDigest, QString fileReference, QString printerDigest, bool reprint,
    QString turnId, QString userInstruction, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->reservePrintAttempt(
        std::move(callId), std::move(fileDigest), std::move(fileReference), std::move(printerDigest), reprint,
        std::move(turnId), std::move(userInstruction), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::updatePrintAttempt(WorkPrintAttempt attempt,
                                                              WorkPrintState target) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->updatePrintAttempt(std::move(attempt), target);
}

QCoro::Task<> ApplicationAiHarnessStorage::clearPartition() {
    SqliteWorkRepository* repository = co_await store();
    const std::optional<QStringList> cleared = co_await repository->clearOrdinaryWork();
    QFuture<WorkFileService*> opening = fileResults();
    WorkFileService* service = co_await opening;
    if (!cleared) {
        service->revoke();
    } else {
        for (const QString& workId : *cleared)
            service->revoke(workId);
    }
    co_await service->recover();
}

QCoro::Task<QList<WorkAggregate>> ApplicationAiHarnessStorage::loadAll() {
    SqliteWorkRepository* repository = co_await store();
    QList<WorkAggregate> works = co_await repository->loadAll();
    co_await recoverFiles();
    co_return works;
}

QCoro::Task<QList<WorkAggregate>> ApplicationAiHarnessStorage::loadStartupWorks(QString coordinatorWorkId) {
    SqliteWorkRepository* repository = co_await store();
    QList<WorkAggregate> works = co_await repository->loadStartupWorks(std::move(coordinatorWorkId));
    co_await recoverFiles();
    co_return works;
}

QCoro::Task<bool> ApplicationAiHarnessStorage::beginExecution(WorkExecutionRecord record) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->beginExecution(std::move(record));
}

QCoro::Task<std::optional<WorkExecutionRecord>> ApplicationAiHarnessStorage::acquireExecution(
    WorkExecutionRecord record, QString owner) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->acquireExecution(std::move(record), std::move(owner));
}

QCoro::Task<bool> ApplicationAiHarnessStorage::ownsExecution(WorkExecutionRecord record) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->ownsExecution(std::move(record));
}

QCoro::Task<std::optional<WorkExecutionRecord>> ApplicationAiHarnessStorage::loadExecution(QString workId,
                                                                                           QString turnId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadExecution(std::move(workId), std::move(turnId));
}

QCoro::Task<QList<WorkExecutionRecord>> ApplicationAiHarnessStorage::loadContinuingExecutions() {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadContinuingExecutions();
}

QCoro::Task<QList<WorkTurnItemProjection>> ApplicationAiHarnessStorage::loadExecutionItems(QString workId,
                                                                                           QString turnId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadExecutionItems(std::move(workId), std::move(turnId));
}

QCoro::Task<bool> ApplicationAiHarnessStorage::saveRequestRecovery(RequestRecoveryRecord record,
                                                                   std::optional<qint64> expectedRevision) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->saveRequestRecovery(std::move(record), expectedRevision);
}

QCoro::Task<QList<RequestRecoveryRecord>> ApplicationAiHarnessStorage::loadRequestRecoveries(QString turnId,
                                                                                             QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadRequestRecoveries(std::move(turnId), std::move(workId));
}

QCoro::Task<std::optional<CompactionCheckpoint>> ApplicationAiHarnessStorage::loadActiveCompactionCheckpoint(
    QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadActiveCompactionCheckpoint(std::move(workId));
}

QCoro::Task<std::optional<CompactionAttempt>> ApplicationAiHarnessStorage::loadCompactionAttempt(
    QString attemptId, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCompactionAttempt(std::move(attemptId), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::beginCompactionAttempt(CompactionAttempt attempt) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->beginCompactionAttempt(std::move(attempt));
}

QCoro::Task<> ApplicationAiHarnessStorage::failCompactionAttempt(QString attemptId, QString code,
                                                                 QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->failCompactionAttempt(std::move(attemptId), std::move(code), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::saveCompactionCandidate(CompactionCheckpoint checkpoint) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->saveCompactionCandidate(std::move(checkpoint));
}

QCoro::Task<CompactionCheckpoint> ApplicationAiHarnessStorage::activateCompactionCandidate(
    QString attemptId, std::function<void()> guard, QString contractFingerprint, QString profileFingerprint,
    QString selectionFingerprint, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->activateCompactionCandidate(
        std::move(attemptId), std::move(guard), std::move(contractFingerprint), std::move(profileFingerprint),
        std::move(selectionFingerprint), std::move(workId));
}

QCoro::Task<bool> ApplicationAiHarnessStorage::hasDeferredCompaction(QString workId, QString turnId,
                                                                     qint64 parentGeneration) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->hasDeferredCompaction(std::move(workId), std::move(turnId),
                                                         parentGeneration);
}

QCoro::Task<CompactionSourceSnapshot> ApplicationAiHarnessStorage::captureCompactionSource(QString turnId,
                                                                                           QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->captureCompactionSource(std::move(turnId), std::move(workId));
}

QCoro::Task<QString> ApplicationAiHarnessStorage::readCompactionSource(CompactionSourceAnchor anchor,
                                                                       CompactionSourceSnapshot source,
                                                                       QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->readCompactionSource(std::move(anchor), std::move(source),
                                                        std::move(workId));
}

QCoro::Task<QSet<QPair<QString, QString>>> ApplicationAiHarnessStorage::loadCompactionClaimedCalls(
    CompactionSourceSnapshot source, QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCompactionClaimedCalls(std::move(source), std::move(workId));
}

QCoro::Task<QString> ApplicationAiHarnessStorage::loadCompactionScopeFingerprint(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCompactionScopeFingerprint(std::move(workId));
}

QCoro::Task<QString> ApplicationAiHarnessStorage::loadCompactionSelectionFingerprint(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCompactionSelectionFingerprint(std::move(workId));
}

QCoro::Task<qint64> ApplicationAiHarnessStorage::allocateProviderResponseSequence(QString turnId,
                                                                                  QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->allocateProviderResponseSequence(std::move(turnId), std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::saveFirstSkillCatalog(QString itemJson, QString turnId,
                                                                 QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->saveFirstSkillCatalog(std::move(itemJson), std::move(turnId), std::move(workId));
}

QCoro::Task<std::optional<QString>> ApplicationAiHarnessStorage::loadSkillCatalogTurnId(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadSkillCatalogTurnId(std::move(workId));
}

QCoro::Task<> ApplicationAiHarnessStorage::saveFactoryContext(QString workId, QString turnId,
                                                              WorkFactoryContext context) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->saveFactoryContext(std::move(workId), std::move(turnId), std::move(context));
}

QCoro::Task<std::optional<WorkFactoryContext>> ApplicationAiHarnessStorage::loadFactoryContext(
    QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadFactoryContext(std::move(workId));
}

QCoro::Task<WorkTreePage> ApplicationAiHarnessStorage::loadWorkTree(QString workId, qint64 limit,
                                                                    std::optional<QString> cursor,
                                                                    bool entireTree) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadWorkTree(std::move(workId), limit, std::move(cursor), entireTree);
}

QCoro::Task<WorkChildPage> ApplicationAiHarnessStorage::loadWorkChildren(QString workId, qint64 pageSize,
                                                                         std::optional<QString> cursor) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadWorkChildren(std::move(workId), pageSize, std::move(cursor));
}

QCoro::Task<QStringList> ApplicationAiHarnessStorage::deleteWorkTree(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    const QStringList deleted = co_await repository->deleteWorkTree(std::move(workId));
    QFuture<WorkFileService*> opening = fileResults();
    WorkFileService* service = co_await opening;
    for (const QString& id : deleted)
        service->revoke(id);
    co_await service->recover();
    co_return deleted;
}

QCoro::Task<WorkRecordPage> ApplicationAiHarnessStorage::loadRecordPage(std::optional<QString> cursor,
                                                                        qint64 pageSize) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadRecordPage(std::move(cursor), pageSize);
}

QCoro::Task<std::optional<WorkRecord>> ApplicationAiHarnessStorage::locateRecord(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->locateRecord(std::move(workId));
}

QCoro::Task<WorkActivitySnapshot> ApplicationAiHarnessStorage::loadWorkActivity(bool includeEntries) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadWorkActivity(includeEntries);
}

QCoro::Task<> ApplicationAiHarnessStorage::markFinalRead(WorkFinalLocator locator) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->markFinalRead(std::move(locator));
}

QCoro::Task<ContinuousWorkspacePreferences> ApplicationAiHarnessStorage::loadContinuousPreferences() {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadContinuousPreferences();
}

QCoro::Task<> ApplicationAiHarnessStorage::saveContinuousPreferences(
    ContinuousWorkspacePreferences preferences) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->saveContinuousPreferences(preferences);
}

QCoro::Task<std::optional<WorkTreeMembership>> ApplicationAiHarnessStorage::loadWorkMembership(
    QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadWorkMembership(std::move(workId));
}

QCoro::Task<WorkDelegationReceipt> ApplicationAiHarnessStorage::admitDelegation(
    WorkDelegationAdmission admission) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->admitDelegation(std::move(admission));
}

QCoro::Task<> ApplicationAiHarnessStorage::setDelegationPhase(QString workId, QString turnId,
                                                              WorkDelegationPhase phase,
                                                              std::optional<QDateTime> startedAt) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->setDelegationPhase(std::move(workId), std::move(turnId), phase,
                                            std::move(startedAt));
}

QCoro::Task<QList<WorkDelegationReceipt>> ApplicationAiHarnessStorage::loadActiveDelegations(QString workId,
                                                                                             QString turnId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadActiveDelegations(std::move(workId), std::move(turnId));
}

QCoro::Task<std::optional<WorkDelegationReceipt>> ApplicationAiHarnessStorage::loadTurnDelegation(
    QString workId, QString turnId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadTurnDelegation(std::move(workId), std::move(turnId));
}

QCoro::Task<std::optional<WorkDelegationReceipt>> ApplicationAiHarnessStorage::loadDelegationReceipt(
    QString parentWorkId, QString parentTurnId, QString callId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadDelegationReceipt(std::move(parentWorkId), std::move(parentTurnId),
                                                         std::move(callId));
}

QCoro::Task<AgentEvent> ApplicationAiHarnessStorage::acceptAgentEvent(AgentEvent event,
                                                                      std::function<void()> validate) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->acceptAgentEvent(std::move(event), std::move(validate));
}

QCoro::Task<QList<AgentEvent>> ApplicationAiHarnessStorage::deliverAgentEvents(
    QString workId, QString turnId, std::optional<QString> callId, std::optional<QString> requestId,
    std::optional<qint64> limit) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->deliverAgentEvents(std::move(workId), std::move(turnId), std::move(callId),
                                                      std::move(requestId), limit);
}

QCoro::Task<QList<AgentEvent>> ApplicationAiHarnessStorage::pendingAgentEvents(QString workId, QString turnId,
                                                                               qint64 count) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->pendingAgentEvents(std::move(workId), std::move(turnId), count);
}

QCoro::Task<std::optional<AgentEvent>> ApplicationAiHarnessStorage::loadAgentEvent(QString eventId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadAgentEvent(std::move(eventId));
}

QCoro::Task<> ApplicationAiHarnessStorage::completeAgentEventRequest(QString workId, QString turnId,
                                                                     QString responseId) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->completeAgentEventRequest(std::move(workId), std::move(turnId),
                                                   std::move(responseId));
}

QCoro::Task<> ApplicationAiHarnessStorage::interruptPendingAgentControls() {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->interruptPendingAgentControls();
}

QCoro::Task<> ApplicationAiHarnessStorage::recordAgentStop(AgentStopFact fact) {
    SqliteWorkRepository* repository = co_await store();
    co_await repository->recordAgentStop(std::move(fact));
}

QCoro::Task<std::optional<AgentStopFact>> ApplicationAiHarnessStorage::latestUserAgentStop(QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->latestUserAgentStop(std::move(workId));
}

QCoro::Task<QList<WorkDelegationReceipt>> ApplicationAiHarnessStorage::unreportedAgentResults() {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->unreportedAgentResults();
}

QCoro::Task<QList<AgentEvent>> ApplicationAiHarnessStorage::loadAgentProcessEvents(QString workId,
                                                                                   QString turnId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadAgentProcessEvents(std::move(workId), std::move(turnId));
}

QCoro::Task<std::optional<CoordinatorWorkState>> ApplicationAiHarnessStorage::loadCoordinatorWork() {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCoordinatorWork();
}

QCoro::Task<std::optional<CoordinatorWorkState>> ApplicationAiHarnessStorage::setCoordinatorWorkEnabled(
    std::function<WorkAggregate()> workFactory, bool enabled, QDateTime at, std::function<void()> guard) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->setCoordinatorWorkEnabled(std::move(workFactory), enabled, std::move(at),
                                                             std::move(guard));
}

QCoro::Task<QStringList> ApplicationAiHarnessStorage::loadCoordinatorWakeSources(QString workId,
                                                                                 QString turnId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCoordinatorWakeSources(std::move(workId), std::move(turnId));
}

QCoro::Task<bool> ApplicationAiHarnessStorage::saveCoordinatorSchedule(bool reschedule,
                                                                       CoordinatorWakeSchedule schedule,
                                                                       std::function<void()> guard,
                                                                       QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->saveCoordinatorSchedule(reschedule, std::move(schedule), std::move(guard),
                                                           std::move(workId));
}

QCoro::Task<bool> ApplicationAiHarnessStorage::cancelCoordinatorSchedule(QString scheduleId,
                                                                         std::function<void()> guard,
                                                                         QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->cancelCoordinatorSchedule(std::move(scheduleId), std::move(guard),
                                                             std::move(workId));
}

QCoro::Task<QList<CoordinatorWakeSchedule>> ApplicationAiHarnessStorage::loadCoordinatorSchedules(
    QString workId) {
    SqliteWorkRepository* repository = co_await store();
    co_return co_await repository->loadCoordinatorSchedules(std::move(workId));
}
