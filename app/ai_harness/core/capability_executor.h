#pragma once

#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <functional>
#include <optional>

class CapabilityExecutionContext;

// The port a capability's implementation offers: it completes with the raw result object
// or throws CapabilityFailure for a business failure.
class CapabilityExecutor {
public:
    virtual ~CapabilityExecutor() = default;
    virtual QCoro::Task<JsonObject> execute(JsonObject arguments, const TurnCancellationToken& token,
                                            CapabilityExecutionContext& context) = 0;
};

// An executor made of callbacks. The context-taking callback is asked first; when it is
// absent or completes with no result, the two-argument callback runs.
class CallbackCapabilityExecutor : public CapabilityExecutor {
public:
    using Callback = std::function<QCoro::Task<JsonObject>(JsonObject, const TurnCancellationToken&)>;
    using ContextCallback = std::function<QCoro::Task<std::optional<JsonObject>>(
        JsonObject, const TurnCancellationToken&, CapabilityExecutionContext&)>;

    explicit CallbackCapabilityExecutor(Callback callback, ContextCallback contextCallback = {});

    QCoro::Task<JsonObject> execute(JsonObject arguments, const TurnCancellationToken& token,
                                    CapabilityExecutionContext& context) override;

private:
    Callback _callback;
    ContextCallback _contextCallback;
};
