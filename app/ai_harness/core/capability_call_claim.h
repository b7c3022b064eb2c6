#pragma once

#include "ai_harness/core/capability_execution_outcome.h"
#include "utils/enum_table.h"

#include <QFuture>
#include <QString>
#include <optional>

enum class CapabilityCallClaimStatus { acquired, inProgress, completed, interrupted };
const EnumTable<CapabilityCallClaimStatus>& capabilityCallClaimStatuses();

// What the durable claim of a call found:
// acquired - this caller owns the call and must execute it;
// inProgress - another execution of the key runs in this process: wait for `pending`;
// completed - the outcome is known: return it without executing;
// interrupted - an earlier execution was registered but left no outcome: never run again.
struct CapabilityCallClaim {
    CapabilityCallClaimStatus status = CapabilityCallClaimStatus::acquired;
    std::optional<CapabilityExecutionOutcome> outcome = {};           // completed
    std::optional<QFuture<CapabilityExecutionOutcome>> pending = {};  // inProgress

    static CapabilityCallClaim acquired() { return {}; }
    static CapabilityCallClaim inProgress(QFuture<CapabilityExecutionOutcome> pending) {
        return {CapabilityCallClaimStatus::inProgress, std::nullopt, std::move(pending)};
    }
    static CapabilityCallClaim completed(CapabilityExecutionOutcome outcome) {
        return {CapabilityCallClaimStatus::completed, std::move(outcome), std::nullopt};
    }
    static const CapabilityCallClaim& interrupted();
};

// A stored exchange as the agent store reads it for display and for publishing outcomes.
struct CapabilityExchangeDetails {
    QString sourceCallId;
    QString arguments;
    std::optional<QString> output = {};
    std::optional<qint64> replaySequence = {};
};

// The facts of one named stage of a multi-stage business write; stored by name.
enum class CapabilityWriteStageStatus { notAttempted, dispatched, succeeded, rejected, unknown };
const EnumTable<CapabilityWriteStageStatus>& capabilityWriteStageStatuses();
