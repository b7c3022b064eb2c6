#include "model/dispatch/vo_field_table.h"

#include "utils/errors.h"

#include <limits>

namespace VoJson {

void wrongType(QStringView record, QStringView key, QStringView expected) {
    QString where = record.toString();
    if (!key.isEmpty())
        where += QLatin1Char('.') + key.toString();
    throw FormatException(where + QStringLiteral(": expected ") + expected.toString());
}

const JsonObject& object(const JsonValue& value, QStringView record, QStringView key) {
    const JsonObject* object = value.asObject();
    if (!object)
        wrongType(record, key, u"an object");
    return *object;
}

QString text(const JsonValue& value, QStringView record, QStringView key) {
    const JsonString* text = value.asJsonString();
    if (!text)
        wrongType(record, key, u"a string");
    return text->copy();
}

qint64 integer(const JsonValue& value, QStringView record, QStringView key) {
    const JsonNumber* number = value.asNumber();
    if (!number)
        wrongType(record, key, u"a number");
    if (number->isInteger())
        return number->toInt();
    // Truncated from the number's own text, so that large values lose no digit to a double.
    const QString source = number->text();
    const qsizetype e = source.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    if (e >= 0 && std::abs(source.mid(e + 1).toInt()) > 40)
        wrongType(record, key, u"an integer in range");
    const std::optional<Decimal> exact = Decimal::tryParse(source);
    if (!exact)
        wrongType(record, key, u"a number");
    const Decimal truncated = exact->truncate(0);
    if (truncated > Decimal(std::numeric_limits<qint64>::max()) ||
        truncated < Decimal(std::numeric_limits<qint64>::min()))
        wrongType(record, key, u"an integer in range");
    return truncated.toInt();
}

bool boolean(const JsonValue& value, QStringView record, QStringView key) {
    if (!value.isBool())
        wrongType(record, key, u"a boolean");
    return value.toBool();
}

Decimal decimal(const JsonValue& value, QStringView record, QStringView key) {
    const QString* text = value.asString();
    if (!text)
        wrongType(record, key, u"a decimal text");
    const std::optional<Decimal> parsed = Decimal::tryParse(*text);
    if (!parsed)
        throw FormatException(record.toString() + QLatin1Char('.') + key.toString() +
                              QStringLiteral(": not a decimal: ") + *text);
    return *parsed;
}

IsoDateTime dateTime(const JsonValue& value, QStringView record, QStringView key) {
    const QString* text = value.asString();
    if (!text)
        wrongType(record, key, u"a date-time text");
    return IsoDateTime::parse(*text);
}

const JsonArray& array(const JsonValue& value, QStringView record, QStringView key) {
    const JsonArray* array = value.asArray();
    if (!array)
        wrongType(record, key, u"an array");
    return *array;
}

QStringList texts(const JsonValue& value, QStringView record, QStringView key) {
    const JsonArray& list = array(value, record, key);
    QStringList out;
    out.reserve(list.size());
    for (const JsonValue& element : list)
        out.append(text(element, record, key));
    return out;
}

JsonValue textsValue(const QStringList& list) {
    JsonArray array;
    array.reserve(list.size());
    for (const QString& text : list)
        array.append(JsonValue(text));
    return JsonValue(std::move(array));
}

}  // namespace VoJson
