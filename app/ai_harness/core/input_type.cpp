#include "ai_harness/core/input_type.h"

#include "ai_harness/core/bounded_input_json.h"
#include "ai_harness/core/input_acceptance.h"
#include "utils/errors.h"

InputRejection::InputRejection(QString path, QString reason, QString code,
                               std::optional<BusinessSelectionIssue> selectionIssue)
    : CapabilityFailure(std::move(code), CapabilityOutcomeCertainty::confirmed,
                        CapabilityArgumentIssue{std::move(path), std::move(reason), std::nullopt})
    , _selectionIssue(std::move(selectionIssue)) {}

void InputEnvironment::hit(const QString& path, const QString& rule) const {
    if (acceptance)
        acceptance->hit(path, rule);
}

InputType::~InputType() = default;

JsonObject InputType::identity() const {
    JsonObject json;
    json.appendUnique(QStringLiteral("kind"), category());
    return json;
}

JsonObject InputType::describe() const {
    return identity();
}

JsonValue InputType::normalize(const JsonValue& value, const InputEnvironment&, const QString&) const {
    return value;
}

InputValue InputType::read(const JsonValue& value, const InputEnvironment& environment,
                           const QString& path) const {
    const JsonValue normalized = normalize(value, environment, path);
    if (normalized.isNull())
        reject(path);
    return parse(normalized, environment, path);
}

JsonValue InputType::candidateValue(const InputValue& value) const {
    if (const JsonValue* json = value.json())
        return *json;
    throw ArgumentError(QStringLiteral("Expected JSON value"));
}

bool InputType::acceptsStructure(const JsonValue& value) const {
    if (value.isNull() || acceptsCanonicalShape(value) || acceptsEquivalentShape(value))
        return true;
    if (!acceptsWrappedValue())
        return false;
    const JsonObject* object = value.asObject();
    if (!object || object->size() != 1 || !object->contains(u"value"))
        return false;
    const JsonValue& content = BoundedInputJson::inputValue(*object, u"value");
    return content.isNull() || acceptsCanonicalShape(content) || acceptsEquivalentScalar(content);
}

bool InputType::acceptsCanonicalShape(const JsonValue&) const {
    return false;
}
bool InputType::acceptsEquivalentShape(const JsonValue& value) const {
    return acceptsEquivalentScalar(value);
}
bool InputType::acceptsEquivalentScalar(const JsonValue&) const {
    return false;
}
bool InputType::acceptsWrappedValue() const {
    return false;
}

void InputType::reject(const QString& path, const QString& reason) const {
    throw InputRejection(path, reason);
}
void InputType::reject(const QString& path) const {
    throw InputRejection(path, category());
}

JsonValue ScalarInputType::normalize(const JsonValue& value, const InputEnvironment& environment,
                                     const QString& path) const {
    const JsonObject* object = value.asObject();
    if (object && object->size() == 1 && object->contains(u"value")) {
        const JsonValue& member = BoundedInputJson::inputValue(*object, u"value");
        environment.hit(path, QStringLiteral("scalar_value"));
        if (member.isObject() || member.isArray())
            reject(path);
        return normalizeScalar(member, environment, path);
    }
    return normalizeScalar(value, environment, path);
}

JsonValue ScalarInputType::normalizeScalar(const JsonValue& value, const InputEnvironment&,
                                           const QString&) const {
    if (const JsonNumber* number = value.asNumber())
        return plainNumber(*number);
    return value;
}

JsonValue ScalarInputType::plainNumber(const JsonNumber& number) {
    return number.isInteger() ? JsonValue(number.toInt()) : JsonValue(number.toDouble());
}
