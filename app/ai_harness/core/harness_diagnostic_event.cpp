#include "ai_harness/core/harness_diagnostic_event.h"

const EnumTable<HarnessDiagnosticKind>& harnessDiagnosticKinds() {
    using K = HarnessDiagnosticKind;
    static const EnumTable<K> table{
        {K::capabilityOutcome, QStringLiteral("capabilityOutcome"), 0, {}},
        {K::idempotencyHit, QStringLiteral("idempotencyHit"), 1, {}},
        {K::stateMachineRejection, QStringLiteral("stateMachineRejection"), 2, {}},
        {K::revisionGateDiscard, QStringLiteral("revisionGateDiscard"), 3, {}},
        {K::providerRequestOutcome, QStringLiteral("providerRequestOutcome"), 4, {}},
        {K::turnOutcome, QStringLiteral("turnOutcome"), 5, {}},
        {K::retryDecision, QStringLiteral("retryDecision"), 6, {}},
        {K::governorWait, QStringLiteral("governorWait"), 7, {}},
        {K::recoveryDecision, QStringLiteral("recoveryDecision"), 8, {}},
        {K::operationTargetMismatch, QStringLiteral("operationTargetMismatch"), 9, {}},
        {K::inputAcceptance, QStringLiteral("inputAcceptance"), 10, {}},
    };
    return table;
}
