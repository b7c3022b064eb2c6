#include "ai_harness/application/capability_call_store_port.h"

#include "ai_harness/adapters/storage/durable_capability_call_store.h"

QCoro::Task<CapabilityCallClaim> DurableCapabilityCallStorePort::claim(CapabilityToolCall call) {
    co_return co_await _store.claim(std::move(call));
}

QCoro::Task<CapabilityExecutionOutcome> DurableCapabilityCallStorePort::complete(
    CapabilityCallKey key, CapabilityExecutionOutcome outcome) {
    co_return co_await _store.complete(std::move(key), std::move(outcome));
}

QCoro::Task<CapabilityExecutionOutcome> DurableCapabilityCallStorePort::reject(CapabilityRejectedCall call) {
    co_return co_await _store.reject(std::move(call));
}

QCoro::Task<> DurableCapabilityCallStorePort::interrupt(CapabilityCallKey key) {
    co_await _store.interrupt(std::move(key));
}
