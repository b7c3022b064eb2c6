#include "ai_harness/application/capability_harness.h"

#include "ai_harness/adapters/storage/application_ai_harness_storage.h"
#include "ai_harness/application/capability_call_interceptors.h"
#include "ai_harness/application/capability_call_store_port.h"
#include "ai_harness/core/capability_descriptor.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/harness_diagnostic_event.h"
#include "ai_harness/core/harness_ui_response_channel.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/async.h"
#include "utils/detached_task.h"
#include "utils/errors.h"
#include "utils/fault_injection.h"
#include "utils/log_util.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QPromise>

namespace {

HarnessDiagnosticEvent capabilityHarnessEvent(HarnessDiagnosticKind kind, QString decision,
                                              const QString& workId, const QString& turnId,
                                              const QString& capability, const QString& callId) {
    HarnessDiagnosticEvent event;
    event.kind = kind;
    event.decision = std::move(decision);
    event.workId = workId;
    event.turnId = turnId;
    event.capability = capability;
    event.callId = callId;
    return event;
}

void capabilityHarnessLog(const QString& what, const CapabilityCallKey& key) {
    LogUtil::e(
        QStringLiteral("Capability call %1/%2/%3: %4: ").arg(key.workId, key.turnId, key.callId, what) +
        describeError(std::current_exception()));
}

CapabilityExecutionOutcome capabilityHarnessStorageUnavailable(bool registered) {
    return CapabilityExecutionOutcome::failure(QStringLiteral("storage_unavailable"), std::nullopt,
                                               registered);
}

}  // namespace

CapabilityHarness::CapabilityHarness(ContractBinder storage,
                                     std::shared_ptr<const CapabilityContractCatalog> contracts,
                                     std::shared_ptr<HarnessDiagnosticsPort> diagnostics,
                                     CapabilityCallStorePort& callStore, CallSettled onCallSettled,
                                     CallsStarted onCallsStarted, CapabilityResultHooks resultHooks,
                                     CapabilityCallExecution::RuntimeSnapshot runtimeContext,
                                     Admission admission,
                                     std::shared_ptr<HarnessUiResponseChannel> uiResponses)
    : _storage(std::move(storage))
    , _contracts(std::move(contracts))
    , _diagnostics(std::move(diagnostics))
    , _callStore(callStore)
    , _onCallSettled(std::move(onCallSettled))
    , _onCallsStarted(std::move(onCallsStarted))
    , _resultHooks(std::move(resultHooks))
    , _runtimeContext(std::move(runtimeContext))
    , _admission(std::move(admission))
    , _uiResponses(std::move(uiResponses))
    , _interceptors(capabilityCallInterceptors()) {}

CapabilityHarness::~CapabilityHarness() = default;

CapabilityHarness::ContractBinder CapabilityHarness::contractBinding(ApplicationAiHarnessStorage& storage) {
    return [&storage](QString contractId, QString workId) -> QCoro::Task<QString> {
        co_return co_await storage.bindCapabilityContract(std::move(contractId), std::move(workId));
    };
}

void CapabilityHarness::record(const HarnessDiagnosticEvent& event) const {
    if (!_diagnostics)
        return;
    try {
        _diagnostics->record(event);
    } catch (...) {
        // Diagnostics are best effort.
    }
}

QCoro::Task<CapabilityHarness::ContractPtr> CapabilityHarness::contractFor(QString workId) {
    if (const auto cached = _contractCache.constFind(workId); cached != _contractCache.constEnd()) {
        QFuture<ContractPtr> shared = cached->future;
        co_return co_await shared;
    }
    // Cached before it completes, so concurrent calls of the Work share one binding.
    auto promise = std::make_shared<QPromise<ContractPtr>>();
    promise->start();
    QFuture<ContractPtr> future = promise->future();
    _contractCache.insert(workId, CachedContract{future, promise});
    startDetached(bindContract(workId, std::move(promise)));
    co_return co_await future;
}

QCoro::Task<> CapabilityHarness::bindContract(QString workId,
                                              std::shared_ptr<QPromise<ContractPtr>> promise) {
    try {
        const ContractPtr current = _contracts->current();
        co_await _storage(current->id(), workId);
        // Every Work is served by the current contract, whatever it was bound to first.
        promise->addResult(current);
    } catch (const CapabilityFailure&) {
        promise->setException(std::current_exception());
    } catch (...) {
        if (const auto cached = _contractCache.constFind(workId);
            cached != _contractCache.constEnd() && cached->promise == promise)
            _contractCache.remove(workId);
        promise->setException(
            std::make_exception_ptr(CapabilityFailure(QStringLiteral("storage_unavailable"))));
    }
    promise->finish();
}

QCoro::Task<CapabilityToolset> CapabilityHarness::toolsFor(CapabilityToolsetRequest request) {
    const ContractPtr contract = co_await contractFor(request.workId);
    const CapabilityRuntimeSnapshot snapshot = _runtimeContext();
    CapabilityToolset toolset;
    toolset.contextRevision = snapshot.host.contextRevision;
    toolset.contractId = contract->id();
    for (const auto& registration : contract->registrations()) {
        if (!_admission(request.workId, request.turnId, registration->descriptor))
            toolset.definitions.append(
                CapabilityToolDefinition{registration->descriptor, registration->inputSchema});
    }
    co_return toolset;
}

QCoro::Task<QList<CapabilityExecutionOutcome>> CapabilityHarness::executeBatch(
    QList<CapabilityToolCall> calls, const TurnCancellationToken& token) {
    if (calls.isEmpty())
        co_return {};
    QList<QElapsedTimer> stopwatches(calls.size());
    for (QElapsedTimer& stopwatch : stopwatches)
        stopwatch.start();
    // One after another, so that two calls of one key in a batch see each other.
    QList<std::optional<CapabilityCallClaim>> claims;
    for (const CapabilityToolCall& call : std::as_const(calls))
        claims.append(co_await claim(call));
    _onCallsStarted(calls);

    QList<QFuture<CapabilityExecutionOutcome>> running;
    for (qsizetype i = 0; i < calls.size(); ++i)
        running.append(shareTask(trackedExecute(calls.at(i), claims.at(i), token)));
    QList<CapabilityExecutionOutcome> outcomes;
    std::exception_ptr escaped;
    for (QFuture<CapabilityExecutionOutcome>& future : running) {
        try {
            outcomes.append(co_await future);
        } catch (...) {
            if (!escaped)
                escaped = std::current_exception();
        }
    }
    if (escaped)
        std::rethrow_exception(escaped);
    for (qsizetype i = 0; i < calls.size(); ++i)
        recordOutcome(calls.at(i), outcomes.at(i), stopwatches.at(i).elapsed());
    co_return outcomes;
}

QCoro::Task<std::optional<CapabilityCallClaim>> CapabilityHarness::claim(CapabilityToolCall call) {
    std::optional<CapabilityCallClaim> claimed;
    try {
        claimed = co_await _callStore.claim(call);
    } catch (...) {
        capabilityHarnessLog(QStringLiteral("claim failed"), {call.workId, call.turnId, call.callId});
        co_return std::nullopt;
    }
    if (claimed->status == CapabilityCallClaimStatus::acquired) {
        FaultInjection::reach(QStringLiteral("capability.claim_registered"));
    } else {
        HarnessDiagnosticEvent event = capabilityHarnessEvent(
            HarnessDiagnosticKind::idempotencyHit, capabilityCallClaimStatuses().name(claimed->status),
            call.workId, call.turnId, call.capabilityId, call.callId);
        event.schemaRevision = call.inputSchemaRevision;
        event.contextRevision = call.contextRevision;
        record(event);
    }
    co_return claimed;
}

QCoro::Task<CapabilityExecutionOutcome> CapabilityHarness::trackedExecute(
    CapabilityToolCall call, std::optional<CapabilityCallClaim> claim, const TurnCancellationToken& token) {
    std::optional<CapabilityExecutionOutcome> outcome;
    std::exception_ptr error;
    try {
        outcome = co_await executeClaimedCall(call, std::move(claim), token);
    } catch (...) {
        error = std::current_exception();
    }
    co_await _onCallSettled(call);
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*outcome);
}

QCoro::Task<CapabilityExecutionOutcome> CapabilityHarness::executeClaimedCall(
    CapabilityToolCall call, std::optional<CapabilityCallClaim> claim, const TurnCancellationToken& token) {
    if (!claim)
        co_return capabilityHarnessStorageUnavailable(false);
    const CapabilityCallKey key{call.workId, call.turnId, call.callId};
    // A call already stored or running is answered as it stands: the admission gates only a
    // fresh execution, so a saved write is never hidden behind a refusal and run again later.
    switch (claim->status) {
        case CapabilityCallClaimStatus::completed:
            co_return *claim->outcome;
        case CapabilityCallClaimStatus::inProgress: {
            QFuture<CapabilityExecutionOutcome> pending = *claim->pending;
            co_return co_await pending;
        }
        case CapabilityCallClaimStatus::interrupted:
            co_return CapabilityExecutionOutcome::failure(QStringLiteral("call_interrupted"), std::nullopt,
                                                          true);
        case CapabilityCallClaimStatus::acquired:
            break;
    }

    std::optional<CapabilityFailure> refused;
    std::exception_ptr admissionError;
    try {
        const ContractPtr contract = co_await contractFor(call.workId);
        if (const auto registration = contract->find(call.capabilityId))
            refused = _admission(call.workId, call.turnId, registration->descriptor);
    } catch (const CapabilityFailure& failure) {
        refused = failure;
    } catch (...) {
        admissionError = std::current_exception();
        capabilityHarnessLog(QStringLiteral("admission failed"), key);
    }
    if (admissionError) {
        // After `acquired` the key must be completed or interrupted, else later claims wait for ever.
        co_await _callStore.interrupt(key);
        std::rethrow_exception(admissionError);
    }
    if (refused)
        co_return co_await completeOrInterrupt(
            key, CapabilityExecutionOutcome::failure(refused->code(), refused->argumentIssue(), true), true);

    std::unique_ptr<CapabilityCallExecution> execution;
    std::optional<CapabilityExecutionOutcome> immediate;
    try {
        execution = co_await prepareExecution(call, token);
        if (!execution)
            immediate = CapabilityExecutionOutcome::failure(QStringLiteral("provider_protocol_error"),
                                                            std::nullopt, true);
    } catch (const CapabilityFailure& failure) {
        immediate = CapabilityExecutionOutcome::failure(failure.code(), failure.argumentIssue(), true);
    } catch (...) {
        immediate = CapabilityExecutionOutcome::failure(QStringLiteral("provider_protocol_error"),
                                                        std::nullopt, true);
    }
    if (immediate)
        co_return co_await completeOrInterrupt(key, *immediate, true);

    execution->callWasRegistered = true;
    const CapabilityExecutionOutcome outcome = co_await coordinatedExecute(*execution);

    HarnessDiagnosticEvent acceptance =
        capabilityHarnessEvent(HarnessDiagnosticKind::inputAcceptance, execution->acceptance().outcome(),
                               call.workId, call.turnId, call.capabilityId, call.callId);
    acceptance.code = InputAcceptance::contractWord();
    acceptance.acceptanceHits = execution->acceptance().hits();
    record(acceptance);

    // Settling follows storing: staged references go live and form gates are freed only now.
    try {
        co_await execution->executionContext().settle(outcome.isSuccess());
    } catch (...) {
        HarnessDiagnosticEvent event = capabilityHarnessEvent(
            HarnessDiagnosticKind::recoveryDecision, QStringLiteral("settlement_listener_failed"),
            call.workId, call.turnId, call.capabilityId, call.callId);
        event.code = QStringLiteral("storage_unavailable");
        record(event);
    }
    FaultInjection::reach(QStringLiteral("capability.call_settled"));
    co_return outcome;
}

QCoro::Task<std::unique_ptr<CapabilityCallExecution>> CapabilityHarness::prepareExecution(
    CapabilityToolCall call, const TurnCancellationToken& token) {
    const ContractPtr contract = co_await contractFor(call.workId);
    std::shared_ptr<const CapabilityRegistration> registration = contract->find(call.capabilityId);
    if (!registration)
        co_return std::unique_ptr<CapabilityCallExecution>();
    std::shared_ptr<HarnessUiResponsePublisher> publisher;
    if (_uiResponses && _uiResponses->active() && _uiResponses->rootWorkResolver()) {
        try {
            QFuture<std::optional<QString>> owner = _uiResponses->rootWorkResolver()(call.workId);
            const std::optional<QString> root = co_await owner;
            if (root)
                publisher = std::make_shared<HarnessUiResponsePublisher>(
                    *_uiResponses, HarnessUiResponseOrigin{call.workId, *root, call.turnId, call.callId});
        } catch (...) {
            // No owner: the call runs without UI round trips.
        }
    }
    std::vector<std::pair<QString, QString>> providerNames;
    for (const auto& each : contract->registrations())
        providerNames.emplace_back(each->descriptor.id(), each->descriptor.providerName());
    co_return std::make_unique<CapabilityCallExecution>(std::move(call), std::move(publisher),
                                                        std::move(registration), std::move(providerNames),
                                                        _runtimeContext, token, _diagnostics, _resultHooks);
}

QCoro::Task<CapabilityExecutionOutcome> CapabilityHarness::coordinatedExecute(
    CapabilityCallExecution& execution) {
    const CapabilityToolCall& call = execution.call();
    const CapabilityCallKey key{call.workId, call.turnId, call.callId};
    std::optional<CapabilityExecutionOutcome> outcome;
    try {
        outcome = co_await runCapabilityInterceptors(_interceptors, 0, execution);
    } catch (...) {
        capabilityHarnessLog(QStringLiteral("execution failed"), key);
    }
    if (!outcome)
        co_return co_await completeOrInterrupt(key, execution.uncertainOutcome(),
                                               execution.callWasRegistered);
    std::optional<CapabilityExecutionOutcome> stored;
    try {
        stored = co_await _callStore.complete(key, *outcome);
    } catch (...) {
        capabilityHarnessLog(QStringLiteral("storing the outcome failed"), key);
    }
    if (stored) {
        FaultInjection::reach(QStringLiteral("capability.completion_committed"));
        co_return std::move(*stored);
    }
    // A result that could not be recorded is never handed back as it was, unless nothing was sent.
    const bool nothingSent =
        execution.isWrite() && execution.writeDispatchTracked && !execution.writeDispatchStarted;
    co_return co_await completeOrInterrupt(key, nothingSent ? *outcome : execution.uncertainOutcome(),
                                           execution.callWasRegistered);
}

QCoro::Task<CapabilityExecutionOutcome> CapabilityHarness::completeOrInterrupt(
    CapabilityCallKey key, CapabilityExecutionOutcome outcome, bool registered) {
    try {
        CapabilityExecutionOutcome stored = co_await _callStore.complete(key, outcome);
        FaultInjection::reach(QStringLiteral("capability.completion_committed"));
        co_return stored;
    } catch (...) {
        capabilityHarnessLog(QStringLiteral("storing the outcome failed again"), key);
    }
    try {
        co_await _callStore.interrupt(key);
    } catch (...) {
        capabilityHarnessLog(QStringLiteral("interrupting failed"), key);
    }
    co_return capabilityHarnessStorageUnavailable(registered);
}

QCoro::Task<CapabilityExecutionOutcome> CapabilityHarness::reject(CapabilityRejectedCall call) {
    const CapabilityRuntimeSnapshot snapshot = _runtimeContext();
    const auto work = snapshot.works.constFind(call.workId);
    const bool current = snapshot.host.contextRevision == call.contextRevision &&
                         work != snapshot.works.constEnd() && work->executable &&
                         work->activeTurnId == call.turnId;
    if (!current)
        co_return CapabilityExecutionOutcome::failure(QStringLiteral("context_changed"));
    const CapabilityExecutionOutcome stored = co_await _callStore.reject(call);
    HarnessDiagnosticEvent event = capabilityHarnessEvent(
        HarnessDiagnosticKind::capabilityOutcome, QStringLiteral("rejected_before_execution"), call.workId,
        call.turnId, call.capabilityId, call.callId);
    event.code = stored.code();
    event.schemaRevision = call.inputSchemaRevision;
    event.contextRevision = call.contextRevision;
    record(event);
    co_return stored;
}

void CapabilityHarness::recordOutcome(const CapabilityToolCall& call,
                                      const CapabilityExecutionOutcome& outcome, qint64 ms) const {
    HarnessDiagnosticEvent event =
        capabilityHarnessEvent(HarnessDiagnosticKind::capabilityOutcome,
                               outcome.isSuccess() ? QStringLiteral("accepted") : QStringLiteral("rejected"),
                               call.workId, call.turnId, call.capabilityId, call.callId);
    event.code = outcome.code();
    event.schemaRevision = call.inputSchemaRevision;
    event.contextRevision = call.contextRevision;
    event.durationMs = ms;
    event.retryable = outcome.retryable();
    record(event);
}
