#include "ai_harness/core/capability_execution_context.h"

#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/harness_diagnostic_event.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

CapabilityExecutionContext::CapabilityExecutionContext(
    CapabilityToolCall call, std::shared_ptr<HarnessDiagnosticsPort> diagnostics,
    CurrentStateCheck currentStateCheck, std::function<void()> trackWriteDispatch,
    std::function<void()> markWriteDispatchStarted, std::shared_ptr<HarnessUiResponsePublisher> uiResponses)
    : _call(std::move(call))
    , _uiResponses(std::move(uiResponses))
    , _diagnostics(std::move(diagnostics))
    , _currentStateCheck(std::move(currentStateCheck))
    , _trackWriteDispatch(std::move(trackWriteDispatch))
    , _markWriteDispatchStarted(std::move(markWriteDispatchStarted)) {}

QCoro::Task<void> CapabilityExecutionContext::ensureCurrent() {
    const bool current = co_await _currentStateCheck();
    if (!current)
        throw CapabilityFailure::contextChanged();
}

bool CapabilityExecutionContext::trackWriteDispatch() {
    _trackWriteDispatch();
    return true;
}

bool CapabilityExecutionContext::markWriteDispatchStarted() {
    _markWriteDispatchStarted();
    return true;
}

void CapabilityExecutionContext::onSettled(SettleCallback callback) {
    _settleCallbacks.append(std::move(callback));
}

void CapabilityExecutionContext::addReleaseHook(ReleaseHook hook) {
    if (_releasing)
        throw StateError(QStringLiteral("Release hooks cannot change while they run"));
    _releaseHooks.append(std::move(hook));
}

QCoro::Task<void> CapabilityExecutionContext::settle(bool success) {
    const QList<SettleCallback> callbacks = std::exchange(_settleCallbacks, {});
    std::exception_ptr firstError;
    for (const SettleCallback& callback : callbacks) {
        try {
            co_await callback(success);
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    _releasing = true;
    for (const ReleaseHook& hook : std::as_const(_releaseHooks)) {
        try {
            hook();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
        }
    }
    _releasing = false;
    _releaseHooks.clear();
    if (firstError)
        std::rethrow_exception(firstError);
}

JsonObject CapabilityExecutionContext::publishMemoryDocument(const QString& tenantId,
                                                             const MemoryDocumentIdentity& identity) {
    const auto reference = MemoryDocumentReference::forWork(identity, tenantId, _call.workId);
    _publishedMemoryDocuments.append(reference);
    return reference.publicFields();
}

void CapabilityExecutionContext::recordOperationTargetMismatch() {
    if (!_operationTarget || !_diagnostics)
        return;
    HarnessDiagnosticEvent event;
    event.kind = HarnessDiagnosticKind::operationTargetMismatch;
    event.decision = QStringLiteral("rejected");
    event.workId = _call.workId;
    event.turnId = _call.turnId;
    event.capability = _operationTarget->operationId;
    event.callId = _call.callId;
    event.code = QStringLiteral("operation_target_mismatch");
    event.sourceReference = _operationTarget->source;
    event.schemaRevision = _call.outputSchemaRevision;
    event.contextRevision = _call.contextRevision;
    try {
        _diagnostics->record(event);
    } catch (...) {
        // A diagnostic never fails the call.
    }
}
