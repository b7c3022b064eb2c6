#include "ai_harness/adapters/provider/capability_storage_recovery_adapter.h"

#include "ai_harness/adapters/provider/durable_request_recovery_controller.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/core/provider_usage.h"

CapabilityStorageRecoveryAdapter::CapabilityStorageRecoveryAdapter(
    std::shared_ptr<DurableRequestRecoveryController> controller)
    : _controller(std::move(controller)) {}

std::shared_ptr<CapabilityStorageRecovery> CapabilityStorageRecoveryAdapter::of(
    const CapabilityToolCall& call) {
    auto controller = std::dynamic_pointer_cast<DurableRequestRecoveryController>(call.recovery);
    if (!controller)
        return nullptr;
    return std::make_shared<CapabilityStorageRecoveryAdapter>(std::move(controller));
}

void CapabilityStorageRecoveryAdapter::ensureCurrent() {
    _controller->ensureCurrent();
}

QCoro::Task<> CapabilityStorageRecoveryAdapter::complete(QString responseId) {
    return _controller->complete(std::move(responseId));
}

QCoro::Task<> CapabilityStorageRecoveryAdapter::recover(ProviderRequestFailure failure) {
    return _controller->recover(std::move(failure));
}

bool CapabilityStorageRecoveryAdapter::endsRequest(const std::exception_ptr& failure) const {
    try {
        std::rethrow_exception(failure);
    } catch (const ModelTurnFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}
