#include "ai_harness/core/reference_input_type.h"

#include "utils/errors.h"

ReferenceInputType::ReferenceInputType(QString purpose, Check check)
    : _purpose(std::move(purpose)), _check(std::move(check)) {}

QString ReferenceInputType::category() const {
    return QStringLiteral("ref");
}

JsonObject ReferenceInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("purpose"), _purpose);
    json.appendUnique(QStringLiteral("same_owner"), false);
    return json;
}

JsonObject ReferenceInputType::describe() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("purpose"), _purpose);
    return json;
}

JsonValue ReferenceInputType::normalize(const JsonValue& value, const InputEnvironment& environment,
                                        const QString& path) const {
    if (const QString* text = value.asString()) {
        environment.hit(path, QStringLiteral("ref_operand"));
        JsonObject ref;
        ref.appendUnique(QStringLiteral("ref"), *text);
        return ref;
    }
    return value;
}

std::optional<QString> ReferenceInputType::referenceText(const JsonValue& value) {
    const JsonObject* object = value.asObject();
    if (!object || object->size() != 1)
        return std::nullopt;
    const QString* text = object->value(u"ref").asString();
    return text ? std::optional<QString>(*text) : std::nullopt;
}

InputReferenceValue ReferenceInputType::resolve(const JsonValue& value, const QString& purpose,
                                                const Check& check, const InputEnvironment& environment,
                                                const QString& path) {
    const auto reference = referenceText(value);
    if (!reference || !environment.inputAuthority)
        throw InputRejection(path, QStringLiteral("published_ref"));
    try {
        JsonValue target = environment.inputAuthority->resolveOperand(*reference, purpose);
        if (check)
            check(target, environment);
        return InputReferenceValue{*reference, std::move(target)};
    } catch (const CapabilityFailure& failure) {
        throw InputRejection(path, QStringLiteral("published_ref"), failure.code());
    }
}

InputValue ReferenceInputType::parse(const JsonValue& value, const InputEnvironment& environment,
                                     const QString& path) const {
    return resolve(value, _purpose, _check, environment, path);
}

JsonValue ReferenceInputType::candidateValue(const InputValue& value) const {
    QString reference;
    if (const InputReferenceValue* parsed = value.reference())
        reference = parsed->reference;
    else if (const JsonValue* json = value.json(); json && json->isString())
        reference = json->toString();
    else
        throw ArgumentError(QStringLiteral("Expected published reference"));
    JsonObject ref;
    ref.appendUnique(QStringLiteral("ref"), reference);
    return ref;
}

bool ReferenceInputType::acceptsCanonicalShape(const JsonValue& value) const {
    return referenceText(value).has_value();
}

bool ReferenceInputType::acceptsEquivalentShape(const JsonValue& value) const {
    return value.isString();
}
