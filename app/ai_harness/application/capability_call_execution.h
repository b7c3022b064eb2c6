#pragma once

#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/capability_registry.h"
#include "ai_harness/core/capability_runtime_snapshot.h"
#include "ai_harness/core/capability_tool_call.h"
#include "ai_harness/core/input_acceptance.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CapabilityExecutionContext;
class HarnessDiagnosticsPort;
class HarnessUiResponsePublisher;
class TurnCancellationToken;

// The hooks the composition root gives the harness for every successful result.
struct CapabilityResultHooks {
    // Extra members for a result (skill advice), or none.
    std::function<QCoro::Task<std::optional<JsonObject>>(CapabilityExecutionContext&)> resultAdvice;
    // The result with the memory documents it discloses attached.
    std::function<QCoro::Task<JsonObject>(JsonObject, const TurnCancellationToken&,
                                          CapabilityExecutionContext&)>
        discloseOperationMemory;
};

// One executed call as the interceptors see it: the call, its registration, the runtime state
// it is checked against, the flags the executor sets, and the executor's context.
class CapabilityCallExecution {
public:
    using RuntimeSnapshot = std::function<CapabilityRuntimeSnapshot()>;

    CapabilityCallExecution(CapabilityToolCall call, std::shared_ptr<HarnessUiResponsePublisher> publisher,
                            std::shared_ptr<const CapabilityRegistration> registration,
                            std::vector<std::pair<QString, QString>> providerNames,
                            RuntimeSnapshot runtimeContext, const TurnCancellationToken& token,
                            std::shared_ptr<HarnessDiagnosticsPort> diagnostics, CapabilityResultHooks hooks);
    ~CapabilityCallExecution();
    CapabilityCallExecution(const CapabilityCallExecution&) = delete;
    CapabilityCallExecution& operator=(const CapabilityCallExecution&) = delete;

    const CapabilityToolCall& call() const { return _call; }
    const CapabilityRegistration& registration() const { return *_registration; }
    const std::vector<std::pair<QString, QString>>& providerNames() const { return _providerNames; }
    const TurnCancellationToken& token() const { return _token; }
    const CapabilityResultHooks& hooks() const { return _hooks; }
    CapabilityRuntimeSnapshot snapshot() const { return _runtimeContext(); }
    bool isWrite() const;
    InputAcceptance& acceptance() { return _acceptance; }

    // The context executors receive, made on first use.
    CapabilityExecutionContext& executionContext();
    bool hasExecutionContext() const { return bool(_executionContext); }

    const JsonObject& arguments() const { return _arguments; }
    void setArguments(JsonObject arguments) { _arguments = std::move(arguments); }

    bool callWasRegistered = false;
    bool executionStarted = false;
    bool writeDispatchTracked = false;
    bool writeDispatchStarted = false;

    // The registration still matches the call, the host context revision is the call's and the
    // Work runs the call's turn.
    bool isCurrent(const CapabilityRuntimeSnapshot& snapshot) const;
    // A failure with `callWasRegistered` defaulting to the flag.
    CapabilityExecutionOutcome failure(const QString& code,
                                       std::optional<CapabilityArgumentIssue> issue = std::nullopt,
                                       std::optional<bool> registered = std::nullopt) const;
    // "outcome_unknown" for a write that may have reached the server, else "call_interrupted".
    CapabilityExecutionOutcome uncertainOutcome() const;

private:
    CapabilityToolCall _call;
    std::shared_ptr<HarnessUiResponsePublisher> _publisher;
    std::shared_ptr<const CapabilityRegistration> _registration;
    std::vector<std::pair<QString, QString>> _providerNames;
    RuntimeSnapshot _runtimeContext;
    const TurnCancellationToken& _token;
    std::shared_ptr<HarnessDiagnosticsPort> _diagnostics;
    CapabilityResultHooks _hooks;
    InputAcceptance _acceptance;
    std::unique_ptr<CapabilityExecutionContext> _executionContext;
    JsonObject _arguments;
};
