#include "ai_harness/core/capability_runtime_snapshot.h"

#include "ai_harness/core/capability_registry.h"
#include "ai_harness/core/capability_tool_call.h"

bool capabilityCallIsCurrent(const CapabilityToolCall& call, const CapabilityRegistration& registration,
                             const JsonObject& normalizedArguments,
                             const CapabilityRuntimeSnapshot& snapshot) {
    const CapabilityDescriptor& descriptor = registration.descriptor;
    if (call.capabilityId != descriptor.id() || call.capabilityVersion != descriptor.version() ||
        call.inputSchemaRevision != descriptor.inputSchemaRevision() ||
        call.outputSchemaRevision != descriptor.outputSchemaRevision())
        return false;
    const JsonValue arguments(normalizedArguments);
    if (!capabilitySchemaAccepts(call.inputSchema, arguments) ||
        !capabilitySchemaAccepts(registration.inputSchema, arguments))
        return false;
    if (snapshot.host.contextRevision != call.contextRevision)
        return false;
    const auto work = snapshot.works.constFind(call.workId);
    return work != snapshot.works.constEnd() && work->executable && work->activeTurnId == call.turnId;
}

QString capabilityInterruptionCode(bool writeEffect, bool executionStarted, bool writeTracked,
                                   bool writeDispatched) {
    if (!writeEffect || !executionStarted || (writeTracked && !writeDispatched))
        return QStringLiteral("call_interrupted");
    return QStringLiteral("outcome_unknown");
}
