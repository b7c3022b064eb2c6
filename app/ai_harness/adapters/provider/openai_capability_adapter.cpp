#include "ai_harness/adapters/provider/openai_capability_adapter.h"

#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/core/capability_descriptor.h"
#include "utils/errors.h"
#include "utils/json_writer.h"

#include <QCryptographicHash>
#include <QSet>

#include <algorithm>

namespace {

QString openAiCapabilityAdapterTypeName(CapabilitySchemaType type) {
    switch (type) {
        case CapabilitySchemaType::object:
            return QStringLiteral("object");
        case CapabilitySchemaType::string:
            return QStringLiteral("string");
        case CapabilitySchemaType::integer:
            return QStringLiteral("integer");
        case CapabilitySchemaType::number:
            return QStringLiteral("number");
        case CapabilitySchemaType::boolean:
            return QStringLiteral("boolean");
        case CapabilitySchemaType::array:
            return QStringLiteral("array");
        case CapabilitySchemaType::union_:
        case CapabilitySchemaType::jsonObject:
        case CapabilitySchemaType::referenceSource:
            break;
    }
    throw StateError(QStringLiteral("Union must be projected by branches"));
}

}  // namespace

QString ModelContextFingerprint::sha256Hex(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

OpenAiProjectedToolset::OpenAiProjectedToolset(
    CapabilityToolset toolset, QList<JsonObject> tools,
    QList<std::pair<QString, CapabilityToolDefinition>> definitions)
    : _toolset(std::move(toolset)), _tools(std::move(tools)), _definitions(std::move(definitions)) {}

std::optional<CapabilityToolDefinition> OpenAiProjectedToolset::resolve(const QString& toolName) const {
    for (const auto& [name, definition] : _definitions) {
        if (name == toolName)
            return definition;
    }
    return std::nullopt;
}

JsonObject OpenAiCapabilityAdapter::strictSchema(const CapabilitySchema& schema) {
    if (!schema.anyOfSchemas().isEmpty()) {
        JsonObject out;
        if (schema.description())
            out.insert(QStringLiteral("description"), *schema.description());
        JsonArray alternatives;
        for (const auto& alternative : schema.anyOfSchemas())
            alternatives.append(strictSchema(alternative));
        if (schema.nullable())
            alternatives.append(JsonObject{{QStringLiteral("type"), "null"}});
        out.insert(QStringLiteral("anyOf"), alternatives);
        return out;
    }
    if (schema.type() == CapabilitySchemaType::jsonObject)
        return JsonObject{{QStringLiteral("type"), "object"}, {QStringLiteral("additionalProperties"), true}};
    if (schema.type() == CapabilitySchemaType::referenceSource)
        return JsonObject{{QStringLiteral("type"), JsonArray{"string", "array"}},
                          {QStringLiteral("items"), JsonObject{{QStringLiteral("type"), "string"}}}};
    const QString typeName = openAiCapabilityAdapterTypeName(schema.type());
    JsonObject out;
    out.insert(QStringLiteral("type"),
               schema.nullable() ? JsonValue(JsonArray{typeName, "null"}) : JsonValue(typeName));
    if (schema.description())
        out.insert(QStringLiteral("description"), *schema.description());
    if (!schema.enumValues().isEmpty()) {
        JsonArray values = schema.enumValues();
        if (schema.nullable() &&
            std::none_of(values.begin(), values.end(), [](const JsonValue& v) { return v.isNull(); }))
            values.append(JsonValue());
        out.insert(QStringLiteral("enum"), values);
    }
    if (schema.type() == CapabilitySchemaType::object) {
        JsonObject properties;
        for (const auto& [name, property] : schema.properties())
            properties.insert(name, strictSchema(property));
        JsonArray required;
        for (const auto& name : schema.requiredProperties())
            required.append(name);
        out.insert(QStringLiteral("properties"), properties);
        out.insert(QStringLiteral("required"), required);
        out.insert(QStringLiteral("additionalProperties"), false);
    } else if (schema.type() == CapabilitySchemaType::array && schema.items()) {
        out.insert(QStringLiteral("items"), strictSchema(*schema.items()));
    }
    return out;
}

OpenAiProjectedToolset OpenAiCapabilityAdapter::project(const CapabilityToolset& toolset) const {
    QList<JsonObject> tools;
    QList<std::pair<QString, CapabilityToolDefinition>> definitions;
    QSet<QString> names;
    for (const auto& definition : toolset.definitions) {
        const QString& name = definition.descriptor.providerName();
        if (names.contains(name))
            throw StateError(QStringLiteral("Capability provider name collision: ") + name);
        names.insert(name);
        definitions.append({name, definition});
        tools.append(JsonObject{
            {QStringLiteral("type"), "function"},
            {QStringLiteral("name"), name},
            {QStringLiteral("description"), definition.descriptor.description()},
            {QStringLiteral("parameters"), strictSchema(definition.inputSchema)},
            {QStringLiteral("strict"), definition.inputSchema.providerStrict()},
        });
    }
    return OpenAiProjectedToolset(toolset, std::move(tools), std::move(definitions));
}

QString OpenAiCapabilityAdapter::catalogFingerprint(const CapabilityToolset* toolset) const {
    if (!toolset)
        return QStringLiteral("text-turn-v1");
    const OpenAiProjectedToolset projected = project(*toolset);
    JsonArray manifest;
    for (qsizetype i = 0; i < toolset->definitions.size(); ++i) {
        const CapabilityToolDefinition& definition = toolset->definitions[i];
        const CapabilityDescriptor& descriptor = definition.descriptor;
        JsonObject entry{
            {QStringLiteral("canonical_id"), descriptor.id()},
            {QStringLiteral("namespace"), descriptor.capabilityNamespace()},
            {QStringLiteral("provider_name"), descriptor.providerName()},
            {QStringLiteral("version"), descriptor.version()},
            {QStringLiteral("input_schema_revision"), descriptor.inputSchemaRevision()},
            {QStringLiteral("output_schema_revision"), descriptor.outputSchemaRevision()},
            {QStringLiteral("execution_effect"),
             capabilityExecutionEffects().name(descriptor.executionEffect())},
            {QStringLiteral("confirmation_policy"), "none"},
            {QStringLiteral("function"), projected.tools()[i]},
        };
        const JsonArray limits = definition.inputSchema.inputTransportLimits();
        if (!limits.isEmpty())
            entry.insert(QStringLiteral("input_transport_limits"), limits);
        manifest.append(entry);
    }
    const JsonObject catalog{{QStringLiteral("contract_id"), toolset->contractId},
                             {QStringLiteral("manifest"), manifest}};
    return QStringLiteral("capability-catalog-v1:sha256:") +
           ModelContextFingerprint::sha256Hex(JsonWriter::write(catalog));
}

QString OpenAiCapabilityAdapter::profileFingerprint(ProviderResponsesProfile profile) {
    return ProviderReasoningReplay::fingerprint(profile);
}
