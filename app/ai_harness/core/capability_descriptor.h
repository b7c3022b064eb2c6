#pragma once

#include "utils/enum_table.h"

#include <QString>
#include <optional>

// Whether calls of a capability may change business data. Write calls are the ones whose
// interruption can leave an unknown business outcome.
enum class CapabilityExecutionEffect { read, write };
const EnumTable<CapabilityExecutionEffect>& capabilityExecutionEffects();

// Every descriptor carries `none` (wire value "none").
enum class CapabilityConfirmationPolicy { none };
const EnumTable<CapabilityConfirmationPolicy>& capabilityConfirmationPolicies();

// Under `preReleaseLatest` every work is served by the catalogue's current contract,
// whatever contract id it was bound to earlier.
enum class CapabilityContractResolutionPolicy { preReleaseLatest };
const EnumTable<CapabilityContractResolutionPolicy>& capabilityContractResolutionPolicies();

struct CapabilityDescriptorOptions {
    CapabilityExecutionEffect executionEffect = CapabilityExecutionEffect::read;
    int inputSchemaRevision = 1;
    int outputSchemaRevision = 1;
    std::optional<QString> providerName;  // derived from the id when absent
};

// The identity and texts of one capability the model may call.
class CapabilityDescriptor {
public:
    CapabilityDescriptor(QString id, QString title, QString description, int version,
                         const CapabilityDescriptorOptions& options = {});

    const QString& id() const { return _id; }
    const QString& capabilityNamespace() const { return _namespace; }
    const QString& providerName() const { return _providerName; }
    int version() const { return _version; }
    const QString& title() const { return _title; }
    const QString& description() const { return _description; }
    int inputSchemaRevision() const { return _inputSchemaRevision; }
    int outputSchemaRevision() const { return _outputSchemaRevision; }
    CapabilityExecutionEffect executionEffect() const { return _executionEffect; }
    CapabilityConfirmationPolicy confirmationPolicy() const { return CapabilityConfirmationPolicy::none; }

    // "memory.write" -> "memory"; an id without a dot after its first character is its own namespace.
    static QString namespaceForCapabilityId(const QString& id);
    // "math.evaluate" -> "math_evaluate": every character outside a-z, A-Z, 0-9, "_" and "-" becomes "_".
    static QString providerNameForCapabilityId(const QString& id);

private:
    QString _id;
    QString _namespace;
    QString _providerName;
    int _version;
    QString _title;
    QString _description;
    int _inputSchemaRevision;
    int _outputSchemaRevision;
    CapabilityExecutionEffect _executionEffect;
};
