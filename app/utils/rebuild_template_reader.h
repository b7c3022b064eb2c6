#pragma once

#include "utils/json_value.h"

#include <QSet>
#include <QString>
#include <QStringList>

class Decimal;

// The strict readers of the test-data generator: every folder file, entry data object
// and server reply goes through them, and a value of the wrong shape becomes a
// FormatException with a fixed machine-readable message.
class RebuildTemplateReader {
public:
    // "array_required" when the value is not a list.
    static JsonArray array(const JsonValue& value);
    // "object_required" when the value is not an object.
    static JsonObject object(const JsonValue& value);
    // A list of non-empty texts (not trimmed); "string_required" for any other element.
    static QStringList strings(const JsonValue& value);
    // The text under the key, untrimmed, when it is not blank; else "required_" + key.
    static QString text(const JsonObject& map, const QString& key);
    // Fails unless every key of the map is allowed; the message names the offending keys.
    static void fields(const JsonObject& map, const QSet<QString>& allowed, const QString& location = QString());
    // A text such as "-0.50" (never a JSON number); "exact_decimal_string_required" else,
    // "positive_decimal_required" for a value not above zero when positive is asked.
    static Decimal exactDecimal(const JsonValue& value, bool positive = false);
};
