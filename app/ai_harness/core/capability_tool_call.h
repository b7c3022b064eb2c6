#pragma once

#include "ai_harness/core/capability_schema.h"
#include "ai_harness/core/turn_calendar_context.h"
#include "utils/json_value.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class RequestRecoveryController;

// A function call of the model, ready to be claimed and executed.
struct CapabilityToolCall {
    QString workId{};
    QString turnId{};
    QString callId{};  // the provider's function-call id
    QString capabilityId{};
    int capabilityVersion = 1;
    int inputSchemaRevision = 1;
    int outputSchemaRevision = 1;
    int contextRevision = 0;  // of the toolset that offered the tool
    CapabilitySchema inputSchema;
    std::optional<TurnCalendarContext> calendar{};
    std::shared_ptr<RequestRecoveryController> recovery{};
    QString providerResponseId{};
    JsonObject arguments{};  // decoded by the bounded input JSON reader
    QString ownerItemId{};
    // The function-call item as stored: {"type": "function_call", "call_id", "arguments", ...}.
    QString ownerItemJson{};

    // Two calls have the same arguments exactly when these texts are equal.
    QString canonicalArgumentsJson() const;
    // The arguments of the owning item, proven equal to `arguments`. FormatException
    // "Invalid owned function-call item" or "Execution arguments differ from the function-call owner".
    JsonObject argumentsFromOwnedItem() const;
};

// A function call refused before execution.
struct CapabilityRejectedCall {
    QString workId{};
    QString turnId{};
    QString callId{};
    // For a tool name that matches no offered tool: "provider.unregistered." and 16 hex digits.
    QString capabilityId{};
    int inputSchemaRevision = 1;
    int contextRevision = 0;
    QString ownerItemId{};
    QString ownerItemJson{};
    QString code{};  // "tool_unknown", "tool_arguments_invalid_json", ...

    // The capability id of a tool name no offered tool has.
    static QString unregisteredCapabilityId(const QString& toolName);
};

// The durable identity of one call.
struct CapabilityCallKey {
    QString workId{};
    QString turnId{};
    QString callId{};

    bool operator==(const CapabilityCallKey& other) const = default;
};

inline size_t qHash(const CapabilityCallKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.workId, key.turnId, key.callId);
}
