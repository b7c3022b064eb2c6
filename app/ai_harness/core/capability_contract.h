#pragma once

#include "ai_harness/core/capability_registry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

// The exact, hashed description of every tool the model sees. Its id is bound to each
// work, so a work can tell whether its tool surface is still the current one.
class CapabilityContract {
public:
    static const QString& currentContractVersion();    // "qum-agent-capabilities-v189"
    static const QString& currentReferenceProtocol();  // "runtime-references-v4"

    // Captures the registry's registrations as they stand now.
    CapabilityContract(QString operationCatalog, const CapabilityRegistry& registry);

    const QString& contractVersion() const { return currentContractVersion(); }
    const QString& operationCatalog() const { return _operationCatalog; }
    const QString& referenceProtocol() const { return currentReferenceProtocol(); }
    bool inputEquivalence() const { return true; }
    const QList<std::shared_ptr<const CapabilityRegistration>>& registrations() const {
        return _registrations;
    }

    // The version, ":" and the SHA-256 of identityText(); computed once.
    const QString& id() const;
    // The compact JSON that the id hashes.
    QString identityText() const;
    // The first registration with that capability id, or nullptr.
    std::shared_ptr<const CapabilityRegistration> find(QStringView capabilityId) const;

    // {"type", "nullable", "required", "provider_strict", "reference_locator",
    //  "operation_transport_bytes", "description", "enum", "properties", "items", "oneOf", "anyOf"}
    static JsonObject schemaObject(const CapabilitySchema& schema);

private:
    QString _operationCatalog;
    QList<std::shared_ptr<const CapabilityRegistration>> _registrations;
    mutable std::optional<QString> _id;
};

// The contracts the running app can serve: exactly the current one.
class CapabilityContractCatalog {
public:
    explicit CapabilityContractCatalog(std::shared_ptr<const CapabilityContract> current);

    const std::shared_ptr<const CapabilityContract>& current() const { return _current; }
    const QHash<QString, std::shared_ptr<const CapabilityContract>>& contracts() const { return _contracts; }
    // CapabilityFailure "capability_contract_unavailable" (confirmed) for any other id.
    std::shared_ptr<const CapabilityContract> require(const QString& contractId) const;

private:
    std::shared_ptr<const CapabilityContract> _current;
    QHash<QString, std::shared_ptr<const CapabilityContract>> _contracts;
};

// One capability offered to the model.
struct CapabilityToolDefinition {
    CapabilityDescriptor descriptor;
    CapabilitySchema inputSchema;
};

// The tools offered for one model request, in contract order.
struct CapabilityToolset {
    int contextRevision = 0;
    QList<CapabilityToolDefinition> definitions;
    QString contractId;
};

struct CapabilityToolsetRequest {
    QString workId;
    QString turnId;
};
