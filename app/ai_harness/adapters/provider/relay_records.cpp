#include "ai_harness/adapters/provider/relay_records.h"

#include "utils/errors.h"

#include <QRegularExpression>

namespace {

std::optional<QString> relayRecordsText(const JsonObject& json, const char* key) {
    const JsonValue& value = json.value(QString::fromLatin1(key));
    if (value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw FormatException(
            QStringLiteral("Relay record field %1 must be a string").arg(QLatin1StringView(key)));
    return value.toString();
}

std::optional<bool> relayRecordsBool(const JsonObject& json, const char* key) {
    const JsonValue& value = json.value(QString::fromLatin1(key));
    if (value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw FormatException(
            QStringLiteral("Relay record field %1 must be a boolean").arg(QLatin1StringView(key)));
    return value.toBool();
}

void relayRecordsPut(JsonObject& out, const char* key, const std::optional<QString>& value) {
    if (value)
        out.insert(QString::fromLatin1(key), *value);
}

JsonValue relayRecordsNullable(const std::optional<QString>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

JsonValue relayRecordsNullable(const std::optional<bool>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

}  // namespace

JsonObject AiMetadata::toJson() const {
    JsonObject out;
    relayRecordsPut(out, "attemptId", attemptId);
    relayRecordsPut(out, "offeringId", offeringId);
    relayRecordsPut(out, "connectionId", connectionId);
    relayRecordsPut(out, "purpose", purpose);
    relayRecordsPut(out, "agentRole", agentRole);
    relayRecordsPut(out, "workId", workId);
    relayRecordsPut(out, "turnId", turnId);
    relayRecordsPut(out, "rootWorkId", rootWorkId);
    relayRecordsPut(out, "parentWorkId", parentWorkId);
    relayRecordsPut(out, "retryOfAttemptId", retryOfAttemptId);
    return out;
}

JsonObject AiCancel::toJson() const {
    return JsonObject{{QStringLiteral("attemptId"), relayRecordsNullable(attemptId)}};
}

AiStatus AiStatus::fromJson(const JsonObject& json) {
    AiStatus status;
    status.requestId = relayRecordsText(json, "requestId");
    status.attemptId = relayRecordsText(json, "attemptId");
    status.providerResponseId = relayRecordsText(json, "providerResponseId");
    status.responseQueryAvailable = relayRecordsBool(json, "responseQueryAvailable");
    status.requestState = relayRecordsText(json, "requestState");
    status.usageState = relayRecordsText(json, "usageState");
    status.chargeState = relayRecordsText(json, "chargeState");
    status.errorCode = relayRecordsText(json, "errorCode");
    status.totalFee = relayRecordsText(json, "totalFee");
    status.replayAvailable = relayRecordsBool(json, "replayAvailable");
    static const QRegularExpression decimal8(
        QRegularExpression::anchoredPattern(QStringLiteral("-?(0|[1-9][0-9]{0,15})\\.[0-9]{8}")));
    if (status.totalFee && !decimal8.match(*status.totalFee).hasMatch())
        throw FormatException(QStringLiteral("billing_decimal_invalid"));
    return status;
}

JsonObject AiStatus::toJson() const {
    return JsonObject{
        {QStringLiteral("requestId"), relayRecordsNullable(requestId)},
        {QStringLiteral("attemptId"), relayRecordsNullable(attemptId)},
        {QStringLiteral("providerResponseId"), relayRecordsNullable(providerResponseId)},
        {QStringLiteral("responseQueryAvailable"), relayRecordsNullable(responseQueryAvailable)},
        {QStringLiteral("requestState"), relayRecordsNullable(requestState)},
        {QStringLiteral("usageState"), relayRecordsNullable(usageState)},
        {QStringLiteral("chargeState"), relayRecordsNullable(chargeState)},
        {QStringLiteral("errorCode"), relayRecordsNullable(errorCode)},
        {QStringLiteral("totalFee"), relayRecordsNullable(totalFee)},
        {QStringLiteral("replayAvailable"), relayRecordsNullable(replayAvailable)},
    };
}

AiError AiError::fromJson(const JsonObject& json) {
    AiError error;
    error.code = relayRecordsText(json, "code");
    error.message = relayRecordsText(json, "message");
    error.retryable = relayRecordsBool(json, "retryable");
    error.requestId = relayRecordsText(json, "requestId");
    error.attemptId = relayRecordsText(json, "attemptId");
    return error;
}

JsonObject AiError::toJson() const {
    return JsonObject{
        {QStringLiteral("code"), relayRecordsNullable(code)},
        {QStringLiteral("message"), relayRecordsNullable(message)},
        {QStringLiteral("retryable"), relayRecordsNullable(retryable)},
        {QStringLiteral("requestId"), relayRecordsNullable(requestId)},
        {QStringLiteral("attemptId"), relayRecordsNullable(attemptId)},
    };
}
