#include "ai_harness/core/input_invocation.h"

#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_operation_catalog.h"

#include <QSet>

namespace {

using Cardinality = CapabilityActionInvocationCardinality;

[[noreturn]] void inputInvocationReject(const QString& path, const char* reason,
                                        const QString& code = QStringLiteral("invalid_arguments")) {
    throw InputRejection(path, QString::fromUtf8(reason), code);
}

InputSourceFacts inputInvocationFacts(InputInvocationAuthority& authority, const QString& reference,
                                      const QString& path) {
    try {
        return authority.sourceFacts(reference);
    } catch (const CapabilityFailure& failure) {
        inputInvocationReject(path, "published_source", failure.code());
    }
}

ResolvedOperationTarget inputInvocationTarget(InputInvocationAuthority& authority, const QString& reference,
                                              const QString& operationId, const QString& path) {
    try {
        return authority.resolveTarget(reference, operationId);
    } catch (const CapabilityFailure& failure) {
        inputInvocationReject(path, "exact_operation_binding", failure.code());
    }
}

// A list of at most 200 distinct texts, or nullopt.
std::optional<QStringList> inputInvocationSourceList(const JsonValue& source) {
    const JsonArray* list = source.asArray();
    if (!list || list->isEmpty() || list->size() > 200)
        return std::nullopt;
    QStringList references;
    for (const JsonValue& entry : *list) {
        if (!entry.isString() || references.contains(entry.toString()))
            return std::nullopt;
        references.append(entry.toString());
    }
    return references;
}

}  // namespace

ValidatedInvocation resolveInputInvocation(InputInvocationAuthority& authority,
                                           const CapabilityOperationCatalog& catalog,
                                           CapabilityOperationKind kind, const JsonValue& operationId,
                                           const JsonValue& source, bool bound) {
    const CapabilityOperationInvocationMode mode =
        bound ? CapabilityOperationInvocationMode::bound : CapabilityOperationInvocationMode::direct;
    const CapabilityOperation* found = nullptr;
    try {
        found = &catalog.requireInvocation(operationId.isString() ? operationId.toString() : QString(), mode,
                                           kind);
    } catch (const CapabilityFailure&) {
        inputInvocationReject(QStringLiteral("operation"), "registered_operation_invocation");
    }
    const CapabilityOperation& operation = *found;
    if (!bound)
        return {operation, {}};

    const QString sourcePath = QStringLiteral("source");
    const bool action = kind == CapabilityOperationKind::action;
    if (source.isString()) {
        const QString reference = source.toString();
        const InputSourceFacts facts = inputInvocationFacts(authority, reference, sourcePath);
        if (action && !operation.allows(facts.completeSet ? Cardinality::completeSet : Cardinality::single))
            inputInvocationReject(sourcePath, "registered_source_cardinality");
        return {operation, {inputInvocationTarget(authority, reference, operation.operation(), sourcePath)}};
    }
    const std::optional<QStringList> references = inputInvocationSourceList(source);
    if (!action || !references || !operation.allows(Cardinality::explicitMany))
        inputInvocationReject(sourcePath, "registered_source_cardinality");
    QList<ResolvedOperationTarget> targets;
    std::optional<QString> liveResultId;
    for (qsizetype i = 0; i < references->size(); ++i) {
        const QString path = QStringLiteral("source[%1]").arg(i);
        const InputSourceFacts facts = inputInvocationFacts(authority, references->at(i), path);
        if (!facts.liveResultId || (liveResultId && *liveResultId != *facts.liveResultId))
            inputInvocationReject(path, "same_live_result_rows");
        liveResultId = facts.liveResultId;
        targets.append(inputInvocationTarget(authority, references->at(i), operation.operation(), path));
    }
    return {operation, targets};
}

RegisteredInputOperationExecutor::RegisteredInputOperationExecutor(
    CapabilityOperationKind kind, CapabilitySchema toolSchema,
    std::shared_ptr<const CapabilityOperationCatalog> catalog, AuthorityProvider authority,
    EnvironmentProvider environment)
    : _kind(kind)
    , _toolSchema(std::move(toolSchema))
    , _catalog(std::move(catalog))
    , _authority(std::move(authority))
    , _environment(std::move(environment)) {}

QCoro::Task<JsonObject> RegisteredInputOperationExecutor::execute(JsonObject arguments,
                                                                  const TurnCancellationToken& token,
                                                                  CapabilityExecutionContext& context) {
    const JsonValue argumentValue(arguments);
    if (!capabilitySchemaAccepts(_toolSchema, argumentValue)) {
        throw CapabilityFailure(QStringLiteral("invalid_arguments"), CapabilityOutcomeCertainty::confirmed,
                                capabilitySchemaArgumentIssue(_toolSchema, argumentValue));
    }
    const std::shared_ptr<InputInvocationAuthority> authority = _authority(context);
    const ValidatedInvocation invocation =
        resolveInputInvocation(*authority, *_catalog, _kind, arguments.value(u"operation"),
                               arguments.value(u"source"), arguments.contains(u"source"));
    const CapabilityOperation& operation = invocation.operation;
    if (!operation.inputContract() || !operation.executeInput())
        throw CapabilityFailure::capabilityUnavailable();

    const std::shared_ptr<const InputEnvironment> environment = _environment(context);
    const JsonValue input =
        arguments.contains(u"input") ? arguments.value(u"input") : JsonValue(JsonObject());
    const ValidatedInput validated = operation.inputContract()->parse(input, *environment, true);

    if (token.isCancelled())
        throw CapabilityFailure(QStringLiteral("cancelled"), CapabilityOutcomeCertainty::confirmed);
    co_await context.ensureCurrent();

    const std::optional<InputPagePolicy>& policy = operation.pagePolicy();
    if (arguments.contains(u"page") && !policy)
        throw InputRejection(QStringLiteral("page"), QStringLiteral("registered_page"));
    if (arguments.contains(u"search") && !operation.acceptsSearch())
        throw InputRejection(QStringLiteral("search"), QStringLiteral("registered_search"));

    InputOperationOptions options;
    if (policy)
        options.page = policy->parse(arguments.value(u"page"), arguments.contains(u"page"));
    if (const JsonValue& search = arguments.value(u"search"); search.isString())
        options.search = search.toString();
    co_return co_await operation.executeInput()(validated, invocation.targets, options, token, context);
}
