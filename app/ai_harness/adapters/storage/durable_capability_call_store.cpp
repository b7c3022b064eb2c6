#include "ai_harness/adapters/storage/durable_capability_call_store.h"

#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/core/bounded_input_json.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/provider_usage.h"
#include "ai_harness/core/work_projection.h"
#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"
#include "utils/json_writer.h"

#include <QCoroFuture>
#include <chrono>

namespace {

CapabilityExecutionOutcome durableCallIdentityConflict() {
    return CapabilityExecutionOutcome::failure(QStringLiteral("call_identity_conflict"), std::nullopt, true);
}

CapabilityExecutionOutcome durableCallInterrupted() {
    return CapabilityExecutionOutcome::failure(QStringLiteral("call_interrupted"), std::nullopt, true);
}

bool durableCallSameIdentity(const CapabilityToolCall& a, const CapabilityToolCall& b) {
    return a.capabilityId == b.capabilityId && a.capabilityVersion == b.capabilityVersion &&
           a.inputSchemaRevision == b.inputSchemaRevision &&
           a.outputSchemaRevision == b.outputSchemaRevision &&
           a.canonicalArgumentsJson() == b.canonicalArgumentsJson();
}

JsonObject durableCallDecodeObject(const QString& text) {
    const JsonValue value = JsonReader::parse(text);
    if (!value.isObject())
        throw FormatException(QStringLiteral("Expected JSON object"));
    return value.toObject();
}

std::optional<QString> durableCallSafeErrorCode(const std::optional<QString>& output) {
    if (!output)
        return std::nullopt;
    try {
        const JsonValue value = JsonReader::parse(*output);
        if (!value.isObject())
            return std::nullopt;
        const JsonValue& error = value.toObject().value(u"error");
        if (error.isObject() && error.toObject().value(u"code").isString())
            return error.toObject().value(u"code").toString();
    } catch (...) {
    }
    return std::nullopt;
}

// A stored failure as it was, when its error object is complete; else the call counts as
// interrupted. Retry flag and action come from today's taxonomy, not from the stored text.
CapabilityExecutionOutcome durableCallRestoreFailure(const QString& output,
                                                     const std::optional<QString>& errorCode) {
    try {
        const JsonObject stored = durableCallDecodeObject(output);
        const JsonValue& value = stored.value(u"error");
        if (!value.isObject() || !errorCode)
            return durableCallInterrupted();
        const JsonObject error = value.toObject();
        JsonValue action = error.value(u"suggested_action");
        if (action.isNull())
            action = error.value(u"action");
        if (error.value(u"code") != JsonValue(*errorCode) || !error.value(u"message").isString() ||
            !error.value(u"retryable").isBool() || !action.isString())
            return durableCallInterrupted();
        return CapabilityExecutionOutcome::failure(
            *errorCode, CapabilityArgumentIssue::fromJson(error.value(u"argument_issue")), true,
            error.value(u"message").toString());
    } catch (...) {
        return durableCallInterrupted();
    }
}

bool durableCallIsFormatError(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FormatException&) {
        return true;
    } catch (...) {
        return false;
    }
}

WorkCapabilityCallStatus durableCallOrderedStatus(const CapabilityExecutionOutcome& outcome) {
    if (outcome.projection())
        return WorkCapabilityCallStatus::succeeded;
    if (outcome.code() == QStringLiteral("cancelled"))
        return WorkCapabilityCallStatus::cancelled;
    if (outcome.code() == QStringLiteral("outcome_unknown"))
        return WorkCapabilityCallStatus::outcomeUnknown;
    return WorkCapabilityCallStatus::failed;
}

}  // namespace

DurableCapabilityCallStore::DurableCapabilityCallStore(ApplicationAiHarnessStorage& storage,
                                                       ProjectionChanged onProjectionChanged, AppClock& clock,
                                                       RecoveryOf recoveryOf)
    : _storage(storage)
    , _onProjectionChanged(std::move(onProjectionChanged))
    , _clock(clock)
    , _recoveryOf(std::move(recoveryOf)) {}

std::unique_ptr<DurableCapabilityCallStore> DurableCapabilityCallStore::ordered(
    ApplicationAiHarnessStorage& storage, ProjectionChanged onProjectionChanged, AppClock* clock,
    RecoveryOf recoveryOf) {
    return std::unique_ptr<DurableCapabilityCallStore>(new DurableCapabilityCallStore(
        storage, std::move(onProjectionChanged), clock ? *clock : AppClock::system(), std::move(recoveryOf)));
}

template <class T>
QCoro::Task<T> DurableCapabilityCallStore::underRecovery(CapabilityToolCall call, QString stage,
                                                         std::function<QCoro::Task<T>()> step) {
    const std::shared_ptr<CapabilityStorageRecovery> recovery = _recoveryOf ? _recoveryOf(call) : nullptr;
    bool failedBefore = false;
    for (;;) {
        if (recovery)
            recovery->ensureCurrent();
        std::exception_ptr failure;
        try {
            T result = co_await step();
            if (failedBefore && recovery) {
                QCoro::Task<> completing = recovery->complete(call.providerResponseId);
                co_await std::move(completing);
            }
            co_return result;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!recovery || durableCallIsFormatError(failure) || recovery->endsRequest(failure))
            std::rethrow_exception(failure);
        failedBefore = true;
        ProviderRequestFailure reported;
        reported.code = QStringLiteral("storage_unavailable");
        reported.failurePhase = stage;
        reported.evidence = ProviderRecoveryEvidence::ownedSettlement;
        if (!call.providerResponseId.isEmpty())
            reported.responseId = call.providerResponseId;
        reported.deterministic = false;
        std::exception_ptr waitFailure;
        try {
            QCoro::Task<> waiting = recovery->recover(std::move(reported));
            co_await std::move(waiting);
        } catch (...) {
            waitFailure = std::current_exception();
        }
        if (waitFailure) {
            if (recovery->endsRequest(waitFailure))
                std::rethrow_exception(waitFailure);
            co_await _clock.sleep(std::chrono::seconds(1));
        }
    }
}

std::optional<CapabilityCallClaim> DurableCapabilityCallStore::memoryClaim(
    const CapabilityCallKey& key) const {
    const auto entry = _outcomes.find(key);
    if (entry == _outcomes.end())
        return std::nullopt;
    if (const auto* outcome = std::get_if<CapabilityExecutionOutcome>(&entry->second))
        return CapabilityCallClaim::completed(*outcome);
    if (const auto* pending = std::get_if<Pending>(&entry->second))
        return CapabilityCallClaim::inProgress(pending->future);
    return CapabilityCallClaim::interrupted();
}

QCoro::Task<CapabilityCallClaim> DurableCapabilityCallStore::claim(CapabilityToolCall call) {
    const CapabilityCallKey key{call.workId, call.turnId, call.callId};
    for (;;) {
        if (_rejectedCalls.count(key))
            co_return CapabilityCallClaim::completed(durableCallIdentityConflict());
        if (const auto known = _calls.find(key);
            known != _calls.end() && !durableCallSameIdentity(known->second, call))
            co_return CapabilityCallClaim::completed(durableCallIdentityConflict());
        if (std::optional<CapabilityCallClaim> remembered = memoryClaim(key))
            co_return *remembered;
        const auto gate = _claimGates.find(key);
        if (gate == _claimGates.end())
            break;
        QFuture<void> decided = gate->second->future();
        co_await decided;
    }
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    _claimGates[key] = gate;
    const auto release = [this, key, gate] {
        gate->finish();
        if (const auto it = _claimGates.find(key); it != _claimGates.end() && it->second == gate)
            _claimGates.erase(it);
    };
    try {
        CapabilityCallClaim result = co_await claimUncontended(key, call);
        release();
        co_return result;
    } catch (...) {
        release();
        throw;
    }
}

QCoro::Task<CapabilityCallClaim> DurableCapabilityCallStore::claimUncontended(CapabilityCallKey key,
                                                                              CapabilityToolCall call) {
    std::function<QCoro::Task<std::optional<PersistedCall>>()> read = [this, key] {
        return persistedCall(key);
    };
    QCoro::Task<std::optional<PersistedCall>> reading =
        underRecovery(call, QStringLiteral("call_claim_read"), std::move(read));
    if (std::optional<PersistedCall> stored = co_await std::move(reading))
        co_return co_await persistedClaim(key, *stored, call);
    auto promise = std::make_shared<QPromise<CapabilityExecutionOutcome>>();
    promise->start();
    _outcomes.insert_or_assign(key, Entry(Pending{promise, promise->future()}));
    _calls.insert_or_assign(key, call);
    try {
        std::function<QCoro::Task<CapabilityCallClaim>()> registration =
            [this, key, call]() -> QCoro::Task<CapabilityCallClaim> {
            std::exception_ptr failure;
            try {
                co_await _storage.registerCapabilityCall(call.capabilityId, call.ownerItemId,
                                                         call.ownerItemJson, call.inputSchemaRevision,
                                                         _clock.now().toUTC(), call.turnId, call.workId);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure)
                co_return CapabilityCallClaim::acquired();
            // Another path may have registered the same call first.
            const std::optional<PersistedCall> stored = co_await persistedCall(key);
            if (!stored)
                std::rethrow_exception(failure);
            if (storedIdentityMatches(*stored, call) && stored->calling)
                co_return CapabilityCallClaim::acquired();
            co_return co_await persistedClaim(key, *stored, call);
        };
        QCoro::Task<CapabilityCallClaim> registering =
            underRecovery(call, QStringLiteral("call_claim_registration"), std::move(registration));
        CapabilityCallClaim result = co_await std::move(registering);
        co_await notifyProjectionChanged(call.workId);
        co_return result;
    } catch (...) {
        if (const auto it = _outcomes.find(key); it != _outcomes.end()) {
            if (const auto* pending = std::get_if<Pending>(&it->second);
                pending && pending->promise == promise)
                _outcomes.erase(it);
        }
        _calls.erase(key);
        throw;
    }
}

bool DurableCapabilityCallStore::storedIdentityMatches(const PersistedCall& stored,
                                                       const CapabilityToolCall& call) {
    if (stored.capabilityId != call.capabilityId || stored.schemaRevision != call.inputSchemaRevision)
        return false;
    try {
        const JsonObject arguments =
            BoundedInputJson::decodeObject(stored.arguments, stored.arguments.toUtf8().size() + 1);
        return BoundedInputJson::canonicalJson(arguments) == call.canonicalArgumentsJson();
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::optional<DurableCapabilityCallStore::PersistedCall>>
DurableCapabilityCallStore::persistedCall(CapabilityCallKey key) {
    const std::optional<WorkCapabilityCallProjection> call =
        co_await _storage.loadCapabilityCall(key.callId, key.turnId, key.workId);
    if (!call)
        co_return std::nullopt;
    const CapabilityExchangeDetails details =
        co_await _storage.loadCapabilityExchangeDetails(key.callId, key.turnId, key.workId);
    PersistedCall stored;
    stored.capabilityId = call->capabilityId;
    stored.schemaRevision = call->schemaRevision;
    stored.arguments = details.arguments;
    stored.calling = call->status == WorkCapabilityCallStatus::calling;
    stored.succeeded = call->status == WorkCapabilityCallStatus::succeeded;
    stored.output = details.output;
    stored.errorCode = durableCallSafeErrorCode(details.output);
    co_return stored;
}

QCoro::Task<CapabilityCallClaim> DurableCapabilityCallStore::persistedClaim(CapabilityCallKey key,
                                                                            PersistedCall stored,
                                                                            CapabilityToolCall call) {
    const bool identical = storedIdentityMatches(stored, call);
    if (!identical)
        co_return CapabilityCallClaim::completed(durableCallIdentityConflict());
    _calls.insert_or_assign(key, call);
    if (!stored.calling && stored.output) {
        std::optional<CapabilityExecutionOutcome> restored;
        if (!stored.succeeded) {
            restored =
                co_await publishedOutcome(key, durableCallRestoreFailure(*stored.output, stored.errorCode));
        } else {
            std::optional<JsonObject> object;
            try {
                object = durableCallDecodeObject(*stored.output);
            } catch (const FormatException&) {
            }
            if (object)
                restored = co_await publishedOutcome(
                    key, CapabilityExecutionOutcome::success(CapabilityProjection(*object)));
        }
        if (restored) {
            settlePending(key, *restored);
            _outcomes.insert_or_assign(key, Entry(*restored));
            co_return CapabilityCallClaim::completed(*restored);
        }
    }
    if (!stored.calling) {
        _outcomes.insert_or_assign(key, Entry(InterruptedMark{}));
        co_return CapabilityCallClaim::interrupted();
    }
    // Registered by an earlier run and never settled: it may have run, so it never runs again.
    const CapabilityExecutionOutcome interrupted = durableCallInterrupted();
    co_await _storage.completeCapabilityExchange(key.callId, _clock.now().toUTC(),
                                                 JsonWriter::write(interrupted.providerOutput()),
                                                 WorkCapabilityCallStatus::failed, key.turnId, key.workId);
    co_await notifyProjectionChanged(key.workId);
    settlePending(key, interrupted);
    _outcomes.insert_or_assign(key, Entry(interrupted));
    co_return CapabilityCallClaim::completed(interrupted);
}

QCoro::Task<CapabilityExecutionOutcome> DurableCapabilityCallStore::publishedOutcome(
    CapabilityCallKey key, CapabilityExecutionOutcome outcome) {
    const CapabilityExchangeDetails details =
        co_await _storage.loadCapabilityExchangeDetails(key.callId, key.turnId, key.workId);
    if (!details.output || !details.replaySequence)
        throw StateError(QStringLiteral("Capability output owner is incomplete"));
    co_return outcome.published(durableCallDecodeObject(*details.output), *details.replaySequence);
}

QCoro::Task<> DurableCapabilityCallStore::notifyProjectionChanged(QString workId) {
    if (!_onProjectionChanged)
        co_return;
    try {
        co_await _onProjectionChanged(workId);
    } catch (...) {
        // A stale list is refreshed by the next change; the call itself is settled.
    }
}

void DurableCapabilityCallStore::settlePending(const CapabilityCallKey& key,
                                               const CapabilityExecutionOutcome& outcome) {
    const auto it = _outcomes.find(key);
    if (it == _outcomes.end())
        return;
    if (const auto* pending = std::get_if<Pending>(&it->second); pending && !pending->future.isFinished()) {
        pending->promise->addResult(outcome);
        pending->promise->finish();
    }
}

QCoro::Task<CapabilityExecutionOutcome> DurableCapabilityCallStore::complete(
    CapabilityCallKey key, CapabilityExecutionOutcome outcome) {
    const auto call = _calls.find(key);
    if (call == _calls.end())
        throw StateError(QStringLiteral("Capability call was not registered in this store"));
    const CapabilityToolCall claimed = call->second;
    std::function<QCoro::Task<CapabilityExecutionOutcome>()> settlement =
        [this, key, outcome, claimed]() -> QCoro::Task<CapabilityExecutionOutcome> {
        std::exception_ptr failure;
        try {
            const QList<MemoryDocumentReference> documents =
                outcome.projection() ? outcome.projection()->memoryDocumentReferences()
                                     : QList<MemoryDocumentReference>();
            co_await _storage.completeCapabilityExchange(
                key.callId, _clock.now().toUTC(), JsonWriter::write(outcome.providerOutput()),
                durableCallOrderedStatus(outcome), key.turnId, key.workId, documents);
            co_return co_await publishedOutcome(key, outcome);
        } catch (...) {
            failure = std::current_exception();
        }
        // Turn completion or recovery may have settled the call first: its stored outcome holds.
        const std::optional<PersistedCall> stored = co_await persistedCall(key);
        if (!stored || stored->calling)
            std::rethrow_exception(failure);
        const CapabilityCallClaim restored = co_await persistedClaim(key, *stored, claimed);
        if (!restored.outcome)
            std::rethrow_exception(failure);
        if (restored.outcome->replaySequence())
            co_return *restored.outcome;
        co_return co_await publishedOutcome(key, *restored.outcome);
    };
    QCoro::Task<CapabilityExecutionOutcome> settling =
        underRecovery(claimed, QStringLiteral("call_output_settlement"), std::move(settlement));
    const CapabilityExecutionOutcome settled = co_await std::move(settling);
    co_await notifyProjectionChanged(key.workId);
    settlePending(key, settled);
    _outcomes.insert_or_assign(key, Entry(settled));
    co_return settled;
}

QCoro::Task<CapabilityExecutionOutcome> DurableCapabilityCallStore::reject(CapabilityRejectedCall call) {
    const CapabilityCallKey key{call.workId, call.turnId, call.callId};
    for (;;) {
        if (_calls.count(key))
            co_return durableCallIdentityConflict();
        if (const auto rejected = _rejectedCalls.find(key); rejected != _rejectedCalls.end()) {
            if (rejected->second != call.ownerItemJson)
                co_return durableCallIdentityConflict();
            if (const auto entry = _outcomes.find(key); entry != _outcomes.end()) {
                if (const auto* outcome = std::get_if<CapabilityExecutionOutcome>(&entry->second))
                    co_return *outcome;
            }
        }
        const auto gate = _claimGates.find(key);
        if (gate == _claimGates.end())
            break;
        QFuture<void> decided = gate->second->future();
        co_await decided;
    }
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    _claimGates[key] = gate;
    std::exception_ptr failure;
    std::optional<CapabilityExecutionOutcome> result;
    try {
        const std::optional<PersistedCall> stored = co_await persistedCall(key);
        if (stored) {
            QString rejectedArguments;
            try {
                const JsonObject item = durableCallDecodeObject(call.ownerItemJson);
                const JsonValue& arguments = item.value(u"arguments");
                rejectedArguments = arguments.isString() ? arguments.toString() : QString();
            } catch (const FormatException&) {
            }
            const bool matches = stored->capabilityId == call.capabilityId &&
                                 stored->schemaRevision == call.inputSchemaRevision && !stored->succeeded &&
                                 stored->errorCode == call.code && stored->arguments == rejectedArguments &&
                                 stored->output;
            if (matches) {
                result = co_await publishedOutcome(
                    key, durableCallRestoreFailure(*stored->output, stored->errorCode));
                _rejectedCalls.insert_or_assign(key, call.ownerItemJson);
                _outcomes.insert_or_assign(key, Entry(*result));
            } else {
                result = durableCallIdentityConflict();
            }
        } else {
            co_await _storage.registerCapabilityCall(call.capabilityId, call.ownerItemId, call.ownerItemJson,
                                                     call.inputSchemaRevision, _clock.now().toUTC(),
                                                     call.turnId, call.workId);
            _rejectedCalls.insert_or_assign(key, call.ownerItemJson);
            const CapabilityExecutionOutcome outcome = CapabilityExecutionOutcome::failure(call.code);
            co_await _storage.completeCapabilityExchange(
                call.callId, _clock.now().toUTC(), JsonWriter::write(outcome.providerOutput()),
                WorkCapabilityCallStatus::failed, call.turnId, call.workId);
            result = co_await publishedOutcome(key, outcome);
            _outcomes.insert_or_assign(key, Entry(*result));
            co_await notifyProjectionChanged(call.workId);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    gate->finish();
    if (const auto it = _claimGates.find(key); it != _claimGates.end() && it->second == gate)
        _claimGates.erase(it);
    if (failure)
        std::rethrow_exception(failure);
    co_return *result;
}

QCoro::Task<> DurableCapabilityCallStore::interrupt(CapabilityCallKey key) {
    const CapabilityExecutionOutcome interrupted = durableCallInterrupted();
    settlePending(key, interrupted);
    if (_calls.count(key)) {
        bool stored = false;
        try {
            co_await _storage.completeCapabilityExchange(
                key.callId, _clock.now().toUTC(), JsonWriter::write(interrupted.providerOutput()),
                WorkCapabilityCallStatus::failed, key.turnId, key.workId);
            stored = true;
        } catch (...) {
            // Never fails: the mark below keeps the call from running again in this process.
        }
        if (stored) {
            co_await notifyProjectionChanged(key.workId);
            _outcomes.insert_or_assign(key, Entry(interrupted));
            co_return;
        }
    }
    _outcomes.insert_or_assign(key, Entry(InterruptedMark{}));
}
