#include "utils/json_fields.h"

#include "utils/errors.h"

#include <cmath>

namespace {

const JsonObject& jsonFieldsEmptyObject() {
    static const JsonObject empty;
    return empty;
}

// A JSON number's integer part; refuses values outside the 64-bit range.
std::optional<qint64> jsonFieldsTruncated(const JsonNumber& n) {
    if (n.isInteger())
        return n.toInt();
    const double d = std::trunc(n.toDouble());
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

}  // namespace

// ---- StrictJsonReader -----------------------------------------------------

StrictJsonReader::StrictJsonReader(const JsonValue& json, QStringView record)
    : _json(json), _record(record.toString()) {
    _object = _json.asObject();
    if (!_object)
        throw FormatException(QStringLiteral("%1: expected a JSON object but found %2")
                                  .arg(_record.isEmpty() ? QStringLiteral("record") : _record,
                                       JsonValue::typeName(json.type())));
}

StrictJsonReader::StrictJsonReader(const JsonObject& object, QStringView record)
    : _object(&object), _record(record.toString()) {}

void StrictJsonReader::wrongType(QStringView key, QStringView expected) const {
    throw FormatException(QStringLiteral("%1.%2: expected %3 but found %4")
                              .arg(_record.isEmpty() ? QStringLiteral("record") : _record, key.toString(),
                                   expected.toString(), JsonValue::typeName(raw(key).type())));
}

bool StrictJsonReader::has(QStringView key) const {
    const JsonValue* v = _object->find(key);
    return v && !v->isNull();
}

std::optional<QString> StrictJsonReader::string(QStringView key) const {
    const JsonValue& v = raw(key);
    if (v.isNull())
        return std::nullopt;
    if (auto s = v.asString())
        return *s;
    wrongType(key, u"string");
}

std::optional<qint64> StrictJsonReader::integer(QStringView key) const {
    const JsonValue& v = raw(key);
    if (v.isNull())
        return std::nullopt;
    if (auto n = v.asNumber()) {
        if (auto i = jsonFieldsTruncated(*n))
            return i;
    }
    wrongType(key, u"integer");
}

std::optional<double> StrictJsonReader::number(QStringView key) const {
    const JsonValue& v = raw(key);
    if (v.isNull())
        return std::nullopt;
    if (auto n = v.asNumber())
        return n->toDouble();
    wrongType(key, u"number");
}

std::optional<Decimal> StrictJsonReader::decimal(QStringView key) const {
    const JsonValue& v = raw(key);
    if (v.isNull())
        return std::nullopt;
    if (auto s = v.asString()) {
        if (auto d = Decimal::tryParse(*s))
            return d;
    }
    wrongType(key, u"decimal text");
}

std::optional<bool> StrictJsonReader::boolean(QStringView key) const {
    const JsonValue& v = raw(key);
    if (v.isNull())
        return std::nullopt;
    if (v.isBool())
        return v.toBool();
    wrongType(key, u"bool");
}

const JsonObject* StrictJsonReader::objectAt(QStringView key) const {
    const JsonValue& v = raw(key);
    if (v.isNull())
        return nullptr;
    if (auto o = v.asObject())
        return o;
    wrongType(key, u"object");
}

const JsonArray* StrictJsonReader::arrayAt(QStringView key) const {
    const JsonValue& v = raw(key);
    if (v.isNull())
        return nullptr;
    if (auto a = v.asArray())
        return a;
    wrongType(key, u"array");
}

QString StrictJsonReader::stringValue(const JsonValue& v) { return v.toString(); }

qint64 StrictJsonReader::integerValue(const JsonValue& v) {
    if (auto i = jsonFieldsTruncated(v.toNumber()))
        return *i;
    throw FormatException(QStringLiteral("Integer out of range: ") + v.toNumber().text());
}

Decimal StrictJsonReader::decimalValue(const JsonValue& v) { return Decimal::parse(v.toString()); }

// ---- LenientJsonReader ----------------------------------------------------

LenientJsonReader::LenientJsonReader(const JsonValue& json) : _json(json) {
    _object = _json.asObject();
    if (!_object)
        _object = &jsonFieldsEmptyObject();
}

const JsonValue& LenientJsonReader::raw(QStringView key) const { return _object->value(key); }

QString LenientJsonReader::stringOf(const JsonValue& v) {
    switch (v.type()) {
    case JsonValue::Type::String: return v.toString();
    case JsonValue::Type::Number: return v.toNumber().text();
    case JsonValue::Type::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return QStringLiteral("");
    }
}

qint64 LenientJsonReader::integerOf(const JsonValue& v) {
    if (auto n = v.asNumber())
        return jsonFieldsTruncated(*n).value_or(0);
    if (auto s = v.asString()) {
        bool ok = false;
        qint64 i = s->trimmed().toLongLong(&ok);
        if (ok)
            return i;
        if (auto d = Decimal::tryParse(s->trimmed()))
            return d->toInt();
    }
    return 0;
}

Decimal LenientJsonReader::decimalOf(const JsonValue& v) {
    if (auto n = v.asNumber())
        return Decimal::tryParse(n->text()).value_or(Decimal());
    if (auto s = v.asString())
        return Decimal::tryParse(s->trimmed()).value_or(Decimal());
    return Decimal();
}

QString LenientJsonReader::string(QStringView key) const { return stringOf(raw(key)); }
qint64 LenientJsonReader::integer(QStringView key) const { return integerOf(raw(key)); }
Decimal LenientJsonReader::decimal(QStringView key) const { return decimalOf(raw(key)); }

double LenientJsonReader::number(QStringView key) const {
    const JsonValue& v = raw(key);
    if (auto n = v.asNumber())
        return n->toDouble();
    if (auto s = v.asString()) {
        bool ok = false;
        double d = s->trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return 0;
}

bool LenientJsonReader::boolean(QStringView key) const {
    const JsonValue& v = raw(key);
    if (v.isBool())
        return v.toBool();
    if (auto s = v.asString())
        return *s == u"true";
    return false;
}

// ---- JsonRecordWriter -----------------------------------------------------

JsonRecordWriter& JsonRecordWriter::putNullable(const QString& key, const JsonValue* value) {
    if (value)
        _object.insert(key, *value);
    else if (_absent == Absent::WriteNulls)
        _object.insert(key, JsonValue());
    return *this;
}

JsonRecordWriter& JsonRecordWriter::putValue(const QString& key, JsonValue value) {
    _object.insert(key, std::move(value));
    return *this;
}

JsonRecordWriter& JsonRecordWriter::put(const QString& key, const std::optional<QString>& value) {
    if (!value)
        return putNullable(key, nullptr);
    return putValue(key, JsonValue(*value));
}

JsonRecordWriter& JsonRecordWriter::put(const QString& key, const std::optional<qint64>& value) {
    if (!value)
        return putNullable(key, nullptr);
    return putValue(key, JsonValue(*value));
}

JsonRecordWriter& JsonRecordWriter::put(const QString& key, const std::optional<int>& value) {
    if (!value)
        return putNullable(key, nullptr);
    return putValue(key, JsonValue(*value));
}

JsonRecordWriter& JsonRecordWriter::put(const QString& key, const std::optional<double>& value) {
    if (!value)
        return putNullable(key, nullptr);
    return putValue(key, JsonValue(*value));
}

JsonRecordWriter& JsonRecordWriter::put(const QString& key, const std::optional<bool>& value) {
    if (!value)
        return putNullable(key, nullptr);
    return putValue(key, JsonValue(*value));
}

JsonRecordWriter& JsonRecordWriter::put(const QString& key, const std::optional<Decimal>& value) {
    if (!value)
        return putNullable(key, nullptr);
    return putValue(key, JsonValue(value->toString()));
}
