#include "ai_harness/core/capability_executor.h"

#include "utils/errors.h"

CallbackCapabilityExecutor::CallbackCapabilityExecutor(Callback callback, ContextCallback contextCallback)
    : _callback(std::move(callback)), _contextCallback(std::move(contextCallback)) {}

QCoro::Task<JsonObject> CallbackCapabilityExecutor::execute(JsonObject arguments,
                                                            const TurnCancellationToken& token,
                                                            CapabilityExecutionContext& context) {
    if (_contextCallback) {
        std::optional<JsonObject> result = co_await _contextCallback(arguments, token, context);
        if (result)
            co_return std::move(*result);
    }
    if (!_callback)
        throw StateError(QStringLiteral("Capability executor has no callback for this call"));
    co_return co_await _callback(std::move(arguments), token);
}
