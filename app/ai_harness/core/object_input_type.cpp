#include "ai_harness/core/object_input_type.h"

#include "ai_harness/core/bounded_input_json.h"
#include "utils/errors.h"

ObjectInputType::ObjectInputType(InputContractPtr contract) : _contract(std::move(contract)) {}

QString ObjectInputType::category() const {
    return QStringLiteral("object");
}

JsonObject ObjectInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("contract"), _contract->identity());
    return json;
}

JsonObject ObjectInputType::describe() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("fields"), _contract->describe());
    return json;
}

JsonValue ObjectInputType::normalize(const JsonValue& value, const InputEnvironment& environment,
                                     const QString& path) const {
    if (!value.isObject())
        return value;
    return _contract->normalizeFields(value, environment, path);
}

InputValue ObjectInputType::parse(const JsonValue& value, const InputEnvironment& environment,
                                  const QString& path) const {
    return _contract->parse(value, environment, true, path);
}

JsonValue ObjectInputType::candidateValue(const InputValue& value) const {
    const ValidatedInput* input = value.validatedInput();
    if (!input)
        return InputType::candidateValue(value);
    JsonObject json;
    for (const auto& [name, fieldValue] : input->fields()) {
        const InputField* field = _contract->field(name);
        if (!field)
            throw ArgumentError(QStringLiteral("Unknown InputContract field"));
        json.appendUnique(name,
                          fieldValue.isNull() ? JsonValue() : field->type()->candidateValue(fieldValue));
    }
    return json;
}

bool ObjectInputType::acceptsStructure(const JsonValue& value) const {
    if (value.isNull())
        return true;
    const JsonObject* object = value.asObject();
    if (!object)
        return false;
    for (const auto& [key, member] : *object) {
        const InputField* field = _contract->field(key);
        if (!field || !field->type()->acceptsStructure(BoundedInputJson::inputValue(*object, key)))
            return false;
    }
    return true;
}
