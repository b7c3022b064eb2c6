#pragma once

#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QString>
#include <functional>
#include <optional>

enum class HarnessDiagnosticKind {
    capabilityOutcome,
    idempotencyHit,
    stateMachineRejection,
    revisionGateDiscard,
    providerRequestOutcome,
    turnOutcome,
    retryDecision,
    governorWait,
    recoveryDecision,
    operationTargetMismatch,
    inputAcceptance,
};
const EnumTable<HarnessDiagnosticKind>& harnessDiagnosticKinds();

// One structured diagnostic record. Every field but kind and decision is optional; the
// logging port leaves absent fields out of its record.
struct HarnessDiagnosticEvent {
    HarnessDiagnosticKind kind = HarnessDiagnosticKind::capabilityOutcome;
    QString decision;
    std::optional<QString> workId = {};
    std::optional<QString> turnId = {};
    std::optional<QString> capability = {};
    std::optional<QString> callId = {};
    std::optional<QString> code = {};
    std::optional<QString> sourceReference = {};
    std::optional<qint64> schemaRevision = {};
    std::optional<qint64> contextRevision = {};
    std::optional<qint64> httpStatusClass = {};
    std::optional<qint64> durationMs = {};
    std::optional<QString> providerResponseId = {};
    std::optional<QString> providerRequestId = {};
    std::optional<QString> offeringId = {};
    std::optional<QString> connectionId = {};
    std::optional<qint64> providerEpoch = {};
    std::optional<QString> contextStrategy = {};
    std::optional<bool> responseChainUsed = {};
    std::optional<bool> retryable = {};
    std::optional<bool> usageKnown = {};
    // The input acceptance hits of a call (kind inputAcceptance); never logged.
    JsonArray acceptanceHits = {};

    // The log record: each present field under its log key, in the fixed order. Identifiers go
    // through `fingerprint`, free words through `token`; absent fields are left out.
    JsonObject toLogRecord(const std::function<QString(const QString&)>& fingerprint,
                           const std::function<QString(const QString&)>& token) const;
};

// Where the runtime, the harness and the provider adapter hand their diagnostic events.
// Recording returns nothing and raises nothing.
class HarnessDiagnosticsPort {
public:
    virtual ~HarnessDiagnosticsPort() = default;
    virtual void record(const HarnessDiagnosticEvent& event) = 0;
};
