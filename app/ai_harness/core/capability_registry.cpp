#include "ai_harness/core/capability_registry.h"

#include "ai_harness/core/agent_text.h"
#include "ai_harness/core/argument_value_error.h"
#include "ai_harness/core/capability_execution_outcome.h"
#include "utils/anchored_regex.h"

#include <QRegularExpression>

CapabilityProjection CallbackCapabilityProjector::project(const JsonObject& result) const {
    return _callback(result);
}

CapabilityRegistry& CapabilityRegistry::registerCapability(CapabilityRegistration registration) {
    static const QRegularExpression idPattern =
        anchoredRegex(QStringLiteral("[a-z][a-z0-9_]*(\\.[a-z][a-z0-9_]*)+"));
    static const QRegularExpression namespacePattern =
        anchoredRegex(QStringLiteral("[a-z][a-z0-9_]*(\\.[a-z][a-z0-9_]*)*"));
    static const QRegularExpression providerPattern =
        anchoredRegex(QStringLiteral("[a-zA-Z][a-zA-Z0-9_-]{0,63}"));
    const CapabilityDescriptor& d = registration.descriptor;
    const CapabilitySchema& schema = registration.inputSchema;
    const bool valid =
        idPattern.match(d.id()).hasMatch() && namespacePattern.match(d.capabilityNamespace()).hasMatch() &&
        providerPattern.match(d.providerName()).hasMatch() && !AgentText::trimmed(d.title()).isEmpty() &&
        !AgentText::trimmed(d.description()).isEmpty() && d.version() > 0 && d.inputSchemaRevision() > 0 &&
        d.outputSchemaRevision() > 0 && schema.type() == CapabilitySchemaType::object && !schema.nullable() &&
        isStrictCapabilitySchema(schema);
    if (!valid)
        throw ArgumentValueError(QStringLiteral("capabilityId"), d.id(),
                                 QStringLiteral("invalid registration"));
    if (_byId.contains(d.id()))
        throw ArgumentValueError(QStringLiteral("capabilityId"), d.id(), QStringLiteral("must be unique"));
    if (_byProviderName.contains(d.providerName()))
        throw ArgumentValueError(QStringLiteral("providerName"), d.providerName(),
                                 QStringLiteral("must be unique"));
    auto stored = std::make_shared<const CapabilityRegistration>(std::move(registration));
    _byId.insert(stored->descriptor.id(), stored);
    _byProviderName.insert(stored->descriptor.providerName(), stored);
    _registrations.append(stored);
    return *this;
}
