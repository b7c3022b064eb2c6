#pragma once

#include "ai_harness/core/harness_execution_scope.h"
#include "ai_harness/core/model_turn_purpose.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

enum class RequestRecoveryPhase { active, recovering, waiting, completed, stopped, interrupted };
const EnumTable<RequestRecoveryPhase>& requestRecoveryPhases();

// The durable record of one provider request of a turn. Immutable: `advance` returns the next
// revision; the store replaces a stored record only by compare-and-set on the revision.
struct RequestRecoveryRecord {
    QString workId;
    QString turnId;
    QString requestId;
    qint64 revision = 0;
    qint64 generation = 0;
    qint64 attempt = 0;
    qint64 sequence = 0;
    qint64 contextGeneration = 0;
    qint64 sourceSequence = 0;
    QString selectionFingerprint;
    QString profileFingerprint;
    QString catalogFingerprint;
    QStringList inputIds;
    std::optional<QStringList> responseItemIds;
    QStringList observedItemIds;
    std::optional<qint64> providerEpoch;
    bool continueIntent = true;
    RequestRecoveryPhase phase = RequestRecoveryPhase::active;
    ModelTurnPurpose purpose = ModelTurnPurpose::business;
    std::optional<QString> reason;
    std::optional<QString> responseId;
    std::optional<QString> relayAttemptId;
    std::optional<QString> retryOfRelayAttemptId;
    std::optional<QDateTime> nextAttemptAt;
    bool statusQuery = false;
    std::optional<ProviderRecoveryEvidence> evidence;
    std::optional<QString> failurePhase;
    std::optional<QString> calendarUtc;
    std::optional<qint64> calendarOffset;
    std::optional<QString> rootWorkId;
    std::optional<QString> rootTurnId;
    std::optional<HarnessExecutionBudgetSnapshot> executionBudget;
    qint64 failures = 0;
    qint64 deterministicFailures = 0;
    std::optional<QString> deterministicCode;

    // Every key in fixed order, absent values as null; the runtime compares records by this text.
    JsonObject toJson() const;
    // FormatException for a missing required value, a wrong type or an unknown enum name.
    static RequestRecoveryRecord fromJson(const JsonValue& json);

    // The optional changes of one advance. `reason` and `nextAttemptAt` are taken exactly as
    // given: leaving them out clears them.
    struct Advance {
        bool clearResponseId = false;
        bool newAttempt = false;
        bool newGeneration = false;
        std::optional<bool> continueIntent = {};
        std::optional<QString> deterministicCode = {};
        std::optional<qint64> deterministicFailures = {};
        std::optional<ProviderRecoveryEvidence> evidence = {};
        std::optional<HarnessExecutionBudgetSnapshot> executionBudget = {};
        std::optional<QString> failurePhase = {};
        std::optional<qint64> failures = {};
        std::optional<QDateTime> nextAttemptAt = {};
        std::optional<QStringList> observedItemIds = {};
        std::optional<QString> reason = {};
        std::optional<QString> relayAttemptId = {};
        std::optional<QString> responseId = {};
        std::optional<QStringList> responseItemIds = {};
        std::optional<QString> retryOfRelayAttemptId = {};
        std::optional<bool> statusQuery = {};
    };
    RequestRecoveryRecord advance(RequestRecoveryPhase phase, const Advance& changes) const;
    RequestRecoveryRecord advance(RequestRecoveryPhase phase) const;

    // Both records describe the same request boundary (ids, sequences, fingerprints, purpose,
    // epoch, calendar and input ids); progress, response and failure data are not compared.
    bool sameBoundary(const RequestRecoveryRecord& other) const;
};
