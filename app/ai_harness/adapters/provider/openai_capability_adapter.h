#pragma once

#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/core/capability_contract.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <optional>

// SHA-256 of a text's UTF-8 bytes as 64 lower-case hexadecimal digits: the base of every
// fingerprint of the agent.
class ModelContextFingerprint {
public:
    static QString sha256Hex(const QString& text);
};

// A capability tool set as the provider's strict function tools, with the way back from a
// tool name to its capability.
class OpenAiProjectedToolset {
public:
    OpenAiProjectedToolset(CapabilityToolset toolset, QList<JsonObject> tools,
                           QList<std::pair<QString, CapabilityToolDefinition>> definitions);

    const CapabilityToolset& toolset() const { return _toolset; }
    const QList<JsonObject>& tools() const { return _tools; }
    const QList<std::pair<QString, CapabilityToolDefinition>>& definitions() const { return _definitions; }
    // The definition behind a tool name, or none.
    std::optional<CapabilityToolDefinition> resolve(const QString& toolName) const;

private:
    CapabilityToolset _toolset;
    QList<JsonObject> _tools;
    QList<std::pair<QString, CapabilityToolDefinition>> _definitions;
};

class OpenAiCapabilityAdapter {
public:
    // StateError "Capability provider name collision: <name>" or "Union must be projected by
    // branches"; nothing partial is returned.
    OpenAiProjectedToolset project(const CapabilityToolset& toolset) const;
    // The strict JSON schema the model is given for a capability schema.
    static JsonObject strictSchema(const CapabilitySchema& schema);

    // "text-turn-v1" without a tool set, else "capability-catalog-v1:sha256:" and the digest of
    // the tool set's manifest.
    QString catalogFingerprint(const CapabilityToolset* toolset) const;
    // The replay fingerprint of the profile.
    static QString profileFingerprint(ProviderResponsesProfile profile);
};
