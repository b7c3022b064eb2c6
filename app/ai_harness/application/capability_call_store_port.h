#pragma once

#include "ai_harness/core/capability_call_claim.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "ai_harness/core/capability_tool_call.h"

#include <QCoroTask>

class DurableCapabilityCallStore;

// What the harness needs of the durable call store: claim a call once, store its outcome,
// settle a refused call, and wake the waiters of a key that will get no outcome.
class CapabilityCallStorePort {
public:
    virtual ~CapabilityCallStorePort() = default;
    virtual QCoro::Task<CapabilityCallClaim> claim(CapabilityToolCall call) = 0;
    virtual QCoro::Task<CapabilityExecutionOutcome> complete(CapabilityCallKey key,
                                                             CapabilityExecutionOutcome outcome) = 0;
    virtual QCoro::Task<CapabilityExecutionOutcome> reject(CapabilityRejectedCall call) = 0;
    virtual QCoro::Task<> interrupt(CapabilityCallKey key) = 0;
};

// The port over the agent store's durable call store.
class DurableCapabilityCallStorePort final : public CapabilityCallStorePort {
public:
    explicit DurableCapabilityCallStorePort(DurableCapabilityCallStore& store) : _store(store) {}

    QCoro::Task<CapabilityCallClaim> claim(CapabilityToolCall call) override;
    QCoro::Task<CapabilityExecutionOutcome> complete(CapabilityCallKey key,
                                                     CapabilityExecutionOutcome outcome) override;
    QCoro::Task<CapabilityExecutionOutcome> reject(CapabilityRejectedCall call) override;
    QCoro::Task<> interrupt(CapabilityCallKey key) override;

private:
    DurableCapabilityCallStore& _store;
};
