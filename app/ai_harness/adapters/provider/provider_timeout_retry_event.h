#pragma once

#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QString>
#include <optional>

enum class ProviderTimeoutRetryState { waiting, retrying, recovered, exhausted };
const EnumTable<ProviderTimeoutRetryState>& providerTimeoutRetryStates();

// The timeline record of a provider request retried after time-outs, or waiting for a condition.
struct ProviderTimeoutRetryEvent {
    QString id;
    ProviderTimeoutRetryState state = ProviderTimeoutRetryState::waiting;
    qint64 round = 0;
    qint64 attempt = 0;
    qint64 totalRetries = 0;
    QString phase;
    QDateTime recordedAt;
    std::optional<QDateTime> retryAt = {};

    // "type": "harness_provider_timeout_retry", then the fields in order; times in UTC.
    JsonObject toJson() const;
    // FormatException for a missing or mistyped member; ArgumentError for an unknown state.
    static ProviderTimeoutRetryEvent fromJson(const JsonObject& json);

    // The Chinese timeline text.
    QString label() const;
    QString recoveryReason() const { return recoveryReasonFor(phase); }
    static QString recoveryReasonFor(const QString& phase);
};
