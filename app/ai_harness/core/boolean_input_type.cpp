#include "ai_harness/core/boolean_input_type.h"

QString BooleanInputType::category() const {
    return QStringLiteral("boolean");
}

JsonValue BooleanInputType::normalizeScalar(const JsonValue& value, const InputEnvironment& environment,
                                            const QString& path) const {
    if (const QString* text = value.asString()) {
        if (*text == u"true" || *text == u"false") {
            environment.hit(path, QStringLiteral("boolean_string"));
            return JsonValue(*text == u"true");
        }
    }
    return ScalarInputType::normalizeScalar(value, environment, path);
}

InputValue BooleanInputType::parse(const JsonValue& value, const InputEnvironment&,
                                   const QString& path) const {
    if (!value.isBool())
        reject(path, QStringLiteral("boolean"));
    return value;
}

bool BooleanInputType::acceptsCanonicalShape(const JsonValue& value) const {
    return value.isBool();
}

bool BooleanInputType::acceptsEquivalentScalar(const JsonValue& value) const {
    const QString* text = value.asString();
    return text && (*text == u"true" || *text == u"false");
}
