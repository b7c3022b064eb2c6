#pragma once

#include "ai_harness/core/capability_tool_call.h"
#include "ai_harness/core/memory_document_reference.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class HarnessDiagnosticsPort;
class HarnessUiResponsePublisher;

// The operation an executor is acting on, for diagnostics: its id and the reference
// source of its target.
struct OperationTargetDiagnosticScope {
    QString operationId;
    QString source;
};

// The executor's one link to the harness during one call: whether the work is still
// current, when the business write is being sent, what runs when the call settles, the
// memory documents it showed and the operation it acts on. Lives until `settle` returns.
class CapabilityExecutionContext {
public:
    using CurrentStateCheck = std::function<QCoro::Task<bool>()>;
    // May do its work asynchronously; the settlement waits for it before the next one.
    using SettleCallback = std::function<QCoro::Task<void>(bool success)>;
    using ReleaseHook = std::function<void()>;

    CapabilityExecutionContext(CapabilityToolCall call, std::shared_ptr<HarnessDiagnosticsPort> diagnostics,
                               CurrentStateCheck currentStateCheck, std::function<void()> trackWriteDispatch,
                               std::function<void()> markWriteDispatchStarted,
                               std::shared_ptr<HarnessUiResponsePublisher> uiResponses = {});
    CapabilityExecutionContext(const CapabilityExecutionContext&) = delete;
    CapabilityExecutionContext& operator=(const CapabilityExecutionContext&) = delete;

    const CapabilityToolCall& call() const { return _call; }
    const std::shared_ptr<HarnessUiResponsePublisher>& uiResponses() const { return _uiResponses; }
    const std::shared_ptr<HarnessDiagnosticsPort>& diagnostics() const { return _diagnostics; }

    // CapabilityFailure "context_changed" (confirmed) once the work's state moved on.
    QCoro::Task<void> ensureCurrent();
    // Before preparing a write whose sending is announced separately: until
    // markWriteDispatchStarted follows, an interruption counts as nothing sent.
    bool trackWriteDispatch();
    // Right before the business write request is sent: from now on an interruption
    // leaves the outcome unknown.
    bool markWriteDispatchStarted();

    void onSettled(SettleCallback callback);
    void addReleaseHook(ReleaseHook hook);
    // Runs every settle callback, then every release hook, in order; the first error of
    // any of them is raised afterwards. Callbacks added meanwhile are not run.
    QCoro::Task<void> settle(bool success);

    // Operation ids this call disclosed to the model.
    QSet<QString>& disclosedOperationIds() { return _disclosedOperationIds; }
    const QSet<QString>& disclosedOperationIds() const { return _disclosedOperationIds; }

    // Publishes a memory document shown by this call and returns its public fields
    // {"path", "version", "reference"} for the result.
    JsonObject publishMemoryDocument(const QString& tenantId, const MemoryDocumentIdentity& identity);
    QList<MemoryDocumentReference> memoryDocumentReferences() const { return _publishedMemoryDocuments; }

    const std::optional<OperationTargetDiagnosticScope>& operationTarget() const { return _operationTarget; }
    // Runs `body` with the operation target set, restoring the previous one afterwards
    // (also when the body throws).
    template <class T>
    static QCoro::Task<T> withOperationTarget(CapabilityExecutionContext& context, QString operationId,
                                              QString source, std::function<QCoro::Task<T>()> body);
    // One diagnostic event "operation_target_mismatch" for the current target; nothing without one.
    void recordOperationTargetMismatch();

private:
    CapabilityToolCall _call;
    std::shared_ptr<HarnessUiResponsePublisher> _uiResponses;
    std::shared_ptr<HarnessDiagnosticsPort> _diagnostics;
    CurrentStateCheck _currentStateCheck;
    std::function<void()> _trackWriteDispatch;
    std::function<void()> _markWriteDispatchStarted;
    QList<SettleCallback> _settleCallbacks;
    QList<ReleaseHook> _releaseHooks;
    bool _releasing = false;
    QSet<QString> _disclosedOperationIds;
    QList<MemoryDocumentReference> _publishedMemoryDocuments;
    std::optional<OperationTargetDiagnosticScope> _operationTarget;
};

template <class T>
QCoro::Task<T> CapabilityExecutionContext::withOperationTarget(CapabilityExecutionContext& context,
                                                               QString operationId, QString source,
                                                               std::function<QCoro::Task<T>()> body) {
    const std::optional<OperationTargetDiagnosticScope> previous = context._operationTarget;
    context._operationTarget = OperationTargetDiagnosticScope{std::move(operationId), std::move(source)};
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        try {
            co_await body();
        } catch (...) {
            error = std::current_exception();
        }
        context._operationTarget = previous;
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        try {
            result.emplace(co_await body());
        } catch (...) {
            error = std::current_exception();
        }
        context._operationTarget = previous;
        if (error)
            std::rethrow_exception(error);
        co_return std::move(*result);
    }
}
