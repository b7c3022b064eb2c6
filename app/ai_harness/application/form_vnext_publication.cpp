#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/application/capability_reference_tree_projector.h"
#include "ai_harness/application/form_business_choices.h"
#include "ai_harness/application/form_input_contract.h"
#include "ai_harness/application/form_vnext_runtime.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/input_locators.h"
#include "ai_harness/core/shared_definitions.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <utility>

namespace {

using FormPublicationRows = QMap<QString, QList<CapabilityReferenceTreeNode>>;
using FormPublicationBindings = QMap<QString, QList<BoundOperationDeclaration>>;

[[noreturn]] void formPublicationProjectionError() {
    throw CapabilityFailure(QStringLiteral("projection_error"));
}

bool formPublicationOffersChoices(const FormFieldDefinition& field, const JsonObject& extension) {
    const bool kind = field.kind == FormFieldKind::business || field.kind == FormFieldKind::reference ||
                      field.kind == FormFieldKind::dictionary || field.kind == FormFieldKind::unit;
    return kind && field.editable && extension.value(u"editable") != JsonValue(false);
}

bool formPublicationFiniteKind(const FormFieldDefinition& field) {
    return field.kind == FormFieldKind::dictionary || field.kind == FormFieldKind::unit;
}

// {"available_choices": the resource} for each field whose evaluation resource is a list.
QMap<QString, JsonObject> formPublicationResourceExtensions(const QList<FormFieldDefinition>& fields,
                                                            const JsonObject& resources) {
    QMap<QString, JsonObject> extensions;
    for (const FormFieldDefinition& field : fields) {
        JsonObject extension;
        if (const JsonValue* resource = resources.find(field.field); resource && resource->isArray())
            extension.insert(QStringLiteral("available_choices"), *resource);
        extensions.insert(field.field, std::move(extension));
    }
    return extensions;
}

// A child-row binding target's facts replace a field's extension as a whole.
void formPublicationApplyBindingFacts(QMap<QString, JsonObject>& extensions,
                                      const QList<BoundOperationDeclaration>& bindings) {
    for (const BoundOperationDeclaration& binding : bindings) {
        const auto* target = std::any_cast<FormChildMutationBindingTarget>(&binding.target);
        if (!target)
            continue;
        for (const auto& [field, facts] : target->fieldFacts.asKeyValueRange()) {
            if (extensions.contains(field))
                extensions.insert(field, facts);
        }
    }
}

QList<FormBoundOperationDeclaration> formPublicationDeclarations(
    const QList<BoundOperationDeclaration>& bindings) {
    QList<FormBoundOperationDeclaration> declarations;
    for (const BoundOperationDeclaration& binding : bindings)
        declarations.append(FormBoundOperationDeclaration{binding, {}});
    return declarations;
}

void formPublicationCollectListOperations(const std::vector<FormChildListDefinition>& lists,
                                          QSet<QString>& ids) {
    for (const FormChildListDefinition& list : lists) {
        for (const auto& [kind, operation] : list.mutationOperations)
            ids.insert(operation);
        formPublicationCollectListOperations(list.nestedLists, ids);
    }
}

void formPublicationIndexLists(const std::vector<FormChildListDefinition>& lists,
                               QHash<QString, const FormChildListDefinition*>& index) {
    for (const FormChildListDefinition& list : lists) {
        index.insert(list.name, &list);
        formPublicationIndexLists(list.nestedLists, index);
    }
}

}  // namespace

QList<qint64> FormReferenceTreeBuilder::allocate(const QString& listPath,
                                                 const QList<CapabilityReferenceTreeNode>& rows) {
    if (_built.contains(listPath))
        formPublicationProjectionError();
    const auto previous = _previous.constFind(listPath);
    FormReferenceNamespaceState space;
    space.next = previous != _previous.cend() ? previous->next : 1;
    QList<qint64> ordinals;
    for (const CapabilityReferenceTreeNode& row : rows) {
        const QString key = row.sourceId() ? SharedDefinitions::canonical(*row.sourceId()) : QString();
        if (key.isEmpty()) {
            ordinals.append(space.next++);
            continue;
        }
        // Two rows under one source id would share one reference.
        if (space.ordinals.contains(key))
            formPublicationProjectionError();
        qint64 ordinal = previous != _previous.cend() ? previous->ordinals.value(key) : 0;
        if (ordinal == 0)
            ordinal = space.next++;
        space.ordinals.insert(key, ordinal);
        ordinals.append(ordinal);
    }
    _built.insert(listPath, std::move(space));
    return ordinals;
}

void FormVNextRuntime::validateCompleteTree(
    const CapabilityReferenceTreeDefinition& definition,
    const QMap<QString, QList<CapabilityReferenceTreeNode>>& childLists) {
    QSet<QString> names;
    for (const CapabilityReferenceChildListDefinition& list : definition.childLists())
        names.insert(list.sourceKey);
    if (QSet<QString>(childLists.keyBegin(), childLists.keyEnd()) != names)
        formPublicationProjectionError();
    for (const CapabilityReferenceChildListDefinition& list : definition.childLists()) {
        for (const CapabilityReferenceTreeNode& row : childLists.value(list.sourceKey))
            validateCompleteTree(list.nested, row.childLists());
    }
}

// Prepares one form's publication for one evaluation; lives for one `preparePublication` call.
struct FormVNextRuntime::Publisher {
    using Target = std::shared_ptr<const FormBusinessChoicesTarget>;

    Publisher(const FormVNextRuntime& owner, const std::shared_ptr<FormVNext>& published,
              const FormVNextEvaluation& evaluated, QString work, bool inlineChosen)
        : runtime(owner)
        , form(published)
        , evaluation(evaluated)
        , definition(published->registration->definition)
        , workId(std::move(work))
        , inlineChoices(inlineChosen)
        , draft(published->state == FormVNextState::draft)
        , facts(owner._operations, listOperations(published->registration->definition))
        , builder(published->treeState) {
        formPublicationIndexLists(definition.childLists, listsByName);
        // Choices are read only while the form is still a draft its adapter can serve.
        const std::weak_ptr<FormVNext> weak = published;
        checkCurrent = [weak] {
            const std::shared_ptr<FormVNext> current = weak.lock();
            if (!current || current->state != FormVNextState::draft)
                throw CapabilityFailure(QStringLiteral("state_conflict"));
            try {
                current->registration->adapter->ensureScope();
            } catch (const CapabilityFailure&) {
                throw CapabilityFailure(QStringLiteral("state_conflict"));
            }
        };
    }

    static QSet<QString> listOperations(const FormTypeDefinition& definition) {
        QSet<QString> ids;
        formPublicationCollectListOperations(definition.childLists, ids);
        return ids;
    }

    bool isFieldView(const QString& operation) const {
        return operation == choicesOperation() || runtime._candidateViews.contains(operation);
    }

    // The generic calls of some operation entries; the choices view needs a field, so its calls
    // come with each field's disclosure instead.
    JsonArray callFacts(const JsonArray& entries, const QString& reference) const {
        JsonArray offered;
        for (const JsonValue& entry : entries) {
            const QString id =
                entry.isObject() ? entry.toObject().value(u"operation").toString() : entry.toString();
            if (id != choicesOperation())
                offered.append(entry);
        }
        return facts.operations(runtime._offeredTools.get(), offered, reference, false, false, form->form);
    }

    void validateBinding(const BoundOperationDeclaration& binding) const {
        try {
            runtime._operations->requireBoundPublication(binding.operation);
        } catch (const CapabilityFailure&) {
            formPublicationProjectionError();
        }
    }

    void validateDirect(const DirectOperationDeclaration& direct) const {
        try {
            runtime._operations->requireDirectPublication(direct);
        } catch (const CapabilityFailure&) {
            formPublicationProjectionError();
        }
    }

    Target target(const QList<FormFieldDefinition>& fields, FormFieldScopes scopes,
                  FormFieldExtensions extensions, const QList<FormBoundOperationDeclaration>& declarations,
                  const QMap<QString, QStringList>& missing) const {
        auto built = std::make_shared<FormBusinessChoicesTarget>();
        built->formReference = form->form;
        for (const FormFieldDefinition& field : fields) {
            if (formPublicationOffersChoices(field, extensions.value(field.field)))
                built->fields.append(field);
        }
        built->scopes = std::move(scopes);
        built->extensions = std::move(extensions);
        for (const FormBoundOperationDeclaration& declaration : declarations) {
            if (!runtime._candidateViews.contains(declaration.operation))
                continue;
            for (const QString& field : declaration.fields)
                built->fieldChoiceViews.insert(field, declaration);
        }
        built->disclosures = runtime._candidateViewPages;
        built->missingSources = missing;
        built->checkCurrent = checkCurrent;
        return built;
    }

    JsonObject disclose(const FormBusinessChoicesTarget& choices, const QString& field,
                        const QString& source) {
        const FormFieldDefinition& definition = choices.requireField(field);
        const bool finite = formPublicationFiniteKind(definition);
        const bool wanted = inlineChoices && (finite || budget > 0);
        JsonObject disclosed = choices.disclosure(runtime._businessResolution.get(), workId, field, wanted);
        if (inlineChoices) {
            const JsonObject call = InputCallFacts::tool(runtime._offeredTools.get(), InputTool::viewLoad,
                                                         JsonObject{{"operation", choices.operation},
                                                                    {"source", source},
                                                                    {"input", JsonObject{{"field", field}}}});
            if (!call.isEmpty())
                disclosed.insert(QStringLiteral("call"), call);
        }
        if (!finite) {
            if (const JsonArray* listed = disclosed.value(u"choices").asArray()) {
                if (listed->size() > budget) {
                    disclosed.remove(u"choices");
                    disclosed.insert(QStringLiteral("more"), true);
                } else {
                    budget -= listed->size();
                }
            }
        }
        disclosed.insert(QStringLiteral("source"), source);
        return disclosed;
    }

    bool choicesBinding(const QList<BoundOperationDeclaration>& bindings, const QString& operation) const {
        return std::any_of(bindings.begin(), bindings.end(), [&](const BoundOperationDeclaration& binding) {
            return binding.operation == operation;
        });
    }

    static BoundOperationDeclaration choicesDeclaration(const Target& choices) {
        return BoundOperationDeclaration{choicesOperation(), choices};
    }

    std::pair<FormPublicationBindings, FormPublicationRows> decorate(
        const std::vector<FormChildListDefinition>& lists, const FormPublicationRows& rows,
        const FormPublicationBindings& bindings, const QString& parent) {
        FormPublicationBindings passed;
        for (const auto& [name, declared] : bindings.asKeyValueRange()) {
            QList<BoundOperationDeclaration> kept;
            for (const BoundOperationDeclaration& binding : declared) {
                if (!isFieldView(binding.operation))
                    kept.append(binding);
            }
            passed.insert(name, kept);
        }
        FormPublicationRows decorated;
        for (const FormChildListDefinition& list : lists) {
            const QString listPath = parent + u'.' + QString::number(list.segment);
            const auto found = rows.constFind(list.name);
            const QList<CapabilityReferenceTreeNode> listRows =
                found != rows.cend() ? *found : QList<CapabilityReferenceTreeNode>();
            const QList<qint64> allocated = builder.allocate(listPath, listRows);
            ordinals.insert(listPath, allocated);

            const QList<FormFieldDefinition> rowFields = list.rowFieldsFor(evaluation.definitionVariant());
            QMap<QString, JsonObject> extensions =
                formPublicationResourceExtensions(rowFields, evaluation.resources());
            const QList<BoundOperationDeclaration> listBindings = bindings.value(list.name);
            formPublicationApplyBindingFacts(extensions, listBindings);
            const Target listTarget =
                target(rowFields, {}, extensions, formPublicationDeclarations(listBindings), {});
            const std::optional<QString> add = list.mutationOperation(FormChildMutationKind::add);
            if (draft && add && choicesBinding(listBindings, *add) && !listTarget->fields.isEmpty()) {
                listTargets.insert(listPath, listTarget);
                passed[list.name].append(choicesDeclaration(listTarget));
            }
            if (found == rows.cend())
                continue;
            QList<CapabilityReferenceTreeNode> decoratedRows;
            for (qsizetype index = 0; index < listRows.size(); ++index)
                decoratedRows.append(decorateRow(list, listPath, listRows.at(index), allocated.at(index)));
            decorated.insert(list.name, decoratedRows);
        }
        return {passed, decorated};
    }

    CapabilityReferenceTreeNode decorateRow(const FormChildListDefinition& list, const QString& listPath,
                                            const CapabilityReferenceTreeNode& row, qint64 ordinal) {
        const QString rowPath = listPath + u'.' + QString::number(ordinal);
        const QList<FormFieldDefinition> rowFields = list.rowFieldsFor(evaluation.definitionVariant());
        QMap<QString, JsonObject> extensions =
            formPublicationResourceExtensions(rowFields, evaluation.resources());
        formPublicationApplyBindingFacts(extensions, row.operations());
        const Target rowTarget = target(rowFields, row.businessScopes(), extensions,
                                        formPublicationDeclarations(row.operations()), {});
        const std::optional<QString> update = list.mutationOperation(FormChildMutationKind::update);
        const bool showsChoices =
            draft && update && choicesBinding(row.operations(), *update) && !rowTarget->fields.isEmpty();
        auto [nestedBindings, nestedRows] =
            decorate(list.nestedLists, row.childLists(), row.childListBindings(), rowPath);

        JsonObject object = row.object();
        if (showsChoices) {
            JsonObject businessFields;
            for (const FormFieldDefinition& field : rowTarget->fields)
                businessFields.insert(field.field, disclose(*rowTarget, field.field, rowPath));
            object.insert(QStringLiteral("business_fields"), businessFields);
        }
        QList<BoundOperationDeclaration> operations;
        for (const BoundOperationDeclaration& operation : row.operations()) {
            if (!isFieldView(operation.operation))
                operations.append(operation);
        }
        if (showsChoices)
            operations.append(choicesDeclaration(rowTarget));
        return CapabilityReferenceTreeNode(
            CapabilityReferenceTreeNodeData{.businessScopes = row.businessScopes(),
                                            .sourceId = row.sourceId(),
                                            .operands = row.operands(),
                                            .object = std::move(object),
                                            .operations = std::move(operations),
                                            .childLists = std::move(nestedRows),
                                            .childListBindings = std::move(nestedBindings),
                                            .childListDirectOperations = row.childListDirectOperations()});
    }

    JsonValue envelope(const CapabilityReferenceChildListDefinition& tree, const QString& listPath,
                       const JsonArray& operations, const JsonArray& rows) {
        const FormChildListDefinition* list = listsByName.value(tree.sourceKey);
        if (!list)
            formPublicationProjectionError();
        const Target listTarget = listTargets.value(listPath);
        const bool unknown = form->state == FormVNextState::outcomeUnknown;
        const QList<FormFieldDefinition> rowFields = list->rowFieldsFor(evaluation.definitionVariant());
        JsonObject catalog;
        for (const FormFieldDefinition& field : rowFields) {
            JsonObject entry = FormVNextRuntime::fieldCatalogEntry(field);
            if (unknown) {
                entry.insert(QStringLiteral("editable"), false);
                entry.insert(QStringLiteral("clearable"), false);
            }
            if (listTarget &&
                std::any_of(listTarget->fields.begin(), listTarget->fields.end(),
                            [&](const FormFieldDefinition& offered) { return offered.field == field.field; }))
                entry.insert(QStringLiteral("business_choices"),
                             disclose(*listTarget, field.field, listPath));
            catalog.insert(field.field, std::move(entry));
        }
        JsonArray projectedRows;
        for (const JsonValue& row : rows)
            projectedRows.append(rowFacts(rowFields, row.toObject()));
        return JsonObject{{"reference", listPath},
                          {"row_catalog", catalog},
                          {"operations", operations},
                          {"calls", callFacts(operations, listPath)},
                          {"rows", projectedRows}};
    }

    // The submission facts of a row's values under the choices its disclosures listed.
    static JsonObject rowFacts(const QList<FormFieldDefinition>& rowFields, JsonObject row) {
        const JsonObject* businessFields = row.value(u"business_fields").asObject();
        FormFieldExtensions extensions;
        for (const FormFieldDefinition& field : rowFields) {
            const JsonObject* disclosed =
                businessFields ? businessFields->value(field.field).asObject() : nullptr;
            const JsonValue* choices = disclosed ? disclosed->find(u"choices") : nullptr;
            if (!choices || !choices->isArray())
                continue;
            const QString key = field.kind == FormFieldKind::unit ? QStringLiteral("available_units")
                                                                  : QStringLiteral("available_choices");
            extensions.insert(field.field, JsonObject{{key, *choices}});
        }
        const InputContract contract =
            formInputContract(rowFields, FormInputOptions{.extensions = extensions});
        JsonObject inputValues;
        for (const FormFieldDefinition& field : rowFields) {
            const JsonObject fact = contract.submissionFact(field.field, row.value(field.field));
            if (const JsonValue* input = fact.find(u"input_value"))
                inputValues.insert(field.field, *input);
        }
        if (!inputValues.isEmpty())
            row.insert(QStringLiteral("input_values"), inputValues);
        return row;
    }

    FormPublication publish() {
        const std::shared_ptr<const CapabilityOperationCatalog>& catalog = runtime._operations;
        const CapabilityReferenceTreeDefinition tree = definition.effectiveReferenceTree();
        validateCompleteTree(tree, evaluation.childLists());
        catalog->require(definition.type, CapabilityOperationKind::form);

        FormPublication publication;
        publication.inlineChoices = inlineChoices;
        QList<BoundOperationDeclaration> formOperations;
        QSet<QString> formIds;
        for (const FormBoundOperationDeclaration& declaration : evaluation.boundOperations()) {
            if (isFieldView(declaration.operation))
                continue;
            if (formIds.contains(declaration.operation))
                formPublicationProjectionError();
            validateBinding(declaration);
            formIds.insert(declaration.operation);
            formOperations.append(declaration);
            for (const QString& field : declaration.fields)
                publication.fieldOperations[field].append(declaration.operation);
        }

        const QList<FormFieldDefinition> fields = fieldDefinitions(definition, evaluation);
        FormFieldExtensions extensions;
        for (const FormFieldDefinition& field : fields) {
            JsonObject extension = evaluation.fieldExtensions().value(field.field);
            if (const JsonValue* resource = evaluation.resources().find(field.field);
                resource && resource->isArray())
                extension.insert(QStringLiteral("available_choices"), *resource);
            extensions.insert(field.field, std::move(extension));
        }
        const Target formTarget = target(fields, evaluation.businessScopes(), extensions,
                                         evaluation.boundOperations(), definition.choiceDependencies);
        if (draft && !formTarget->fields.isEmpty()) {
            formOperations.append(choicesDeclaration(formTarget));
            formIds.insert(choicesOperation());
            for (const FormFieldDefinition& field : formTarget->fields) {
                if (inlineChoices)
                    publication.fieldOperations[field.field].append(choicesOperation());
                publication.businessChoices.insert(field.field,
                                                   disclose(*formTarget, field.field, form->form));
            }
        }

        FormPublicationBindings bindings = evaluation.childListBindings();
        FormPublicationRows rows = evaluation.childLists();
        if (!definition.childLists.empty())
            std::tie(bindings, rows) = decorate(definition.childLists, rows, bindings, form->form);

        CapabilityReferenceTreeProjection projection;
        if (!definition.childLists.empty()) {
            CapabilityReferenceTreeProjector::Options options;
            options.childListBindings = bindings;
            options.childListDirectOperations = evaluation.childListDirectOperations();
            options.childListEnvelope = [this](const CapabilityReferenceChildListDefinition& list,
                                               const QString& listPath, const JsonArray& operations,
                                               const JsonArray& members) {
                return envelope(list, listPath, operations, members);
            };
            options.memberOrdinals =
                [this](const QString& listPath,
                       const QList<CapabilityReferenceTreeNode>& members) -> std::optional<QList<int>> {
                QList<qint64> allocated = ordinals.value(listPath);
                if (!ordinals.contains(listPath))
                    allocated = builder.allocate(listPath, members);
                QList<int> out;
                for (const qint64 ordinal : allocated)
                    out.append(int(ordinal));
                return out;
            };
            projection = CapabilityReferenceTreeProjector::project(
                [this](const JsonArray& entries, const QString& reference) {
                    return callFacts(entries, reference);
                },
                rows, tree, CapabilityReferenceOrigin::formNode, form->form,
                [this](const BoundOperationDeclaration& binding) { validateBinding(binding); },
                [this](const DirectOperationDeclaration& direct) { validateDirect(direct); }, options);
        }

        CapabilityReferenceEntryDraft entry;
        entry.reference = form->form;
        entry.origin = CapabilityReferenceOrigin::form;
        entry.target = form;
        entry.operations = formOperations;
        entry.addressable = true;
        publication.referenceEntries.append(std::move(entry));
        publication.referenceEntries.append(projection.entries);
        publication.listsProjection = projection.values;
        publication.operationIds = formIds;
        for (const QString& id : std::as_const(projection.operationIds))
            publication.operationIds.insert(id);
        publication.treeState = builder.state();
        return publication;
    }

    const FormVNextRuntime& runtime;
    std::shared_ptr<FormVNext> form;
    const FormVNextEvaluation& evaluation;
    const FormTypeDefinition& definition;
    QString workId;
    bool inlineChoices = true;
    bool draft = true;
    qsizetype budget = 40;  // inline business choices left for this publication
    InputCallFacts facts;
    FormReferenceTreeBuilder builder;
    QHash<QString, const FormChildListDefinition*> listsByName;
    QMap<QString, QList<qint64>> ordinals;  // list path -> the ordinals `decorate` allocated
    QMap<QString, Target> listTargets;      // list path -> the choices its add operation offers
    std::function<void()> checkCurrent;
};

FormPublication FormVNextRuntime::preparePublication(const std::shared_ptr<FormVNext>& form,
                                                     const FormVNextEvaluation& evaluation,
                                                     const QString& workId, bool inlineChoices) const {
    Publisher publisher(*this, form, evaluation, workId, inlineChoices);
    return publisher.publish();
}
