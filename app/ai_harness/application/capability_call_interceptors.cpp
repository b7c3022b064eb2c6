#include "ai_harness/application/capability_call_interceptors.h"

#include "ai_harness/application/capability_call_execution.h"
#include "ai_harness/core/capability_descriptor.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_executor.h"
#include "ai_harness/core/capability_result_boundary.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/input_locators.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/errors.h"

namespace {

bool capabilityInterceptorsWorkActive(const CapabilityCallExecution& call,
                                      const CapabilityRuntimeSnapshot& snapshot) {
    const auto work = snapshot.works.constFind(call.call().workId);
    return work != snapshot.works.constEnd() && work->executable && work->activeTurnId == call.call().turnId;
}

// Right after the executor: the host context and the Work's turn; the whole current-state check
// follows the advice.
bool capabilityInterceptorsContextHolds(const CapabilityCallExecution& call,
                                        const CapabilityRuntimeSnapshot& snapshot) {
    return snapshot.host.contextRevision == call.call().contextRevision &&
           capabilityInterceptorsWorkActive(call, snapshot);
}

CapabilityResultLimits capabilityInterceptorsLimits(const CapabilityCallExecution& call) {
    if (call.registration().resultLimits) {
        if (std::optional<CapabilityResultLimits> limits = call.registration().resultLimits(call.arguments()))
            return *limits;
    }
    return {};
}

}  // namespace

QCoro::Task<CapabilityExecutionOutcome> SchemaInterceptor::intercept(CapabilityCallExecution& call,
                                                                     Next next) const {
    const CapabilitySchema& registered = call.registration().inputSchema;
    call.setArguments(normalizeInputLocators(registered, call.call().arguments, &call.acceptance()));
    const JsonValue arguments(call.arguments());
    if (capabilitySchemaAccepts(call.call().inputSchema, arguments) &&
        capabilitySchemaAccepts(registered, arguments))
        co_return co_await next();
    std::optional<CapabilityArgumentIssue> issue;
    if (!registered.providerStrict())
        issue = capabilitySchemaArgumentIssue(registered, arguments);
    co_return call.failure(QStringLiteral("invalid_arguments"), issue);
}

QCoro::Task<CapabilityExecutionOutcome> CapabilityRevisionInterceptor::intercept(
    CapabilityCallExecution& call, Next next) const {
    const CapabilityDescriptor& descriptor = call.registration().descriptor;
    const CapabilityToolCall& offered = call.call();
    if (offered.capabilityVersion == descriptor.version() &&
        offered.inputSchemaRevision == descriptor.inputSchemaRevision() &&
        offered.outputSchemaRevision == descriptor.outputSchemaRevision())
        co_return co_await next();
    co_return call.failure(QStringLiteral("context_changed"));
}

QCoro::Task<CapabilityExecutionOutcome> ContextRevisionInterceptor::intercept(CapabilityCallExecution& call,
                                                                              Next next) const {
    if (call.snapshot().host.contextRevision == call.call().contextRevision)
        co_return co_await next();
    co_return call.failure(QStringLiteral("context_changed"));
}

QCoro::Task<CapabilityExecutionOutcome> WorkActiveInterceptor::intercept(CapabilityCallExecution& call,
                                                                         Next next) const {
    if (capabilityInterceptorsWorkActive(call, call.snapshot()))
        co_return co_await next();
    co_return call.failure(QStringLiteral("context_changed"));
}

QCoro::Task<CapabilityExecutionOutcome> ExecutionInterceptor::intercept(CapabilityCallExecution& call,
                                                                        Next) const {
    const TurnCancellationToken& token = call.token();
    if (token.isCancelled())
        co_return call.failure(QStringLiteral("cancelled"));
    if (!call.isCurrent(call.snapshot()))
        co_return call.failure(QStringLiteral("context_changed"));
    CapabilityExecutionContext& context = call.executionContext();
    call.executionStarted = true;
    JsonObject result;
    try {
        result = co_await call.registration().executor->execute(call.arguments(), token, context);
    } catch (const CapabilityFailure& failure) {
        if (call.isWrite() && failure.certainty() == CapabilityOutcomeCertainty::unknown)
            co_return call.uncertainOutcome();
        co_return CapabilityExecutionOutcome::fromFailure(failure);
    }

    const CapabilityRuntimeSnapshot after = call.snapshot();
    if (token.isCancelled())
        co_return call.isWrite() ? call.uncertainOutcome() : call.failure(QStringLiteral("cancelled"));
    if (!capabilityInterceptorsContextHolds(call, after))
        co_return call.isWrite() ? call.uncertainOutcome() : call.failure(QStringLiteral("context_changed"));

    std::optional<CapabilityProjection> projection;
    try {
        projection.emplace(call.registration().projector.project(result));
    } catch (...) {
        co_return call.failure(QStringLiteral("projection_error"));
    }
    const CapabilityResultLimits limits = capabilityInterceptorsLimits(call);
    const CapabilityResultBoundary::Verdict verdict =
        CapabilityResultBoundary::inspect(projection->result(), limits);
    if (verdict == CapabilityResultBoundary::tooLarge)
        co_return call.failure(QStringLiteral("result_too_large"));
    if (verdict != CapabilityResultBoundary::accepted)
        co_return call.failure(QStringLiteral("projection_error"));

    JsonObject projected = projection->result();
    if (call.hooks().resultAdvice) {
        try {
            const std::optional<JsonObject> advice = co_await call.hooks().resultAdvice(context);
            if (advice && !advice->isEmpty()) {
                bool collides = false;
                for (const auto& [key, value] : *advice)
                    collides = collides || projected.contains(key);
                if (!collides &&
                    CapabilityResultBoundary::inspect(*advice) == CapabilityResultBoundary::accepted) {
                    JsonObject merged = projected;
                    for (const auto& [key, value] : *advice)
                        merged.appendUnique(key, value);
                    if (CapabilityResultBoundary::inspect(merged, limits) ==
                        CapabilityResultBoundary::accepted)
                        projected = std::move(merged);
                }
            }
        } catch (...) {
            // Advice is optional: the result stands without it.
        }
    }

    if (token.isCancelled())
        co_return call.isWrite() ? call.uncertainOutcome() : call.failure(QStringLiteral("cancelled"));
    if (!call.isCurrent(call.snapshot()))
        co_return call.isWrite() ? call.uncertainOutcome() : call.failure(QStringLiteral("context_changed"));

    if (call.hooks().discloseOperationMemory)
        projected = co_await call.hooks().discloseOperationMemory(std::move(projected), token, context);
    co_return CapabilityExecutionOutcome::success(
        CapabilityProjection(std::move(projected), context.memoryDocumentReferences()));
}

std::vector<std::shared_ptr<const CapabilityExecutionInterceptor>> capabilityCallInterceptors() {
    return {std::make_shared<SchemaInterceptor>(), std::make_shared<CapabilityRevisionInterceptor>(),
            std::make_shared<ContextRevisionInterceptor>(), std::make_shared<WorkActiveInterceptor>(),
            std::make_shared<ExecutionInterceptor>()};
}

QCoro::Task<CapabilityExecutionOutcome> runCapabilityInterceptors(
    const std::vector<std::shared_ptr<const CapabilityExecutionInterceptor>>& chain, size_t index,
    CapabilityCallExecution& call) {
    if (index >= chain.size())
        throw StateError(QStringLiteral("Capability interceptor chain has no executor"));
    CapabilityExecutionInterceptor::Next next = [&chain, index, &call]() {
        return runCapabilityInterceptors(chain, index + 1, call);
    };
    co_return co_await chain[index]->intercept(call, std::move(next));
}
