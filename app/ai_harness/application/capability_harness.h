#pragma once

#include "ai_harness/application/capability_call_execution.h"
#include "ai_harness/core/capability_call_claim.h"
#include "ai_harness/core/capability_contract.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_runtime_snapshot.h"
#include "ai_harness/core/capability_tool_call.h"

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApplicationAiHarnessStorage;
class CapabilityCallStorePort;
class CapabilityDescriptor;
class CapabilityExecutionInterceptor;
class HarnessDiagnosticsPort;
class HarnessUiResponseChannel;
class TurnCancellationToken;
struct HarnessDiagnosticEvent;

// Runs the model's function calls: each is claimed once in the durable call store, checked
// against the state the model saw, executed, stored, and only then settled (staged references
// go live, form gates are freed). A call whose result cannot be recorded, or a write that may
// have reached the server, ends "outcome_unknown" or "call_interrupted", never on a guess.
class CapabilityHarness {
public:
    // Binds a Work to a contract id once and answers the id it is bound to.
    using ContractBinder = std::function<QCoro::Task<QString>(QString contractId, QString workId)>;
    using CallSettled = std::function<QCoro::Task<>(const CapabilityToolCall&)>;
    using CallsStarted = std::function<void(const QList<CapabilityToolCall>&)>;
    using Admission = std::function<std::optional<CapabilityFailure>(
        const QString& workId, const QString& turnId, const CapabilityDescriptor&)>;

    CapabilityHarness(ContractBinder storage, std::shared_ptr<const CapabilityContractCatalog> contracts,
                      std::shared_ptr<HarnessDiagnosticsPort> diagnostics, CapabilityCallStorePort& callStore,
                      CallSettled onCallSettled, CallsStarted onCallsStarted,
                      CapabilityResultHooks resultHooks,
                      CapabilityCallExecution::RuntimeSnapshot runtimeContext, Admission admission,
                      std::shared_ptr<HarnessUiResponseChannel> uiResponses);
    ~CapabilityHarness();
    CapabilityHarness(const CapabilityHarness&) = delete;
    CapabilityHarness& operator=(const CapabilityHarness&) = delete;

    // The agent store's contract binding.
    static ContractBinder contractBinding(ApplicationAiHarnessStorage& storage);

    QCoro::Task<CapabilityToolset> toolsFor(CapabilityToolsetRequest request);
    // One outcome per call, in call order.
    QCoro::Task<QList<CapabilityExecutionOutcome>> executeBatch(QList<CapabilityToolCall> calls,
                                                                const TurnCancellationToken& token);
    QCoro::Task<CapabilityExecutionOutcome> reject(CapabilityRejectedCall call);

private:
    using ContractPtr = std::shared_ptr<const CapabilityContract>;

    QCoro::Task<ContractPtr> contractFor(QString workId);
    QCoro::Task<> bindContract(QString workId, std::shared_ptr<QPromise<ContractPtr>> promise);
    QCoro::Task<std::optional<CapabilityCallClaim>> claim(CapabilityToolCall call);
    QCoro::Task<CapabilityExecutionOutcome> trackedExecute(CapabilityToolCall call,
                                                           std::optional<CapabilityCallClaim> claim,
                                                           const TurnCancellationToken& token);
    QCoro::Task<CapabilityExecutionOutcome> executeClaimedCall(CapabilityToolCall call,
                                                               std::optional<CapabilityCallClaim> claim,
                                                               const TurnCancellationToken& token);
    QCoro::Task<std::unique_ptr<CapabilityCallExecution>> prepareExecution(
        CapabilityToolCall call, const TurnCancellationToken& token);
    QCoro::Task<CapabilityExecutionOutcome> coordinatedExecute(CapabilityCallExecution& execution);
    // Stores `outcome`; when that fails, interrupts the key and answers "storage_unavailable".
    QCoro::Task<CapabilityExecutionOutcome> completeOrInterrupt(CapabilityCallKey key,
                                                                CapabilityExecutionOutcome outcome,
                                                                bool registered);
    void record(const HarnessDiagnosticEvent& event) const;
    void recordOutcome(const CapabilityToolCall& call, const CapabilityExecutionOutcome& outcome,
                       qint64 ms) const;

    ContractBinder _storage;
    std::shared_ptr<const CapabilityContractCatalog> _contracts;
    std::shared_ptr<HarnessDiagnosticsPort> _diagnostics;
    CapabilityCallStorePort& _callStore;
    CallSettled _onCallSettled;
    CallsStarted _onCallsStarted;
    CapabilityResultHooks _resultHooks;
    CapabilityCallExecution::RuntimeSnapshot _runtimeContext;
    Admission _admission;
    std::shared_ptr<HarnessUiResponseChannel> _uiResponses;
    struct CachedContract {
        QFuture<ContractPtr> future;
        std::shared_ptr<QPromise<ContractPtr>> promise;
    };
    QHash<QString, CachedContract> _contractCache;
    std::vector<std::shared_ptr<const CapabilityExecutionInterceptor>> _interceptors;
};
