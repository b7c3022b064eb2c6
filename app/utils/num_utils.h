#pragma once

#include "utils/decimal.h"

#include <QString>
#include <optional>

// Turns numbers and decimals into text and divides them exactly.
class NumUtils {
public:
    // defaultStr for none; else rounded half away from zero to fixedNum places and
    // written without trailing zeros. A unitQuantity divides first; an endless
    // quotient is cut after fixedNum places before the rounding.
    static QString DecimalToString(const std::optional<Decimal>& value, int fixedNum = 4,
                                   const QString& defaultStr = QString(),
                                   const std::optional<Decimal>& unitQuantity = std::nullopt);
    // "0" for none and zero; else rounded to fixedNum places in the shortest
    // floating-point form, which always has a fraction ("2.0", "0.3333").
    static QString doubleToString(std::optional<double> value, int fixedNum = 4);

    // Both numbers as written, divided exactly. Division by zero throws ArgumentError.
    static double divide(double a, double b);
    static Decimal divideDec(double a, double b);
    // Throws FormatException for a text that is not a decimal.
    static Decimal divideDecStr(const QString& a, const QString& b);

    // a when a > b, else b.
    static Decimal max(const Decimal& a, const Decimal& b);
    // The text as a decimal integer; 0 for none or anything else.
    static qint64 parseDictionaryValue(const std::optional<QString>& text);
};
