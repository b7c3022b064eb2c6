#include "ai_harness/core/request_recovery_record.h"

#include "ai_harness/core/agent_record_fields.h"
#include "utils/errors.h"

const EnumTable<RequestRecoveryPhase>& requestRecoveryPhases() {
    static const EnumTable<RequestRecoveryPhase> table{
        {RequestRecoveryPhase::active, QStringLiteral("active"), 0, {}},
        {RequestRecoveryPhase::recovering, QStringLiteral("recovering"), 1, {}},
        {RequestRecoveryPhase::waiting, QStringLiteral("waiting"), 2, {}},
        {RequestRecoveryPhase::completed, QStringLiteral("completed"), 3, {}},
        {RequestRecoveryPhase::stopped, QStringLiteral("stopped"), 4, {}},
        {RequestRecoveryPhase::interrupted, QStringLiteral("interrupted"), 5, {}},
    };
    return table;
}

namespace {

constexpr QStringView kRequestRecoveryRecord = u"request recovery record";

template <class E>
E requestRecoveryEnum(const EnumTable<E>& table, const QString& name, QStringView key) {
    if (const auto value = table.fromName(name))
        return *value;
    throw FormatException(
        QStringLiteral("Invalid %1: unknown \"%2\" %3").arg(kRequestRecoveryRecord, key, name));
}

}  // namespace

JsonObject RequestRecoveryRecord::toJson() const {
    using namespace AgentRecordFields;
    JsonObject o;
    o.reserve(36);
    o.appendUnique(QStringLiteral("work_id"), workId);
    o.appendUnique(QStringLiteral("turn_id"), turnId);
    o.appendUnique(QStringLiteral("request_id"), requestId);
    o.appendUnique(QStringLiteral("revision"), revision);
    o.appendUnique(QStringLiteral("generation"), generation);
    o.appendUnique(QStringLiteral("attempt"), attempt);
    o.appendUnique(QStringLiteral("sequence"), sequence);
    o.appendUnique(QStringLiteral("context_generation"), contextGeneration);
    o.appendUnique(QStringLiteral("source_sequence"), sourceSequence);
    o.appendUnique(QStringLiteral("selection_fingerprint"), selectionFingerprint);
    o.appendUnique(QStringLiteral("profile_fingerprint"), profileFingerprint);
    o.appendUnique(QStringLiteral("catalog_fingerprint"), catalogFingerprint);
    o.appendUnique(QStringLiteral("input_ids"), stringArray(inputIds));
    o.appendUnique(QStringLiteral("response_item_ids"),
                   responseItemIds ? JsonValue(stringArray(*responseItemIds)) : JsonValue());
    o.appendUnique(QStringLiteral("observed_item_ids"), stringArray(observedItemIds));
    o.appendUnique(QStringLiteral("provider_epoch"), nullable(providerEpoch));
    o.appendUnique(QStringLiteral("continue_intent"), continueIntent);
    o.appendUnique(QStringLiteral("phase"), requestRecoveryPhases().name(phase));
    o.appendUnique(QStringLiteral("purpose"), modelTurnPurposes().name(purpose));
    o.appendUnique(QStringLiteral("reason"), nullable(reason));
    o.appendUnique(QStringLiteral("response_id"), nullable(responseId));
    o.appendUnique(QStringLiteral("relay_attempt_id"), nullable(relayAttemptId));
    o.appendUnique(QStringLiteral("retry_of_relay_attempt_id"), nullable(retryOfRelayAttemptId));
    o.appendUnique(QStringLiteral("next_attempt_at"),
                   nextAttemptAt ? JsonValue(utcInstantText(*nextAttemptAt)) : JsonValue());
    o.appendUnique(QStringLiteral("status_query"), statusQuery);
    o.appendUnique(QStringLiteral("evidence"),
                   evidence ? JsonValue(providerRecoveryEvidences().name(*evidence)) : JsonValue());
    o.appendUnique(QStringLiteral("failure_phase"), nullable(failurePhase));
    o.appendUnique(QStringLiteral("calendar_utc"), nullable(calendarUtc));
    o.appendUnique(QStringLiteral("calendar_offset"), nullable(calendarOffset));
    o.appendUnique(QStringLiteral("root_work_id"), nullable(rootWorkId));
    o.appendUnique(QStringLiteral("root_turn_id"), nullable(rootTurnId));
    o.appendUnique(QStringLiteral("execution_budget"),
                   executionBudget ? JsonValue(executionBudget->toJson()) : JsonValue());
    o.appendUnique(QStringLiteral("failures"), failures);
    o.appendUnique(QStringLiteral("deterministic_failures"), deterministicFailures);
    o.appendUnique(QStringLiteral("deterministic_code"), nullable(deterministicCode));
    return o;
}

RequestRecoveryRecord RequestRecoveryRecord::fromJson(const JsonValue& json) {
    using namespace AgentRecordFields;
    const auto r = kRequestRecoveryRecord;
    const JsonObject& o = object(json, r);
    RequestRecoveryRecord x;
    x.workId = requiredString(o, u"work_id", r);
    x.turnId = requiredString(o, u"turn_id", r);
    x.requestId = requiredString(o, u"request_id", r);
    x.revision = requiredInteger(o, u"revision", r);
    x.generation = requiredInteger(o, u"generation", r);
    x.attempt = requiredInteger(o, u"attempt", r);
    x.sequence = requiredInteger(o, u"sequence", r);
    x.contextGeneration = requiredInteger(o, u"context_generation", r);
    x.sourceSequence = requiredInteger(o, u"source_sequence", r);
    x.selectionFingerprint = requiredString(o, u"selection_fingerprint", r);
    x.profileFingerprint = requiredString(o, u"profile_fingerprint", r);
    x.catalogFingerprint = requiredString(o, u"catalog_fingerprint", r);
    x.inputIds = requiredStringList(o, u"input_ids", r);
    x.responseItemIds = optionalStringList(o, u"response_item_ids", r);
    x.observedItemIds = optionalStringList(o, u"observed_item_ids", r).value_or(QStringList());
    x.providerEpoch = optionalInteger(o, u"provider_epoch", r);
    x.continueIntent = requiredBool(o, u"continue_intent", r);
    x.phase = requestRecoveryEnum(requestRecoveryPhases(), requiredString(o, u"phase", r), u"phase");
    x.purpose = requestRecoveryEnum(modelTurnPurposes(), requiredString(o, u"purpose", r), u"purpose");
    x.reason = optionalString(o, u"reason", r);
    x.responseId = optionalString(o, u"response_id", r);
    x.relayAttemptId = optionalString(o, u"relay_attempt_id", r);
    x.retryOfRelayAttemptId = optionalString(o, u"retry_of_relay_attempt_id", r);
    if (const auto next = optionalString(o, u"next_attempt_at", r))
        x.nextAttemptAt = parseInstant(*next, r);
    x.statusQuery = requiredBool(o, u"status_query", r);
    if (const auto evidence = optionalString(o, u"evidence", r))
        x.evidence = requestRecoveryEnum(providerRecoveryEvidences(), *evidence, u"evidence");
    x.failurePhase = optionalString(o, u"failure_phase", r);
    x.calendarUtc = optionalString(o, u"calendar_utc", r);
    x.calendarOffset = optionalInteger(o, u"calendar_offset", r);
    x.rootWorkId = optionalString(o, u"root_work_id", r);
    x.rootTurnId = optionalString(o, u"root_turn_id", r);
    if (const JsonValue* budget = o.find(u"execution_budget"); budget && !budget->isNull())
        x.executionBudget = HarnessExecutionBudgetSnapshot::fromJson(*budget);
    x.failures = requiredInteger(o, u"failures", r);
    x.deterministicFailures = requiredInteger(o, u"deterministic_failures", r);
    x.deterministicCode = optionalString(o, u"deterministic_code", r);
    return x;
}

RequestRecoveryRecord RequestRecoveryRecord::advance(RequestRecoveryPhase newPhase, const Advance& c) const {
    RequestRecoveryRecord next = *this;
    next.revision = revision + 1;
    next.attempt = c.newAttempt ? attempt + 1 : attempt;
    next.generation = (c.newAttempt || c.newGeneration) ? generation + 1 : generation;
    next.phase = newPhase;
    next.reason = c.reason;
    next.nextAttemptAt = c.nextAttemptAt;
    const bool resetResponse = c.clearResponseId || (c.newAttempt && c.statusQuery == false);
    if (resetResponse) {
        next.observedItemIds.clear();
        next.responseId = c.responseId;
    } else {
        if (c.observedItemIds)
            next.observedItemIds = *c.observedItemIds;
        if (c.responseId)
            next.responseId = c.responseId;
    }
    if (c.responseItemIds)
        next.responseItemIds = c.responseItemIds;
    if (c.continueIntent)
        next.continueIntent = *c.continueIntent;
    if (c.relayAttemptId)
        next.relayAttemptId = c.relayAttemptId;
    if (c.retryOfRelayAttemptId)
        next.retryOfRelayAttemptId = c.retryOfRelayAttemptId;
    if (c.statusQuery)
        next.statusQuery = *c.statusQuery;
    if (c.evidence)
        next.evidence = c.evidence;
    if (c.failurePhase)
        next.failurePhase = c.failurePhase;
    if (c.executionBudget)
        next.executionBudget = c.executionBudget;
    if (c.failures)
        next.failures = *c.failures;
    if (c.deterministicFailures)
        next.deterministicFailures = *c.deterministicFailures;
    if (c.deterministicCode)
        next.deterministicCode = c.deterministicCode;
    return next;
}

RequestRecoveryRecord RequestRecoveryRecord::advance(RequestRecoveryPhase newPhase) const {
    return advance(newPhase, Advance{});
}

bool RequestRecoveryRecord::sameBoundary(const RequestRecoveryRecord& o) const {
    return rootWorkId == o.rootWorkId && rootTurnId == o.rootTurnId && workId == o.workId &&
           turnId == o.turnId && requestId == o.requestId && sequence == o.sequence &&
           contextGeneration == o.contextGeneration && sourceSequence == o.sourceSequence &&
           selectionFingerprint == o.selectionFingerprint && profileFingerprint == o.profileFingerprint &&
           catalogFingerprint == o.catalogFingerprint && purpose == o.purpose &&
           providerEpoch == o.providerEpoch && calendarUtc == o.calendarUtc &&
           calendarOffset == o.calendarOffset && inputIds == o.inputIds;
}
