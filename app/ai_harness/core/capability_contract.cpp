#include "ai_harness/core/capability_contract.h"

#include "ai_harness/core/capability_failure.h"
#include "utils/json_writer.h"

#include <QCryptographicHash>

namespace {

JsonObject capabilityContractDefinition(const CapabilityRegistration& registration) {
    const CapabilityDescriptor& d = registration.descriptor;
    return JsonObject{
        {QStringLiteral("id"), d.id()},
        {QStringLiteral("namespace"), d.capabilityNamespace()},
        {QStringLiteral("provider_name"), d.providerName()},
        {QStringLiteral("version"), d.version()},
        {QStringLiteral("title"), d.title()},
        {QStringLiteral("description"), d.description()},
        {QStringLiteral("input_revision"), d.inputSchemaRevision()},
        {QStringLiteral("output_revision"), d.outputSchemaRevision()},
        {QStringLiteral("effect"), capabilityExecutionEffects().name(d.executionEffect())},
        {QStringLiteral("confirmation"), capabilityConfirmationPolicies().name(d.confirmationPolicy())},
        {QStringLiteral("schema"), CapabilityContract::schemaObject(registration.inputSchema)},
    };
}

}  // namespace

const QString& CapabilityContract::currentContractVersion() {
    static const QString version = QStringLiteral("qum-agent-capabilities-v189");
    return version;
}

const QString& CapabilityContract::currentReferenceProtocol() {
    static const QString protocol = QStringLiteral("runtime-references-v4");
    return protocol;
}

CapabilityContract::CapabilityContract(QString operationCatalog, const CapabilityRegistry& registry)
    : _operationCatalog(std::move(operationCatalog)), _registrations(registry.registrations()) {}

JsonObject CapabilityContract::schemaObject(const CapabilitySchema& schema) {
    JsonArray required;
    for (const QString& name : schema.requiredProperties())
        required.append(name);
    JsonObject transportBytes;
    for (const auto& [operation, bytes] : schema.operationTransportBytes())
        transportBytes.insert(operation, bytes);
    JsonArray properties;
    for (const auto& [name, property] : schema.properties())
        properties.append(JsonArray{name, schemaObject(property)});
    JsonArray oneOf;
    for (const CapabilitySchema& alternative : schema.oneOf())
        oneOf.append(schemaObject(alternative));
    JsonArray anyOf;
    for (const CapabilitySchema& alternative : schema.anyOfSchemas())
        anyOf.append(schemaObject(alternative));
    return JsonObject{
        {QStringLiteral("type"), capabilitySchemaTypes().name(schema.type())},
        {QStringLiteral("nullable"), schema.nullable()},
        {QStringLiteral("required"), std::move(required)},
        {QStringLiteral("provider_strict"), schema.providerStrict()},
        {QStringLiteral("reference_locator"), schema.referenceLocator()},
        {QStringLiteral("operation_transport_bytes"), std::move(transportBytes)},
        {QStringLiteral("description"),
         schema.description() ? JsonValue(*schema.description()) : JsonValue()},
        {QStringLiteral("enum"), schema.enumValues()},
        {QStringLiteral("properties"), std::move(properties)},
        {QStringLiteral("items"), schema.items() ? JsonValue(schemaObject(*schema.items())) : JsonValue()},
        {QStringLiteral("oneOf"), std::move(oneOf)},
        {QStringLiteral("anyOf"), std::move(anyOf)},
    };
}

QString CapabilityContract::identityText() const {
    JsonArray definitions;
    for (const auto& registration : _registrations)
        definitions.append(capabilityContractDefinition(*registration));
    const JsonObject identity{
        {QStringLiteral("operation_catalog"), _operationCatalog},
        {QStringLiteral("reference_protocol"), referenceProtocol()},
        {QStringLiteral("input_equivalence"), inputEquivalence()},
        {QStringLiteral("definitions"), std::move(definitions)},
    };
    return JsonWriter::write(identity);
}

const QString& CapabilityContract::id() const {
    if (!_id) {
        const QByteArray digest =
            QCryptographicHash::hash(identityText().toUtf8(), QCryptographicHash::Sha256);
        _id = contractVersion() + u':' + QString::fromLatin1(digest.toHex());
    }
    return *_id;
}

std::shared_ptr<const CapabilityRegistration> CapabilityContract::find(QStringView capabilityId) const {
    for (const auto& registration : _registrations) {
        if (registration->descriptor.id() == capabilityId)
            return registration;
    }
    return nullptr;
}

CapabilityContractCatalog::CapabilityContractCatalog(std::shared_ptr<const CapabilityContract> current)
    : _current(std::move(current)) {
    _contracts.insert(_current->id(), _current);
}

std::shared_ptr<const CapabilityContract> CapabilityContractCatalog::require(
    const QString& contractId) const {
    if (auto contract = _contracts.value(contractId))
        return contract;
    throw CapabilityFailure(QStringLiteral("capability_contract_unavailable"),
                            CapabilityOutcomeCertainty::confirmed);
}
