#include "ai_harness/adapters/storage/in_memory_work_repository.h"

#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <algorithm>

namespace {

WorkProjection::Metadata inMemoryWorkRepositoryMetadata(const WorkAggregate& work) {
    WorkProjection::Metadata m;
    m.archived = work.archived();
    m.id = work.id();
    m.modelSelection = work.modelSelection();
    m.objective = work.objective();
    m.providerEpoch = work.providerEpoch();
    m.revision = work.revision();
    m.status = work.status();
    m.title = work.title();
    m.workErrorCode = work.errorCode();
    m.workErrorMessage = work.errorMessage();
    return m;
}

const WorkTurnProjection* inMemoryWorkRepositoryTurn(const WorkProjection& projection,
                                                     const QString& turnId) {
    for (const WorkTurnProjection& turn : projection.turns()) {
        if (turn.id() == turnId)
            return &turn;
    }
    return nullptr;
}

}  // namespace

InMemoryWorkRepository::InMemoryWorkRepository(AppClock* clock)
    : _clock(clock ? *clock : AppClock::system()) {}

void InMemoryWorkRepository::createWork(const WorkAggregate& work, const QDateTime& createdAt) {
    if (_aggregates.contains(work.id()))
        throw StateError(QStringLiteral("Normalized Work already exists"));
    _memberships.insert(work.id(), WorkTreeMembership{work.id(), work.id()});
    _creationTimes.insert(work.id(), QDateTime::fromMSecsSinceEpoch(createdAt.toMSecsSinceEpoch(), Qt::UTC));
    _aggregates.insert(work.id(), work);
    _projections.insert(work.id(), WorkProjection::fromTurns(inMemoryWorkRepositoryMetadata(work), {}));
    _workOrder.append(work.id());
}

void InMemoryWorkRepository::forgetWork(const QString& workId) {
    _aggregates.remove(workId);
    _projections.remove(workId);
    _creationTimes.remove(workId);
    _memberships.remove(workId);
    _workOrder.removeAll(workId);
}

void InMemoryWorkRepository::acceptTurn(const WorkAggregate& work, const QDateTime& acceptedAt,
                                        const QString& turnId, const QString& message,
                                        const std::optional<WorkInputMessage>& userInput) {
    const auto projection = _projections.constFind(work.id());
    bool available = projection != _projections.constEnd();
    if (available) {
        for (const WorkTurnProjection& turn : projection->turns())
            available = available && turn.id() != turnId && turn.status() != WorkTurnStatus::running;
    }
    if (!available)
        throw StateError(QStringLiteral("Turn identity is unavailable"));
    QList<WorkTurnProjection> turns = projection->turns();
    WorkTurnProjection::Fields fields;
    fields.id = turnId;
    fields.userMessage = message;
    fields.userInput = userInput;
    fields.status = WorkTurnStatus::running;
    fields.startedAt = acceptedAt.toUTC();
    turns.append(WorkTurnProjection(std::move(fields)));
    _aggregates.insert(work.id(), work);
    _projections.insert(work.id(),
                        WorkProjection::fromTurns(inMemoryWorkRepositoryMetadata(work), std::move(turns)));
}

void InMemoryWorkRepository::replaceTurn(const QString& workId, const WorkTurnProjection& turn) {
    const WorkProjection stored = *_projections.constFind(workId);
    QList<WorkTurnProjection> turns;
    for (const WorkTurnProjection& existing : stored.turns())
        turns.append(existing.id() == turn.id() ? turn : existing);
    WorkProjection::Metadata m = stored.metadata();
    const auto aggregate = _aggregates.constFind(workId);
    m.workErrorCode = aggregate != _aggregates.constEnd() ? aggregate->errorCode() : std::nullopt;
    m.workErrorMessage = aggregate != _aggregates.constEnd() ? aggregate->errorMessage() : std::nullopt;
    _projections.insert(workId, WorkProjection::fromTurns(std::move(m), std::move(turns)));
}

QCoro::Task<WorkAdmissionReceipt> InMemoryWorkRepository::admitInput(WorkInputAdmission admission) {
    if (const auto known = _receipts.constFind(admission.submissionId); known != _receipts.constEnd())
        co_return *known;
    if (const auto membership = _memberships.constFind(admission.workId);
        membership != _memberships.constEnd() && membership->parentWorkId)
        throw StateError(QStringLiteral("Human input belongs to a root Work"));
    admission.validateOwnership();
    if (admission.guard)
        admission.guard();
    const bool existed = _aggregates.contains(admission.workId);
    const std::optional<WorkAggregate> previousAggregate =
        existed ? std::optional<WorkAggregate>(*_aggregates.constFind(admission.workId)) : std::nullopt;
    const std::optional<WorkProjection> previousProjection = projection(admission.workId);
    const QDateTime previousCreation = _creationTimes.value(admission.workId);
    try {
        if (admission.newWork)
            createWork(*admission.newWork, admission.admittedAt);
        if (!_aggregates.contains(admission.workId))
            throw StateError(QStringLiteral("Work does not exist"));
        const WorkAdmissionReceipt receipt = WorkAdmissionReceipt::forAdmission(admission);
        if (admission.mode == WorkInputAdmissionMode::currentTurn) {
            const WorkProjection& stored = *_projections.constFind(admission.workId);
            const WorkTurnProjection* turn = inMemoryWorkRepositoryTurn(stored, admission.turnId);
            if (!turn || turn->status() != WorkTurnStatus::running)
                throw StateError(QStringLiteral("Active input turn is stale"));
            if (admission.sourceDraftWork &&
                _composerDrafts.value(*admission.sourceDraftWork) != admission.userMessage)
                throw StateError(QStringLiteral("Composer draft changed"));
            if (admission.guard)
                admission.guard();
            if (admission.sourceDraftWork)
                _composerDrafts.remove(*admission.sourceDraftWork);
            AcceptedWorkInput accepted =
                AcceptedWorkInput::fromAdmission(admission, turn->fields().acceptedInputs.size());
            WorkTurnProjection::Fields fields = turn->fields();
            fields.acceptedInputs.append(accepted);
            _acceptedInputs.insert(accepted.inputId, accepted);
            replaceTurn(admission.workId, WorkTurnProjection(std::move(fields)));
        } else {
            const WorkTransitionResult started = _aggregates.constFind(admission.workId)->startTurnMetadata();
            if (!started.isAccepted())
                throw StateError(QStringLiteral("Work cannot accept input"));
            acceptTurn(started.aggregate(), admission.admittedAt, admission.turnId, admission.userMessage,
                       admission.input);
            if (admission.guard)
                admission.guard();
            if (admission.sourceDraftWork &&
                _composerDrafts.value(*admission.sourceDraftWork) == admission.userMessage)
                _composerDrafts.remove(*admission.sourceDraftWork);
        }
        _receipts.insert(admission.submissionId, receipt);
        co_return receipt;
    } catch (...) {
        if (!existed) {
            forgetWork(admission.workId);
        } else {
            _aggregates.insert(admission.workId, *previousAggregate);
            if (previousProjection)
                _projections.insert(admission.workId, *previousProjection);
            _creationTimes.insert(admission.workId, previousCreation);
        }
        throw;
    }
}

QCoro::Task<std::optional<WorkAdmissionReceipt>> InMemoryWorkRepository::loadAdmissionReceipt(
    QString submissionId) {
    const auto known = _receipts.constFind(submissionId);
    co_return known == _receipts.constEnd() ? std::nullopt : std::optional<WorkAdmissionReceipt>(*known);
}

QCoro::Task<> InMemoryWorkRepository::updateWorkMetadata(WorkAggregate work) {
    const auto stored = _projections.constFind(work.id());
    if (stored == _projections.constEnd())
        throw StateError(QStringLiteral("Work does not exist"));
    const WorkProjection updated = stored->withWorkMetadata(work);
    _aggregates.insert(work.id(), work);
    _projections.insert(work.id(), updated);
    if (isFinalWorkStatus(work.status()) || work.archived())
        _composerDrafts.remove(work.id());
    co_return;
}

QCoro::Task<std::optional<WorkAggregate>> InMemoryWorkRepository::loadAgentWork(QString workId) {
    const auto stored = _aggregates.constFind(workId);
    co_return stored == _aggregates.constEnd() ? std::nullopt : std::optional<WorkAggregate>(*stored);
}

QCoro::Task<WorkTurnItemProjection> InMemoryWorkRepository::appendCompletedTurnItem(
    QString workId, QString turnId, QString itemId, QString itemJson, QDateTime completedAt,
    std::optional<std::chrono::milliseconds> reasoningDuration) {
    const auto stored = _projections.constFind(workId);
    const WorkTurnProjection* turn =
        stored == _projections.constEnd() ? nullptr : inMemoryWorkRepositoryTurn(*stored, turnId);
    bool available = turn && turn->status() == WorkTurnStatus::running;
    if (available) {
        for (const WorkTurnItemProjection& item : turn->items())
            available = available && item.id() != itemId;
    }
    if (!available)
        throw StateError(QStringLiteral("Turn item owner is unavailable"));
    WorkTurnItemProjection item(itemId, turn->items().size() + 1, itemJson, completedAt.toUTC(), {},
                                reasoningDuration);
    WorkTurnProjection::Fields fields = turn->fields();
    fields.items.append(item);
    replaceTurn(workId, WorkTurnProjection(std::move(fields)));
    co_return item;
}

QCoro::Task<QList<WorkTurnItemProjection>> InMemoryWorkRepository::loadTurnItemsForReplay(QString workId,
                                                                                          QString turnId) {
    const auto stored = _projections.constFind(workId);
    if (stored == _projections.constEnd())
        co_return QList<WorkTurnItemProjection>{};
    const WorkTurnProjection* turn = inMemoryWorkRepositoryTurn(*stored, turnId);
    co_return turn ? turn->items() : QList<WorkTurnItemProjection>{};
}

QCoro::Task<> InMemoryWorkRepository::finishTurn(QString workId, QString turnId, WorkTurnStatus status,
                                                 QDateTime completedAt, WorkTurnFinish finish) {
    if (finish.workStatus && !matchesTurnStatus(status, finish.workStatus))
        throw ArgumentError(QStringLiteral("Work status does not match the completed turn"));
    if (status == WorkTurnStatus::running)
        throw ArgumentError(QStringLiteral("Invalid argument (status): a finished turn cannot be running"));
    const auto stored = _projections.constFind(workId);
    const WorkTurnProjection* turn =
        stored == _projections.constEnd() ? nullptr : inMemoryWorkRepositoryTurn(*stored, turnId);
    if (!turn || !_aggregates.contains(workId) || turn->status() != WorkTurnStatus::running)
        throw StateError(QStringLiteral("Turn is not running"));
    const bool success = status == WorkTurnStatus::succeeded || status == WorkTurnStatus::waitingForUser;
    const auto undelivered = [](const AcceptedWorkInput& input) {
        return input.state == WorkInputDeliveryState::pending || input.state == WorkInputDeliveryState::bound;
    };
    if (success &&
        std::any_of(turn->fields().acceptedInputs.begin(), turn->fields().acceptedInputs.end(), undelivered))
        throw StateError(QStringLiteral("Turn has undelivered inputs"));
    if (success && !finish.finalItemId)
        throw StateError(QStringLiteral("A successful turn requires its final item locator"));
    if (finish.finalItemId) {
        const QList<WorkTurnItemProjection>& items = turn->items();
        if (std::none_of(items.begin(), items.end(), [&](const WorkTurnItemProjection& item) {
                return item.id() == *finish.finalItemId;
            }))
            throw StateError(QStringLiteral("Final item does not belong to the turn"));
        const WorkTurnItemProjection* last = nullptr;
        for (const WorkTurnItemProjection& item : items) {
            if (item.type() != u"harness_provider_timeout_retry")
                last = &item;
        }
        if (!last || last->id() != *finish.finalItemId || !last->assistantText())
            throw StateError(QStringLiteral("Final response must locate the last assistant item"));
    }
    const WorkAggregate current = *_aggregates.constFind(workId);
    WorkAggregate next = current;
    switch (status) {
        case WorkTurnStatus::succeeded:
        case WorkTurnStatus::waitingForUser:
            next = current.resultReady().aggregate();
            break;
        case WorkTurnStatus::failed:
        case WorkTurnStatus::outcomeUnknown:
            next = current
                       .requireAttention(
                           finish.errorCode.value_or(QStringLiteral("turn_failed")),
                           finish.errorMessage.value_or(QStringLiteral("AI 请求未能完成，请重试。")))
                       .aggregate();
            break;
        default: {
            const QList<WorkTurnProjection>& turns = stored->turns();
            const bool keptOutput = std::any_of(turns.begin(), turns.end(), [](const WorkTurnProjection& t) {
                return t.finalResponse().has_value();
            });
            next = current.stopTurn(keptOutput).aggregate();
            break;
        }
    }
    WorkAggregate::Fields fields = next.fields();
    if (status == WorkTurnStatus::waitingForUser)
        fields.status = WorkStatus::waitingForUser;
    if (finish.workStatus)
        fields.status = *finish.workStatus;
    if (finish.workRevision)
        fields.revision = *finish.workRevision;
    if (finish.providerEpoch)
        fields.providerEpoch = *finish.providerEpoch;
    const WorkAggregate restored = WorkAggregate::restore(std::move(fields));

    WorkTurnProjection::Fields turnFields = turn->fields();
    if (!turnFields.responseUsage.isEmpty())
        turnFields.usage = WorkUsageProjection::fromProviderResponses(turnFields.responseUsage);
    else if (finish.usage)
        turnFields.usage = finish.usage;
    if (!success) {
        for (AcceptedWorkInput& input : turnFields.acceptedInputs) {
            if (undelivered(input)) {
                input = input.delivered(WorkInputDeliveryState::interrupted);
                _acceptedInputs.insert(input.inputId, input);
            }
        }
    }
    turnFields.status = status;
    turnFields.completedAt = completedAt.toUTC();
    if (finish.finalItemId)
        turnFields.finalItemId = finish.finalItemId;
    if (finish.errorCode)
        turnFields.errorCode = finish.errorCode;
    if (finish.errorMessage)
        turnFields.errorMessage = finish.errorMessage;
    if (finish.providerCheckpoint)
        turnFields.providerCheckpoint = finish.providerCheckpoint;
    const bool appInterrupted = finish.errorCode == u"app_interrupted";
    for (RequestRecoveryRecord& record : _requestRecoveries) {
        if (record.workId != workId || record.turnId != turnId)
            continue;
        RequestRecoveryRecord::Advance changes;
        if (appInterrupted) {
            changes.reason = record.reason ? record.reason : finish.errorCode;
            changes.nextAttemptAt = record.nextAttemptAt;
            record = record.advance(record.phase == RequestRecoveryPhase::completed
                                        ? record.phase
                                        : RequestRecoveryPhase::interrupted,
                                    changes);
        } else {
            changes.continueIntent = false;
            changes.reason = finish.errorCode;
            record = record.advance(success ? RequestRecoveryPhase::completed : RequestRecoveryPhase::stopped,
                                    changes);
        }
    }
    _aggregates.insert(workId, restored);
    _projections.insert(workId, stored->withWorkMetadata(restored));
    replaceTurn(workId, WorkTurnProjection(std::move(turnFields)));
    co_return;
}

const WorkTurnProjection& InMemoryWorkRepository::runningInputTurn(const QString& workId,
                                                                   const QString& turnId) const {
    const auto stored = _projections.constFind(workId);
    if (stored == _projections.constEnd())
        throw StateError(QStringLiteral("Active input turn is stale"));
    const WorkTurnProjection* found = nullptr;
    int matches = 0;
    for (const WorkTurnProjection& turn : stored->turns()) {
        if (turn.id() == turnId) {
            found = &turn;
            ++matches;
        }
    }
    if (matches != 1)
        throw StateError(QStringLiteral("Active input turn is stale"));
    return *found;
}

QCoro::Task<QList<AcceptedWorkInput>> InMemoryWorkRepository::bindPendingInputs(QDateTime boundAt,
                                                                                QString requestId,
                                                                                QString turnId,
                                                                                QString workId) {
    const WorkTurnProjection& turn = runningInputTurn(workId, turnId);
    if (turn.status() != WorkTurnStatus::running)
        throw StateError(QStringLiteral("Active input turn is stale"));
    WorkTurnProjection::Fields fields = turn.fields();
    QList<AcceptedWorkInput> bound;
    for (AcceptedWorkInput& input : fields.acceptedInputs) {
        if (input.state != WorkInputDeliveryState::pending)
            continue;
        const qint64 sequence = fields.items.size() + 1;
        input = input.delivered(WorkInputDeliveryState::bound, requestId, std::nullopt, sequence);
        fields.items.append(WorkTurnItemProjection(input.inputId, sequence,
                                                   JsonWriter::write(input.providerItem()), boundAt.toUTC()));
        bound.append(input);
    }
    for (const AcceptedWorkInput& input : bound)
        _acceptedInputs.insert(input.inputId, input);
    replaceTurn(workId, WorkTurnProjection(std::move(fields)));
    co_return bound;
}

QCoro::Task<> InMemoryWorkRepository::completeInputRequest(QString requestId, QString responseId,
                                                           QString turnId, QString workId) {
    WorkTurnProjection::Fields fields = runningInputTurn(workId, turnId).fields();
    for (AcceptedWorkInput& input : fields.acceptedInputs) {
        if (input.requestId == requestId && input.state == WorkInputDeliveryState::bound) {
            input = input.delivered(WorkInputDeliveryState::completed, std::nullopt, responseId);
            _acceptedInputs.insert(input.inputId, input);
        }
    }
    replaceTurn(workId, WorkTurnProjection(std::move(fields)));
    co_return;
}

QCoro::Task<QList<AcceptedWorkInput>> InMemoryWorkRepository::loadAcceptedInputs(QString turnId,
                                                                                 QString workId) {
    QList<AcceptedWorkInput> inputs;
    for (const AcceptedWorkInput& input : std::as_const(_acceptedInputs)) {
        if (input.workId == workId && input.turnId == turnId)
            inputs.append(input);
    }
    std::sort(inputs.begin(), inputs.end(), [](const AcceptedWorkInput& a, const AcceptedWorkInput& b) {
        return a.acceptSequence < b.acceptSequence;
    });
    co_return inputs;
}

QCoro::Task<ProviderResponseUsageProjection> InMemoryWorkRepository::recordCompletedProviderResponseUsage(
    QString workId, QString turnId, ProviderResponseUsageProjection usage) {
    const auto stored = _projections.constFind(workId);
    const WorkTurnProjection* turn =
        stored == _projections.constEnd() ? nullptr : inMemoryWorkRepositoryTurn(*stored, turnId);
    if (!turn)
        throw StateError(QStringLiteral("Provider response usage requires a running turn"));
    WorkTurnProjection::Fields fields = turn->fields();
    QList<ProviderResponseUsageProjection>& records = fields.responseUsage;
    const auto sameResponse = [&]() -> ProviderResponseUsageProjection& {
        return *std::find_if(records.begin(), records.end(), [&](const ProviderResponseUsageProjection& r) {
            return r.provider == usage.provider && r.responseId == usage.responseId;
        });
    };
    ProviderResponseUsageProjection result = usage;
    switch (classifyProviderResponseUsage(records, usage)) {
        case ProviderResponseUsageDisposition::insert:
            if (turn->status() != WorkTurnStatus::running)
                throw StateError(QStringLiteral("Provider response usage requires a running turn"));
            records.append(usage);
            std::sort(records.begin(), records.end(),
                      [](const ProviderResponseUsageProjection& a, const ProviderResponseUsageProjection& b) {
                          return a.responseSequence < b.responseSequence;
                      });
            break;
        case ProviderResponseUsageDisposition::idempotent:
            co_return sameResponse();
        case ProviderResponseUsageDisposition::usageConflict: {
            ProviderResponseUsageProjection& first = sameResponse();
            result.responseSequence = first.responseSequence;
            result.elapsedMilliseconds = std::nullopt;
            result.inputTokens = result.outputTokens = result.totalTokens = std::nullopt;
            result.cachedInputTokens = result.cacheWriteInputTokens = result.reasoningOutputTokens =
                std::nullopt;
            first = result;
            break;
        }
        case ProviderResponseUsageDisposition::conflict:
            throw ProviderResponseUsageConflict(usage.provider, usage.responseId);
    }
    fields.usage = WorkUsageProjection::fromProviderResponses(records);
    replaceTurn(workId, WorkTurnProjection(std::move(fields)));
    co_return result;
}

QCoro::Task<std::optional<WorkProjection>> InMemoryWorkRepository::loadWorkProjection(QString workId) {
    co_return projection(workId);
}

QCoro::Task<> InMemoryWorkRepository::recoverInterruptedRecords() {
    // Nothing here outlives the app, so every running turn was interrupted.
    const QDateTime now = _clock.now().toUTC();
    QList<std::pair<QString, WorkTurnProjection>> running;
    for (const QString& workId : std::as_const(_workOrder)) {
        for (const WorkTurnProjection& turn : _projections.constFind(workId)->turns()) {
            if (turn.status() == WorkTurnStatus::running)
                running.append({workId, turn});
        }
    }
    for (const auto& [workId, turn] : running) {
        WorkTurnFinish finish;
        finish.errorCode = QStringLiteral("app_interrupted");
        finish.errorMessage = QStringLiteral("应用在回合完成前退出，请决定是否重试。");
        co_await finishTurn(workId, turn.id(), WorkTurnStatus::failed, std::max(now, turn.fields().startedAt),
                            finish);
    }
}

QCoro::Task<bool> InMemoryWorkRepository::saveRequestRecovery(RequestRecoveryRecord record,
                                                              std::optional<qint64> expectedRevision) {
    const auto work = _aggregates.constFind(record.workId);
    const auto stored = _projections.constFind(record.workId);
    const WorkTurnProjection* turn =
        stored == _projections.constEnd() ? nullptr : inMemoryWorkRepositoryTurn(*stored, record.turnId);
    if (work == _aggregates.constEnd() || work->status() != WorkStatus::running || !turn ||
        turn->status() != WorkTurnStatus::running)
        co_return false;
    const auto kept = std::find_if(_requestRecoveries.begin(), _requestRecoveries.end(), [&](const auto& r) {
        return r.workId == record.workId && r.turnId == record.turnId && r.requestId == record.requestId;
    });
    const bool found = kept != _requestRecoveries.end();
    if ((found ? std::optional<qint64>(kept->revision) : std::nullopt) != expectedRevision)
        co_return false;
    if (record.revision != (expectedRevision ? *expectedRevision + 1 : 0))
        co_return false;
    if (found) {
        if (!kept->sameBoundary(record) || record.generation < kept->generation ||
            record.attempt < kept->attempt || kept->phase == RequestRecoveryPhase::stopped ||
            kept->phase == RequestRecoveryPhase::interrupted)
            co_return false;
        *kept = record;
    } else {
        _requestRecoveries.append(record);
    }
    co_return true;
}

QCoro::Task<QList<RequestRecoveryRecord>> InMemoryWorkRepository::loadRequestRecoveries(QString turnId,
                                                                                        QString workId) {
    QList<RequestRecoveryRecord> records;
    if (!_aggregates.contains(workId))
        co_return records;
    for (const RequestRecoveryRecord& record : std::as_const(_requestRecoveries)) {
        if (record.workId == workId && record.turnId == turnId)
            records.append(record);
    }
    co_return records;
}

std::optional<WorkProjection> InMemoryWorkRepository::projection(const QString& workId) const {
    const auto stored = _projections.constFind(workId);
    return stored == _projections.constEnd() ? std::nullopt : std::optional<WorkProjection>(*stored);
}

QCoro::Task<QList<WorkAggregate>> InMemoryWorkRepository::loadAll() {
    QList<WorkAggregate> all;
    for (const QString& workId : _workOrder)
        all.append(*_aggregates.constFind(workId));
    co_return all;
}

QCoro::Task<> InMemoryWorkRepository::clearPartition() {
    _workOrder.clear();
    _aggregates.clear();
    _projections.clear();
    _creationTimes.clear();
    _memberships.clear();
    _acceptedInputs.clear();
    _receipts.clear();
    _composerDrafts.clear();
    _requestRecoveries.clear();
    _agentEvents.clear();
    _stopFacts.clear();
    _delegations.clear();
    _delegationPhases.clear();
    _delegationRunStarts.clear();
    _readMarks.clear();
    _preferences = {};
    co_return;
}
