#pragma once

#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/core/bound_operation_declaration.h"
#include "ai_harness/core/capability_reference_tree.h"
#include "utils/json_value.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A projected nested result: the visible values the model reads (each addressable member with
// its reference, operations and calls) and the entry drafts that make those references resolve.
struct CapabilityReferenceTreeProjection {
    // Each projected list's output key -> its visible value, in definition order.
    JsonObject values;
    QList<CapabilityReferenceEntryDraft> entries;
    // Every operation id used in the projected subtree, each once, in first use order.
    QStringList operationIds;
};

// Call facts of some operation entries (ids, or {"operation", "invocation": "direct"}) at a reference.
using CapabilityReferenceCallFactBuilder =
    std::function<JsonArray(const JsonArray& operationEntries, const QString& reference)>;

// The named parts of a projection that default to nothing.
struct CapabilityReferenceTreeProjectionOptions {
    QMap<QString, QList<BoundOperationDeclaration>> childListBindings = {};
    QMap<QString, QList<DirectOperationDeclaration>> childListDirectOperations = {};
    // The visible value of a list: its definition, reference, operation entries and member values.
    std::function<JsonValue(const CapabilityReferenceChildListDefinition&, const QString& listReference,
                            const JsonArray& operationEntries, const JsonArray& members)>
        childListEnvelope = {};
    // The members' ordinals, or none for 1, 2, ...
    std::function<std::optional<QList<int>>(const QString& listReference,
                                            const QList<CapabilityReferenceTreeNode>& members)>
        memberOrdinals = {};
};

// Turns the child lists of result nodes into visible JSON and reference entry drafts, and checks
// tree definitions. Faults of a projection are the CapabilityFailure "projection_error".
class CapabilityReferenceTreeProjector {
public:
    using CallFactBuilder = CapabilityReferenceCallFactBuilder;
    using BindingValidator = std::function<void(const BoundOperationDeclaration&)>;
    using DirectValidator = std::function<void(const DirectOperationDeclaration&)>;
    using Children = QMap<QString, QList<CapabilityReferenceTreeNode>>;
    using Options = CapabilityReferenceTreeProjectionOptions;

    static CapabilityReferenceTreeProjection project(
        const CallFactBuilder& callFacts, const Children& children,
        const CapabilityReferenceTreeDefinition& definition, CapabilityReferenceOrigin origin,
        const QString& parentReference, const BindingValidator& validateBinding,
        const DirectValidator& validateDirect, const Options& options = {});
    // One level, for callers that validated the definition themselves.
    static CapabilityReferenceTreeProjection projectLevel(
        const CallFactBuilder& callFacts, const Children& children,
        const CapabilityReferenceTreeDefinition& definition, CapabilityReferenceOrigin origin,
        const QString& parentReference, const BindingValidator& validateBinding,
        const DirectValidator& validateDirect, const Options& options = {});
    // ArgumentError "Invalid Capability reference tree definition" or
    // "Recursive Capability reference tree definition".
    static void validateDefinition(const CapabilityReferenceTreeDefinition& definition);
};
