#pragma once

#include "ai_harness/core/capability_execution_outcome.h"

#include <QCoroTask>
#include <functional>
#include <memory>
#include <vector>

class CapabilityCallExecution;

// One link of the chain every registered call passes: it answers an outcome of its own or
// the outcome of `next`.
class CapabilityExecutionInterceptor {
public:
    using Next = std::function<QCoro::Task<CapabilityExecutionOutcome>()>;
    virtual ~CapabilityExecutionInterceptor() = default;
    virtual QCoro::Task<CapabilityExecutionOutcome> intercept(CapabilityCallExecution& call,
                                                              Next next) const = 0;
};

// Arguments fit the offered and the registered schema (after reference locators are unwrapped).
class SchemaInterceptor final : public CapabilityExecutionInterceptor {
public:
    QCoro::Task<CapabilityExecutionOutcome> intercept(CapabilityCallExecution& call,
                                                      Next next) const override;
};

// The offered version and schema revisions are the registered ones.
class CapabilityRevisionInterceptor final : public CapabilityExecutionInterceptor {
public:
    QCoro::Task<CapabilityExecutionOutcome> intercept(CapabilityCallExecution& call,
                                                      Next next) const override;
};

// The host context revision is the one the tools were offered under.
class ContextRevisionInterceptor final : public CapabilityExecutionInterceptor {
public:
    QCoro::Task<CapabilityExecutionOutcome> intercept(CapabilityCallExecution& call,
                                                      Next next) const override;
};

// The Work runs, may run calls, and its current turn is the call's.
class WorkActiveInterceptor final : public CapabilityExecutionInterceptor {
public:
    QCoro::Task<CapabilityExecutionOutcome> intercept(CapabilityCallExecution& call,
                                                      Next next) const override;
};

// Runs the executor, checks the situation again, bounds the result and adds advice.
class ExecutionInterceptor final : public CapabilityExecutionInterceptor {
public:
    QCoro::Task<CapabilityExecutionOutcome> intercept(CapabilityCallExecution& call,
                                                      Next next) const override;
};

// The five interceptors in their fixed order.
std::vector<std::shared_ptr<const CapabilityExecutionInterceptor>> capabilityCallInterceptors();

// Runs the chain from `index`; StateError "Capability interceptor chain has no executor" past its end.
QCoro::Task<CapabilityExecutionOutcome> runCapabilityInterceptors(
    const std::vector<std::shared_ptr<const CapabilityExecutionInterceptor>>& chain, size_t index,
    CapabilityCallExecution& call);
