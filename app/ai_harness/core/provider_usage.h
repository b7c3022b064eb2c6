#pragma once

#include "ai_harness/core/model_turn_purpose.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

// Token usage of one completed provider response, as the adapter read it.
struct CompletedUsageRecord {
    QString provider;
    QString responseId;
    std::optional<qint64> inputTokens = {};
    std::optional<qint64> outputTokens = {};
    std::optional<qint64> totalTokens = {};
    std::optional<qint64> cachedInputTokens = {};
    std::optional<qint64> cacheWriteInputTokens = {};
    std::optional<qint64> reasoningOutputTokens = {};
    std::optional<JsonObject> usageFailure = {};  // set instead of the counts for invalid usage

    std::optional<qint64> contextTokens() const;
};

// The stored usage of one provider response.
struct ProviderResponseUsageProjection {
    QString provider;
    QString responseId;
    qint64 responseSequence = 0;
    QString offeringId;
    QString connectionId;
    QString adapter;
    QString model;
    qint64 providerEpoch = 0;
    std::optional<QString> policyFingerprint = {};
    ModelTurnPurpose requestPurpose = ModelTurnPurpose::business;
    qint64 contextGeneration = 0;
    std::optional<qint64> elapsedMilliseconds = {};
    std::optional<qint64> inputTokens = {};
    std::optional<qint64> outputTokens = {};
    std::optional<qint64> totalTokens = {};
    std::optional<qint64> cachedInputTokens = {};
    std::optional<qint64> cacheWriteInputTokens = {};
    std::optional<qint64> reasoningOutputTokens = {};

    std::optional<qint64> contextTokens() const;
    bool known() const { return inputTokens && outputTokens; }
    // The same response reported with every identity field equal.
    bool sameIdentity(const ProviderResponseUsageProjection& other) const;
    bool sameTokens(const ProviderResponseUsageProjection& other) const;

    bool operator==(const ProviderResponseUsageProjection& other) const = default;
};
size_t qHash(const ProviderResponseUsageProjection& usage, size_t seed = 0);

enum class ProviderResponseUsageDisposition { insert, idempotent, usageConflict, conflict };
const EnumTable<ProviderResponseUsageDisposition>& providerResponseUsageDispositions();

// How a new usage record relates to the stored ones sharing its provider and response id or its
// response sequence (in store order).
ProviderResponseUsageDisposition classifyProviderResponseUsage(
    const QList<ProviderResponseUsageProjection>& stored, const ProviderResponseUsageProjection& next);

class ProviderResponseUsageConflict : public std::exception {
public:
    ProviderResponseUsageConflict(QString provider, QString responseId);
    const QString& provider() const { return _provider; }
    const QString& responseId() const { return _responseId; }
    // "ProviderResponseUsageConflict(" + provider + ", " + response id + ")".
    QString toString() const;
    const char* what() const noexcept override { return _what.constData(); }

private:
    QString _provider;
    QString _responseId;
    QByteArray _what;
};

// The provider continuation state after a turn.
struct ProviderTurnCheckpoint {
    QString epochId;  // work id + "-epoch-" + epoch
    std::optional<QString> offeringId = {};
    std::optional<QString> connectionId = {};
    QString adapter;
    QString model;
    std::optional<QString> effort = {};
    QString policyFingerprint;
    QString catalogFingerprint;
    QString previousResponseId;
    QString adapterRevision;
    std::optional<qint64> completedAt = {};  // milliseconds since the epoch
    std::optional<qint64> checkpointSequence = {};
    std::optional<QString> checkpointChecksum = {};

    // Every key in fixed order, absent values as null.
    JsonObject toJson() const;
    // FormatException "Invalid normalized Provider checkpoint" for a missing required text or an
    // optional value of the wrong type.
    static ProviderTurnCheckpoint fromJson(const JsonValue& json);

    bool operator==(const ProviderTurnCheckpoint& other) const = default;
};

// What the runtime hands to request recovery before it sends a request.
struct ProviderRequestBoundary {
    QString requestId;
    qint64 requestSequence = 0;
    qint64 providerEpoch = 0;
    QString selectionFingerprint;
    QString profileFingerprint;
    QString catalogFingerprint;
    ModelTurnPurpose purpose = ModelTurnPurpose::business;
};

// What the provider side reports to request recovery when a request fails.
struct ProviderRequestFailure {
    QString code;
    QString failurePhase;
    ProviderRecoveryEvidence evidence = ProviderRecoveryEvidence::isolatedResponse;
    std::optional<QString> responseId = {};
    bool deterministic = false;
};
