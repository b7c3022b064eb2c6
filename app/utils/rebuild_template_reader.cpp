#include "utils/rebuild_template_reader.h"

#include "utils/anchored_regex.h"
#include "utils/decimal.h"
#include "utils/errors.h"

JsonArray RebuildTemplateReader::array(const JsonValue& value) {
    if (const JsonArray* list = value.asArray())
        return *list;
    throw FormatException(QStringLiteral("array_required"));
}

JsonObject RebuildTemplateReader::object(const JsonValue& value) {
    if (const JsonObject* map = value.asObject())
        return *map;
    throw FormatException(QStringLiteral("object_required"));
}

QStringList RebuildTemplateReader::strings(const JsonValue& value) {
    QStringList out;
    for (const JsonValue& element : array(value)) {
        const QString* text = element.asString();
        if (!text || text->isEmpty())
            throw FormatException(QStringLiteral("string_required"));
        out.append(*text);
    }
    return out;
}

QString RebuildTemplateReader::text(const JsonObject& map, const QString& key) {
    const QString* value = map.value(key).asString();
    if (!value || value->trimmed().isEmpty())
        throw FormatException(QStringLiteral("required_") + key);
    return *value;
}

void RebuildTemplateReader::fields(const JsonObject& map, const QSet<QString>& allowed, const QString& location) {
    QStringList unknown;
    for (const JsonObject::Member& member : map) {
        if (!allowed.contains(member.first))
            unknown.append(member.first);
    }
    if (unknown.isEmpty())
        return;
    QString message = location.isEmpty() ? QString() : location + QStringLiteral("：");
    message += QStringLiteral("不支持的字段：") + unknown.join(QStringLiteral("、")) +
               QStringLiteral("。请检查字段拼写或客户端版本。");
    throw FormatException(message);
}

Decimal RebuildTemplateReader::exactDecimal(const JsonValue& value, bool positive) {
    static const QRegularExpression pattern = anchoredRegex(QStringLiteral("-?[0-9]+(\\.[0-9]+)?"));
    const QString* text = value.asString();
    if (!text || !pattern.match(*text).hasMatch())
        throw FormatException(QStringLiteral("exact_decimal_string_required"));
    Decimal decimal = Decimal::parse(*text);
    if (positive && decimal.signum() <= 0)
        throw FormatException(QStringLiteral("positive_decimal_required"));
    return decimal;
}
