#include "ai_harness/core/business_input_type.h"

#include "ai_harness/core/reference_input_type.h"
#include "utils/errors.h"

namespace {

// The text of {"name": text} or {"code": text}.
const QString* businessInputNameOrCode(const JsonValue& value) {
    const JsonObject* object = value.asObject();
    if (!object || object->size() != 1)
        return nullptr;
    const QString& key = object->memberAt(0).first;
    if (key != u"name" && key != u"code")
        return nullptr;
    return object->memberAt(0).second.asString();
}

}  // namespace

BusinessInputType::BusinessInputType(BusinessResolverKey resolver, QString business, Scope scope)
    : _resolver(std::move(resolver)), _business(std::move(business)), _scope(std::move(scope)) {}

QString BusinessInputType::category() const {
    return QStringLiteral("business");
}

JsonObject BusinessInputType::identity() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("resolver"), _resolver.name);
    json.appendUnique(QStringLiteral("business"), _business);
    json.appendUnique(QStringLiteral("accepts_ref"), true);
    return json;
}

JsonObject BusinessInputType::describe() const {
    JsonObject json = InputType::identity();
    json.appendUnique(QStringLiteral("business"), _business);
    return json;
}

JsonValue BusinessInputType::normalize(const JsonValue& value, const InputEnvironment& environment,
                                       const QString& path) const {
    if (const QString* text = businessInputNameOrCode(value)) {
        environment.hit(path, QStringLiteral("business_name_code"));
        return JsonValue(*text);
    }
    return value;
}

InputValue BusinessInputType::parse(const JsonValue& value, const InputEnvironment& environment,
                                    const QString& path) const {
    BusinessSelectionInput input;
    if (value.isObject()) {
        InputReferenceValue reference =
            ReferenceInputType::resolve(value, QStringLiteral("business_object"), nullptr, environment, path);
        input = BusinessInputSelection{reference.reference, reference.target};
    } else if (const QString* text = value.asString()) {
        input = *text;
    } else {
        reject(path, QStringLiteral("business_name_or_ref"));
    }
    if (!environment.businessSession)
        reject(path, QStringLiteral("business_resolver_ready"));
    const BusinessCandidateScope scope = _scope ? _scope(environment) : BusinessCandidateScope{};
    BusinessSelectionResult result =
        environment.businessSession->selectCurrent(_resolver, input, scope, false);
    if (result.status != BusinessSelectionStatus::resolved)
        throw InputRejection(path, QStringLiteral("unique_business_selection"),
                             QStringLiteral("invalid_arguments"), result.issue);
    return result;
}

JsonValue BusinessInputType::candidateValue(const InputValue& value) const {
    if (const InputReferenceValue* reference = value.reference()) {
        JsonObject ref;
        ref.appendUnique(QStringLiteral("ref"), reference->reference);
        return ref;
    }
    if (const JsonValue* json = value.json(); json && json->isString())
        return *json;
    throw ArgumentError(QStringLiteral("Expected public business name/code or accepted reference"));
}

bool BusinessInputType::acceptsCanonicalShape(const JsonValue& value) const {
    return value.isString() || ReferenceInputType::referenceText(value).has_value();
}

bool BusinessInputType::acceptsEquivalentShape(const JsonValue& value) const {
    return businessInputNameOrCode(value) != nullptr;
}
