#pragma once

#include "utils/json_value.h"

#include <QByteArray>
#include <QStringView>
#include <vector>

// Where one value stands in the text it was read from.
struct JsonSourceSpan {
    qsizetype offset = 0;  // in the text's own units: bytes for UTF-8, UTF-16 units otherwise
    qsizetype length = 0;
    bool canonical = false;  // the text is exactly what JsonWriter writes for the value
};

struct JsonReadOptions {
    // Refused with "Duplicate key at offset N"; when allowed the last member wins.
    bool rejectDuplicateKeys = true;
    // Containers may open at depths 0 .. maxDepth-1 (the outermost value is at depth 0).
    int maxDepth = 512;
    // Values counted before the read fails; keys do not count. Negative: no limit.
    qint64 maxValues = -1;
    // When set, receives the spans of the elements of the array that is the outermost
    // object's member named spansOfMember, in order, so that a caller can keep their text.
    std::vector<JsonSourceSpan>* spans = nullptr;
    QString spansOfMember;
};

// The one JSON reader of the app. Failures are FormatExceptions with the texts
// "Invalid JSON at offset N" or "Duplicate key at offset N", N counted in UTF-16 units.
// UTF-8 text is read as it stands, without a conversion of the whole text first.
class JsonReader {
public:
    // Reads one value that fills the whole text (blanks around it allowed).
    static JsonValue parse(QStringView text, const JsonReadOptions& options = {});
    static JsonValue parse(const QByteArray& utf8, const JsonReadOptions& options = {});
    // Reads one value after leading blanks and reports where it ended, leaving the rest to the caller.
    static JsonValue parsePrefix(QStringView text, qsizetype* end, const JsonReadOptions& options = {});

    // The exact message of a syntax failure at a position.
    static QString invalidMessage(qsizetype offset);
};
