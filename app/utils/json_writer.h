#pragma once

#include "utils/json_value.h"

#include <QByteArray>
#include <vector>

// The one JSON writer of the app: compact text, non-ASCII written raw, numbers as
// their own text. Only the quotation mark, the backslash, control characters and
// unpaired surrogates are escaped (hexadecimal in lower case).
class JsonWriter {
public:
    enum class KeyOrder { AsIs, Sorted };  // Sorted: by UTF-16 code units

    static QString write(const JsonValue& value, KeyOrder order = KeyOrder::AsIs);
    static QByteArray writeUtf8(const JsonValue& value, KeyOrder order = KeyOrder::AsIs);
    static void appendValue(QString& out, const JsonValue& value, KeyOrder order = KeyOrder::AsIs);
    static void appendString(QString& out, QStringView text);
    static QString quote(QStringView text);

    // The members of an object by key, in UTF-16 code unit order.
    static std::vector<const JsonObject::Member*> sortedMembers(const JsonObject& object);
};
