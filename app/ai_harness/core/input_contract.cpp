#include "ai_harness/core/input_contract.h"

#include "ai_harness/core/agent_text.h"
#include "ai_harness/core/array_input_type.h"
#include "ai_harness/core/boolean_input_type.h"
#include "ai_harness/core/bounded_input_json.h"
#include "ai_harness/core/business_input_type.h"
#include "ai_harness/core/choice_input_type.h"
#include "ai_harness/core/date_input_type.h"
#include "ai_harness/core/decimal_input_type.h"
#include "ai_harness/core/input_acceptance.h"
#include "ai_harness/core/number_input_type.h"
#include "ai_harness/core/object_input_type.h"
#include "ai_harness/core/reference_input_type.h"
#include "ai_harness/core/text_input_type.h"
#include "utils/anchored_regex.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

struct InputContract::Data {
    QList<InputField> fields;
    qint64 maxInputBytes = 0;
    qint64 transportBytes = 0;
    QString identity;
};

namespace {

qint64 inputContractCanonicalBytes(const JsonObject& object) {
    return BoundedInputJson::utf8Length(BoundedInputJson::canonicalJson(object));
}

QString inputContractKeyPath(const QString& path, const QString& key) {
    return path + u'.' + (AgentText::isIdentifier(key) ? key : QStringLiteral("?"));
}

JsonObject inputContractFact(JsonValue fact) {
    JsonObject json;
    json.appendUnique(QStringLiteral("input_value"), std::move(fact));
    return json;
}

void inputContractAddLocator(QStringList& out, const QString& reference) {
    if (!out.contains(reference))
        out.append(reference);
}

void inputContractCollectLocators(const InputType& type, const JsonValue& value,
                                  const InputEnvironment& environment, QStringList& out) {
    if (dynamic_cast<const ReferenceInputType*>(&type)) {
        if (const QString* text = value.asString())
            inputContractAddLocator(out, *text);
        else if (const auto reference = ReferenceInputType::referenceText(value))
            inputContractAddLocator(out, *reference);
    } else if (dynamic_cast<const BusinessInputType*>(&type)) {
        if (const auto reference = ReferenceInputType::referenceText(value))
            inputContractAddLocator(out, *reference);
    } else if (const auto* object = dynamic_cast<const ObjectInputType*>(&type)) {
        if (value.isObject()) {
            for (const QString& reference : object->contract()->referenceLocators(value, environment))
                inputContractAddLocator(out, reference);
        }
    } else if (const auto* array = dynamic_cast<const ArrayInputType*>(&type)) {
        const JsonArray* list = value.asArray();
        if (list && list->size() <= array->maximum()) {
            for (qsizetype i = 0; i < list->size(); ++i)
                inputContractCollectLocators(*array->item(), BoundedInputJson::inputValue(*list, i),
                                             environment, out);
        }
    }
}

}  // namespace

InputField::InputField(QString name, InputTypePtr type) : _name(std::move(name)), _type(std::move(type)) {}

InputField InputField::required(bool value) const {
    InputField copy = *this;
    copy._required = value;
    return copy;
}

InputField InputField::clearable(bool value) const {
    InputField copy = *this;
    copy._clearable = value;
    return copy;
}

InputField InputField::blankMeansClear(bool value) const {
    InputField copy = *this;
    copy._blankMeansClear = value;
    return copy;
}

InputField InputField::describedAs(QString description) const {
    InputField copy = *this;
    copy._description = std::move(description);
    return copy;
}

InputField InputField::withDefault(JsonValue value) const {
    InputField copy = *this;
    copy._hasDefault = true;
    copy._default = std::move(value);
    return copy;
}

InputField InputField::editableWhen(Editable editable) const {
    InputField copy = *this;
    copy._editable = std::move(editable);
    return copy;
}

InputContract::InputContract(QList<InputField> fields, qint64 maxInputBytes, qint64 transportBytes) {
    QSet<QString> names;
    bool valid = maxInputBytes > 0 && transportBytes >= maxInputBytes;
    for (const InputField& field : fields) {
        valid =
            valid && field.type() && AgentText::isIdentifier(field.name()) && !names.contains(field.name());
        names.insert(field.name());
    }
    if (!valid)
        throw ArgumentError(QStringLiteral("Invalid InputContract fields"));

    auto data = std::make_shared<Data>();
    data->fields = std::move(fields);
    data->maxInputBytes = maxInputBytes;
    data->transportBytes = transportBytes;

    JsonArray rules{JsonValue(maxInputBytes), JsonValue(transportBytes),
                    JsonValue(InputAcceptance::contractWord())};
    for (const InputField& field : data->fields) {
        JsonObject rule;
        rule.appendUnique(QStringLiteral("name"), field.name());
        rule.appendUnique(QStringLiteral("type"), field.type()->identity());
        rule.appendUnique(QStringLiteral("required"), field.isRequired());
        rule.appendUnique(QStringLiteral("clearable"), field.isClearable());
        rule.appendUnique(QStringLiteral("blank_means_clear"), field.blanksClear());
        rule.appendUnique(QStringLiteral("has_default"), field.hasDefault());
        rule.appendUnique(QStringLiteral("default"), field.hasDefault() ? field.defaultValue() : JsonValue());
        rule.appendUnique(QStringLiteral("description"),
                          field.description() ? JsonValue(*field.description()) : JsonValue());
        rules.append(std::move(rule));
    }
    data->identity = QString::fromLatin1(
        QCryptographicHash::hash(JsonWriter::writeUtf8(rules), QCryptographicHash::Sha256).toHex());
    _data = std::move(data);
}

const QList<InputField>& InputContract::fields() const {
    return _data->fields;
}

const InputField* InputContract::field(QStringView name) const {
    for (const InputField& field : _data->fields) {
        if (field.name() == name)
            return &field;
    }
    return nullptr;
}

qint64 InputContract::maxInputBytes() const {
    return _data->maxInputBytes;
}
qint64 InputContract::transportBytes() const {
    return _data->transportBytes;
}
const QString& InputContract::identity() const {
    return _data->identity;
}

InputEvaluation InputContract::evaluate(const JsonValue& raw, const InputEnvironment& environment,
                                        bool create, const QString& path) const {
    const JsonObject* object = raw.asObject();
    if (!object)
        throw InputRejection(path, QStringLiteral("registered_object"));
    if (inputContractCanonicalBytes(*object) > _data->maxInputBytes)
        throw InputRejection(path, QStringLiteral("input_byte_limit"));
    for (const auto& [key, member] : *object) {
        if (!field(key))
            throw InputRejection(inputContractKeyPath(path, key), QStringLiteral("unknown_field"));
    }

    std::vector<ValidatedInput::Field> parsed;
    QList<InputRejection> rejections;
    JsonObject normalized;
    for (const InputField& field : _data->fields) {
        const QString fieldPath = path + u'.' + field.name();
        const bool present = object->contains(field.name());
        if (!present && !(create && field.hasDefault())) {
            if (create && field.isRequired())
                rejections.append(InputRejection(fieldPath, QStringLiteral("required_field")));
            continue;
        }
        try {
            if (present && !field.isEditable(environment))
                throw InputRejection(fieldPath, QStringLiteral("field_read_only"));
            const JsonValue& given =
                present ? BoundedInputJson::inputValue(*object, field.name()) : field.defaultValue();
            JsonValue value = field.type()->normalize(given, environment, fieldPath);
            if (field.blanksClear() && value.isString() && value.toString().isEmpty())
                value = JsonValue();
            normalized.appendUnique(field.name(), value);
            if (value.isNull()) {
                if (!field.isClearable())
                    throw InputRejection(fieldPath, QStringLiteral("non_clearable"));
                parsed.emplace_back(field.name(), InputValue());
            } else {
                parsed.emplace_back(field.name(), field.type()->parse(value, environment, fieldPath));
            }
        } catch (const InputRejection& rejection) {
            rejections.append(rejection);
        }
    }
    if (inputContractCanonicalBytes(normalized) > _data->maxInputBytes)
        throw InputRejection(path, QStringLiteral("input_byte_limit"));
    return InputEvaluation{ValidatedInput(std::move(parsed)), std::move(rejections), std::move(normalized)};
}

ValidatedInput InputContract::parse(const JsonValue& raw, const InputEnvironment& environment, bool create,
                                    const QString& path) const {
    InputEvaluation evaluation = evaluate(raw, environment, create, path);
    if (!evaluation.rejections.isEmpty())
        throw evaluation.rejections.front();
    return evaluation.input;
}

JsonObject InputContract::normalizeFields(const JsonValue& raw, const InputEnvironment& environment,
                                          const QString& path) const {
    const JsonObject* object = raw.asObject();
    if (!object)
        throw InputRejection(path, QStringLiteral("registered_object"));
    if (inputContractCanonicalBytes(*object) > _data->maxInputBytes)
        throw InputRejection(path, QStringLiteral("input_byte_limit"));
    JsonObject out;
    out.reserve(object->size());
    for (const auto& [key, member] : *object) {
        if (const InputField* known = field(key))
            out.appendUnique(key, known->type()->normalize(member, environment, path + u'.' + key));
        else
            out.appendUnique(key, member);
    }
    return out;
}

JsonArray InputContract::describe() const {
    JsonArray list;
    for (const InputField& field : _data->fields) {
        JsonObject description;
        description.appendUnique(QStringLiteral("field"), field.name());
        for (const auto& [key, value] : field.type()->describe())
            description.insert(key, value);
        if (field.isRequired())
            description.insert(QStringLiteral("required"), true);
        if (field.isClearable())
            description.insert(QStringLiteral("clearable"), true);
        if (field.hasDefault())
            description.insert(QStringLiteral("default"), field.defaultValue());
        if (field.description())
            description.insert(QStringLiteral("description"), *field.description());
        list.append(std::move(description));
    }
    return list;
}

JsonObject InputContract::submissionFact(QStringView fieldName, const JsonValue& value) const {
    static const QRegularExpression exactDecimal = anchoredRegex(QStringLiteral(R"(-?[0-9]+(?:\.[0-9]+)?)"));
    const InputField* known = field(fieldName);
    const InputEnvironment none;
    if (!known || value.isNull() || !known->isEditable(none))
        return {};
    const InputType* type = known->type().get();

    if (const auto* choice = dynamic_cast<const ChoiceInputType*>(type)) {
        const QList<InputChoice> options = choice->options(none);
        const auto countEqual = [&](const JsonValue& candidate) {
            return std::count_if(options.begin(), options.end(), [&](const InputChoice& o) {
                return inputChoiceValuesEqual(o.value, candidate);
            });
        };
        JsonValue candidate = value.isObject() ? value.toObject().value(u"value") : value;
        if (countEqual(candidate) != 1) {
            if (const JsonObject* object = value.asObject(); object && object->value(u"name").isString()) {
                const QString& name = object->value(u"name").toString();
                const InputChoice* labelled = nullptr;
                int count = 0;
                for (const InputChoice& option : options) {
                    if (option.text == name) {
                        labelled = &option;
                        ++count;
                    }
                }
                if (count != 1)
                    return {};
                candidate = labelled->value;
            }
        }
        if (countEqual(candidate) != 1)
            return {};
        return inputContractFact(candidate);
    }
    if (dynamic_cast<const DecimalInputType*>(type)) {
        if (value.isString() && exactDecimal.match(value.toString()).hasMatch())
            return inputContractFact(value);
        return {};
    }
    if (dynamic_cast<const BooleanInputType*>(type)) {
        if (value.isBool())
            return inputContractFact(value);
        if (value.isString() && (value.toString() == u"true" || value.toString() == u"false"))
            return inputContractFact(JsonValue(value.toString() == u"true"));
        return {};
    }
    if (dynamic_cast<const TextInputType*>(type) || dynamic_cast<const DateInputType*>(type) ||
        dynamic_cast<const DateTimeInputType*>(type)) {
        return value.isString() ? inputContractFact(value) : JsonObject();
    }
    if (dynamic_cast<const NumberInputType*>(type))
        return value.isNumber() ? inputContractFact(value) : JsonObject();
    if (dynamic_cast<const ReferenceInputType*>(type))
        return ReferenceInputType::referenceText(value) ? inputContractFact(value) : JsonObject();
    return {};
}

QStringList InputContract::referenceLocators(const JsonValue& raw,
                                             const InputEnvironment& environment) const {
    QStringList out;
    const JsonObject* object = raw.asObject();
    if (!object)
        return out;
    for (const InputField& field : _data->fields) {
        if (const JsonValue* member = object->find(field.name()))
            inputContractCollectLocators(*field.type(), *member, environment, out);
    }
    return out;
}
