#include "ai_harness/application/capability_reference_tree_projector.h"

#include "ai_harness/core/capability_failure.h"

#include <QSet>

namespace {

[[noreturn]] void capabilityReferenceTreeProjectorFault() {
    throw CapabilityFailure(QStringLiteral("projection_error"));
}

void capabilityReferenceTreeProjectorAddId(QStringList& ids, const QString& id) {
    if (!ids.contains(id))
        ids.append(id);
}

}  // namespace

void CapabilityReferenceTreeProjector::validateDefinition(
    const CapabilityReferenceTreeDefinition& definition) {
    definition.validate();
}

CapabilityReferenceTreeProjection CapabilityReferenceTreeProjector::project(
    const CallFactBuilder& callFacts, const Children& children,
    const CapabilityReferenceTreeDefinition& definition, CapabilityReferenceOrigin origin,
    const QString& parentReference, const BindingValidator& validateBinding,
    const DirectValidator& validateDirect, const Options& options) {
    validateDefinition(definition);
    return projectLevel(callFacts, children, definition, origin, parentReference, validateBinding,
                        validateDirect, options);
}

CapabilityReferenceTreeProjection CapabilityReferenceTreeProjector::projectLevel(
    const CallFactBuilder& callFacts, const Children& children,
    const CapabilityReferenceTreeDefinition& definition, CapabilityReferenceOrigin origin,
    const QString& parentReference, const BindingValidator& validateBinding,
    const DirectValidator& validateDirect, const Options& options) {
    const auto known = [&definition](const QString& key) {
        for (const CapabilityReferenceChildListDefinition& list : definition.childLists()) {
            if (list.sourceKey == key)
                return true;
        }
        return false;
    };
    for (const QString& key :
         children.keys() + options.childListBindings.keys() + options.childListDirectOperations.keys()) {
        if (!known(key))
            capabilityReferenceTreeProjectorFault();
    }

    CapabilityReferenceTreeProjection projection;
    for (const CapabilityReferenceChildListDefinition& list : definition.childLists()) {
        const QString listReference = parentReference + u'.' + QString::number(list.segment);
        const QList<BoundOperationDeclaration> bindings = options.childListBindings.value(list.sourceKey);
        const QList<DirectOperationDeclaration> directs =
            options.childListDirectOperations.value(list.sourceKey);
        const auto members = children.constFind(list.sourceKey);
        if (members == children.constEnd()) {
            if (!bindings.isEmpty() || !directs.isEmpty())
                capabilityReferenceTreeProjectorFault();
            continue;
        }

        JsonArray listEntries;
        QSet<QString> listIds;
        for (const BoundOperationDeclaration& binding : bindings) {
            if (listIds.contains(binding.operation))
                capabilityReferenceTreeProjectorFault();
            validateBinding(binding);
            listIds.insert(binding.operation);
            listEntries.append(JsonValue(binding.operation));
            capabilityReferenceTreeProjectorAddId(projection.operationIds, binding.operation);
        }
        for (const DirectOperationDeclaration& direct : directs) {
            if (listIds.contains(direct.operation))
                capabilityReferenceTreeProjectorFault();
            validateDirect(direct);
            listIds.insert(direct.operation);
            listEntries.append(JsonObject{{"operation", direct.operation}, {"invocation", "direct"}});
            capabilityReferenceTreeProjectorAddId(projection.operationIds, direct.operation);
        }
        CapabilityReferenceEntryDraft listDraft;
        listDraft.reference = listReference;
        listDraft.origin = origin;
        listDraft.parent = parentReference;
        listDraft.operations = bindings;
        listDraft.addressable = bool(options.childListEnvelope) || !bindings.isEmpty();
        listDraft.carriesOperands = bool(options.childListEnvelope);
        projection.entries.append(std::move(listDraft));

        QList<int> ordinals;
        std::optional<QList<int>> given;
        if (options.memberOrdinals)
            given = options.memberOrdinals(listReference, *members);
        if (given) {
            ordinals = *given;
        } else {
            for (int i = 1; i <= members->size(); ++i)
                ordinals.append(i);
        }
        if (ordinals.size() != members->size() ||
            QSet<int>(ordinals.begin(), ordinals.end()).size() != ordinals.size())
            capabilityReferenceTreeProjectorFault();

        QSet<QString> nestedFields;
        for (const CapabilityReferenceChildListDefinition& nested : list.nested.childLists())
            nestedFields.insert(nested.outputKey);
        JsonArray memberValues;
        for (qsizetype index = 0; index < members->size(); ++index) {
            const CapabilityReferenceTreeNode& member = members->at(index);
            if (ordinals.at(index) < 1)
                capabilityReferenceTreeProjectorFault();
            for (const auto& [key, value] : member.object()) {
                if (CapabilityReferenceTreeDefinition::isReservedOutputKey(key) || nestedFields.contains(key))
                    capabilityReferenceTreeProjectorFault();
            }
            JsonArray memberIds;
            QSet<QString> seen;
            for (const BoundOperationDeclaration& operation : member.operations()) {
                if (seen.contains(operation.operation))
                    capabilityReferenceTreeProjectorFault();
                validateBinding(operation);
                seen.insert(operation.operation);
                memberIds.append(JsonValue(operation.operation));
                capabilityReferenceTreeProjectorAddId(projection.operationIds, operation.operation);
            }
            const QString memberReference = listReference + u'.' + QString::number(ordinals.at(index));
            const bool addressable = !member.operations().isEmpty() || list.referenceableRows;
            Options nestedOptions;
            nestedOptions.childListBindings = member.childListBindings();
            nestedOptions.childListDirectOperations = member.childListDirectOperations();
            nestedOptions.childListEnvelope = options.childListEnvelope;
            nestedOptions.memberOrdinals = options.memberOrdinals;
            CapabilityReferenceTreeProjection subtree =
                projectLevel(callFacts, member.childLists(), list.nested, origin, memberReference,
                             validateBinding, validateDirect, nestedOptions);

            CapabilityReferenceEntryDraft memberDraft;
            memberDraft.reference = memberReference;
            memberDraft.origin = origin;
            memberDraft.parent = listReference;
            memberDraft.operations = member.operations();
            memberDraft.addressable = addressable;
            memberDraft.carriesOperands = list.referenceableRows;
            memberDraft.operands = member.operands();
            projection.entries.append(std::move(memberDraft));
            projection.entries.append(subtree.entries);
            for (const QString& id : std::as_const(subtree.operationIds))
                capabilityReferenceTreeProjectorAddId(projection.operationIds, id);

            JsonObject visible;
            if (addressable)
                visible.insert(QStringLiteral("reference"), memberReference);
            for (const auto& [key, value] : member.object())
                visible.insert(key, value);
            if (!memberIds.isEmpty()) {
                visible.insert(QStringLiteral("operations"), memberIds);
                if (callFacts) {
                    const JsonArray calls = callFacts(memberIds, memberReference);
                    if (!calls.isEmpty())
                        visible.insert(QStringLiteral("calls"), calls);
                }
            }
            for (const auto& [key, value] : subtree.values)
                visible.insert(key, value);
            memberValues.append(std::move(visible));
        }
        const JsonValue listValue =
            options.childListEnvelope
                ? options.childListEnvelope(list, listReference, listEntries, memberValues)
                : JsonValue(memberValues);
        projection.values.insert(list.outputKey, listValue);
    }
    return projection;
}
