#pragma once

#include "utils/decimal.h"

#include <QString>
#include <optional>

namespace decimal_box {

// What a typed text reads as: every character but digits, "." and "-" is dropped, and the
// rest must be a plain decimal ("1,234.5" reads 1234.5, "12 kg" reads 12); "-", "." and
// "1.2.3" read as nothing.
std::optional<Decimal> parseDecimal(const QString& text);

// The default display: at most `precision` fraction digits (2 when none), rounded half away
// from zero at the last shown digit, without grouping, trailing zeros or a bare point.
// Formatted from the exact value, so long decimals survive a focus change unchanged.
QString formatDecimal(const std::optional<Decimal>& value, std::optional<int> precision);

// `value` raised to `min` when below it.
Decimal atLeast(const Decimal& value, const std::optional<Decimal>& min);

// A step: from what the text reads, else the box's value, else 0, plus `delta`, at least `min`.
Decimal stepped(const std::optional<Decimal>& fromText, const std::optional<Decimal>& value, int delta,
                const std::optional<Decimal>& min);

}  // namespace decimal_box
