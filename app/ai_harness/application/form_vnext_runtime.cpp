#include "ai_harness/application/form_vnext_runtime.h"

#include "ai_harness/application/form_business_choices.h"
#include "ai_harness/application/form_input_contract.h"
#include "ai_harness/application/input_reference_authority.h"
#include "ai_harness/core/business_resolution.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/capability_result_boundary.h"
#include "ai_harness/core/date_input_type.h"
#include "ai_harness/core/decimal_input_type.h"
#include "ai_harness/core/input_acceptance.h"
#include "ai_harness/core/input_locators.h"
#include "ai_harness/core/input_type.h"
#include "ai_harness/core/object_input_type.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/errors.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

[[noreturn]] void formVNextRuntimeProjectionError() {
    throw CapabilityFailure(QStringLiteral("projection_error"));
}

const JsonObject& formVNextRuntimeEmptyObject() {
    static const JsonObject empty;
    return empty;
}

QString formVNextRuntimeStateText(const FormVNext& form) {
    switch (form.state) {
        case FormVNextState::finalized:
            return QStringLiteral("saved");
        case FormVNextState::outcomeUnknown:
            return form.partial ? QStringLiteral("partial_failure") : QStringLiteral("outcome_unknown");
        case FormVNextState::draft:
        case FormVNextState::submitting:
            break;
    }
    return QStringLiteral("draft");
}

bool formVNextRuntimeIsTerminal(FormVNextState state) {
    return state == FormVNextState::finalized || state == FormVNextState::outcomeUnknown;
}

// A boolean field stored as text reads true exactly for "true".
JsonValue formVNextRuntimeShownValue(const FormFieldDefinition& field, const JsonValue& value) {
    if (field.kind == FormFieldKind::boolean && value.isString())
        return JsonValue(value.toString() == u"true");
    return value;
}

const FormCreationChoice* formVNextRuntimeChoiceFor(const FormTypeDefinition& definition,
                                                    const QString& field) {
    for (const FormCreationChoice& choice : definition.creationChoices) {
        if (choice.field == field)
            return &choice;
    }
    return nullptr;
}

// The description a creation choice field shows once the choice is fixed.
QString formVNextRuntimeFixedChoiceDescription(const FormFieldDefinition& field,
                                               const FormCreationChoice& choice, const QString& chosen) {
    return field.label.value_or(field.field) + u"：" + choice.labelOf(chosen).value_or(QString()) + u"（" +
           chosen + u"）。创建时已固定；更换业务模式须新建 Form。";
}

QString formVNextRuntimeChosenText(const JsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

JsonObject formVNextRuntimeWithout(const JsonObject& object, std::initializer_list<const char*> keys) {
    JsonObject copy;
    for (const auto& [key, value] : object) {
        bool skip = false;
        for (const char* name : keys)
            skip = skip || key == QLatin1StringView(name);
        if (!skip)
            copy.appendUnique(key, value);
    }
    return copy;
}

bool formVNextRuntimeHasShape(const FormFieldDefinition& field, const JsonValue& value) {
    return (field.cardinality == FormFieldCardinality::many) == value.isArray();
}

bool formVNextRuntimeFirstStage(const FormFieldDefinition& field) {
    return field.kind == FormFieldKind::business || field.kind == FormFieldKind::reference;
}

bool formVNextRuntimeAnyEqual(const std::any& a, const std::any& b) {
    if (!a.has_value() || !b.has_value())
        return a.has_value() == b.has_value();
    if (a.type() != b.type())
        return false;
    if (const auto* text = std::any_cast<QString>(&a))
        return *text == std::any_cast<QString>(b);
    if (const auto* json = std::any_cast<JsonValue>(&a))
        return *json == std::any_cast<JsonValue>(b);
    if (const auto* object = std::any_cast<JsonObject>(&a))
        return *object == std::any_cast<JsonObject>(b);
    if (const auto* number = std::any_cast<qint64>(&a))
        return *number == std::any_cast<qint64>(b);
    if (const auto* number = std::any_cast<int>(&a))
        return *number == std::any_cast<int>(b);
    return false;
}

// A master-data cache that cannot answer yet leaves the field unresolved instead of failing the call.
class FormVNextRuntimeSafeSession final : public BusinessResolutionSession {
public:
    explicit FormVNextRuntimeSafeSession(std::shared_ptr<BusinessResolutionSession> inner)
        : _inner(std::move(inner)) {}

    BusinessSelectionResult selectCurrent(const BusinessResolverKey& key, const BusinessSelectionInput& value,
                                          const BusinessCandidateScope& scope,
                                          bool /*blankMeansCleared*/) override {
        try {
            // A blank text in a form is a value the adapter judges, not a clearing.
            return _inner->selectCurrent(key, value, scope, false);
        } catch (const BusinessResolutionFailure&) {
            return BusinessSelectionResult::unresolved(BusinessSelectionIssue{
                QStringLiteral("cache_unavailable"), QStringLiteral("当前基础资料缓存尚未就绪。"), {}});
        }
    }
    std::optional<BusinessSelectionResult> currentByIdentity(const BusinessResolverKey& key,
                                                             const QString& identity) override {
        try {
            return _inner->currentByIdentity(key, identity);
        } catch (const BusinessResolutionFailure&) {
            return std::nullopt;
        }
    }

private:
    std::shared_ptr<BusinessResolutionSession> _inner;
};

}  // namespace

FormVNextRuntime::FormVNextRuntime(
    std::shared_ptr<FormBusinessResolutionService> businessResolution, CandidateViewPages candidateViewPages,
    QSet<QString> candidateViews, CapabilitySchema createSchema,
    std::shared_ptr<const CapabilityOperationCatalog> operations, CapabilityReferenceStore& references,
    QList<FormTypeRegistration> registrations, CapabilitySchema submitSchema, CapabilitySchema updateSchema,
    std::shared_ptr<const InputAcceptance> offeredTools, BusinessSessionProvider businessSessions)
    : _references(references)
    , _operations(std::move(operations))
    , _createSchema(std::move(createSchema))
    , _updateSchema(std::move(updateSchema))
    , _submitSchema(std::move(submitSchema))
    , _registrations(std::move(registrations))
    , _candidateViews(std::move(candidateViews))
    , _candidateViewPages(std::move(candidateViewPages))
    , _businessResolution(std::move(businessResolution))
    , _offeredTools(std::move(offeredTools))
    , _businessSessions(std::move(businessSessions)) {
    for (qsizetype i = 0; i < _registrations.size(); ++i) {
        const QString& type = _registrations[i].definition.type;
        if (_registrationIndex.contains(type))
            throw StateError(u"Duplicate Form vNext registration: " + type);
        _registrationIndex.insert(type, i);
    }
    for (const FormTypeRegistration& registration : _registrations)
        validateDefinition(registration.definition);
}

FormVNextRuntime::~FormVNextRuntime() = default;

const QString& FormVNextRuntime::choicesOperation() {
    static const QString operation = QStringLiteral("form.view.choices");
    return operation;
}

const FormTypeRegistration* FormVNextRuntime::registration(const QString& type) const {
    const auto it = _registrationIndex.constFind(type);
    return it == _registrationIndex.cend() ? nullptr : &_registrations[*it];
}

void FormVNextRuntime::validateDefinition(const FormTypeDefinition& definition) const {
    // The definition's own checks: catalogue registration, save modes, fields, creation
    // choices, initial and create-reference fields, child lists and their operations.
    definition.validate(*_operations);
}

QList<FormFieldDefinition> FormVNextRuntime::fieldDefinitions(const FormTypeDefinition& definition,
                                                              const FormVNextEvaluation& evaluation) {
    return definition.progressive ? evaluation.fieldDefinitions() : definition.fieldsFor(evaluation.values());
}

JsonObject FormVNextRuntime::fieldCatalogEntry(const FormFieldDefinition& field, bool hasLocalChoices) {
    const QString label = field.label.value_or(field.field);
    JsonObject entry{{"label", label},
                     {"description", field.description.value_or(label + u"字段。")},
                     {"kind", formFieldKinds().name(field.kind)}};
    if (field.kind == FormFieldKind::structured && field.objectType)
        entry.insert(QStringLiteral("fields"), field.objectType->contract()->describe());
    const auto mergeIn = [&entry](const JsonObject& described) {
        for (const auto& [key, value] : described)
            entry.insert(key, value);
    };
    if (field.kind == FormFieldKind::decimal)
        mergeIn(DecimalInputType(256).describe());
    if (field.kind == FormFieldKind::weight)
        entry.insert(QStringLiteral("fields"), FormWeightInputType(JsonObject()).contract()->describe());
    if (field.kind == FormFieldKind::datetime)
        mergeIn(DateTimeInputType(field.dateTimeFormat, field.dateTimeSeparator).describe());
    entry.insert(QStringLiteral("cardinality"), formFieldCardinalities().name(field.cardinality));
    if (field.resolver)
        entry.insert(QStringLiteral("resolver"), field.field);
    if (field.referencePolicy)
        entry.insert(QStringLiteral("reference_purpose"), field.referencePolicy->purpose);
    if (field.kind == FormFieldKind::dictionary && !hasLocalChoices)
        entry.insert(QStringLiteral("dictionary"), field.field);
    JsonArray rules;
    for (const QString& rule : field.conditionalRules)
        rules.append(rule);
    entry.insert(QStringLiteral("conditional_rules"), rules);
    entry.insert(QStringLiteral("required"), field.required);
    entry.insert(QStringLiteral("recommended"), field.recommended);
    entry.insert(QStringLiteral("editable"), field.editable);
    entry.insert(QStringLiteral("clearable"), field.clearable);
    return entry;
}

FormDefinitionSnapshot FormVNextRuntime::snapshot(const FormVNext& form,
                                                  const FormVNextEvaluation& evaluation,
                                                  const QString& saveMode, const FormPublication& publication,
                                                  bool includeEvaluationFeedback) const {
    const FormTypeDefinition& definition = form.registration->definition;
    const bool draft = form.state == FormVNextState::draft;
    const bool terminal = formVNextRuntimeIsTerminal(form.state);
    const QList<FormFieldDefinition> fields = fieldDefinitions(definition, evaluation);

    FormFieldExtensions extensions;
    for (const FormFieldDefinition& field : fields) {
        JsonObject extension = evaluation.fieldExtensions().value(field.field);
        if (const JsonValue* choices = evaluation.resources().find(field.field);
            choices && choices->isArray())
            extension.insert(QStringLiteral("available_choices"), *choices);
        extensions.insert(field.field, std::move(extension));
    }
    const InputContract contract = formInputContract(fields, FormInputOptions{.extensions = extensions});

    JsonObject projection{{"reference", form.form},
                          {"type", definition.type},
                          {"resources", evaluation.resources()},
                          {"state", formVNextRuntimeStateText(form)},
                          {"save_mode", saveMode}};
    const InputCallFacts facts(_operations);
    if (draft) {
        JsonArray calls;
        const auto addCall = [&calls](JsonObject call) {
            if (!call.isEmpty())
                calls.append(std::move(call));
        };
        addCall(InputCallFacts::tool(_offeredTools.get(), InputTool::formUpdate,
                                     JsonObject{{"forms", JsonArray{JsonObject{{"form", form.form}}}}}));
        addCall(InputCallFacts::tool(_offeredTools.get(), InputTool::formSubmit,
                                     JsonObject{{"forms", JsonArray{form.form}}}));
        if (!publication.inlineChoices && !publication.businessChoices.isEmpty()) {
            for (const JsonValue& call :
                 facts.operations(_offeredTools.get(), JsonArray{choicesOperation()}, form.form))
                addCall(call.toObject());
        }
        projection.insert(QStringLiteral("calls"), calls);
    }

    JsonArray saveModes;
    for (const QString& mode : definition.saveModes) {
        QString description = u"使用 " + mode + u" 保存当前表单。";
        for (const auto& [key, text] : definition.saveModeDescriptions) {
            if (key == mode)
                description = text;
        }
        saveModes.append(JsonObject{
            {"value", mode}, {"description", description}, {"default", mode == definition.defaultSaveMode}});
    }
    projection.insert(QStringLiteral("save_modes"), saveModes);

    JsonObject fieldCatalog;
    JsonObject projectedFields;
    for (const FormFieldDefinition& field : fields) {
        const JsonObject& extension = extensions[field.field];
        const bool localChoices = extension.contains(u"available_choices");
        JsonObject entry = fieldCatalogEntry(field, localChoices);
        JsonObject catalogEntry = entry;
        const JsonValue value = formVNextRuntimeShownValue(field, evaluation.values().value(field.field));
        entry.insert(field.cardinality == FormFieldCardinality::one ? QStringLiteral("value")
                                                                    : QStringLiteral("values"),
                     value);
        if (draft) {
            for (const auto& [key, fact] :
                 contract.submissionFact(field.field, evaluation.values().value(field.field)))
                entry.insert(key, fact);
        }
        for (const auto& [key, extra] : evaluation.fieldExtensions().value(field.field)) {
            if (field.kind == FormFieldKind::business && _businessResolution &&
                (key == u"available_choices" || key == u"available_units"))
                continue;
            entry.insert(key, extra);
        }
        if (draft) {
            if (const auto choices = publication.businessChoices.constFind(field.field);
                choices != publication.businessChoices.cend())
                entry.insert(QStringLiteral("business_choices"), *choices);
            if (const auto operations = publication.fieldOperations.constFind(field.field);
                operations != publication.fieldOperations.cend()) {
                if (!operations->isEmpty())
                    entry.insert(QStringLiteral("operations"), *operations);
                JsonArray offered;
                for (const JsonValue& operation : *operations) {
                    const QString id = operation.isString()
                                           ? operation.toString()
                                           : operation.toObject().value(u"operation").toString();
                    if (id != choicesOperation())
                        offered.append(operation);
                }
                entry.insert(QStringLiteral("calls"),
                             facts.operations(_offeredTools.get(), offered, form.form));
            }
        }
        if (terminal) {
            entry.insert(QStringLiteral("editable"), false);
            entry.insert(QStringLiteral("clearable"), false);
        }
        if (const FormCreationChoice* choice = formVNextRuntimeChoiceFor(definition, field.field)) {
            const QString chosen = formVNextRuntimeChosenText(value);
            const QString description = formVNextRuntimeFixedChoiceDescription(field, *choice, chosen);
            JsonArray available;
            for (const FormCreationChoice& each : definition.creationChoices) {
                if (each.field == field.field)
                    available.append(
                        JsonObject{{"value", value}, {"text", each.labelOf(chosen).value_or(QString())}});
            }
            for (JsonObject* target : {&entry, &catalogEntry}) {
                target->insert(QStringLiteral("editable"), false);
                target->insert(QStringLiteral("clearable"), false);
                target->insert(QStringLiteral("description"), description);
            }
            entry.insert(QStringLiteral("available_choices"), available);
        }
        projectedFields.insert(field.field, std::move(entry));
        fieldCatalog.insert(field.field, std::move(catalogEntry));
    }
    projection.insert(QStringLiteral("fields"), projectedFields);

    if (draft) {
        for (const auto& [key, list] : publication.listsProjection)
            projection.insert(key, list);
    } else if (terminal) {
        for (const auto& [key, list] : frozenChildLists(definition.childLists, publication.listsProjection))
            projection.insert(key, list);
    }

    JsonArray applied;
    JsonArray derived;
    if (includeEvaluationFeedback) {
        for (const QString& field : evaluation.applied())
            applied.append(field);
        for (const FormDerivedChange& change : evaluation.derived())
            derived.append(change.toJson());
    }
    projection.insert(QStringLiteral("evaluation"), JsonObject{{"applied", applied}, {"derived", derived}});
    JsonArray issues;
    for (const JsonObject& issue : evaluation.issues())
        issues.append(issue);
    projection.insert(QStringLiteral("issues"), issues);
    JsonArray missing;
    for (const QString& field : evaluation.missingRequired())
        missing.append(field);
    const bool ready = evaluation.missingRequired().isEmpty() && evaluation.issues().isEmpty();
    projection.insert(QStringLiteral("save_readiness"),
                      JsonObject{{"status", ready ? QStringLiteral("ready") : QStringLiteral("not_ready")},
                                 {"missing_required", missing}});

    // Row catalogues per top-level list, with their nested lists.
    std::function<JsonObject(const std::vector<FormChildListDefinition>&)> listCatalogs =
        [&](const std::vector<FormChildListDefinition>& lists) {
            JsonObject out;
            for (const FormChildListDefinition& list : lists) {
                JsonObject rowCatalog;
                for (const FormFieldDefinition& rowField : list.rowFieldsFor(evaluation.definitionVariant()))
                    rowCatalog.insert(rowField.field, fieldCatalogEntry(rowField));
                out.insert(list.outputKey, JsonObject{{"row_catalog", rowCatalog},
                                                      {"lists", listCatalogs(list.nestedLists)}});
            }
            return out;
        };

    JsonObject creationValues;
    for (const QString& selector : definition.creationLockedFields) {
        JsonValue value = projectedFields.value(selector).toObject().value(u"value");
        if (value.isObject())
            value = JsonValue(value.toObject().value(u"value"));
        if (!(value.isNull() || value.isString() || value.isBool() || value.isNumber()))
            formVNextRuntimeProjectionError();
        creationValues.insert(selector, value);
    }
    for (const FormCreationChoice& choice : definition.creationChoices)
        creationValues.insert(choice.field, evaluation.values().value(choice.field));

    return FormDefinitionSnapshot{
        std::move(projection),
        FormDeclaredCatalog{std::move(fieldCatalog), listCatalogs(definition.childLists),
                            std::move(creationValues), evaluation.definitionVariant()}};
}

JsonObject FormVNextRuntime::frozenChildLists(const std::vector<FormChildListDefinition>& lists,
                                              const JsonObject& listsProjection) {
    JsonObject out;
    for (const FormChildListDefinition& list : lists) {
        const JsonObject* envelope = listsProjection.value(list.outputKey).asObject();
        if (!envelope)
            continue;
        JsonObject frozen = formVNextRuntimeWithout(*envelope, {"operations", "calls"});
        if (const JsonObject* catalog = envelope->value(u"row_catalog").asObject()) {
            JsonObject rowCatalog;
            for (const auto& [field, entry] : *catalog) {
                JsonObject copy = formVNextRuntimeWithout(entry.isObject() ? entry.toObject() : JsonObject(),
                                                          {"business_choices", "operations"});
                copy.insert(QStringLiteral("editable"), false);
                copy.insert(QStringLiteral("clearable"), false);
                rowCatalog.appendUnique(field, std::move(copy));
            }
            frozen.insert(QStringLiteral("row_catalog"), rowCatalog);
        }
        if (const JsonArray* rows = envelope->value(u"rows").asArray()) {
            JsonArray frozenRows;
            for (const JsonValue& row : *rows) {
                const JsonObject& source = row.isObject() ? row.toObject() : formVNextRuntimeEmptyObject();
                JsonObject copy = formVNextRuntimeWithout(
                    source, {"business_fields", "operations", "calls", "input_values"});
                for (const auto& [key, nested] : frozenChildLists(list.nestedLists, source))
                    copy.insert(key, nested);
                frozenRows.append(std::move(copy));
            }
            frozen.insert(QStringLiteral("rows"), frozenRows);
        }
        out.appendUnique(list.outputKey, std::move(frozen));
    }
    return out;
}

void FormVNextRuntime::validateEvaluation(const FormTypeDefinition& definition,
                                          const FormVNextEvaluation& evaluation) const {
    if (definition.definitionVariants.isEmpty()
            ? evaluation.definitionVariant().has_value()
            : !evaluation.definitionVariant() ||
                  !definition.definitionVariants.contains(*evaluation.definitionVariant()))
        formVNextRuntimeProjectionError();
    const QList<FormFieldDefinition> fields = fieldDefinitions(definition, evaluation);
    QHash<QString, const FormFieldDefinition*> byName;
    QHash<QString, int> nameCounts;
    for (const FormFieldDefinition& field : fields) {
        byName.insert(field.field, &field);
        ++nameCounts[field.field];
    }
    const auto single = [&](const QString& name) -> const FormFieldDefinition* {
        return nameCounts.value(name) == 1 ? byName.value(name) : nullptr;
    };
    for (const QString& selector : definition.creationLockedFields) {
        const FormFieldDefinition* field = single(selector);
        if (!field || field->editable ||
            (field->kind != FormFieldKind::text && field->kind != FormFieldKind::dictionary &&
             field->kind != FormFieldKind::number))
            formVNextRuntimeProjectionError();
    }
    for (const FormCreationChoice& choice : definition.creationChoices) {
        const FormFieldDefinition* field = single(choice.field);
        const JsonValue& value = evaluation.values().value(choice.field);
        if (!field || field->kind != FormFieldKind::text || field->cardinality != FormFieldCardinality::one ||
            !value.isString() || !choice.labelOf(value.toString()))
            formVNextRuntimeProjectionError();
    }
    for (const FormFieldDefinition& created : definition.createReferenceFields) {
        const FormFieldDefinition* field = single(created.field);
        if (!field || field->kind != created.kind || field->cardinality != created.cardinality ||
            field->editable != created.editable || field->required != created.required ||
            field->clearable != created.clearable ||
            bool(field->referencePolicy) != bool(created.referencePolicy) ||
            (field->referencePolicy && field->referencePolicy->purpose != created.referencePolicy->purpose) ||
            field->objectType != created.objectType)
            formVNextRuntimeProjectionError();
    }
    if (definition.progressive == evaluation.fieldDefinitions().isEmpty())
        formVNextRuntimeProjectionError();
    QSet<QString> names;
    for (const FormFieldDefinition& field : fields) {
        if (!field.isValid() || names.contains(field.field))
            formVNextRuntimeProjectionError();
        names.insert(field.field);
    }
    if (evaluation.values().size() != names.size())
        formVNextRuntimeProjectionError();
    for (const auto& [key, value] : evaluation.values()) {
        const FormFieldDefinition* field = byName.value(key);
        if (!field || !formVNextRuntimeHasShape(*field, value))
            formVNextRuntimeProjectionError();
    }
    for (auto it = evaluation.fieldExtensions().cbegin(); it != evaluation.fieldExtensions().cend(); ++it) {
        if (!names.contains(it.key()))
            formVNextRuntimeProjectionError();
        for (const char* reserved : {"reference", "kind", "cardinality", "required", "recommended", "value",
                                     "values", "operations"}) {
            if (it->contains(QString::fromLatin1(reserved)))
                formVNextRuntimeProjectionError();
        }
        if (const JsonValue* editable = it->find(u"editable");
            editable && !(editable->isBool() && !editable->toBool()))
            formVNextRuntimeProjectionError();
    }
    for (const QString& field : evaluation.applied()) {
        if (!names.contains(field))
            formVNextRuntimeProjectionError();
    }
    for (const FormDerivedChange& change : evaluation.derived()) {
        if (!names.contains(change.field))
            formVNextRuntimeProjectionError();
    }
    for (const QString& field : evaluation.missingRequired()) {
        if (!names.contains(field) || !byName.value(field)->required)
            formVNextRuntimeProjectionError();
    }
    for (const FormBoundOperationDeclaration& declaration : evaluation.boundOperations()) {
        if (declaration.fields.isEmpty() ||
            QSet<QString>(declaration.fields.begin(), declaration.fields.end()).size() !=
                declaration.fields.size())
            formVNextRuntimeProjectionError();
        for (const QString& field : declaration.fields) {
            if (!names.contains(field))
                formVNextRuntimeProjectionError();
        }
    }
    // No adapter offers form-level direct operations; none are accepted.
    if (!evaluation.directOperations().isEmpty())
        formVNextRuntimeProjectionError();
    if (!definition.childLists.empty()) {
        _operations->require(definition.type, CapabilityOperationKind::form);
        const int rows =
            validateFormChildState(definition.childLists, evaluation.childLists(),
                                   evaluation.childListBindings(), evaluation.childListDirectOperations(), 1);
        if (rows > 200)
            throw CapabilityFailure(QStringLiteral("form_child_tree_too_large"));
    }
}

int FormVNextRuntime::validateFormChildState(const std::vector<FormChildListDefinition>& lists,
                                             const QMap<QString, QList<CapabilityReferenceTreeNode>>& rows,
                                             const QMap<QString, QList<BoundOperationDeclaration>>& bindings,
                                             const QMap<QString, QList<DirectOperationDeclaration>>& directs,
                                             int depth) const {
    if (lists.empty()) {
        if (!rows.isEmpty() || !bindings.isEmpty() || !directs.isEmpty())
            formVNextRuntimeProjectionError();
        return 0;
    }
    if (depth > 4)
        throw CapabilityFailure(QStringLiteral("form_child_tree_too_deep"));
    QSet<QString> listNames;
    for (const FormChildListDefinition& list : lists)
        listNames.insert(list.name);
    if (QSet<QString>(rows.keyBegin(), rows.keyEnd()) != listNames)
        formVNextRuntimeProjectionError();
    for (const QString& key : bindings.keys() + directs.keys()) {
        if (!listNames.contains(key))
            formVNextRuntimeProjectionError();
    }
    int count = 0;
    for (const FormChildListDefinition& list : lists) {
        const QList<CapabilityReferenceTreeNode>& listRows = rows[list.name];
        if (listRows.size() > list.maxRows)
            throw CapabilityFailure(QStringLiteral("form_child_list_too_large"));
        for (const BoundOperationDeclaration& binding : bindings.value(list.name))
            validateChildMutationBinding(list, binding, {FormChildMutationKind::add});
        for (const DirectOperationDeclaration& direct : directs.value(list.name)) {
            try {
                _operations->requireDirectPublication(direct);
            } catch (const CapabilityFailure&) {
                formVNextRuntimeProjectionError();
            }
        }
        const bool rowsNeedIdentity =
            std::any_of(list.mutationOperations.begin(), list.mutationOperations.end(),
                        [](const auto& entry) { return entry.first != FormChildMutationKind::add; });
        QHash<QString, const FormFieldDefinition*> rowFields;
        for (const FormFieldDefinition& field : list.rowFields)
            rowFields.insert(field.field, &field);
        QSet<QString> nestedKeys;
        for (const FormChildListDefinition& nested : list.nestedLists)
            nestedKeys.insert(nested.outputKey);
        for (const CapabilityReferenceTreeNode& row : listRows) {
            if (rowsNeedIdentity && !row.sourceId())
                formVNextRuntimeProjectionError();
            if (row.object().size() != rowFields.size() || !row.childListDirectOperations().isEmpty())
                formVNextRuntimeProjectionError();
            for (const auto& [key, value] : row.object()) {
                const FormFieldDefinition* field = rowFields.value(key);
                if (!field || key == u"reference" || key == u"operations" || nestedKeys.contains(key) ||
                    !formVNextRuntimeHasShape(*field, value))
                    formVNextRuntimeProjectionError();
            }
            for (const BoundOperationDeclaration& operation : row.operations())
                validateChildMutationBinding(list, operation,
                                             {FormChildMutationKind::update, FormChildMutationKind::remove,
                                              FormChildMutationKind::move});
            count += validateFormChildState(list.nestedLists, row.childLists(), row.childListBindings(), {},
                                            depth + 1);
        }
        count += int(listRows.size());
    }
    return count;
}

void FormVNextRuntime::validateChildMutationBinding(const FormChildListDefinition& list,
                                                    const BoundOperationDeclaration& declaration,
                                                    const QList<FormChildMutationKind>& allowed) const {
    if (_candidateViews.contains(declaration.operation)) {
        // A candidate view carries, as its target, the form-bound declaration naming its row fields.
        const auto* formBound = std::any_cast<FormBoundOperationDeclaration>(&declaration.target);
        if (!formBound || formBound->fields.isEmpty())
            formVNextRuntimeProjectionError();
        for (const QString& field : formBound->fields) {
            if (!std::any_of(list.rowFields.begin(), list.rowFields.end(),
                             [&](const FormFieldDefinition& row) { return row.field == field; }))
                formVNextRuntimeProjectionError();
        }
        return;
    }
    try {
        _operations->requireBoundPublication(declaration.operation);
    } catch (const CapabilityFailure&) {
        formVNextRuntimeProjectionError();
    }
    const auto* target = std::any_cast<FormChildMutationBindingTarget>(&declaration.target);
    for (const auto& [kind, operation] : list.mutationOperations) {
        if (operation != declaration.operation)
            continue;
        if (!allowed.contains(kind) || !target || target->kind != kind || target->list != list.name)
            formVNextRuntimeProjectionError();
        return;
    }
    if (target)
        formVNextRuntimeProjectionError();
}

QCoro::Task<> FormVNextRuntime::ensureCurrent(FormVNextSaveAdapter& adapter,
                                              const TurnCancellationToken& token,
                                              CapabilityExecutionContext& context) {
    co_await context.ensureCurrent();
    adapter.ensureScope();
    if (token.isCancelled())
        throw CapabilityFailure(QStringLiteral("cancelled"));
}

FormParsedInput FormVNextRuntime::parseInput(const JsonObject& input,
                                             const QList<FormFieldDefinition>& fields,
                                             const FormVNextEvaluation& evaluation,
                                             CapabilityExecutionContext& context,
                                             const std::optional<QString>& formReference) const {
    const InputEnvironment environment = inputEnvironment(context, authority(context, formReference));
    FormFieldExtensions extensions;
    for (const FormFieldDefinition& field : fields) {
        JsonObject extension = evaluation.fieldExtensions().value(field.field);
        if (const JsonValue* choices = evaluation.resources().find(field.field);
            choices && choices->isArray())
            extension.insert(QStringLiteral("available_choices"), *choices);
        extensions.insert(field.field, std::move(extension));
    }
    return parseFormInput(input, fields, environment,
                          FormInputOptions{.extensions = std::move(extensions),
                                           .owner = formReference,
                                           .scopes = evaluation.businessScopes()});
}

std::shared_ptr<FormInputAuthority> FormVNextRuntime::authority(
    CapabilityExecutionContext& context, const std::optional<QString>& formReference) const {
    return std::make_shared<FormInputAuthority>(_references, _references.tenantId(), _references.userId(),
                                                context.call().workId, formReference);
}

InputEnvironment FormVNextRuntime::inputEnvironment(CapabilityExecutionContext& context,
                                                    std::shared_ptr<FormInputAuthority> authority) const {
    InputEnvironment environment;
    environment.turnCalendar = context.call().calendar;
    environment.inputAuthority = std::move(authority);
    if (_businessSessions) {
        if (std::shared_ptr<BusinessResolutionSession> session = _businessSessions(context))
            environment.businessSession = std::make_shared<FormVNextRuntimeSafeSession>(std::move(session));
    }
    return environment;
}

QCoro::Task<FormTrackedEvaluation> FormVNextRuntime::evaluateInput(
    const FormTypeRegistration& registration, FormTrackedEvaluation current, JsonObject input,
    const TurnCancellationToken& token, CapabilityExecutionContext& context,
    std::optional<QString> formReference, bool includeInitialization) const {
    const FormTypeDefinition& definition = registration.definition;
    QSet<QString> firstStage;
    for (const FormFieldDefinition& field : fieldDefinitions(definition, current.evaluation)) {
        if (formVNextRuntimeFirstStage(field))
            firstStage.insert(field.field);
    }
    JsonObject firstPart;
    JsonObject rest;
    for (const auto& [key, value] : input)
        (firstStage.contains(key) ? firstPart : rest).appendUnique(key, value);

    FormVNextEvaluation evaluation = current.evaluation;
    QList<JsonObject> parseIssues;
    bool first = true;
    for (const JsonObject* part : {&firstPart, &rest}) {
        if (part->isEmpty())
            continue;
        const FormParsedInput parsed =
            parseInput(*part, fieldDefinitions(definition, evaluation), evaluation, context, formReference);
        parseIssues.append(parsed.issues);
        QList<JsonObject> changes;
        for (const FormFieldChange& change : parsed.changes)
            changes.append(change.toJson());
        const FormVNextEvaluation previous = evaluation;
        FormVNextEvaluation next = co_await registration.adapter->evaluate(
            previous, std::nullopt, std::move(changes), token, context);
        co_await ensureCurrent(*registration.adapter, token, context);
        validateEvaluation(definition, next);
        if (!first || includeInitialization) {
            FormVNextEvaluationParts parts = next.parts();
            parts.applied = previous.applied();
            parts.derived = previous.derived();
            next = FormVNextEvaluation(next.draft(), next.values(), std::move(parts))
                       .withInputProgress(FormInputProgress{next.applied(), next.derived()});
        }
        evaluation = std::move(next);
        first = false;
    }
    QList<JsonObject> issues;
    for (const JsonObject& issue : current.inputIssues) {
        const JsonValue& field = issue.value(u"field");
        if (!field.isString() || !input.contains(field.toString()))
            issues.append(issue);
    }
    issues.append(parseIssues);
    co_return FormTrackedEvaluation{evaluation.withAdditionalIssues(issues), issues, current.childIssues};
}

QCoro::Task<QList<FormTrackedEvaluation>> FormVNextRuntime::reevaluateDrafts(
    QList<std::shared_ptr<FormVNext>> drafts, QList<FormUpdateChanges> changes,
    QList<FormUpdateMutations> mutations, const TurnCancellationToken& token,
    CapabilityExecutionContext& context) const {
    if (drafts.size() != changes.size() || drafts.size() != mutations.size())
        formVNextRuntimeProjectionError();
    QList<FormTrackedEvaluation> out;
    for (qsizetype i = 0; i < drafts.size(); ++i) {
        const FormVNext& draft = *drafts[i];
        if (!draft.evaluation || !draft.registration)
            formVNextRuntimeProjectionError();
        const FormTypeRegistration& registration = *draft.registration;
        const FormTypeDefinition& definition = registration.definition;
        const FormTrackedEvaluation previous = *draft.evaluation;
        const FormUpdateChanges& change = changes[i];
        const FormUpdateMutations& mutation = mutations[i];

        bool staged = false;
        if (change.rawInput) {
            for (const FormFieldDefinition& field : fieldDefinitions(definition, previous.evaluation))
                staged =
                    staged || (formVNextRuntimeFirstStage(field) && change.rawInput->contains(field.field));
        }
        std::optional<FormTrackedEvaluation> next;
        if (mutation.mutations.isEmpty() && staged) {
            next =
                co_await evaluateInput(registration, previous, *change.rawInput, token, context, draft.form);
        } else {
            FormVNextEvaluation evaluation = previous.evaluation;
            if (mutation.mutations.isEmpty()) {
                evaluation = co_await registration.adapter->evaluate(previous.evaluation, std::nullopt,
                                                                     change.changes, token, context);
            } else {
                auto* childAdapter = dynamic_cast<FormVNextChildMutationAdapter*>(registration.adapter.get());
                if (!childAdapter)
                    throw CapabilityFailure(QStringLiteral("capability_unavailable"));
                const FormChildMutationEvaluationResult result =
                    co_await childAdapter->evaluateChildMutations(previous.evaluation, change.changes,
                                                                  mutation.mutations, token, context);
                if (result.after()) {
                    evaluation = *result.after();
                } else {
                    if (result.issues().isEmpty() ||
                        !sameChildState(result.evaluation(), previous.evaluation, definition.childLists))
                        formVNextRuntimeProjectionError();
                    evaluation = result.evaluation().withAdditionalIssues(result.issues());
                }
            }
            QSet<QString> touched;
            if (change.rawInput) {
                for (const QString& key : change.rawInput->keys())
                    touched.insert(key);
            } else {
                for (const JsonObject& each : change.changes)
                    touched.insert(each.value(u"field").isString() ? each.value(u"field").toString()
                                                                   : QString());
            }
            QList<JsonObject> inputIssues;
            for (const JsonObject& issue : previous.inputIssues) {
                const JsonValue& field = issue.value(u"field");
                if (!field.isString() || !touched.contains(field.toString()))
                    inputIssues.append(issue);
            }
            inputIssues.append(change.parseIssues);
            next = FormTrackedEvaluation{evaluation.withAdditionalIssues(inputIssues), inputIssues, {}};
        }
        const QList<JsonObject> childIssues =
            mutation.requestedCount >= 1 ? mutation.issues : previous.childIssues;
        next->evaluation = next->evaluation.withAdditionalIssues(childIssues);
        next->childIssues = childIssues;

        co_await ensureCurrent(*registration.adapter, token, context);
        validateEvaluation(definition, next->evaluation);
        for (const FormCreationChoice& choice : definition.creationChoices) {
            if (next->evaluation.values().value(choice.field) !=
                previous.evaluation.values().value(choice.field))
                formVNextRuntimeProjectionError();
        }
        if (next->evaluation.definitionVariant() != previous.evaluation.definitionVariant() ||
            (definition.progressive && !sameFieldDefinitions(next->evaluation.fieldDefinitions(),
                                                             previous.evaluation.fieldDefinitions())))
            formVNextRuntimeProjectionError();
        out.append(std::move(*next));
    }
    co_return out;
}

bool FormVNextRuntime::sameFieldDefinitions(const QList<FormFieldDefinition>& a,
                                            const QList<FormFieldDefinition>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const FormFieldDefinition& x = a[i];
        const FormFieldDefinition& y = b[i];
        const auto sameResolver =
            bool(x.resolver) == bool(y.resolver) && (!x.resolver || x.resolver->name == y.resolver->name);
        const auto samePolicy =
            bool(x.referencePolicy) == bool(y.referencePolicy) &&
            (!x.referencePolicy || x.referencePolicy->purpose == y.referencePolicy->purpose);
        if (x.field != y.field || x.label != y.label || x.description != y.description || x.kind != y.kind ||
            !sameResolver || !samePolicy || x.objectType != y.objectType ||
            x.dateTimeFormat != y.dateTimeFormat || x.dateTimeSeparator != y.dateTimeSeparator ||
            x.cardinality != y.cardinality || x.required != y.required || x.recommended != y.recommended ||
            x.editable != y.editable || x.clearable != y.clearable ||
            x.conditionalRules != y.conditionalRules)
            return false;
    }
    return true;
}

bool FormVNextRuntime::sameChildState(const FormVNextEvaluation& a, const FormVNextEvaluation& b,
                                      const std::vector<FormChildListDefinition>& lists) {
    std::function<bool(const FormChildListDefinition&)> mutable_ = [&](const FormChildListDefinition& list) {
        return !list.mutationOperations.empty() ||
               std::any_of(list.nestedLists.begin(), list.nestedLists.end(), mutable_);
    };
    QSet<QString> names;
    for (const FormChildListDefinition& list : lists) {
        if (mutable_(list))
            names.insert(list.name);
    }
    const auto restrict = [&names](const auto& map) {
        std::decay_t<decltype(map)> out;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (names.contains(it.key()))
                out.insert(it.key(), it.value());
        }
        return out;
    };
    return sameNodeLists(restrict(a.childLists()), restrict(b.childLists())) &&
           sameBindingMaps(restrict(a.childListBindings()), restrict(b.childListBindings())) &&
           sameDirectMaps(restrict(a.childListDirectOperations()), restrict(b.childListDirectOperations()));
}

bool FormVNextRuntime::sameNodeLists(const QMap<QString, QList<CapabilityReferenceTreeNode>>& a,
                                     const QMap<QString, QList<CapabilityReferenceTreeNode>>& b) {
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QList<CapabilityReferenceTreeNode>& left = it.value();
        const QList<CapabilityReferenceTreeNode>& right = b[it.key()];
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (left[i].sourceId() != right[i].sourceId() ||
                !CapabilityResultBoundary::jsonEquivalent(left[i].object(), right[i].object()) ||
                !sameBindings(left[i].operations(), right[i].operations()) ||
                !sameBindingMaps(left[i].childListBindings(), right[i].childListBindings()) ||
                !sameNodeLists(left[i].childLists(), right[i].childLists()))
                return false;
        }
    }
    return true;
}

bool FormVNextRuntime::sameBindingMaps(const QMap<QString, QList<BoundOperationDeclaration>>& a,
                                       const QMap<QString, QList<BoundOperationDeclaration>>& b) {
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        if (!sameBindings(it.value(), b[it.key()]))
            return false;
    }
    return true;
}

bool FormVNextRuntime::sameBindings(const QList<BoundOperationDeclaration>& a,
                                    const QList<BoundOperationDeclaration>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].operation != b[i].operation || !sameBindingTarget(a[i].target, b[i].target))
            return false;
    }
    return true;
}

bool FormVNextRuntime::sameBindingTarget(const std::any& a, const std::any& b) {
    const auto* left = std::any_cast<FormChildMutationBindingTarget>(&a);
    const auto* right = std::any_cast<FormChildMutationBindingTarget>(&b);
    if (left && right)
        return left->kind == right->kind && left->list == right->list &&
               formVNextRuntimeAnyEqual(left->row, right->row);
    return formVNextRuntimeAnyEqual(a, b);
}

bool FormVNextRuntime::sameDirectMaps(const QMap<QString, QList<DirectOperationDeclaration>>& a,
                                      const QMap<QString, QList<DirectOperationDeclaration>>& b) {
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        const QList<DirectOperationDeclaration>& left = it.value();
        const QList<DirectOperationDeclaration>& right = b[it.key()];
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (left[i].operation != right[i].operation)
                return false;
        }
    }
    return true;
}
