#include "ai_harness/application/capability_call_execution.h"

#include "ai_harness/core/capability_descriptor.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/harness_diagnostic_event.h"
#include "ai_harness/core/harness_ui_response_channel.h"
#include "utils/fault_injection.h"

CapabilityCallExecution::CapabilityCallExecution(CapabilityToolCall call,
                                                 std::shared_ptr<HarnessUiResponsePublisher> publisher,
                                                 std::shared_ptr<const CapabilityRegistration> registration,
                                                 std::vector<std::pair<QString, QString>> providerNames,
                                                 RuntimeSnapshot runtimeContext,
                                                 const TurnCancellationToken& token,
                                                 std::shared_ptr<HarnessDiagnosticsPort> diagnostics,
                                                 CapabilityResultHooks hooks)
    : _call(std::move(call))
    , _publisher(std::move(publisher))
    , _registration(std::move(registration))
    , _providerNames(std::move(providerNames))
    , _runtimeContext(std::move(runtimeContext))
    , _token(token)
    , _diagnostics(std::move(diagnostics))
    , _hooks(std::move(hooks))
    , _acceptance(_providerNames)
    , _arguments(_call.arguments) {}

CapabilityCallExecution::~CapabilityCallExecution() = default;

bool CapabilityCallExecution::isWrite() const {
    return _registration->descriptor.executionEffect() == CapabilityExecutionEffect::write;
}

CapabilityExecutionContext& CapabilityCallExecution::executionContext() {
    if (!_executionContext) {
        CapabilityExecutionContext::CurrentStateCheck check = [this]() -> QCoro::Task<bool> {
            co_return isCurrent(snapshot());
        };
        _executionContext = std::make_unique<CapabilityExecutionContext>(
            _call, _diagnostics, std::move(check),
            [this] {
                writeDispatchTracked = true;
                FaultInjection::reach(QStringLiteral("capability.write_tracked"));
            },
            [this] {
                writeDispatchStarted = true;
                FaultInjection::reach(QStringLiteral("capability.dispatch_started"));
            },
            _publisher);
    }
    return *_executionContext;
}

bool CapabilityCallExecution::isCurrent(const CapabilityRuntimeSnapshot& snapshot) const {
    return capabilityCallIsCurrent(_call, *_registration, _arguments, snapshot);
}

CapabilityExecutionOutcome CapabilityCallExecution::failure(const QString& code,
                                                            std::optional<CapabilityArgumentIssue> issue,
                                                            std::optional<bool> registered) const {
    return CapabilityExecutionOutcome::failure(code, std::move(issue),
                                               registered.value_or(callWasRegistered));
}

CapabilityExecutionOutcome CapabilityCallExecution::uncertainOutcome() const {
    return CapabilityExecutionOutcome::failure(
        capabilityInterruptionCode(isWrite(), executionStarted, writeDispatchTracked, writeDispatchStarted),
        std::nullopt, true);
}
