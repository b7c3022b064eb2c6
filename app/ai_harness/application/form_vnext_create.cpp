#include "ai_harness/application/capability_reference_store.h"
#include "ai_harness/application/form_input_contract.h"
#include "ai_harness/application/form_vnext_runtime.h"
#include "ai_harness/application/input_reference_authority.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/capability_operation_catalog.h"
#include "ai_harness/core/capability_result_boundary.h"
#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/harness_failure_taxonomy.h"
#include "ai_harness/core/input_contract.h"
#include "ai_harness/core/input_invocation.h"
#include "ai_harness/core/input_type.h"
#include "ai_harness/core/shared_definitions.h"
#include "ai_harness/core/turn_cancellation_token.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace {

CapabilityFailure formVNextCreateFailure(const char* code, const QString& path = {},
                                         const char* reason = nullptr) {
    std::optional<CapabilityArgumentIssue> issue;
    if (!path.isEmpty())
        issue = CapabilityArgumentIssue{path, QString::fromLatin1(reason ? reason : "registered_object"), {}};
    return CapabilityFailure(QString::fromLatin1(code), CapabilityOutcomeCertainty::confirmed, issue);
}

QString formVNextCreateFormPath(int index) {
    return u"arguments.forms[" + QString::number(index) + u"].";
}

JsonObject formVNextCreateStatus(const QString& form, const char* status) {
    return JsonObject{{"form", form}, {"status", status}};
}

bool formVNextCreateIsTerminal(FormVNextState state) {
    return state == FormVNextState::finalized || state == FormVNextState::outcomeUnknown;
}

CapabilityReferenceEntryDraft formVNextCreateFormEntry(const std::shared_ptr<FormVNext>& form) {
    CapabilityReferenceEntryDraft entry;
    entry.reference = form->form;
    entry.origin = CapabilityReferenceOrigin::form;
    entry.target = form;
    entry.addressable = true;
    return entry;
}

// A save result as the model reads it: its reference and type, then the business object.
JsonObject formVNextCreateSaveResult(const QString& reference, const FormVNextSaveResult& result) {
    JsonObject projection{{"reference", reference}, {"type", result.type}};
    for (const auto& [key, value] : result.node.object())
        projection.insert(key, value);
    return projection;
}

CapabilityReferenceEntryDraft formVNextCreateResultEntry(const QString& reference,
                                                         const FormVNextSaveResult& result) {
    CapabilityReferenceEntryDraft entry;
    entry.reference = reference;
    entry.origin = CapabilityReferenceStore::originOf(reference);
    entry.target = std::make_shared<FormVNextSaveResult>(result);
    entry.operations = result.node.operations();
    entry.addressable = true;
    return entry;
}

// The receipt this call gave the form, whether or not "saved_result" was added to it since.
bool formVNextCreateSameReceipt(const std::optional<JsonObject>& current, JsonObject given) {
    if (!current)
        return false;
    JsonObject shown = *current;
    shown.remove(u"saved_result");
    given.remove(u"saved_result");
    return shown == given;
}

}  // namespace

struct FormVNextRuntime::ResultProjection {
    JsonArray forms;
    std::vector<std::optional<FormDeclaredCatalog>> declared;  // aligned with `forms`
    JsonArray results;
    QList<FormVNextEvaluation> draftEvaluations;
    QList<FormVNextEvaluation> terminalEvaluations;
    JsonArray receipts;
    JsonArray saveOutcomes;
    QSet<QString> operationIds;

    void addForm(FormDefinitionSnapshot snapshot) {
        forms.append(std::move(snapshot.projection));
        declared.push_back(std::move(snapshot.catalog));
    }
};

struct FormVNextRuntime::FinishCall {
    QList<std::shared_ptr<FormVNext>> forms;
    QList<FormTrackedEvaluation> evaluations;
    QStringList saveModes;
    QList<FormPublication> publications;
    bool inlineChoices = true;
    bool saveNow = false;
    QSet<QString> conflicting;
    // Gathered while saving: what the preparation check must count as already projected.
    JsonArray results;
    QSet<QString> operationIds;
    QSet<QString> submitted;  // forms saved in this call, already shown as saved
};

JsonObject FormVNextRuntime::createRaw(const FormTypeDefinition& definition, const JsonObject& element) {
    const JsonValue& input = element.value(u"input");
    if (!input.isNull() && !input.isObject())
        throw InputRejection(QStringLiteral("input"), QStringLiteral("registered_object"));
    JsonObject raw = input.isObject() ? input.toObject() : JsonObject();
    const InputContract contract = formCreateInputContract(definition);
    for (const FormCreationChoice& choice : definition.creationChoices) {
        const JsonValue* given = raw.find(choice.field);
        if (!given)
            continue;
        const QString path = u"input." + choice.field;
        if (given->isNull())
            throw InputRejection(path, QStringLiteral("non_clearable"));
        const InputField* field = contract.field(choice.field);
        if (!field)
            throw formVNextCreateFailure("projection_error");
        JsonValue normalized;
        try {
            normalized = field->type()->normalize(*given, InputEnvironment{}, path);
        } catch (const CapabilityFailure&) {
            throw InputRejection(path, field->type()->category());
        }
        raw.insert(choice.field, normalized);
    }
    return raw;
}

void FormVNextRuntime::validateCreateInput(const FormTypeDefinition& definition, const JsonObject& element,
                                           int index) {
    const JsonObject raw = createRaw(definition, element);
    JsonObject chosen;
    for (const FormCreationChoice& choice : definition.creationChoices) {
        const JsonValue* given = raw.find(choice.field);
        const JsonValue value = given                 ? *given
                                : choice.defaultValue ? JsonValue(*choice.defaultValue)
                                                      : JsonValue();
        if (!value.isString() || !choice.labelOf(value.toString()))
            throw formVNextCreateFailure("invalid_arguments", u"input." + choice.field,
                                         "current_unique_choice");
        chosen.insert(choice.field, value);
    }
    if (!definition.progressive) {
        QSet<QString> applicable;
        for (const FormFieldDefinition& field : definition.fieldsFor(chosen))
            applicable.insert(field.field);
        for (const FormFieldDefinition& field : definition.initialFields)
            applicable.insert(field.field);
        for (const auto& [key, value] : raw) {
            if (!applicable.contains(key))
                throw formVNextCreateFailure("invalid_arguments", u"input." + key, "unknown_field");
        }
    }
    const QString sourcePath = formVNextCreateFormPath(index) + u"source";
    const JsonValue* source = element.find(u"source");
    if (definition.sourceRequirement == FormSourceRequirement::none && source)
        throw InputRejection(sourcePath, QStringLiteral("unexpected_field"));
    if (definition.sourceRequirement == FormSourceRequirement::operationBinding &&
        (!source || !source->isString() || !CapabilityReferenceStore::kindOf(source->toString())))
        throw InputRejection(sourcePath, QStringLiteral("published_source"));
}

CapabilityFailure FormVNextRuntime::locateFormInputFailure(const CapabilityFailure& failure, int index) {
    const std::optional<CapabilityArgumentIssue>& issue = failure.argumentIssue();
    if ((!issue && failure.code() != u"invalid_arguments") || (issue && !issue->path.startsWith(u"input")))
        return failure;
    const QString path = issue && !issue->path.isEmpty() ? issue->path : QStringLiteral("input");
    const QString reason =
        issue && !issue->reason.isEmpty() ? issue->reason : QStringLiteral("registered_object");
    return CapabilityFailure(failure.code(), failure.certainty(),
                             CapabilityArgumentIssue{formVNextCreateFormPath(index) + path, reason, {}});
}

JsonObject FormVNextRuntime::sharedResources(const QList<FormVNextEvaluation>& evaluations,
                                             QSet<QString>* conflicting) {
    JsonObject shared;
    QSet<QString> conflicts;
    for (const FormVNextEvaluation& evaluation : evaluations) {
        for (const auto& [key, value] : evaluation.resources()) {
            if (const JsonValue* known = shared.find(key)) {
                if (!CapabilityResultBoundary::jsonEquivalent(*known, value))
                    conflicts.insert(key);
                shared.insert(key, value);  // the later value stands
            } else {
                shared.appendUnique(key, value);
            }
        }
    }
    for (const QString& key : conflicts)
        shared.remove(key);
    if (conflicting)
        conflicting->unite(conflicts);
    return shared;
}

JsonObject FormVNextRuntime::visibleResources(const QList<FormVNextEvaluation>& drafts,
                                              const QList<FormVNextEvaluation>& terminal,
                                              const QSet<QString>& conflicting) {
    QSet<QString> conflicts = conflicting;
    JsonObject visible = sharedResources(drafts, &conflicts);
    for (const FormVNextEvaluation& evaluation : terminal) {
        for (const auto& [key, value] : evaluation.resources()) {
            if (!visible.contains(key) && !conflicts.contains(key))
                visible.appendUnique(key, value);
        }
    }
    for (const QString& key : conflicts)
        visible.remove(key);
    return visible;
}

QCoro::Task<JsonObject> FormVNextRuntime::create(JsonObject arguments, const TurnCancellationToken& token,
                                                 CapabilityExecutionContext& context) {
    context.trackWriteDispatch();
    const JsonValue& saveNow = arguments.value(u"save_now");
    const JsonArray* forms = arguments.value(u"forms").asArray();
    if (!saveNow.isBool() || !forms || forms->isEmpty() ||
        std::any_of(forms->begin(), forms->end(), [](const JsonValue& form) { return !form.isObject(); }))
        throw formVNextCreateFailure("invalid_arguments");
    if (forms->size() > 10)
        throw formVNextCreateFailure("form_batch_too_large");
    if (!capabilitySchemaAccepts(_createSchema, arguments))
        throw formVNextCreateFailure("invalid_arguments");
    const FormTypeRegistration* registration = this->registration(arguments.value(u"operation").toString());
    if (!registration)
        throw formVNextCreateFailure("invalid_arguments");
    const FormTypeDefinition& definition = registration->definition;
    const QString workId = context.call().workId;
    // A new form has no reference yet: no choice read for another form can fill it.
    const std::shared_ptr<FormInputAuthority> callAuthority = authority(context, std::nullopt);

    QStringList saveModes;
    QStringList sources;
    for (qsizetype i = 0; i < forms->size(); ++i) {
        const JsonObject& form = forms->at(i).toObject();
        const QString path = formVNextCreateFormPath(int(i));
        std::optional<CapabilityFailure> rejected;
        const JsonValue* source = form.find(u"source");
        try {
            validateCreateInput(definition, form, int(i));
            // The operation must be invocable so, and a source must be a live reference bound to it.
            resolveInputInvocation(*callAuthority, *_operations, CapabilityOperationKind::form,
                                   JsonValue(definition.type), source ? *source : JsonValue(),
                                   source != nullptr);
        } catch (const CapabilityFailure& failure) {
            rejected = locateFormInputFailure(failure, int(i));
        }
        if (rejected)
            throw *rejected;
        if (source)
            sources.append(source->toString());
        const JsonValue& mode = form.value(u"save_mode");
        const QString saveMode = mode.isString() ? mode.toString() : definition.defaultSaveMode;
        if (!(mode.isNull() || mode.isString()) || !definition.saveModes.contains(saveMode))
            throw formVNextCreateFailure("invalid_arguments", path + u"save_mode", "current_unique_choice");
        saveModes.append(saveMode);
    }
    if (!sources.isEmpty()) {
        auto gates = _references.acquireFormRootGates(token, context, sources, workId);
        co_await std::move(gates);
    }

    QList<FormTrackedEvaluation> evaluations;
    for (qsizetype i = 0; i < forms->size(); ++i) {
        std::optional<CapabilityFailure> located;
        try {
            auto evaluation =
                createEvaluation(*registration, forms->at(i).toObject(), callAuthority, token, context);
            evaluations.append(co_await std::move(evaluation));
        } catch (const CapabilityFailure& failure) {
            located = locateFormInputFailure(failure, int(i));
        }
        if (located)
            throw *located;
    }

    QSet<QString> identities;
    for (const FormTrackedEvaluation& evaluation : evaluations) {
        const std::optional<QString>& identity = evaluation.evaluation.businessIdentity();
        if (!identity)
            continue;
        const IdentityKey key{workId, definition.type, *identity};
        const std::shared_ptr<FormVNext> owner = _identityOwners.value(key).lock();
        if (identities.contains(*identity) || _identityReservations.count(key) ||
            (owner && owner->state == FormVNextState::draft))
            throw formVNextCreateFailure("state_conflict");
        identities.insert(*identity);
    }
    QList<IdentityKey> reserved;
    for (const QString& identity : identities) {
        reserved.append(IdentityKey{workId, definition.type, identity});
        _identityReservations.insert(reserved.last());
    }

    QList<std::shared_ptr<FormVNext>> drafts;
    context.onSettled([this, reserved](bool) -> QCoro::Task<void> {
        for (const IdentityKey& key : reserved)
            _identityReservations.erase(key);
        co_return;
    });
    for (const FormTrackedEvaluation& evaluation : evaluations) {
        auto reserve = _references.reserve(QStringLiteral("F"), workId);
        auto form = std::make_shared<FormVNext>();
        form->form = co_await std::move(reserve);
        form->registration = registration;
        form->businessIdentity = evaluation.evaluation.businessIdentity();
        drafts.append(form);
        auto current = ensureCurrent(*registration->adapter, token, context);
        co_await std::move(current);
    }
    // Saved or uncertain forms stay addressable whatever the call's outcome.
    const QList<std::shared_ptr<FormVNext>> created = drafts;
    context.onSettled([this, created, workId](bool) -> QCoro::Task<void> {
        for (const std::shared_ptr<FormVNext>& form : created) {
            if (form->state == FormVNextState::draft)
                continue;
            _references.put(form->form, workId, form);
            form->published = true;
            if (form->businessIdentity)
                _identityOwners.insert(
                    IdentityKey{workId, form->registration->definition.type, *form->businessIdentity}, form);
        }
        co_return;
    });
    auto finished = finish(created, evaluations, saveModes, saveNow.toBool(), token, context);
    co_return co_await std::move(finished);
}

QCoro::Task<FormTrackedEvaluation> FormVNextRuntime::createEvaluation(
    const FormTypeRegistration& registration, JsonObject form, std::shared_ptr<FormInputAuthority> authority,
    const TurnCancellationToken& token, CapabilityExecutionContext& context) {
    const FormTypeDefinition& definition = registration.definition;
    FormVNextSaveAdapter& adapter = *registration.adapter;
    adapter.ensureScope();
    // Again after the gates: the source may have gone while they were taken.
    const JsonValue& source = form.value(u"source");
    const ValidatedInvocation invocation =
        resolveInputInvocation(*authority, *_operations, CapabilityOperationKind::form,
                               JsonValue(definition.type), source, form.contains(u"source"));
    std::optional<ResolvedOperationTarget> target;
    if (invocation.targets.size() == 1)
        target = invocation.targets.first();
    const JsonObject raw = createRaw(definition, form);

    QList<JsonObject> initialChanges;
    QStringList defaulted;
    QSet<QString> consumed;
    for (const FormCreationChoice& choice : definition.creationChoices) {
        consumed.insert(choice.field);
        const JsonValue* given = raw.find(choice.field);
        const JsonValue value = given                 ? *given
                                : choice.defaultValue ? JsonValue(*choice.defaultValue)
                                                      : JsonValue();
        if (!value.isString() || !choice.labelOf(value.toString()))
            throw formVNextCreateFailure("invalid_arguments", u"input." + choice.field,
                                         "current_unique_choice");
        initialChanges.append(JsonObject{{"field", choice.field}, {"value", value}});
        if (!given)
            defaulted.append(choice.field);
    }
    const InputEnvironment environment = inputEnvironment(context, authority);
    if (!definition.initialFields.isEmpty()) {
        JsonObject initial;
        for (const FormFieldDefinition& field : definition.initialFields) {
            consumed.insert(field.field);
            if (const JsonValue* value = raw.find(field.field))
                initial.appendUnique(field.field, *value);
        }
        const FormParsedInput parsed =
            parseFormInput(initial, definition.initialFields, environment, {}, true);
        if (!parsed.issues.isEmpty()) {
            const JsonValue& field = parsed.issues.first().value(u"field");
            throw formVNextCreateFailure(
                "invalid_arguments",
                field.isString() ? u"input." + field.toString() : QStringLiteral("input"),
                "registered_object");
        }
        for (const FormFieldChange& change : parsed.changes)
            initialChanges.append(change.toJson());
    }
    JsonObject remaining;
    for (const auto& [key, value] : raw) {
        if (!consumed.contains(key))
            remaining.appendUnique(key, value);
    }
    bool staged = definition.progressive;
    for (const FormFieldDefinition& field : definition.fields) {
        staged = staged || (remaining.contains(field.field) &&
                            (field.kind == FormFieldKind::dictionary || field.kind == FormFieldKind::unit ||
                             field.kind == FormFieldKind::weight || field.kind == FormFieldKind::reference));
    }

    QList<JsonObject> changes = initialChanges;
    QList<JsonObject> parseIssues;
    if (!staged) {
        const FormParsedInput parsed = parseFormInput(remaining, definition.fields, environment);
        for (const FormFieldChange& change : parsed.changes)
            changes.append(change.toJson());
        parseIssues = parsed.issues;
    }
    std::function<QCoro::Task<FormVNextEvaluation>()> first =
        [&adapter, target, changes, &token, &context]() -> QCoro::Task<FormVNextEvaluation> {
        auto evaluation = adapter.evaluate(std::nullopt, target, changes, token, context);
        co_return co_await std::move(evaluation);
    };
    std::optional<FormVNextEvaluation> evaluated;
    if (source.isString()) {
        auto scoped = CapabilityExecutionContext::withOperationTarget<FormVNextEvaluation>(
            context, definition.type, source.toString(), std::move(first));
        evaluated = co_await std::move(scoped);
    } else {
        auto plain = first();
        evaluated = co_await std::move(plain);
    }
    auto current = ensureCurrent(adapter, token, context);
    co_await std::move(current);
    validateEvaluation(definition, *evaluated);
    FormTrackedEvaluation tracked{evaluated->withAdditionalIssues(parseIssues), parseIssues, {}};
    if (staged && !remaining.isEmpty()) {
        auto input = evaluateInput(registration, tracked, remaining, token, context, std::nullopt, true);
        tracked = co_await std::move(input);
    }
    validateEvaluation(definition, tracked.evaluation);
    for (const JsonObject& change : initialChanges.mid(0, definition.creationChoices.size())) {
        if (tracked.evaluation.values().value(change.value(u"field").toString()) != change.value(u"value"))
            throw formVNextCreateFailure("projection_error");
    }
    if (!defaulted.isEmpty())
        tracked.evaluation = tracked.evaluation.withCreationDefaults(defaulted);
    co_return tracked;
}

JsonObject FormVNextRuntime::buildResult(const QList<std::shared_ptr<FormVNext>>& forms,
                                         const ResultProjection& projection,
                                         const QSet<QString>& conflicting) const {
    const JsonObject visible =
        visibleResources(projection.draftEvaluations, projection.terminalEvaluations, conflicting);
    JsonArray projectedForms;
    for (const JsonValue& form : projection.forms) {
        JsonObject copy = form.toObject();
        if (CapabilityResultBoundary::jsonEquivalent(copy.value(u"resources"), visible))
            copy.remove(u"resources");
        projectedForms.append(std::move(copy));
    }
    JsonObject result;
    if (!projection.operationIds.isEmpty() && !forms.isEmpty()) {
        _operations->require(forms.first()->registration->definition.type, CapabilityOperationKind::form);
        JsonArray definitions;
        for (const CapabilityOperation& operation : _operations->orderedForIds(projection.operationIds))
            definitions.append(operation.availableOperation());
        result.insert(QStringLiteral("operation_definitions"), definitions);
    }
    if (!projectedForms.isEmpty()) {
        result.insert(QStringLiteral("forms"), projectedForms);
        result.insert(QStringLiteral("resources"), visible);
    }
    if (!projection.receipts.isEmpty())
        result.insert(QStringLiteral("receipts"), projection.receipts);
    if (!projection.results.isEmpty())
        result.insert(QStringLiteral("results"), projection.results);
    if (!projection.saveOutcomes.isEmpty())
        result.insert(QStringLiteral("save_outcomes"), projection.saveOutcomes);
    return result;
}

JsonObject FormVNextRuntime::conservativeResult(const FinishCall& call, const QStringList& budgetKeys) const {
    ResultProjection projection;
    projection.results = call.results;
    projection.operationIds = call.operationIds;
    for (qsizetype i = 0; i < call.forms.size(); ++i) {
        const FormVNext& form = *call.forms[i];
        const FormVNextEvaluation& evaluation = call.evaluations[i].evaluation;
        const FormPublication& publication = call.publications[i];
        const QString& saveMode = call.saveModes[i];
        if (form.state == FormVNextState::outcomeUnknown) {
            projection.addForm(snapshot(form, evaluation, saveMode, publication, false));
            projection.terminalEvaluations.append(evaluation);
            projection.saveOutcomes.append(
                formVNextCreateStatus(form.form, form.partial ? "partial_failure" : "outcome_unknown"));
            continue;
        }
        if (form.state == FormVNextState::finalized) {
            if (!form.receiptEntry || !form.receipt)
                throw formVNextCreateFailure("projection_error");
            JsonObject receipt = *form.receiptEntry;
            receipt.remove(u"saved_result");
            projection.receipts.append(receipt);
            projection.saveOutcomes.append(formVNextCreateStatus(form.form, "already_saved"));
            if (call.submitted.contains(form.form)) {
                projection.addForm(snapshot(form, evaluation, saveMode, publication));
                projection.terminalEvaluations.append(evaluation);
            }
            continue;
        }
        if (form.state != FormVNextState::draft)
            throw formVNextCreateFailure("projection_error");
        projection.addForm(snapshot(form, evaluation, saveMode, publication));
        projection.draftEvaluations.append(evaluation);
        projection.operationIds.unite(publication.operationIds);
        if (!call.saveNow)
            continue;
        // Room for the worse of the two ends of its save: a receipt with its result, or a
        // refusal with the longest code and message the adapter may report.
        FormVNextSaveAdapter& adapter = *form.registration->adapter;
        const qint64 messageBytes = FormVNextSaveFailureMessageBudget::reservedBytes(adapter);
        QString message;
        message.reserve(messageBytes / 2);
        for (qint64 bytes = 0; bytes < messageBytes; bytes += 4)
            message.append(QChar::fromUcs4(0x10000));
        const QString unknownMessage =
            HarnessFailureTaxonomy::providerMessageFor(QStringLiteral("outcome_unknown"));
        if (unknownMessage.toUtf8().size() > message.toUtf8().size())
            message = unknownMessage;
        JsonObject receipt{
            {"form", form.form}, {"type", form.registration->definition.type}, {"save_mode", saveMode}};
        const FormVNextSaveEntry entry{evaluation, saveMode};
        if (auto* budget = dynamic_cast<FormVNextSaveResultBudget*>(&adapter)) {
            receipt.insert(QStringLiteral("result_reference"), QString(20, u'9').prepend(u'V'));
            projection.results.append(budget->reserveSaveResult(entry));
            if (auto* operations = dynamic_cast<FormVNextSaveResultOperationBudget*>(&adapter))
                projection.operationIds.unite(operations->saveResultOperationIds(entry));
        }
        projection.receipts.append(receipt);
        projection.saveOutcomes.append(JsonObject{{"form", form.form},
                                                  {"status", "not_written"},
                                                  {"code", QString(64, u'x')},
                                                  {"message", message}});
    }
    const JsonObject result = buildResult(call.forms, projection, call.conflicting);
    return SharedDefinitions::formBudget(result, budgetKeys, projection.declared);
}

bool FormVNextRuntime::fits(const FinishCall& call, const QStringList& budgetKeys) const {
    return CapabilityResultBoundary::inspect(conservativeResult(call, budgetKeys)) ==
           CapabilityResultBoundary::accepted;
}

QCoro::Task<JsonObject> FormVNextRuntime::finish(QList<std::shared_ptr<FormVNext>> forms,
                                                 QList<FormTrackedEvaluation> evaluations,
                                                 QStringList saveModes, bool saveNow,
                                                 const TurnCancellationToken& token,
                                                 CapabilityExecutionContext& context) {
    if (forms.size() != evaluations.size() || forms.size() != saveModes.size())
        throw formVNextCreateFailure("projection_error");
    const QString workId = context.call().workId;
    auto call = std::make_shared<FinishCall>();
    call->forms = forms;
    call->evaluations = evaluations;
    call->saveModes = saveModes;
    call->saveNow = saveNow;
    if (std::any_of(forms.begin(), forms.end(),
                    [](const auto& form) { return form->state == FormVNextState::draft; })) {
        QList<FormVNextEvaluation> all;
        for (const FormTrackedEvaluation& evaluation : evaluations)
            all.append(evaluation.evaluation);
        sharedResources(all, &call->conflicting);
    }
    QStringList budgetKeys;
    if (forms.size() == 1)
        budgetKeys = {"required", "recommended", "editable", "clearable"};
    else if (saveNow)
        budgetKeys = {"editable", "clearable"};
    const auto prepareAll = [&] {
        call->publications.clear();
        for (qsizetype i = 0; i < forms.size(); ++i)
            call->publications.append(
                preparePublication(forms[i], evaluations[i].evaluation, workId, call->inlineChoices));
    };
    prepareAll();
    if (!fits(*call, budgetKeys)) {
        if (forms.size() < 2)
            throw formVNextCreateFailure("result_budget_exceeded");
        call->inlineChoices = false;
        prepareAll();
        if (!fits(*call, budgetKeys))
            throw formVNextCreateFailure("result_budget_exceeded");
    }

    ResultProjection projection;
    std::optional<QString> stopCode;
    std::optional<QString> lastSent;
    QList<std::shared_ptr<FormVNext>> savedInCall;
    QList<CapabilityReferenceEntryDraft> resultEntries;
    const auto appendDraft = [&](qsizetype i) {
        FormVNext shown = *forms[i];
        shown.state = FormVNextState::draft;
        projection.addForm(snapshot(shown, evaluations[i].evaluation, saveModes[i], call->publications[i]));
        projection.draftEvaluations.append(evaluations[i].evaluation);
        projection.operationIds.unite(call->publications[i].operationIds);
    };
    const auto notAttempted = [&](qsizetype i) {
        appendDraft(i);
        JsonObject outcome = formVNextCreateStatus(forms[i]->form, "not_attempted");
        if (stopCode)
            outcome.insert(QStringLiteral("code"), *stopCode);
        if (lastSent)
            outcome.insert(QStringLiteral("stopped_after"), *lastSent);
        projection.saveOutcomes.append(outcome);
    };
    const auto addSaveResult = [&](const FormVNextSaveResult& result, const QString& reference) {
        const JsonObject projected = formVNextCreateSaveResult(reference, result);
        projection.results.append(projected);
        call->results.append(projected);
        for (const BoundOperationDeclaration& operation : result.node.operations()) {
            projection.operationIds.insert(operation.operation);
            call->operationIds.insert(operation.operation);
        }
        resultEntries.append(formVNextCreateResultEntry(reference, result));
    };

    for (qsizetype i = 0; i < forms.size(); ++i) {
        const std::shared_ptr<FormVNext> form = forms[i];
        FormVNextSaveAdapter& adapter = *form->registration->adapter;
        if (form->state == FormVNextState::submitting)
            throw formVNextCreateFailure("state_conflict");
        if (form->state == FormVNextState::finalized) {
            projection.addForm(
                snapshot(*form, evaluations[i].evaluation, saveModes[i], call->publications[i]));
            projection.terminalEvaluations.append(evaluations[i].evaluation);
            if (form->receiptEntry)
                projection.receipts.append(*form->receiptEntry);
            projection.saveOutcomes.append(formVNextCreateStatus(form->form, "already_saved"));
            continue;
        }
        if (form->state == FormVNextState::outcomeUnknown) {
            projection.addForm(
                snapshot(*form, evaluations[i].evaluation, saveModes[i], call->publications[i], false));
            projection.terminalEvaluations.append(evaluations[i].evaluation);
            projection.saveOutcomes.append(
                formVNextCreateStatus(form->form, form->partial ? "partial_failure" : "outcome_unknown"));
            continue;
        }
        if (!saveNow) {
            appendDraft(i);
            continue;
        }
        if (stopCode) {
            notAttempted(i);
            continue;
        }
        const FormVNextEvaluation& evaluation = evaluations[i].evaluation;
        if (!evaluation.missingRequired().isEmpty() || !evaluation.issues().isEmpty()) {
            appendDraft(i);
            projection.saveOutcomes.append(formVNextCreateStatus(form->form, "not_ready"));
            continue;
        }
        std::optional<QString> interrupted;
        try {
            auto current = ensureCurrent(adapter, token, context);
            co_await std::move(current);
        } catch (const CapabilityFailure& failure) {
            interrupted =
                failure.code() == u"cancelled" ? QStringLiteral("call_interrupted") : failure.code();
        }
        if (interrupted) {
            stopCode = interrupted;
            notAttempted(i);
            continue;
        }
        const std::optional<FormTrackedEvaluation> previousEvaluation = form->evaluation;
        const QString previousMode = form->saveMode;
        form->evaluation = evaluations[i];
        form->saveMode = saveModes[i];
        form->state = FormVNextState::submitting;
        lastSent = form->form;
        context.markWriteDispatchStarted();

        // The adapter re-prepares the form for the evaluation it is about to write: the result must still
        // fit.
        std::function<void(const FormVNextEvaluation&)> prepare =
            [this, call, form, i, budgetKeys, workId](const FormVNextEvaluation& prepared) {
                // Checked as the draft it still is (its choices are read as a draft's); it goes back
                // to submitting whatever the check finds.
                form->state = FormVNextState::draft;
                bool fitting = false;
                try {
                    call->publications[i] = preparePublication(form, prepared, workId, call->inlineChoices);
                    call->evaluations[i].evaluation = prepared;
                    form->evaluation->evaluation = prepared;
                    QList<FormVNextEvaluation> all;
                    for (const FormTrackedEvaluation& each : call->evaluations)
                        all.append(each.evaluation);
                    sharedResources(all, &call->conflicting);
                    fitting = fits(*call, budgetKeys);
                } catch (...) {
                    form->state = FormVNextState::submitting;
                    throw;
                }
                form->state = FormVNextState::submitting;
                if (!fitting)
                    throw formVNextCreateFailure("result_budget_exceeded");
            };
        std::optional<FormVNextSaveReceipt> receipt;
        std::exception_ptr failure;
        try {
            auto save = adapter.save(FormVNextSaveEntry{evaluation, saveModes[i], std::move(prepare)}, token,
                                     context);
            receipt = co_await std::move(save);
        } catch (...) {
            failure = std::current_exception();
        }
        evaluations[i] = call->evaluations[i];
        if (receipt) {
            JsonObject receiptEntry{{"form", form->form},
                                    {"type", form->registration->definition.type},
                                    {"save_mode", saveModes[i]}};
            if (!receipt->result && dynamic_cast<FormVNextSaveResultBudget*>(&adapter))
                receiptEntry.insert(QStringLiteral("result_status"), "unavailable");
            if (receipt->result) {
                auto reserve = _references.reserve(QStringLiteral("V"), workId);
                const QString resultReference = co_await std::move(reserve);
                addSaveResult(*receipt->result, resultReference);
                receiptEntry.insert(QStringLiteral("result_reference"), resultReference);
            }
            form->receipt = receipt;
            form->receiptEntry = receiptEntry;
            form->state = FormVNextState::finalized;
            savedInCall.append(form);
            call->submitted.insert(form->form);
            projection.addForm(
                snapshot(*form, evaluations[i].evaluation, saveModes[i], call->publications[i]));
            projection.terminalEvaluations.append(evaluations[i].evaluation);
            projection.receipts.append(receiptEntry);
            projection.operationIds.unite(call->publications[i].operationIds);
            context.onSettled([this, form, receiptEntry, workId](bool success) -> QCoro::Task<void> {
                if (success) {
                    if (form->businessIdentity)
                        _identityOwners.remove(IdentityKey{workId, form->registration->definition.type,
                                                           *form->businessIdentity});
                } else if (form->state == FormVNextState::finalized &&
                           formVNextCreateSameReceipt(form->receiptEntry, receiptEntry)) {
                    form->receiptEntry.reset();
                    form->state = FormVNextState::outcomeUnknown;
                }
                co_return;
            });
            continue;
        }
        FormVNextSaveFailureReport report = FormVNextSaveFailureReport::classify(failure);
        bool classified = false;
        try {
            std::rethrow_exception(failure);
        } catch (const FormVNextSaveFailure&) {
            classified = true;
        } catch (...) {
        }
        if (report.notWritten()) {
            form->state = FormVNextState::draft;
            context.onSettled([form, previousEvaluation, previousMode](bool success) -> QCoro::Task<void> {
                if (!success) {
                    form->evaluation = previousEvaluation;
                    form->saveMode = previousMode;
                }
                co_return;
            });
            appendDraft(i);
            projection.saveOutcomes.append(report.entry(form->form));
            if (report.haltsLaterForms)
                stopCode = report.code;
            continue;
        }
        form->state = FormVNextState::outcomeUnknown;
        projection.addForm(snapshot(*form, evaluations[i].evaluation, saveModes[i], call->publications[i]));
        projection.terminalEvaluations.append(evaluations[i].evaluation);
        if (!classified) {
            projection.saveOutcomes.append(formVNextCreateStatus(form->form, "outcome_unknown"));
            stopCode = QStringLiteral("previous_outcome_unknown");
            continue;
        }
        form->partial = report.status == u"partial_failure";
        if (!form->partial || !report.message) {
            const QString message = HarnessFailureTaxonomy::providerMessageFor(u"outcome_unknown");
            report.message =
                message.isEmpty()
                    ? QStringLiteral(
                          "当前操作失败；安全错误码见 code。停止受影响的分支，独立授权工作可继续。")
                    : message;
        }
        projection.saveOutcomes.append(report.entry(form->form));
        stopCode = report.laterFormsCode.value_or(QStringLiteral("previous_outcome_unknown"));
    }

    for (const std::shared_ptr<FormVNext>& form : forms) {
        auto* recovery = dynamic_cast<FormVNextSaveRecovery*>(form->registration->adapter.get());
        if (form->state != FormVNextState::outcomeUnknown || !recovery || !form->evaluation)
            continue;
        const std::optional<FormVNextSaveResult> recovered =
            recovery->recoveryResult(form->evaluation->evaluation);
        if (!recovered)
            continue;
        auto reserve = _references.reserve(QStringLiteral("V"), workId);
        const QString reference = co_await std::move(reserve);
        addSaveResult(*recovered, reference);
        JsonArray outcomes;
        for (const JsonValue& outcome : projection.saveOutcomes) {
            JsonObject copy = outcome.toObject();
            if (copy.value(u"form") == JsonValue(form->form))
                copy.insert(QStringLiteral("recovery_reference"), reference);
            outcomes.append(std::move(copy));
        }
        projection.saveOutcomes = std::move(outcomes);
    }

    JsonObject result = buildResult(forms, projection, call->conflicting);
    if (result.contains(u"receipts")) {
        JsonArray receipts;
        bool added = false;
        for (const JsonValue& each : result.value(u"receipts").toArray()) {
            JsonObject receipt = each.toObject();
            for (const std::shared_ptr<FormVNext>& form : savedInCall) {
                if (receipt.value(u"form") == JsonValue(form->form) && form->receipt &&
                    form->receipt->savedResult) {
                    receipt.insert(QStringLiteral("saved_result"), *form->receipt->savedResult);
                    form->receiptEntry->insert(QStringLiteral("saved_result"), *form->receipt->savedResult);
                    added = true;
                }
            }
            receipts.append(std::move(receipt));
        }
        JsonObject withSaved = result;
        withSaved.insert(QStringLiteral("receipts"), receipts);
        if (added && CapabilityResultBoundary::inspect(SharedDefinitions::forms(
                         withSaved, projection.declared)) == CapabilityResultBoundary::accepted) {
            result = std::move(withSaved);
        } else {
            for (const std::shared_ptr<FormVNext>& form : savedInCall)
                form->receiptEntry->remove(u"saved_result");
        }
    }

    QList<CapabilityReferenceEntryDraft> terminalEntries;
    QStringList terminalPublished;
    QList<CapabilityReferenceEntryDraft> fullEntries = resultEntries;
    QStringList allPublished;
    for (qsizetype i = 0; i < forms.size(); ++i) {
        const std::shared_ptr<FormVNext>& form = forms[i];
        if (form->published)
            allPublished.append(form->form);
        if (formVNextCreateIsTerminal(form->state)) {
            terminalEntries.append(formVNextCreateFormEntry(form));
            fullEntries.append(formVNextCreateFormEntry(form));
            if (form->published)
                terminalPublished.append(form->form);
        } else {
            fullEntries.append(call->publications[i].referenceEntries);
        }
    }
    const std::shared_ptr<CapabilityReferenceGeneration> terminalGeneration =
        _references.stageGeneration(terminalEntries, workId, terminalPublished);
    const std::shared_ptr<CapabilityReferenceGeneration> fullGeneration =
        _references.stageGeneration(fullEntries, workId, allPublished);
    context.onSettled([this, call, forms, terminalGeneration, fullGeneration, workId,
                       saveModes](bool success) -> QCoro::Task<void> {
        (success ? fullGeneration : terminalGeneration)->activate();
        for (qsizetype i = 0; i < forms.size(); ++i) {
            const std::shared_ptr<FormVNext>& form = forms[i];
            if (!success && !formVNextCreateIsTerminal(form->state))
                continue;
            form->published = true;
            form->evaluation = call->evaluations[i];
            form->saveMode = saveModes[i];
            if (form->state == FormVNextState::draft) {
                form->treeState = call->publications[i].treeState;
                if (form->businessIdentity)
                    _identityOwners.insert(
                        IdentityKey{workId, form->registration->definition.type, *form->businessIdentity},
                        form);
            } else {
                form->treeState.clear();
                if (form->state == FormVNextState::outcomeUnknown && form->businessIdentity)
                    _identityOwners.insert(
                        IdentityKey{workId, form->registration->definition.type, *form->businessIdentity},
                        form);
            }
        }
        co_return;
    });
    co_return result;
}
