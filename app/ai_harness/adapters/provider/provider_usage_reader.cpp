#include "ai_harness/adapters/provider/provider_usage_reader.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace {

[[noreturn]] void providerUsageReaderInvalid() {
    throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                           QStringLiteral("Provider 返回了无效的用量记录。"));
}

// A count: absent or null gives none; anything but a whole, finite, non-negative number that
// fits 64 bits is invalid.
std::optional<qint64> providerUsageReaderToken(const JsonObject& object, QStringView key) {
    const JsonValue& value = object.value(key);
    if (value.isNull())
        return std::nullopt;
    const JsonNumber* number = value.asNumber();
    if (!number)
        providerUsageReaderInvalid();
    if (number->isInteger()) {
        if (number->toInt() < 0)
            providerUsageReaderInvalid();
        return number->toInt();
    }
    const double d = number->toDouble();
    // 2^63: the first double that no longer fits.
    if (!std::isfinite(d) || d < 0 || d != std::floor(d) || d >= 9223372036854775808.0)
        providerUsageReaderInvalid();
    return static_cast<qint64>(d);
}

std::optional<JsonObject> providerUsageReaderDetails(const JsonObject& object, QStringView key) {
    const JsonValue& value = object.value(key);
    if (value.isNull())
        return std::nullopt;
    const JsonObject* details = value.asObject();
    if (!details)
        providerUsageReaderInvalid();
    return *details;
}

QString providerUsageReaderTypeName(const JsonValue& value) {
    switch (value.type()) {
        case JsonValue::Type::Number:
            return value.toNumber().isInteger() ? QStringLiteral("integer") : QStringLiteral("number");
        case JsonValue::Type::String:
            return QStringLiteral("string");
        case JsonValue::Type::Object:
            return QStringLiteral("object");
        case JsonValue::Type::Array:
            return QStringLiteral("array");
        case JsonValue::Type::Bool:
            return QStringLiteral("boolean");
        case JsonValue::Type::Null:
            return QStringLiteral("null");
    }
    return QString();
}

std::optional<qint64> providerUsageReaderSafeCount(const JsonObject& object, QStringView key) {
    const JsonNumber* number = object.value(key).asNumber();
    if (number && number->isInteger() && number->toInt() >= 0)
        return number->toInt();
    return std::nullopt;
}

JsonValue providerUsageReaderCount(const std::optional<qint64>& count) {
    return count ? JsonValue(*count) : JsonValue();
}

bool providerUsageReaderSameCounts(const CompletedUsageRecord& a, const CompletedUsageRecord& b) {
    return a.inputTokens == b.inputTokens && a.outputTokens == b.outputTokens &&
           a.totalTokens == b.totalTokens && a.cachedInputTokens == b.cachedInputTokens &&
           a.cacheWriteInputTokens == b.cacheWriteInputTokens &&
           a.reasoningOutputTokens == b.reasoningOutputTokens;
}

}  // namespace

CompletedUsageRecord ProviderUsageReader::usageRecord(const std::optional<JsonValue>& usage,
                                                      const QString& provider, const QString& responseId) {
    CompletedUsageRecord record{provider, responseId};
    if (!usage || usage->isNull())
        return record;
    try {
        const JsonObject* object = usage->asObject();
        if (!object)
            providerUsageReaderInvalid();
        const auto inputDetails = providerUsageReaderDetails(*object, u"input_tokens_details");
        const auto outputDetails = providerUsageReaderDetails(*object, u"output_tokens_details");
        CompletedUsageRecord read{provider, responseId};
        read.inputTokens = providerUsageReaderToken(*object, u"input_tokens");
        read.outputTokens = providerUsageReaderToken(*object, u"output_tokens");
        read.totalTokens = providerUsageReaderToken(*object, u"total_tokens");
        if (inputDetails) {
            read.cachedInputTokens = providerUsageReaderToken(*inputDetails, u"cached_tokens");
            read.cacheWriteInputTokens = providerUsageReaderToken(*inputDetails, u"cache_write_tokens");
        }
        if (outputDetails)
            read.reasoningOutputTokens = providerUsageReaderToken(*outputDetails, u"reasoning_tokens");
        const auto& in = read.inputTokens;
        const auto& out = read.outputTokens;
        if (in && out && read.totalTokens) {
            // Both fit 64 bits; their sum may not.
            qint64 sum = 0;
            if (qAddOverflow(*in, *out, &sum) || sum != *read.totalTokens)
                providerUsageReaderInvalid();
        }
        if (in && ((read.cachedInputTokens && *read.cachedInputTokens > *in) ||
                   (read.cacheWriteInputTokens && *read.cacheWriteInputTokens > *in)))
            providerUsageReaderInvalid();
        if (out && read.reasoningOutputTokens && *read.reasoningOutputTokens > *out)
            providerUsageReaderInvalid();
        return read;
    } catch (const ModelTurnFailure&) {
        JsonObject details{{QStringLiteral("reason"), "invalid_provider_usage"}};
        const auto safe = safeFailureUsage(*usage);
        details.insert(QStringLiteral("safe_reported_usage"), safe ? JsonValue(*safe) : JsonValue());
        if (const JsonObject* object = usage->asObject()) {
            JsonObject types;
            for (const char* key : {"input_tokens", "output_tokens", "total_tokens", "input_tokens_details",
                                    "output_tokens_details"}) {
                const JsonValue& value = object->value(QString::fromLatin1(key));
                if (!value.isNull())
                    types.insert(QString::fromLatin1(key), providerUsageReaderTypeName(value));
            }
            details.insert(QStringLiteral("reported_field_types"), types);
        }
        record.usageFailure = details;
        return record;
    }
}

std::optional<JsonObject> ProviderUsageReader::safeFailureUsage(const JsonValue& usage) {
    const JsonObject* object = usage.asObject();
    if (!object)
        return std::nullopt;
    JsonObject safe;
    for (const char* key : {"input_tokens", "output_tokens", "total_tokens"}) {
        if (const auto count = providerUsageReaderSafeCount(*object, QString::fromLatin1(key)))
            safe.insert(QString::fromLatin1(key), *count);
    }
    if (const JsonObject* input = object->value(u"input_tokens_details").asObject()) {
        if (const auto cached = providerUsageReaderSafeCount(*input, u"cached_tokens"))
            safe.insert(QStringLiteral("input_tokens_details"),
                        JsonObject{{QStringLiteral("cached_tokens"), *cached}});
    }
    if (const JsonObject* output = object->value(u"output_tokens_details").asObject()) {
        if (const auto reasoning = providerUsageReaderSafeCount(*output, u"reasoning_tokens"))
            safe.insert(QStringLiteral("output_tokens_details"),
                        JsonObject{{QStringLiteral("reasoning_tokens"), *reasoning}});
    }
    return safe;
}

QList<CompletedUsageRecord> ProviderUsageReader::deduplicate(const QList<CompletedUsageRecord>& records) {
    QList<CompletedUsageRecord> out;
    for (const auto& record : records) {
        auto kept = std::find_if(out.begin(), out.end(), [&](const CompletedUsageRecord& candidate) {
            return candidate.provider == record.provider && candidate.responseId == record.responseId;
        });
        if (kept == out.end()) {
            out.append(record);
            continue;
        }
        if (providerUsageReaderSameCounts(*kept, record))
            continue;
        CompletedUsageRecord conflict{record.provider, record.responseId};
        conflict.usageFailure = JsonObject{
            {QStringLiteral("reason"), "conflicting_provider_usage"},
            {QStringLiteral("first_input_tokens"), providerUsageReaderCount(kept->inputTokens)},
            {QStringLiteral("first_output_tokens"), providerUsageReaderCount(kept->outputTokens)},
            {QStringLiteral("second_input_tokens"), providerUsageReaderCount(record.inputTokens)},
            {QStringLiteral("second_output_tokens"), providerUsageReaderCount(record.outputTokens)},
        };
        *kept = conflict;
    }
    return out;
}
