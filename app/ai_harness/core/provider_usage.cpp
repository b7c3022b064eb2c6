#include "ai_harness/core/provider_usage.h"

#include "utils/errors.h"

#include <QHash>
#include <limits>

namespace {

std::optional<qint64> providerUsageSum(const std::optional<qint64>& a, const std::optional<qint64>& b) {
    if (!a || !b)
        return std::nullopt;
    return *a + *b;
}

}  // namespace

std::optional<qint64> CompletedUsageRecord::contextTokens() const {
    return providerUsageSum(inputTokens, outputTokens);
}

std::optional<qint64> ProviderResponseUsageProjection::contextTokens() const {
    return providerUsageSum(inputTokens, outputTokens);
}

bool ProviderResponseUsageProjection::sameIdentity(const ProviderResponseUsageProjection& o) const {
    return offeringId == o.offeringId && connectionId == o.connectionId && adapter == o.adapter &&
           model == o.model && providerEpoch == o.providerEpoch && policyFingerprint == o.policyFingerprint &&
           requestPurpose == o.requestPurpose && contextGeneration == o.contextGeneration;
}

bool ProviderResponseUsageProjection::sameTokens(const ProviderResponseUsageProjection& o) const {
    return inputTokens == o.inputTokens && outputTokens == o.outputTokens && totalTokens == o.totalTokens &&
           cachedInputTokens == o.cachedInputTokens && cacheWriteInputTokens == o.cacheWriteInputTokens &&
           reasoningOutputTokens == o.reasoningOutputTokens;
}

size_t qHash(const ProviderResponseUsageProjection& u, size_t seed) {
    const auto opt = [](const std::optional<qint64>& v) {
        return v ? *v : std::numeric_limits<qint64>::min();
    };
    seed =
        qHashMulti(seed, u.provider, u.responseId, u.responseSequence, u.offeringId, u.connectionId,
                   u.adapter, u.model, u.providerEpoch, u.policyFingerprint.value_or(QString()),
                   u.policyFingerprint.has_value(), static_cast<int>(u.requestPurpose), u.contextGeneration);
    return qHashMulti(seed, opt(u.elapsedMilliseconds), opt(u.inputTokens), opt(u.outputTokens),
                      opt(u.totalTokens), opt(u.cachedInputTokens), opt(u.cacheWriteInputTokens),
                      opt(u.reasoningOutputTokens));
}

const EnumTable<ProviderResponseUsageDisposition>& providerResponseUsageDispositions() {
    static const EnumTable<ProviderResponseUsageDisposition> table{
        {ProviderResponseUsageDisposition::insert, QStringLiteral("insert"), 0, {}},
        {ProviderResponseUsageDisposition::idempotent, QStringLiteral("idempotent"), 1, {}},
        {ProviderResponseUsageDisposition::usageConflict, QStringLiteral("usageConflict"), 2, {}},
        {ProviderResponseUsageDisposition::conflict, QStringLiteral("conflict"), 3, {}},
    };
    return table;
}

ProviderResponseUsageDisposition classifyProviderResponseUsage(
    const QList<ProviderResponseUsageProjection>& stored, const ProviderResponseUsageProjection& next) {
    for (const auto& record : stored) {
        const bool sameResponse = record.provider == next.provider && record.responseId == next.responseId;
        if (!sameResponse && record.responseSequence != next.responseSequence)
            continue;
        if (sameResponse && record.sameIdentity(next)) {
            return record.sameTokens(next) ? ProviderResponseUsageDisposition::idempotent
                                           : ProviderResponseUsageDisposition::usageConflict;
        }
        return ProviderResponseUsageDisposition::conflict;
    }
    return ProviderResponseUsageDisposition::insert;
}

ProviderResponseUsageConflict::ProviderResponseUsageConflict(QString provider, QString responseId)
    : _provider(std::move(provider)), _responseId(std::move(responseId)), _what(toString().toUtf8()) {}

QString ProviderResponseUsageConflict::toString() const {
    return QStringLiteral("ProviderResponseUsageConflict(") + _provider + QStringLiteral(", ") + _responseId +
           u')';
}

namespace {

[[noreturn]] void providerCheckpointInvalid() {
    throw FormatException(QStringLiteral("Invalid normalized Provider checkpoint"));
}

QString providerCheckpointText(const JsonObject& o, QStringView key) {
    const QString* text = o.value(key).asString();
    if (!text)
        providerCheckpointInvalid();
    return *text;
}

std::optional<QString> providerCheckpointOptionalText(const JsonObject& o, QStringView key) {
    const JsonValue& v = o.value(key);
    if (v.isNull())
        return std::nullopt;
    if (!v.isString())
        providerCheckpointInvalid();
    return v.toString();
}

std::optional<qint64> providerCheckpointOptionalInteger(const JsonObject& o, QStringView key) {
    const JsonValue& v = o.value(key);
    if (v.isNull())
        return std::nullopt;
    const JsonNumber* n = v.asNumber();
    if (!n || !n->isInteger())
        providerCheckpointInvalid();
    return n->toInt();
}

JsonValue providerCheckpointNullable(const std::optional<QString>& v) {
    return v ? JsonValue(*v) : JsonValue();
}

JsonValue providerCheckpointNullable(const std::optional<qint64>& v) {
    return v ? JsonValue(*v) : JsonValue();
}

}  // namespace

JsonObject ProviderTurnCheckpoint::toJson() const {
    return {
        {QStringLiteral("epoch_id"), epochId},
        {QStringLiteral("offering_id"), providerCheckpointNullable(offeringId)},
        {QStringLiteral("connection_id"), providerCheckpointNullable(connectionId)},
        {QStringLiteral("adapter"), adapter},
        {QStringLiteral("model"), model},
        {QStringLiteral("effort"), providerCheckpointNullable(effort)},
        {QStringLiteral("policy_fingerprint"), policyFingerprint},
        {QStringLiteral("catalog_fingerprint"), catalogFingerprint},
        {QStringLiteral("previous_response_id"), previousResponseId},
        {QStringLiteral("adapter_revision"), adapterRevision},
        {QStringLiteral("completed_at"), providerCheckpointNullable(completedAt)},
        {QStringLiteral("checkpoint_sequence"), providerCheckpointNullable(checkpointSequence)},
        {QStringLiteral("checkpoint_checksum"), providerCheckpointNullable(checkpointChecksum)},
    };
}

ProviderTurnCheckpoint ProviderTurnCheckpoint::fromJson(const JsonValue& json) {
    const JsonObject* o = json.asObject();
    if (!o)
        providerCheckpointInvalid();
    ProviderTurnCheckpoint c;
    c.epochId = providerCheckpointText(*o, u"epoch_id");
    c.offeringId = providerCheckpointOptionalText(*o, u"offering_id");
    c.connectionId = providerCheckpointOptionalText(*o, u"connection_id");
    c.adapter = providerCheckpointText(*o, u"adapter");
    c.model = providerCheckpointText(*o, u"model");
    c.effort = providerCheckpointOptionalText(*o, u"effort");
    c.policyFingerprint = providerCheckpointText(*o, u"policy_fingerprint");
    c.catalogFingerprint = providerCheckpointText(*o, u"catalog_fingerprint");
    c.previousResponseId = providerCheckpointText(*o, u"previous_response_id");
    c.adapterRevision = providerCheckpointText(*o, u"adapter_revision");
    c.completedAt = providerCheckpointOptionalInteger(*o, u"completed_at");
    c.checkpointSequence = providerCheckpointOptionalInteger(*o, u"checkpoint_sequence");
    c.checkpointChecksum = providerCheckpointOptionalText(*o, u"checkpoint_checksum");
    return c;
}
