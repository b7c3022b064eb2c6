#pragma once

#include "utils/decimal.h"

#include <QString>
#include <optional>

// What quantity conversions need of the unit dictionary. The dictionary lives in the
// app state; code below it takes this view of it, made with UnitConversionOf.
class UnitConversion {
public:
    virtual ~UnitConversion() = default;
    // The quantity in the base unit.
    virtual Decimal toAmount(const Decimal& quantity, const std::optional<QString>& unitId) const = 0;
    // The base quantity in the unit, cut toward zero after fixNum places when it does not end.
    virtual Decimal byAmount(const Decimal& baseQuantity, const std::optional<QString>& unitId,
                             int fixNum) const = 0;
    // The base quantity converted into the unit, then the unit's display name.
    virtual QString amountToStringByUnit(const std::optional<Decimal>& baseQuantity,
                                         const std::optional<QString>& unitId, int fixedNum) const = 0;
};

// The view of any dictionary with the three operations (the app's unit dictionary).
template <class Units>
class UnitConversionOf final : public UnitConversion {
public:
    explicit UnitConversionOf(const Units& units) : _units(units) {}
    Decimal toAmount(const Decimal& quantity, const std::optional<QString>& unitId) const override {
        return _units.toAmount(quantity, unitId);
    }
    Decimal byAmount(const Decimal& baseQuantity, const std::optional<QString>& unitId,
                     int fixNum) const override {
        return _units.byAmount(baseQuantity, unitId, fixNum);
    }
    QString amountToStringByUnit(const std::optional<Decimal>& baseQuantity,
                                 const std::optional<QString>& unitId, int fixedNum) const override {
        return _units.amountToStringByUnit(baseQuantity, unitId, fixedNum);
    }

private:
    const Units& _units;
};
