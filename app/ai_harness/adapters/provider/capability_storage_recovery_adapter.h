#pragma once

#include "ai_harness/adapters/storage/durable_capability_call_store.h"

#include <memory>

class DurableRequestRecoveryController;

// The durable recovery of the provider request that produced a call, as the call store runs its
// storage steps under it: a failed step is saved on the request's record and waits like a
// failed attempt; only the model turn's own failure (cancelled, context changed) ends the step.
class CapabilityStorageRecoveryAdapter final : public CapabilityStorageRecovery {
public:
    explicit CapabilityStorageRecoveryAdapter(std::shared_ptr<DurableRequestRecoveryController> controller);

    // The call store's `RecoveryOf`: the adapter over the call's durable controller, or null when
    // the call was produced without one.
    static std::shared_ptr<CapabilityStorageRecovery> of(const CapabilityToolCall& call);

    void ensureCurrent() override;
    QCoro::Task<> complete(QString responseId) override;
    QCoro::Task<> recover(ProviderRequestFailure failure) override;
    bool endsRequest(const std::exception_ptr& failure) const override;

private:
    std::shared_ptr<DurableRequestRecoveryController> _controller;
};
