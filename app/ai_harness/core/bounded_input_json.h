#pragma once

#include "utils/json_value.h"

#include <QString>
#include <QStringView>
#include <functional>

// A number read from tool arguments: its source text exactly as written ("1.50", "1e2", "-0")
// with its value (a 64-bit integer when the literal is one that fits, else a double).
// Project JSON numbers always keep their text, so every container carries its own number texts.
using InputJsonNumber = JsonNumber;

// The strict reader and the canonical writer of the JSON the model sends as call arguments,
// and of every value the agent core compares, measures or fingerprints byte for byte.
class BoundedInputJson {
public:
    static constexpr int kMaxDepth = 64;          // containers, the top-level object included
    static constexpr qint64 kMaxValues = 100000;  // values, the top-level object included; keys do not count

    // Reads exactly one JSON object whose UTF-8 form is at most `byteBound` bytes.
    // ArgumentError "JSON limits must be positive" for a bound below 1; FormatException
    // "Arguments exceed byte limit at $" (tested before parsing), "Expected one JSON object at $",
    // "Duplicate key at offset N" or "Invalid JSON at offset N" (N in UTF-16 units).
    static JsonObject decodeObject(QStringView text, qint64 byteBound);

    // The member under the key (null when absent) or the element at the index (null when
    // out of range); a number comes with its source text.
    static const JsonValue& inputValue(const JsonObject& object, QStringView key);
    static const JsonValue& inputValue(const JsonArray& array, qsizetype index);
    static const JsonValue& inputValue(const JsonValue& container, QStringView key);

    // Keys sorted by UTF-16 code units, no blanks, numbers in their source text, only the
    // quotation mark, the backslash, control characters and unpaired surrogates escaped.
    static QString canonicalJson(const JsonValue& value);
    static QString canonicalJson(const JsonObject& object);

    // An unmodifiable copy; number texts travel with the members.
    static JsonObject freezeObject(const JsonObject& object);
    // The members whose key passes `include` (all when it is empty), in the source order.
    static JsonObject copyObject(const JsonObject& object,
                                 const std::function<bool(const QString&)>& include = {});

    // Bytes of the UTF-8 form (an unpaired surrogate counts as the 3 bytes of U+FFFD).
    static qint64 utf8Length(QStringView text);
};
