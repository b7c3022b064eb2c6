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

JsonObject HarnessDiagnosticEvent::toLogRecord(const std::function<QString(const QString&)>& fingerprint,
                                               const std::function<QString(const QString&)>& token) const {
    JsonObject o;
    const auto text = [&o](const char* key, const std::optional<QString>& value,
                           const std::function<QString(const QString&)>& transform) {
        if (value)
            o.appendUnique(QString::fromLatin1(key), transform(*value));
    };
    const auto integer = [&o](const char* key, const std::optional<qint64>& value) {
        if (value)
            o.appendUnique(QString::fromLatin1(key), *value);
    };
    const auto boolean = [&o](const char* key, const std::optional<bool>& value) {
        if (value)
            o.appendUnique(QString::fromLatin1(key), *value);
    };
    o.appendUnique(QStringLiteral("kind"), harnessDiagnosticKinds().name(kind));
    text("work", workId, fingerprint);
    text("turn", turnId, fingerprint);
    text("capability", capability, token);
    text("call", callId, fingerprint);
    text("code", code, token);
    o.appendUnique(QStringLiteral("decision"), token(decision));
    text("source_reference", sourceReference, token);
    integer("schema_revision", schemaRevision);
    integer("context_revision", contextRevision);
    integer("http_status_class", httpStatusClass);
    integer("duration_ms", durationMs);
    text("provider_response", providerResponseId, fingerprint);
    text("provider_request", providerRequestId, fingerprint);
    text("offering", offeringId, fingerprint);
    text("connection", connectionId, fingerprint);
    integer("provider_epoch", providerEpoch);
    text("context_strategy", contextStrategy, token);
    boolean("response_chain_used", responseChainUsed);
    boolean("retryable", retryable);
    boolean("usage_known", usageKnown);
    return o;
}
