#pragma once

#include "utils/json_value.h"

#include <QByteArray>
#include <QStringView>

struct JsonReadOptions {
    // Refused with "Duplicate key at offset N"; when allowed the last member wins.
    bool rejectDuplicateKeys = true;
    // Containers may open at depths 0 .. maxDepth-1 (the outermost value is at depth 0).
    int maxDepth = 512;
    // Values counted before the read fails; keys do not count. Negative: no limit.
    qint64 maxValues = -1;
};

// The one JSON reader of the app. Failures are FormatExceptions with the texts
// "Invalid JSON at offset N" or "Duplicate key at offset N", N counted in UTF-16 units.
class JsonReader {
public:
    // Reads one value that fills the whole text (blanks around it allowed).
    static JsonValue parse(QStringView text, const JsonReadOptions& options = {});
    static JsonValue parse(const QByteArray& utf8, const JsonReadOptions& options = {});
    // Reads one value after leading blanks and reports where it ended, leaving the rest to the caller.
    static JsonValue parsePrefix(QStringView text, qsizetype* end, const JsonReadOptions& options = {});

    // The exact message of a syntax failure at a position.
    static QString invalidMessage(qsizetype offset);

private:
    class Parser;
};
