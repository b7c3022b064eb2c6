#pragma once

#include "utils/json_value.h"

#include <QString>

// The limits a capability result must keep. The defaults: 65536 bytes, 8192 values, depth 32,
// texts counted.
struct CapabilityResultLimits {
    qint64 maxBytes = 65536;
    qint64 maxValues = 8192;
    int maxDepth = 32;
    // Text values (not keys) add nothing to the byte count (memory-document reads, skill loads).
    bool uncountedTexts = false;
};

// Whether a result may be stored and handed to the model, and the JSON equivalence the
// business adapters use to compare values regardless of member order.
class CapabilityResultBoundary {
public:
    enum Verdict { accepted, tooLarge, invalid };

    // Walks the value without encoding it as a whole and stops at the first limit crossed.
    // Never throws. (A project JSON value cannot hold NaN, cycles, non-text keys or non-JSON
    // objects, so `invalid` does not arise from it.)
    static Verdict inspect(const JsonValue& value, const CapabilityResultLimits& limits = {});

    // True when the compact texts of both canonical forms are equal.
    static bool jsonEquivalent(const JsonValue& a, const JsonValue& b);
    // A copy whose object keys are sorted by UTF-16 code units, at every level.
    static JsonValue canonicalJson(const JsonValue& value);
    // Compact text: members in their order, no blanks, only the quotation mark, the backslash and
    // control characters escaped; numbers by value: integers in decimal, a floating-point number
    // always with a decimal point or an exponent ("1.0", "1.5", "1e+21", "1.5e-7").
    static QString compactJson(const JsonValue& value);
};
