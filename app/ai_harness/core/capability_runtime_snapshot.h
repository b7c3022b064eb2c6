#pragma once

#include "ai_harness/core/host_execution_origin.h"
#include "utils/json_value.h"

#include <QHash>
#include <QString>
#include <optional>

// The host context revision at the moment the snapshot was taken.
struct CapabilityHostSnapshot {
    int contextRevision = 0;
};

struct CapabilityWorkSnapshot {
    // The work may run capability calls now (false for a coordinator work while the signed-in
    // user lacks the coordinator permission).
    bool executable = false;
    std::optional<QString> activeTurnId = {};
    HostWorkRole role = HostWorkRole::ordinary;
};

// Taken before and after a call's execution; the harness compares them to decide between
// success, context_changed, call_interrupted and outcome_unknown.
struct CapabilityRuntimeSnapshot {
    CapabilityHostSnapshot host = {};
    QHash<QString, CapabilityWorkSnapshot> works = {};  // running works by id
};

struct CapabilityRegistration;
struct CapabilityToolCall;

// The meaning of the harness's current-state check: the call still matches its registration
// (id, version, schema revisions; both schemas accept the normalised arguments), the host
// context revision is the call's, and the call's work runs, executable, in the call's turn.
bool capabilityCallIsCurrent(const CapabilityToolCall& call, const CapabilityRegistration& registration,
                             const JsonObject& normalizedArguments,
                             const CapabilityRuntimeSnapshot& snapshot);

// The code of a call that ended without an outcome. Reads are interrupted; a write is
// interrupted while nothing can have been sent (not started, or tracked and not yet
// dispatched), else its outcome is unknown.
QString capabilityInterruptionCode(bool writeEffect, bool executionStarted, bool writeTracked,
                                   bool writeDispatched);
