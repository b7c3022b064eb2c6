#pragma once

#include "ai_harness/core/capability_executor.h"
#include "ai_harness/core/capability_operation.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/input_type.h"
#include "ai_harness/core/resolved_operation_target.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class CapabilityOperationCatalog;

// The reference store's input authority of one call, with the two lookups that invocations
// need besides operands (implemented by the capability harness). Both throw capability
// failures: "invalid_arguments", "reference_expired", "operation_not_available".
class InputInvocationAuthority : public InputReferenceAuthority {
public:
    virtual InputSourceFacts sourceFacts(const QString& reference) = 0;
    virtual ResolvedOperationTarget resolveTarget(const QString& reference, const QString& operationId) = 0;
};

// The registered operation of a call and the targets it acts on (none for a direct
// invocation, one per source otherwise).
struct ValidatedInvocation {
    CapabilityOperation operation;
    QList<ResolvedOperationTarget> targets;
};

// Resolves the operation id, the invocation shape and the source(s) of a generic tool call.
// Throws InputRejection ("registered_operation_invocation" at "operation"; "published_source",
// "exact_operation_binding", "registered_source_cardinality" or "same_live_result_rows" at the
// source's path). `source` is read only for a bound invocation.
ValidatedInvocation resolveInputInvocation(InputInvocationAuthority& authority,
                                           const CapabilityOperationCatalog& catalog,
                                           CapabilityOperationKind kind, const JsonValue& operationId,
                                           const JsonValue& source, bool bound);

// The complete executor of one registered operation kind (the navigation views use it for
// "view.load"): tool arguments, invocation, the operation's input, page and search, then the
// operation's input executor.
class RegisteredInputOperationExecutor : public CapabilityExecutor {
public:
    using AuthorityProvider =
        std::function<std::shared_ptr<InputInvocationAuthority>(CapabilityExecutionContext&)>;
    // Shared so that an environment of a derived kind (a view's, with its candidate scope) stays whole.
    using EnvironmentProvider =
        std::function<std::shared_ptr<const InputEnvironment>(CapabilityExecutionContext&)>;

    RegisteredInputOperationExecutor(CapabilityOperationKind kind, CapabilitySchema toolSchema,
                                     std::shared_ptr<const CapabilityOperationCatalog> catalog,
                                     AuthorityProvider authority, EnvironmentProvider environment);

    QCoro::Task<JsonObject> execute(JsonObject arguments, const TurnCancellationToken& token,
                                    CapabilityExecutionContext& context) override;

private:
    CapabilityOperationKind _kind;
    CapabilitySchema _toolSchema;
    std::shared_ptr<const CapabilityOperationCatalog> _catalog;
    AuthorityProvider _authority;
    EnvironmentProvider _environment;
};
