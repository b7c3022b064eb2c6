#include "ai_harness/core/capability_schema.h"

#include "ai_harness/core/agent_text.h"
#include "utils/errors.h"

#include <algorithm>

struct CapabilitySchema::Data {
    CapabilitySchemaType type = CapabilitySchemaType::object;
    bool nullable = false;
    QStringList requiredProperties;
    bool providerStrict = true;
    CapabilityOperationTransportBytes operationTransportBytes;
    CapabilitySchemaProperties properties;
    std::optional<CapabilitySchema> items;
    JsonArray enumValues;
    QList<CapabilitySchema> oneOf;
    QList<CapabilitySchema> anyOf;
    std::optional<QString> description;
    bool referenceLocator = false;
};

namespace {

// Equality of a value with an enum value: numbers by value (1 equals 1.0), texts by content,
// containers never (enum values are scalars).
bool capabilitySchemaValueEquals(const JsonValue& a, const JsonValue& b) {
    if (a.isNumber() && b.isNumber()) {
        const JsonNumber& x = a.toNumber();
        const JsonNumber& y = b.toNumber();
        if (x.isInteger() && y.isInteger())
            return x.toInt() == y.toInt();
        return x.toDouble() == y.toDouble();
    }
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
        case JsonValue::Type::Null:
            return true;
        case JsonValue::Type::Bool:
            return a.toBool() == b.toBool();
        case JsonValue::Type::String:
            return a.toString() == b.toString();
        default:
            return false;
    }
}

bool capabilitySchemaIsInteger(const JsonValue& value) {
    const JsonNumber* n = value.asNumber();
    return n && n->isInteger();
}

QString capabilitySchemaIssueReason(CapabilitySchemaType type) {
    switch (type) {
        case CapabilitySchemaType::number:
            return QStringLiteral("finite_number");
        case CapabilitySchemaType::jsonObject:
            return QStringLiteral("registered_object");
        case CapabilitySchemaType::referenceSource:
            return QStringLiteral("reference_locator");
        default:
            return capabilitySchemaTypes().name(type);
    }
}

}  // namespace

const EnumTable<CapabilitySchemaType>& capabilitySchemaTypes() {
    static const EnumTable<CapabilitySchemaType> table{
        {CapabilitySchemaType::object, QStringLiteral("object"), 0, QString()},
        {CapabilitySchemaType::string, QStringLiteral("string"), 1, QString()},
        {CapabilitySchemaType::integer, QStringLiteral("integer"), 2, QString()},
        {CapabilitySchemaType::number, QStringLiteral("number"), 3, QString()},
        {CapabilitySchemaType::boolean, QStringLiteral("boolean"), 4, QString()},
        {CapabilitySchemaType::array, QStringLiteral("array"), 5, QString()},
        {CapabilitySchemaType::union_, QStringLiteral("union"), 6, QString()},
        {CapabilitySchemaType::jsonObject, QStringLiteral("jsonObject"), 7, QString()},
        {CapabilitySchemaType::referenceSource, QStringLiteral("referenceSource"), 8, QString()},
    };
    return table;
}

CapabilitySchema::CapabilitySchema(CapabilitySchemaType type, bool nullable)
    : CapabilitySchema(type, nullable, CapabilitySchemaOptions{}) {}

CapabilitySchema::CapabilitySchema(CapabilitySchemaType type, bool nullable,
                                   const CapabilitySchemaOptions& options) {
    auto data = std::make_shared<Data>();
    data->type = type;
    data->nullable = nullable;
    data->providerStrict = options.providerStrict;
    data->operationTransportBytes = options.operationTransportBytes;
    data->properties = options.properties;
    data->items = options.items;
    data->enumValues = options.enumValues;
    data->anyOf = options.anyOf;
    data->description = options.description;
    data->referenceLocator = options.referenceLocator;
    if (options.requiredProperties) {
        for (const QString& name : *options.requiredProperties) {
            if (!data->requiredProperties.contains(name))
                data->requiredProperties.append(name);
        }
    } else {
        for (const auto& [name, schema] : options.properties)
            data->requiredProperties.append(name);
    }
    _data = std::move(data);
}

CapabilitySchema CapabilitySchema::boolean(std::optional<QString> description) {
    CapabilitySchemaOptions options;
    options.description = std::move(description);
    return CapabilitySchema(CapabilitySchemaType::boolean, false, options);
}

CapabilitySchema CapabilitySchema::integer(std::optional<QString> description, bool nullable) {
    CapabilitySchemaOptions options;
    options.description = std::move(description);
    return CapabilitySchema(CapabilitySchemaType::integer, nullable, options);
}

CapabilitySchema CapabilitySchema::string(std::optional<QString> description, JsonArray enumValues,
                                          bool nullable, bool referenceLocator) {
    CapabilitySchemaOptions options;
    options.description = std::move(description);
    options.enumValues = std::move(enumValues);
    options.referenceLocator = referenceLocator;
    return CapabilitySchema(CapabilitySchemaType::string, nullable, options);
}

CapabilitySchema CapabilitySchema::array(const CapabilitySchema& items, std::optional<QString> description) {
    CapabilitySchemaOptions options;
    options.items = items;
    options.description = std::move(description);
    return CapabilitySchema(CapabilitySchemaType::array, false, options);
}

CapabilitySchema CapabilitySchema::object(CapabilitySchemaProperties properties,
                                          CapabilityOperationTransportBytes operationTransportBytes,
                                          bool providerStrict,
                                          std::optional<QStringList> requiredProperties) {
    CapabilitySchemaOptions options;
    options.properties = std::move(properties);
    options.operationTransportBytes = std::move(operationTransportBytes);
    options.providerStrict = providerStrict;
    options.requiredProperties = std::move(requiredProperties);
    return CapabilitySchema(CapabilitySchemaType::object, false, options);
}

CapabilitySchema CapabilitySchema::jsonObject() {
    return CapabilitySchema(CapabilitySchemaType::jsonObject, false);
}

CapabilitySchema CapabilitySchema::referenceSource() {
    CapabilitySchemaOptions options;
    options.referenceLocator = true;
    return CapabilitySchema(CapabilitySchemaType::referenceSource, false, options);
}

CapabilitySchema CapabilitySchema::anyOf(QList<CapabilitySchema> alternatives) {
    if (alternatives.isEmpty())
        throw ArgumentError(QStringLiteral("Empty schema union"));
    CapabilitySchemaOptions options;
    options.anyOf = std::move(alternatives);
    return CapabilitySchema(CapabilitySchemaType::union_, false, options);
}

CapabilitySchemaType CapabilitySchema::type() const {
    return _data->type;
}
bool CapabilitySchema::nullable() const {
    return _data->nullable;
}
const QStringList& CapabilitySchema::requiredProperties() const {
    return _data->requiredProperties;
}
bool CapabilitySchema::providerStrict() const {
    return _data->providerStrict;
}
const CapabilityOperationTransportBytes& CapabilitySchema::operationTransportBytes() const {
    return _data->operationTransportBytes;
}
const CapabilitySchemaProperties& CapabilitySchema::properties() const {
    return _data->properties;
}
const std::optional<CapabilitySchema>& CapabilitySchema::items() const {
    return _data->items;
}
const JsonArray& CapabilitySchema::enumValues() const {
    return _data->enumValues;
}
const QList<CapabilitySchema>& CapabilitySchema::oneOf() const {
    return _data->oneOf;
}
const QList<CapabilitySchema>& CapabilitySchema::anyOfSchemas() const {
    return _data->anyOf;
}
const std::optional<QString>& CapabilitySchema::description() const {
    return _data->description;
}
bool CapabilitySchema::referenceLocator() const {
    return _data->referenceLocator;
}

const CapabilitySchema* CapabilitySchema::property(QStringView name) const {
    for (const auto& [key, schema] : _data->properties) {
        if (key == name)
            return &schema;
    }
    return nullptr;
}

qint64 CapabilitySchema::maximumInputTransportBytes() const {
    qint64 bytes = kDefaultInputTransportBytes;
    for (const auto& [operation, limit] : _data->operationTransportBytes)
        bytes = std::max(bytes, limit);
    return bytes;
}

qint64 CapabilitySchema::selectedInputTransportBytes(const JsonObject& arguments) const {
    if (const QString* operation = arguments.value(u"operation").asString()) {
        for (const auto& [id, limit] : _data->operationTransportBytes) {
            if (id == *operation)
                return std::max(limit, kDefaultInputTransportBytes);
        }
    }
    return kDefaultInputTransportBytes;
}

JsonArray CapabilitySchema::inputTransportLimits() const {
    JsonArray limits;
    for (const auto& [operation, bytes] : _data->operationTransportBytes) {
        JsonObject selectors;
        selectors.appendUnique(QStringLiteral("operation"), JsonArray{operation});
        JsonObject limit;
        limit.appendUnique(QStringLiteral("bytes"), bytes);
        limit.appendUnique(QStringLiteral("selectors"), std::move(selectors));
        limits.append(std::move(limit));
    }
    return limits;
}

bool capabilitySchemaAccepts(const CapabilitySchema& schema, const JsonValue& value) {
    if (value.isNull())
        return schema.nullable();
    if (!schema.anyOfSchemas().isEmpty()) {
        return std::any_of(
            schema.anyOfSchemas().begin(), schema.anyOfSchemas().end(),
            [&](const CapabilitySchema& alternative) { return capabilitySchemaAccepts(alternative, value); });
    }
    const JsonArray& enumValues = schema.enumValues();
    if (!enumValues.isEmpty() &&
        std::none_of(enumValues.begin(), enumValues.end(),
                     [&](const JsonValue& allowed) { return capabilitySchemaValueEquals(allowed, value); })) {
        return false;
    }
    switch (schema.type()) {
        case CapabilitySchemaType::object: {
            const JsonObject* object = value.asObject();
            if (!object)
                return false;
            for (const auto& [key, member] : *object) {
                if (!schema.property(key))
                    return false;
            }
            for (const QString& required : schema.requiredProperties()) {
                if (!object->contains(required))
                    return false;
            }
            for (const auto& [name, property] : schema.properties()) {
                if (const JsonValue* member = object->find(name);
                    member && !capabilitySchemaAccepts(property, *member))
                    return false;
            }
            return true;
        }
        case CapabilitySchemaType::string:
            return value.isString();
        case CapabilitySchemaType::integer:
            return capabilitySchemaIsInteger(value);
        case CapabilitySchemaType::number:
            return value.isNumber();  // project numbers are always finite
        case CapabilitySchemaType::boolean:
            return value.isBool();
        case CapabilitySchemaType::array: {
            const JsonArray* array = value.asArray();
            if (!array)
                return false;
            if (!schema.items())
                return true;
            return std::all_of(array->begin(), array->end(), [&](const JsonValue& item) {
                return capabilitySchemaAccepts(*schema.items(), item);
            });
        }
        case CapabilitySchemaType::jsonObject:
            return value.isObject();
        case CapabilitySchemaType::referenceSource: {
            if (value.isString())
                return true;
            const JsonArray* array = value.asArray();
            return array &&
                   std::all_of(array->begin(), array->end(), [](const JsonValue& v) { return v.isString(); });
        }
        case CapabilitySchemaType::union_:
            return false;
    }
    return false;
}

std::optional<CapabilityArgumentIssue> capabilitySchemaArgumentIssue(const CapabilitySchema& schema,
                                                                     const JsonValue& value,
                                                                     const QString& path) {
    if (capabilitySchemaAccepts(schema, value))
        return std::nullopt;
    if (schema.type() == CapabilitySchemaType::object) {
        if (const JsonObject* object = value.asObject()) {
            for (const auto& [key, member] : *object) {
                if (!schema.property(key)) {
                    const QString name = AgentText::isIdentifier(key) ? key : QStringLiteral("?");
                    return CapabilityArgumentIssue{path + u'.' + name, QStringLiteral("unexpected_field"),
                                                   std::nullopt};
                }
            }
            for (const QString& required : schema.requiredProperties()) {
                if (!object->contains(required))
                    return CapabilityArgumentIssue{path + u'.' + required, QStringLiteral("missing_field"),
                                                   std::nullopt};
            }
            for (const auto& [name, property] : schema.properties()) {
                if (const JsonValue* member = object->find(name)) {
                    if (auto issue = capabilitySchemaArgumentIssue(property, *member, path + u'.' + name))
                        return issue;
                }
            }
        }
    }
    if (schema.type() == CapabilitySchemaType::array && schema.items()) {
        if (const JsonArray* array = value.asArray()) {
            for (qsizetype i = 0; i < array->size(); ++i) {
                const QString itemPath = path + u'[' + QString::number(i) + u']';
                if (auto issue = capabilitySchemaArgumentIssue(*schema.items(), array->at(i), itemPath))
                    return issue;
            }
        }
    }
    return CapabilityArgumentIssue{path, capabilitySchemaIssueReason(schema.type()), std::nullopt};
}

bool capabilitySchemaEnumValueMatches(const CapabilitySchema& schema, const JsonValue& value) {
    const CapabilitySchemaType type = schema.type();
    switch (value.type()) {
        case JsonValue::Type::Null:
            return schema.nullable();
        case JsonValue::Type::String:
            return type == CapabilitySchemaType::string;
        case JsonValue::Type::Number:
            return type == CapabilitySchemaType::number ||
                   (type == CapabilitySchemaType::integer && capabilitySchemaIsInteger(value));
        case JsonValue::Type::Bool:
            return type == CapabilitySchemaType::boolean;
        default:
            return false;
    }
}

bool isStrictCapabilitySchema(const CapabilitySchema& schema) {
    for (const QString& required : schema.requiredProperties()) {
        if (!schema.property(required))
            return false;
    }
    for (const auto& [operation, bytes] : schema.operationTransportBytes()) {
        if (bytes < 1)
            return false;
    }
    for (const JsonValue& value : schema.enumValues()) {
        if (value.isNull() && !schema.nullable())
            return false;
        if (!capabilitySchemaEnumValueMatches(schema, value))
            return false;
    }
    const bool noEnum = schema.enumValues().isEmpty();
    switch (schema.type()) {
        case CapabilitySchemaType::object:
            if (schema.items() || !noEnum)
                return false;
            return std::all_of(schema.properties().begin(), schema.properties().end(),
                               [](const auto& property) {
                                   return !AgentText::trimmed(property.first).isEmpty() &&
                                          isStrictCapabilitySchema(property.second);
                               });
        case CapabilitySchemaType::union_:
            return !schema.anyOfSchemas().isEmpty() &&
                   std::all_of(schema.anyOfSchemas().begin(), schema.anyOfSchemas().end(),
                               [](const CapabilitySchema& alternative) {
                                   return isStrictCapabilitySchema(alternative);
                               });
        case CapabilitySchemaType::array:
            return schema.properties().empty() && noEnum && schema.items() &&
                   isStrictCapabilitySchema(*schema.items());
        default:
            return schema.properties().empty() && !schema.items();
    }
}
