#pragma once

#include "utils/decimal.h"

#include <QString>
#include <functional>
#include <optional>

class UnitConversion;

// Keeps a stock form's number of pieces and its weight consistent, given the weight of
// one piece. An entered weight wins: the number follows it; only without a weight does
// the weight follow the number. Exact decimal arithmetic throughout.
class WeightCalculationUtil {
public:
    using DecimalCallback = std::function<void(const Decimal&)>;

    // Calls at most one of the callbacks.
    static void syncWeightAndNumber(const std::optional<Decimal>& number,
                                    const std::optional<QString>& numberUnitId,
                                    const DecimalCallback& onNumberChanged,
                                    const DecimalCallback& onWeightChanged,
                                    const std::optional<Decimal>& singleWeight,
                                    const std::optional<QString>& singleWeightUnitId,
                                    const UnitConversion& units, const std::optional<Decimal>& weight,
                                    const std::optional<QString>& weightUnitId);

    // Nothing for a zero single weight.
    static std::optional<Decimal> calculateWeightByNumber(const Decimal& number,
                                                          const std::optional<QString>& numberUnitId,
                                                          const Decimal& singleWeight,
                                                          const std::optional<QString>& singleWeightUnitId,
                                                          const std::optional<QString>& weightUnitId,
                                                          const UnitConversion& units);
    // Whole pieces (rounded down); nothing for a zero single weight.
    static std::optional<Decimal> calculateNumberByWeight(const Decimal& singleWeight,
                                                          const std::optional<QString>& singleWeightUnitId,
                                                          const std::optional<QString>& numberUnitId,
                                                          const UnitConversion& units, const Decimal& weight,
                                                          const std::optional<QString>& weightUnitId);
};
