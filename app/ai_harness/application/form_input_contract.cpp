#include "ai_harness/application/form_input_contract.h"

#include "ai_harness/core/array_input_type.h"
#include "ai_harness/core/boolean_input_type.h"
#include "ai_harness/core/business_input_type.h"
#include "ai_harness/core/capability_failure.h"
#include "ai_harness/core/date_input_type.h"
#include "ai_harness/core/decimal_input_type.h"
#include "ai_harness/core/form_type_definition.h"
#include "ai_harness/core/input_value.h"
#include "ai_harness/core/number_input_type.h"
#include "ai_harness/core/object_input_type.h"
#include "ai_harness/core/reference_input_type.h"
#include "ai_harness/core/text_input_type.h"

#include <QSet>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

constexpr int kFormInputDecimalDigits = 256;
constexpr qsizetype kFormInputListMaximum = 200;
// Wide enough for the plain text of every finite double; longer literals keep their own text.
constexpr int kFormInputNumberDigits = 400;

std::optional<QString> formInputContractOptionText(const JsonValue& value) {
    if (const QString* text = value.asString())
        return *text;
    return std::nullopt;
}

InputTypePtr formInputContractChoiceType(const QString& kind, const QString& source,
                                         QList<InputChoice> choices, bool acceptsLabel,
                                         InputTypePtr valueType) {
    return std::make_shared<ChoiceInputType>(
        kind, source, [choices = std::move(choices)](const InputEnvironment&) { return choices; },
        acceptsLabel, std::move(valueType));
}

InputTypePtr formInputContractSingleType(const FormFieldDefinition& definition,
                                         const FormInputOptions& options) {
    const JsonObject extension = options.extensions.value(definition.field);
    switch (definition.kind) {
        case FormFieldKind::text:
            return std::make_shared<TextInputType>(TextInputType::kDefaultMaxLength);
        case FormFieldKind::boolean:
            return std::make_shared<BooleanInputType>();
        case FormFieldKind::date:
            return std::make_shared<DateInputType>();
        case FormFieldKind::datetime:
            return std::make_shared<DateTimeInputType>(definition.dateTimeFormat,
                                                       definition.dateTimeSeparator);
        case FormFieldKind::number:
            return std::make_shared<NumberInputType>(false);
        case FormFieldKind::decimal:
            return std::make_shared<DecimalInputType>(kFormInputDecimalDigits);
        case FormFieldKind::business: {
            const BusinessResolverKey key = definition.resolver.value_or(BusinessResolverKey{});
            BusinessCandidateScope scope = options.scopes.value(definition.field);
            return std::make_shared<BusinessInputType>(
                key, key.name, [scope = std::move(scope)](const InputEnvironment&) { return scope; });
        }
        case FormFieldKind::reference: {
            const FormReferencePolicy policy = definition.referencePolicy.value_or(FormReferencePolicy{});
            return std::make_shared<ReferenceInputType>(
                policy.purpose, [accepts = policy.accepts](const JsonValue& target, const InputEnvironment&) {
                    if (accepts && !accepts(target))
                        throw CapabilityFailure(QStringLiteral("form_reference_scope_mismatch"));
                });
        }
        case FormFieldKind::dictionary:
        case FormFieldKind::unit: {
            const bool units = definition.kind == FormFieldKind::unit;
            return formInputContractChoiceType(
                formFieldKinds().name(definition.kind), definition.field,
                formExtensionChoices(extension, units), true,
                std::make_shared<TextInputType>(TextInputType::kDefaultMaxLength));
        }
        case FormFieldKind::weight:
            return std::make_shared<FormWeightInputType>(extension);
        case FormFieldKind::structured:
            return definition.objectType;
    }
    return nullptr;
}

bool formInputContractIsText(const JsonValue& value) {
    return value.isString();
}

bool formInputContractInvalidSingleShape(const FormFieldDefinition& definition, const JsonValue& value) {
    switch (definition.kind) {
        case FormFieldKind::boolean:
            return !value.isBool();
        case FormFieldKind::number:
            return !value.isNumber();
        case FormFieldKind::text:
        case FormFieldKind::date:
        case FormFieldKind::datetime:
        case FormFieldKind::decimal:
        case FormFieldKind::dictionary:
        case FormFieldKind::unit:
            return !formInputContractIsText(value);
        case FormFieldKind::reference:
        case FormFieldKind::structured:
            return !value.isObject();
        case FormFieldKind::business:
            return !value.isString() && !value.isObject();
        case FormFieldKind::weight: {
            const JsonObject* object = value.asObject();
            if (!object)
                return true;
            for (QStringView key : {u"quantity", u"unit"}) {
                const JsonValue& member = object->value(key);
                if (!member.isNull() && !member.isString())
                    return true;
            }
            return false;
        }
    }
    return true;
}

bool formInputContractInvalidShape(const FormFieldDefinition* definition, const JsonValue& value) {
    if (!definition || value.isNull())
        return false;
    if (definition->cardinality == FormFieldCardinality::one)
        return formInputContractInvalidSingleShape(*definition, value);
    const JsonArray* list = value.asArray();
    if (!list)
        return true;
    for (const JsonValue& item : *list) {
        if (item.isNull() || formInputContractInvalidSingleShape(*definition, item))
            return true;
    }
    return false;
}

// The field a rejection path names: after "input." up to the first "." or "[".
QString formInputContractRejectionField(const QString& path) {
    static constexpr QLatin1StringView prefix("input.");
    if (!path.startsWith(prefix))
        return {};
    QStringView rest = QStringView(path).mid(prefix.size());
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u'.' && rest[end] != u'[')
        ++end;
    return rest.first(end).toString();
}

QString formInputContractIssueCode(const InputRejection& rejection) {
    const QString& reason = rejection.reason();
    if (reason == u"non_clearable")
        return QStringLiteral("clear_not_supported");
    if (reason == u"date" || reason == u"datetime")
        return QStringLiteral("invalid_date");
    if (reason == u"decimal_string")
        return QStringLiteral("invalid_decimal");
    if (reason == u"current_unique_choice")
        return QStringLiteral("invalid_choice");
    return rejection.code();
}

bool formInputContractStructuralReason(const QString& reason) {
    return reason == u"field_read_only" || reason == u"registered_object" || reason == u"unknown_field" ||
           reason == u"published_ref" || reason == u"business_name_or_ref" || reason == u"bounded_array";
}

JsonObject formInputContractIssue(const InputRejection& rejection, const QString& field) {
    if (rejection.selectionIssue())
        return rejection.selectionIssue()->toJson(field);
    JsonObject issue;
    issue.appendUnique(QStringLiteral("field"), field);
    if (rejection.path() != QStringLiteral("input.") + field)
        issue.appendUnique(QStringLiteral("path"), rejection.path());
    issue.appendUnique(QStringLiteral("code"), formInputContractIssueCode(rejection));
    issue.appendUnique(QStringLiteral("message"), rejection.reason());
    return issue;
}

// The number as the model wrote it ({"value": n} unwrapped), so that long quantities keep every
// digit: the accepted value has already been through a double.
std::optional<JsonNumber> formInputContractSourceNumber(const JsonValue& raw) {
    if (const JsonNumber* number = raw.asNumber())
        return *number;
    if (const JsonObject* object = raw.asObject(); object && object->size() == 1) {
        if (const JsonNumber* number = object->value(u"value").asNumber())
            return *number;
    }
    return std::nullopt;
}

QString formInputContractNumberText(const JsonNumber& number) {
    const QString text = number.text();
    return DecimalInputType::expandNumberText(text, kFormInputNumberDigits).value_or(text);
}

FormChangeValue formInputContractConvert(const InputValue& accepted, const FormFieldDefinition& definition,
                                         const JsonValue& working, const JsonValue& raw,
                                         const InputEnvironment& environment) {
    if (accepted.isNull())
        return JsonValue();
    if (const InputReferenceValue* reference = accepted.reference())
        return reference->target;
    if (const InputDecimal* decimal = accepted.decimal())
        return decimal->text();
    if (accepted.businessSelection()) {
        if (!working.isObject())
            return working;
        const InputReferenceValue reference =
            ReferenceInputType::resolve(working, QStringLiteral("business_object"), nullptr, environment,
                                        QStringLiteral("input.") + definition.field);
        return BusinessInputSelection{reference.reference, reference.target};
    }
    if (definition.kind == FormFieldKind::structured)
        return definition.objectType->candidateValue(accepted);
    if (definition.kind == FormFieldKind::weight) {
        const ValidatedInput* weight = accepted.validatedInput();
        const InputDecimal* quantity = weight ? weight->get(u"quantity").decimal() : nullptr;
        const JsonValue* unit = weight ? weight->get(u"unit").json() : nullptr;
        if (quantity && unit && unit->isString())
            return JsonValue(QString(quantity->text() + u' ' + unit->toString()));
        return JsonValue();
    }
    if (const JsonValue* json = accepted.json()) {
        if (json->isNumber()) {
            const std::optional<JsonNumber> source = formInputContractSourceNumber(raw);
            return formInputContractNumberText(source ? *source : json->toNumber());
        }
        if (json->isBool())
            return json->toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return *json;
    }
    return JsonValue();
}

JsonValue formInputContractChangeJson(const FormChangeValue& value) {
    if (const BusinessInputSelection* selection = std::get_if<BusinessInputSelection>(&value))
        return JsonObject{{QStringLiteral("ref"), selection->reference},
                          {QStringLiteral("target"), selection->target}};
    return std::get<JsonValue>(value);
}

const FormFieldDefinition* formInputContractDefinition(const QList<FormFieldDefinition>& fields,
                                                       QStringView name) {
    for (const FormFieldDefinition& definition : fields) {
        if (definition.field == name)
            return &definition;
    }
    return nullptr;
}

}  // namespace

JsonObject FormFieldChange::toJson() const {
    JsonObject json;
    json.appendUnique(QStringLiteral("field"), field);
    switch (slot) {
        case Slot::value:
            json.appendUnique(QStringLiteral("value"), formInputContractChangeJson(value));
            break;
        case Slot::reference:
            json.appendUnique(QStringLiteral("reference"), formInputContractChangeJson(value));
            break;
        case Slot::values: {
            JsonArray list;
            for (const FormChangeValue& item : values)
                list.append(formInputContractChangeJson(item));
            json.appendUnique(QStringLiteral("values"), std::move(list));
            break;
        }
    }
    if (explicitNull)
        json.appendUnique(QStringLiteral("explicitNull"), true);
    return json;
}

QList<InputChoice> formExtensionChoices(const JsonObject& extension, bool units) {
    const JsonArray* list = extension.value(units ? u"available_units" : u"available_choices").asArray();
    QList<InputChoice> choices;
    if (!list)
        return choices;
    for (const JsonValue& option : *list) {
        if (const QString* text = option.asString()) {
            choices.append(InputChoice{*text, *text});
            continue;
        }
        const JsonObject* map = option.asObject();
        if (!map)
            continue;
        const JsonValue& value = map->contains(u"value") ? map->value(u"value") : map->value(u"name");
        const std::optional<QString> valueText = formInputContractOptionText(value);
        if (!valueText)
            continue;
        std::optional<QString> label = formInputContractOptionText(map->value(u"text"));
        if (!label)
            label = formInputContractOptionText(map->value(u"name"));
        choices.append(InputChoice{*valueText, label.value_or(*valueText)});
    }
    return choices;
}

FormWeightInputType::FormWeightInputType(JsonObject extension) : _extension(std::move(extension)) {}

InputContractPtr FormWeightInputType::contract() const {
    InputTypePtr unit = formInputContractChoiceType(QStringLiteral("unit"), QStringLiteral("weight_units"),
                                                    formExtensionChoices(_extension, true), true, nullptr);
    return std::make_shared<const InputContract>(QList<InputField>{
        InputField(QStringLiteral("quantity"), std::make_shared<DecimalInputType>(kFormInputDecimalDigits))
            .required(),
        InputField(QStringLiteral("unit"), std::move(unit)).required(),
    });
}

QString FormWeightInputType::category() const {
    return QStringLiteral("weight");
}
JsonObject FormWeightInputType::identity() const {
    return ObjectInputType(contract()).identity();
}
JsonObject FormWeightInputType::describe() const {
    return ObjectInputType(contract()).describe();
}
JsonValue FormWeightInputType::normalize(const JsonValue& value, const InputEnvironment& environment,
                                         const QString& path) const {
    return ObjectInputType(contract()).normalize(value, environment, path);
}
InputValue FormWeightInputType::parse(const JsonValue& value, const InputEnvironment& environment,
                                      const QString& path) const {
    return ObjectInputType(contract()).parse(value, environment, path);
}
JsonValue FormWeightInputType::candidateValue(const InputValue& value) const {
    return ObjectInputType(contract()).candidateValue(value);
}
bool FormWeightInputType::acceptsStructure(const JsonValue& value) const {
    return ObjectInputType(contract()).acceptsStructure(value);
}

InputContract formInputContract(const QList<FormFieldDefinition>& fields, const FormInputOptions& options,
                                bool requireFields) {
    QList<InputField> inputFields;
    inputFields.reserve(fields.size());
    for (const FormFieldDefinition& definition : fields) {
        InputTypePtr type = formInputContractSingleType(definition, options);
        if (definition.cardinality == FormFieldCardinality::many)
            type = std::make_shared<ArrayInputType>(std::move(type), 0, kFormInputListMaximum);
        const JsonObject extension = options.extensions.value(definition.field);
        const JsonValue& clearable = extension.value(u"clearable");
        const bool editable = definition.editable && extension.value(u"editable") != JsonValue(false);
        InputField field = InputField(definition.field, std::move(type))
                               .required(requireFields && definition.required)
                               .clearable(clearable.isBool() ? clearable.toBool() : definition.clearable)
                               .blankMeansClear(definition.kind != FormFieldKind::text &&
                                                definition.kind != FormFieldKind::boolean)
                               .editableWhen([editable](const InputEnvironment&) { return editable; });
        if (definition.description)
            field = field.describedAs(*definition.description);
        inputFields.append(std::move(field));
    }
    return InputContract(std::move(inputFields));
}

FormParsedInput parseFormInput(const JsonValue& raw, const QList<FormFieldDefinition>& fields,
                               const InputEnvironment& environment, const FormInputOptions& options,
                               bool create) {
    const InputContract contract = formInputContract(fields, options, create);
    const InputEvaluation evaluation = contract.evaluate(raw, environment, create);
    const JsonObject& input = raw.toObject();
    auto working = [&](const QString& key) -> const JsonValue& {
        const JsonValue* normalized = evaluation.normalized.find(key);
        return normalized ? *normalized : input.value(key);
    };

    FormParsedInput parsed;
    for (const InputRejection& rejection : evaluation.rejections) {
        const QString field = formInputContractRejectionField(rejection.path());
        const FormFieldDefinition* definition = formInputContractDefinition(fields, field);
        if (formInputContractStructuralReason(rejection.reason()) || !definition)
            throw rejection;
        if (formInputContractInvalidShape(definition, working(field))) {
            const InputField* inputField = contract.field(field);
            if (!inputField || !inputField->type()->acceptsStructure(input.value(field)))
                throw rejection;
        }
        if (definition->kind == FormFieldKind::reference)
            throw rejection;
        parsed.issues.append(formInputContractIssue(rejection, field));
    }

    for (const auto& [key, rawValue] : input) {
        if (!evaluation.input.contains(key))
            continue;
        const FormFieldDefinition& definition = *formInputContractDefinition(fields, key);
        const InputValue& accepted = evaluation.input.get(key);
        const JsonValue& workingValue = working(key);
        FormFieldChange change{.field = key};
        if (definition.cardinality == FormFieldCardinality::many) {
            change.slot = FormFieldChange::Slot::values;
            change.explicitNull = workingValue.isNull();
            if (const InputValue::List* items = accepted.list()) {
                const JsonArray* workingItems = workingValue.asArray();
                const JsonArray* rawItems = rawValue.asArray();
                for (qsizetype i = 0; i < qsizetype(items->size()); ++i) {
                    const JsonValue& workingItem =
                        workingItems && i < workingItems->size() ? workingItems->at(i) : JsonValue::null();
                    const JsonValue& rawItem =
                        rawItems && i < rawItems->size() ? rawItems->at(i) : JsonValue::null();
                    change.values.append(formInputContractConvert((*items)[size_t(i)], definition,
                                                                  workingItem, rawItem, environment));
                }
            }
        } else {
            change.slot = definition.kind == FormFieldKind::reference ? FormFieldChange::Slot::reference
                                                                      : FormFieldChange::Slot::value;
            change.value =
                formInputContractConvert(accepted, definition, workingValue, rawValue, environment);
        }
        parsed.changes.append(std::move(change));
    }
    return parsed;
}

InputContract formCreateInputContract(const FormTypeDefinition& form) {
    QList<FormFieldDefinition> initial;
    for (const FormFieldDefinition& definition : form.initialFields) {
        auto existing = std::find_if(initial.begin(), initial.end(), [&](const FormFieldDefinition& kept) {
            return kept.field == definition.field;
        });
        if (existing != initial.end())
            *existing = definition;
        else
            initial.append(definition);
    }
    QSet<QString> choiceFields;
    for (const FormCreationChoice& choice : form.creationChoices)
        choiceFields.insert(choice.field);

    const InputContract initialContract = formInputContract(initial, {}, form.progressive);
    QList<InputField> fields;
    for (const InputField& field : initialContract.fields()) {
        if (!choiceFields.contains(field.name()))
            fields.append(field);
    }
    for (const FormCreationChoice& choice : form.creationChoices) {
        QList<InputChoice> options;
        for (const auto& [value, label] : choice.options)
            options.append(InputChoice{value, label});
        InputField field(choice.field,
                         formInputContractChoiceType(QStringLiteral("scoped_choice"), choice.field,
                                                     std::move(options), false, nullptr));
        field = choice.defaultValue ? field.withDefault(*choice.defaultValue) : field.required();
        fields.append(field.clearable(false).blankMeansClear(false));
    }
    return InputContract(std::move(fields));
}
