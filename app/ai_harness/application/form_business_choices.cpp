#include "ai_harness/application/form_business_choices.h"

#include "ai_harness/core/array_input_type.h"
#include "ai_harness/core/capability_execution_context.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/input_page_policy.h"
#include "ai_harness/core/input_type.h"
#include "ai_harness/core/input_value.h"
#include "ai_harness/core/resolved_operation_target.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/json_writer.h"

#include <algorithm>
#include <any>
#include <utility>

namespace {

CapabilityFailure formBusinessChoicesFailure(const char* code) {
    return CapabilityFailure(QString::fromLatin1(code));
}

JsonObject formBusinessChoicesCacheIssue() {
    return JsonObject{
        {QStringLiteral("code"), QStringLiteral("cache_unavailable")},
        {QStringLiteral("message"), QStringLiteral("当前租户基础资料缓存尚未就绪；稍后重试候选读取。")}};
}

JsonObject formBusinessChoicesCandidateIssue(const QString& field, const QStringList& missing) {
    JsonObject issue;
    issue.appendUnique(QStringLiteral("field"), field);
    issue.appendUnique(QStringLiteral("code"), QStringLiteral("candidate_unavailable"));
    if (!missing.isEmpty()) {
        JsonArray list;
        for (const QString& selection : missing)
            list.append(selection);
        issue.appendUnique(QStringLiteral("missing_required"), std::move(list));
    }
    issue.appendUnique(QStringLiteral("message"),
                       QStringLiteral("该字段尚无当前来源；请先补齐本 Form 声明的业务选择。"));
    return issue;
}

template <class List>
JsonArray formBusinessChoicesArray(const List& values) {
    JsonArray array;
    array.reserve(values.size());
    for (const auto& value : values)
        array.append(value);
    return array;
}

QString formBusinessChoicesLabel(const JsonObject& choice) {
    const JsonValue& text = choice.value(u"text");
    const JsonValue& label = text.isNull() ? choice.value(u"value") : text;
    return label.isString() ? label.toString() : JsonWriter::write(label);
}

std::shared_ptr<const FormBusinessChoicesTarget> formBusinessChoicesTargetOf(
    const std::optional<ResolvedOperationTarget>& target) {
    if (!target)
        throw formBusinessChoicesFailure("invalid_arguments");
    const auto* choices = std::any_cast<std::shared_ptr<const FormBusinessChoicesTarget>>(&target->target);
    if (!choices || !*choices)
        throw formBusinessChoicesFailure("invalid_arguments");
    return *choices;
}

BusinessViewReadResult formBusinessChoicesPage(const ResolvedOperationTarget& target, const QString& field,
                                               const QString& search, const InputPage& page,
                                               const QList<JsonObject>& choices, bool more) {
    JsonObject context;
    context.appendUnique(QStringLiteral("source"), target.sourceReference);
    context.appendUnique(QStringLiteral("field"), field);
    context.appendUnique(QStringLiteral("search"), search);
    context.appendUnique(QStringLiteral("offset"), page.offset);
    QList<BusinessViewReadObject> objects;
    for (const JsonObject& choice : choices)
        objects.append(BusinessViewReadObject{.object = choice});
    return BusinessViewReadResult::many(std::move(context), std::move(objects),
                                        BusinessViewManyOptions{.limit = page.limit, .morePossible = more});
}

// Everything of a read that is not a delegation; BusinessResolutionFailure answers an issue.
BusinessViewReadResult formBusinessChoicesOwnRead(const FormBusinessChoicesTarget& choices,
                                                  FormBusinessResolutionService* service,
                                                  const ResolvedOperationTarget& target,
                                                  const QString& workId,
                                                  const FormFieldDefinition& definition,
                                                  const InputPage& page, const QString& search) {
    const QString& field = definition.field;
    if (definition.kind == FormFieldKind::reference)
        return BusinessViewReadResult::issues(
            {formBusinessChoicesCandidateIssue(field, choices.missingSources.value(field))});
    QList<JsonObject> answered;
    bool more = false;
    try {
        if (definition.kind == FormFieldKind::business) {
            if (!service)
                throw formBusinessChoicesFailure("projection_error");
            FormBusinessResolutionService::Page read =
                choices.read(*service, workId, field, page.limit, page.offset, search);
            answered = std::move(read.choices);
            more = read.more;
        } else {
            QList<JsonObject> kept;
            for (const JsonObject& choice : choices.finiteChoices(field)) {
                if (formBusinessChoicesLabel(choice).contains(search, Qt::CaseSensitive))
                    kept.append(choice);
            }
            const qint64 offset = std::max<qint64>(page.offset, 0);
            for (qint64 i = offset; i < kept.size() && i < offset + page.limit; ++i)
                answered.append(kept[i]);
            more = offset + answered.size() < kept.size();
        }
        choices.checkCurrent();
    } catch (const BusinessResolutionFailure&) {
        return BusinessViewReadResult::issues({formBusinessChoicesCacheIssue()});
    }
    return formBusinessChoicesPage(target, field, search, page, answered, more);
}

void formBusinessChoicesCheckViewPage(const BusinessViewDefinition& view, const InputPage& page,
                                      const QString& search) {
    if (!search.isEmpty() && !view.effectiveAcceptsSearch())
        throw InputRejection(QStringLiteral("search"), QStringLiteral("unsupported_field_search"));
    if (const std::optional<InputPagePolicy> policy = view.effectivePagePolicy())
        policy->parse(page.toJson(), true);
    if (view.pageInput) {
        if (page.limit != view.pageInput->fixedLimit)
            throw InputRejection(QStringLiteral("page.limit"), QStringLiteral("fixed_page_size"));
        if (page.offset / view.pageInput->fixedLimit > view.pageInput->highestPageIndex)
            throw InputRejection(QStringLiteral("page.offset"), QStringLiteral("bounded_page"));
    }
}

BusinessViewReadResult formBusinessChoicesScoped(const BusinessViewReadResult& read,
                                                 const FormBusinessChoicesTarget& choices,
                                                 const ResolvedOperationTarget& target,
                                                 const QString& field) {
    if (read.kind() == BusinessViewReadKind::issues)
        return read;
    if (read.kind() == BusinessViewReadKind::one)
        throw formBusinessChoicesFailure("projection_error");
    JsonObject context = read.context();
    context.insert(QStringLiteral("source"), target.sourceReference);
    context.insert(QStringLiteral("field"), field);
    QList<BusinessViewReadObject> objects;
    for (BusinessViewReadObject object : read.objects()) {
        JsonObject scoped;
        for (const auto& [key, operand] : object.operands)
            scoped.appendUnique(key, formScopedChoiceOperandJson({choices.formReference, key, operand}));
        object.selectable = !scoped.isEmpty();
        object.operands = std::move(scoped);
        objects.append(std::move(object));
    }
    return BusinessViewReadResult::many(
        std::move(context), std::move(objects),
        BusinessViewManyOptions{read.limit(), read.morePossible(), read.onPublished(), read.parentBindings(),
                                read.parentDirectOperations(), read.rootChildLists()});
}

}  // namespace

JsonValue formScopedChoiceOperandJson(const FormScopedChoiceOperand& operand) {
    JsonObject inner;
    inner.appendUnique(QStringLiteral("form"), operand.field);
    inner.appendUnique(QStringLiteral("key"), operand.key);
    inner.appendUnique(QStringLiteral("operand"), operand.value);
    return JsonObject{{QStringLiteral("form_scoped_choice"), std::move(inner)}};
}

std::optional<FormScopedChoiceOperand> formScopedChoiceOperandFrom(const JsonValue& value) {
    const JsonObject* object = value.asObject();
    if (!object || object->size() != 1)
        return std::nullopt;
    const JsonObject* inner = object->value(u"form_scoped_choice").asObject();
    if (!inner || !inner->value(u"form").isString() || !inner->value(u"key").isString() ||
        !inner->contains(u"operand"))
        return std::nullopt;
    return FormScopedChoiceOperand{inner->value(u"form").toString(), inner->value(u"key").toString(),
                                   inner->value(u"operand")};
}

const FormFieldDefinition& FormBusinessChoicesTarget::requireField(const QString& field) const {
    for (const FormFieldDefinition& definition : fields) {
        if (definition.field != field)
            continue;
        if (!definition.editable || extensions.value(field).value(u"editable") == JsonValue(false))
            break;
        return definition;
    }
    throw formBusinessChoicesFailure("invalid_arguments");
}

QList<JsonObject> FormBusinessChoicesTarget::finiteChoices(const QString& field) const {
    const FormFieldDefinition& definition = requireField(field);
    FormInputOptions options;
    options.extensions = extensions;
    const InputContract contract = formInputContract({definition}, options);
    InputTypePtr type = contract.fields().front().type();
    if (const auto* list = dynamic_cast<const ArrayInputType*>(type.get()))
        type = list->item();
    QList<JsonObject> choices;
    const JsonObject description = type->describe();
    const JsonArray* described = description.value(u"options").asArray();
    if (!described)
        return choices;
    for (const JsonValue& option : *described) {
        JsonObject choice;
        choice.appendUnique(QStringLiteral("value"), type->candidateValue(InputValue(option[u"value"])));
        choice.appendUnique(QStringLiteral("text"), option[u"text"]);
        choices.append(std::move(choice));
    }
    return choices;
}

JsonObject FormBusinessChoicesTarget::disclosure(FormBusinessResolutionService* service,
                                                 const QString& workId, const QString& field,
                                                 bool inlineChoices) const {
    constexpr qsizetype kInlineChoices = 10;
    const FormFieldDefinition& definition = requireField(field);
    JsonObject disclosed{{"operation", operation}, {"input", JsonObject{{"field", field}}}};
    const auto view = fieldChoiceViews.constFind(field);
    const bool served = view != fieldChoiceViews.cend();
    if (served) {
        for (const auto& [key, fact] : disclosures.value(view->operation))
            disclosed.insert(key, fact);
    }
    if (definition.kind == FormFieldKind::reference)
        disclosed.insert(QStringLiteral("status"),
                         served ? QStringLiteral("available") : QStringLiteral("unavailable"));
    if (const QStringList missing = missingSources.value(field); !served && !missing.isEmpty())
        disclosed.insert(QStringLiteral("missing_required"), formBusinessChoicesArray(missing));
    if (!inlineChoices)
        return disclosed;
    const auto answer = [&disclosed](const QList<JsonObject>& choices, bool more) {
        if (more || choices.size() > kInlineChoices) {
            disclosed.insert(QStringLiteral("more"), true);
            return;
        }
        disclosed.insert(QStringLiteral("choices"), formBusinessChoicesArray(choices));
        disclosed.insert(QStringLiteral("more"), false);
    };
    if (definition.kind == FormFieldKind::dictionary || definition.kind == FormFieldKind::unit) {
        const QStringView key =
            definition.kind == FormFieldKind::unit ? u"available_units" : u"available_choices";
        if (extensions.value(field).contains(key))
            answer(finiteChoices(field), false);
    } else if (definition.kind == FormFieldKind::business) {
        if (!service)
            throw formBusinessChoicesFailure("projection_error");
        try {
            const FormBusinessResolutionService::Page page = read(*service, workId, field, kInlineChoices);
            answer(page.choices, page.more);
        } catch (const BusinessResolutionFailure&) {
            disclosed.insert(QStringLiteral("status"), QStringLiteral("cache_unavailable"));
        }
    }
    return disclosed;
}

FormBusinessResolutionService::Page FormBusinessChoicesTarget::read(FormBusinessResolutionService& service,
                                                                    const QString& workId,
                                                                    const QString& field, qint64 limit,
                                                                    qint64 offset,
                                                                    const QString& search) const {
    checkCurrent();
    const FormFieldDefinition& definition = requireField(field);
    if (!definition.resolver)
        throw formBusinessChoicesFailure("projection_error");
    const JsonObject extension = extensions.value(field);
    std::optional<JsonArray> restriction;
    for (QStringView key : {u"available_choices", u"available_units"}) {
        if (const JsonArray* list = extension.value(key).asArray()) {
            JsonArray maps;
            for (const JsonValue& element : *list)
                maps.append(element.isObject() ? element : JsonValue(JsonObject()));
            restriction = std::move(maps);
            break;
        }
    }
    return service.searchCandidates(*definition.resolver, restriction, limit, offset, scopes.value(field),
                                    search, workId);
}

FormBusinessChoicesAdapter::FormBusinessChoicesAdapter(
    std::shared_ptr<FormBusinessResolutionService> resolutionService,
    QMap<QString, BusinessViewRegistration> choiceViews)
    : _resolutionService(std::move(resolutionService)), _choiceViews(std::move(choiceViews)) {}

QCoro::Task<BusinessViewReadResult> FormBusinessChoicesAdapter::load(
    ValidatedInput input, const TurnCancellationToken& token, CapabilityExecutionContext& context,
    std::optional<ResolvedOperationTarget> target, InputOperationOptions options) {
    const std::shared_ptr<const FormBusinessChoicesTarget> choices = formBusinessChoicesTargetOf(target);
    co_await context.ensureCurrent();
    if (token.isCancelled())
        throw formBusinessChoicesFailure("cancelled");
    choices->checkCurrent();

    const JsonValue* fieldValue = input.get(u"field").json();
    const QString field = fieldValue && fieldValue->isString() ? fieldValue->toString() : QString();
    const FormFieldDefinition& definition = choices->requireField(field);
    if (choices->fieldChoiceViews.contains(field)) {
        auto read = delegate(std::move(input), token, context, *target, std::move(options), choices, field);
        co_return co_await std::move(read);
    }
    const InputPage page = options.page.value_or(InputPage{0, 20});
    const QString search = options.search.value_or(QString());
    co_return formBusinessChoicesOwnRead(*choices, _resolutionService.get(), *target, context.call().workId,
                                         definition, page, search);
}

QCoro::Task<BusinessViewReadResult> FormBusinessChoicesAdapter::delegate(
    ValidatedInput input, const TurnCancellationToken& token, CapabilityExecutionContext& context,
    ResolvedOperationTarget target, InputOperationOptions options,
    std::shared_ptr<const FormBusinessChoicesTarget> choices, QString field) {
    const BoundOperationDeclaration declaration = choices->fieldChoiceViews.value(field);
    const auto registration = _choiceViews.find(declaration.operation);
    if (registration == _choiceViews.end() || !registration->adapter)
        throw formBusinessChoicesFailure("projection_error");
    const InputPage page = options.page.value_or(InputPage{0, 20});
    formBusinessChoicesCheckViewPage(registration->definition, page, options.search.value_or(QString()));
    const std::shared_ptr<BusinessViewAdapter> adapter = registration->adapter;
    adapter->ensureScope();
    ResolvedOperationTarget viewTarget{target.sourceReference, declaration.operation, declaration.target};
    auto load = adapter->load(std::move(input), token, context, std::move(viewTarget), std::move(options));
    const BusinessViewReadResult read = co_await std::move(load);
    choices->checkCurrent();
    co_return formBusinessChoicesScoped(read, *choices, target, field);
}
