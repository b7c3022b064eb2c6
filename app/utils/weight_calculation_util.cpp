#include "utils/weight_calculation_util.h"

#include "utils/unit_conversion.h"

void WeightCalculationUtil::syncWeightAndNumber(
    const std::optional<Decimal>& number, const std::optional<QString>& numberUnitId,
    const DecimalCallback& onNumberChanged, const DecimalCallback& onWeightChanged,
    const std::optional<Decimal>& singleWeight, const std::optional<QString>& singleWeightUnitId,
    const UnitConversion& units, const std::optional<Decimal>& weight,
    const std::optional<QString>& weightUnitId) {
    if (!singleWeight || singleWeight->signum() <= 0 || !singleWeightUnitId)
        return;
    if (!weight || !weightUnitId) {
        if (!number || !numberUnitId || !weightUnitId)
            return;
        const std::optional<Decimal> derived = calculateWeightByNumber(
            *number, numberUnitId, *singleWeight, singleWeightUnitId, weightUnitId, units);
        if (derived && onWeightChanged)
            onWeightChanged(*derived);
        return;
    }
    if (!numberUnitId)
        return;
    const std::optional<Decimal> derived = calculateNumberByWeight(
        *singleWeight, singleWeightUnitId, numberUnitId, units, *weight, weightUnitId);
    if (derived && onNumberChanged)
        onNumberChanged(*derived);
}

std::optional<Decimal> WeightCalculationUtil::calculateWeightByNumber(
    const Decimal& number, const std::optional<QString>& numberUnitId, const Decimal& singleWeight,
    const std::optional<QString>& singleWeightUnitId, const std::optional<QString>& weightUnitId,
    const UnitConversion& units) {
    if (singleWeight.isZero())
        return std::nullopt;
    const Decimal total =
        units.toAmount(number, numberUnitId) * units.toAmount(singleWeight, singleWeightUnitId);
    return units.byAmount(total, weightUnitId, 4);
}

std::optional<Decimal> WeightCalculationUtil::calculateNumberByWeight(
    const Decimal& singleWeight, const std::optional<QString>& singleWeightUnitId,
    const std::optional<QString>& numberUnitId, const UnitConversion& units, const Decimal& weight,
    const std::optional<QString>& weightUnitId) {
    if (singleWeight.isZero())
        return std::nullopt;
    const Decimal pieceWeight = units.toAmount(singleWeight, singleWeightUnitId);
    if (pieceWeight.isZero())
        return std::nullopt;  // a unit of factor 0 cannot be divided by
    Decimal pieces = units.toAmount(weight, weightUnitId) / pieceWeight;
    if (!pieces.hasFiniteExpansion())
        pieces = pieces.truncate(6);
    // The mathematical floor, also for a negative weight.
    return units.byAmount(pieces, numberUnitId, 4).floor(0);
}
