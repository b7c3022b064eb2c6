#include "ai_harness/adapters/provider/provider_exception_log.h"

#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/iso_date_time.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QRegularExpression>

namespace {

const QString& providerExceptionLogRedacted() {
    static const QString text = QStringLiteral("[REDACTED]");
    return text;
}

const QString& providerExceptionLogTruncated() {
    static const QString text = QStringLiteral("[TRUNCATED]");
    return text;
}

bool providerExceptionLogSecretKey(const QString& key) {
    static const QRegularExpression pattern(
        QStringLiteral("authorization|credential|\\Atoken\\z|api[_-]?key|access[_-]?token|refresh[_-]?token|"
                       "password|secret|cookie"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(key).hasMatch();
}

struct ProviderExceptionLogSanitizer {
    const QStringList& secrets;
    int budget = ProviderExceptionLog::nodeBudget;

    JsonValue visit(const JsonValue& value, int depth) {
        --budget;
        if (budget < 0 || depth > ProviderExceptionLog::maxDepth)
            return providerExceptionLogTruncated();
        switch (value.type()) {
            case JsonValue::Type::String:
                return ProviderExceptionLog::cleanText(value.toString(), secrets);
            case JsonValue::Type::Object: {
                JsonObject out;
                qsizetype taken = 0;
                for (const auto& [key, member] : value.toObject()) {
                    if (taken++ >= ProviderExceptionLog::maxEntries)
                        break;
                    const QString cleanKey = ProviderExceptionLog::cleanText(key, secrets);
                    if (providerExceptionLogSecretKey(key))
                        out.insert(cleanKey, providerExceptionLogRedacted());
                    else
                        out.insert(cleanKey, visit(member, depth + 1));
                }
                return out;
            }
            case JsonValue::Type::Array: {
                JsonArray out;
                const JsonArray& items = value.toArray();
                for (qsizetype i = 0; i < items.size() && i < ProviderExceptionLog::maxItems; ++i)
                    out.append(visit(items[i], depth + 1));
                return out;
            }
            default:
                return value;
        }
    }
};

}  // namespace

QString ProviderExceptionLog::cleanText(const QString& text, const QStringList& secrets) {
    QString out = text;
    for (const QString& secret : secrets) {
        if (secret.isEmpty())
            continue;
        out.replace(secret, providerExceptionLogRedacted());
        QString escaped = JsonWriter::quote(secret);
        escaped = escaped.mid(1, escaped.size() - 2);
        if (escaped != secret)
            out.replace(escaped, providerExceptionLogRedacted());
    }
    static const QRegularExpression bearer(QStringLiteral("\\bBearer\\s+[^\\s\"'<>]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    out.replace(bearer, QStringLiteral("Bearer [REDACTED]"));
    static const QRegularExpression apiKey(QStringLiteral("sk-[A-Za-z0-9_-]+"));
    out.replace(apiKey, providerExceptionLogRedacted());
    static const QRegularExpression member(
        QStringLiteral("(\"(?:authorization|credential|token|api[_-]?key|access[_-]?token|refresh[_-]?token|"
                       "password|secret|cookie|set-cookie)\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(member, QStringLiteral("\\1\"[REDACTED]\""));
    static const QRegularExpression assignment(
        QStringLiteral(
            "(authorization|credential|token|api[_-]?key|access[_-]?token|refresh[_-]?token|password|"
            "secret|cookie)([\"'\\s]*[:=][\"'\\s]*)[^\\s\"',;}<>]+"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(assignment, QStringLiteral("\\1\\2[REDACTED]"));
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if ((u <= 0x08) || u == 0x0B || u == 0x0C || (u >= 0x0E && u <= 0x1F) || u == 0x7F)
            c = QChar(0xFFFD);
    }
    if (out.size() > maxTextLength)
        out = out.left(maxTextLength) + QLatin1Char('\n') + providerExceptionLogTruncated();
    return out;
}

ProviderExceptionLog ProviderExceptionLog::capture(const JsonObject& fields, const AppClock& clock,
                                                   const QStringList& secrets) {
    JsonObject record{
        {QStringLiteral("schema_version"), 1},
        {QStringLiteral("recorded_at"), IsoDateTime::fromDateTime(clock.now().toUTC()).toString()},
    };
    for (const auto& [key, value] : fields)
        record.insert(key, value);
    ProviderExceptionLogSanitizer sanitizer{secrets};
    return ProviderExceptionLog(JsonWriter::write(sanitizer.visit(record, 0)));
}

std::optional<JsonObject> ProviderExceptionLog::upstreamError(const QString& body, bool relayEnvelope) {
    try {
        return upstreamError(JsonReader::parse(QStringView(body)), relayEnvelope);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

std::optional<JsonObject> ProviderExceptionLog::upstreamError(const JsonValue& body, bool relayEnvelope) {
    JsonValue value = body;
    if (relayEnvelope && value.isObject())
        value = value.toObject().value(u"upstreamError");
    const JsonObject* object = value.asObject();
    if (!object)
        return std::nullopt;
    const JsonObject* error = object->value(u"error").asObject();
    const JsonObject& source = error ? *error : *object;
    JsonObject out;
    for (const char* key :
         {"code", "type", "message", "param", "request_id", "http_status", "body_omitted"}) {
        const JsonValue& member = source.value(QString::fromLatin1(key));
        if (member.isString() || member.isNumber())
            out.insert(QString::fromLatin1(key), member);
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}
