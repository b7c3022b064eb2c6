#include "ai_harness/core/agent_record_fields.h"

#include "utils/errors.h"
#include "utils/iso_date_time.h"

#include <QTimeZone>

namespace {

[[noreturn]] void agentRecordWrongType(QStringView record, QStringView key, QStringView expected) {
    throw FormatException(QStringLiteral("Invalid %1: \"%2\" must be %3").arg(record, key, expected));
}

bool agentRecordIsInteger(const JsonValue& v) {
    const JsonNumber* n = v.asNumber();
    return n && n->isInteger();
}

}  // namespace

namespace AgentRecordFields {

const JsonObject& object(const JsonValue& value, QStringView record) {
    if (const JsonObject* o = value.asObject())
        return *o;
    throw FormatException(QStringLiteral("Invalid %1: expected a JSON object").arg(record));
}

QString requiredString(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || !v->isString())
        agentRecordWrongType(record, key, u"a string");
    return v->toString();
}

qint64 requiredInteger(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || !agentRecordIsInteger(*v))
        agentRecordWrongType(record, key, u"an integer");
    return v->toNumber().toInt();
}

bool requiredBool(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || !v->isBool())
        agentRecordWrongType(record, key, u"a boolean");
    return v->toBool();
}

const JsonObject& requiredObject(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || !v->isObject())
        agentRecordWrongType(record, key, u"an object");
    return v->toObject();
}

QStringList requiredStringList(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || !v->isArray())
        agentRecordWrongType(record, key, u"a list of strings");
    QStringList out;
    for (const JsonValue& item : v->toArray()) {
        if (!item.isString())
            agentRecordWrongType(record, key, u"a list of strings");
        out << item.toString();
    }
    return out;
}

std::optional<QString> optionalString(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->isString())
        agentRecordWrongType(record, key, u"a string or null");
    return v->toString();
}

std::optional<qint64> optionalInteger(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!agentRecordIsInteger(*v))
        agentRecordWrongType(record, key, u"an integer or null");
    return v->toNumber().toInt();
}

std::optional<QStringList> optionalStringList(const JsonObject& o, QStringView key, QStringView record) {
    const JsonValue* v = o.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    return requiredStringList(o, key, record);
}

JsonValue nullable(const std::optional<QString>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

JsonValue nullable(const std::optional<qint64>& value) {
    return value ? JsonValue(*value) : JsonValue();
}

JsonArray stringArray(const QStringList& values) {
    JsonArray out;
    out.reserve(values.size());
    for (const QString& v : values)
        out.append(v);
    return out;
}

QString utcInstantText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime parseInstant(const QString& text, QStringView record) {
    const auto parsed = IsoDateTime::tryParse(text);
    if (!parsed)
        throw FormatException(QStringLiteral("Invalid %1: bad instant \"%2\"").arg(record, text));
    return parsed->toDateTime();
}

}  // namespace AgentRecordFields
