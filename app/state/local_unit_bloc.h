#pragma once

#include "model/basic/local/unit_vo.h"
#include "state/local_bloc.h"
#include "utils/decimal.h"

#include <QString>
#include <memory>
#include <optional>

// The unit dictionary with its conversions. Quantities are stored in the base unit
// of their unit chain and shown in whatever unit the user picks; the factor of a
// unit is the product of the quantities along its chain (箱 = 12 个, 件 = 10 箱: 件 is 120).
// An unknown unit converts with factor 1; a broken chain throws StateError.
class LocalUnitBloc : public LocalBLoC, public UnitViewnames {
    Q_OBJECT
public:
    using LocalBLoC::LocalBLoC;
    ~LocalUnitBloc() override;

    // The app-wide unit dictionary, through which UnitVo::vname writes derived units.
    static LocalUnitBloc* appUnitBloc();
    static void setAppUnitBloc(LocalUnitBloc* units);

    // The unit under the id, or nullptr (also for a record that is not a unit).
    std::shared_ptr<UnitVo> unit(const std::optional<QString>& unitId) const;

    Decimal getUnitQuantity(const std::optional<QString>& unitId) const;
    // The quantity in the base unit.
    Decimal toAmount(const Decimal& quantity, const std::optional<QString>& unitId) const;
    // The base quantity in the unit: exact when the quotient ends, else cut toward zero after fixNum places.
    Decimal byAmount(const Decimal& baseQuantity, const std::optional<QString>& unitId, int fixNum = 4) const;
    std::optional<QString> getUnitType(const std::optional<QString>& unitId) const;
    bool compareUnitType(const std::optional<QString>& a, const std::optional<QString>& b) const;
    // A counted unit ("B") without reference.
    bool isBaseQuantityUnit(const std::optional<QString>& unitId) const;
    // Not below 0; whole in a base counted unit, else cut to 2 places.
    Decimal normalizeBizTagQuantity(const Decimal& quantity, const std::optional<QString>& unitId) const;
    // 箱(12个) for a derived counted unit whose reference is known, else the plain name.
    QString toViewname(const UnitVo& unit) const override;
    // (12个) under the same conditions, else empty.
    QString toConvertRefer(const UnitVo& unit) const;
    // The quantity rounded to fixedNum places followed by the unit's display name; no conversion.
    QString showNumberAndUnit(const Decimal& quantity, const std::optional<QString>& unitId,
                              int fixedNum = 1) const;
    // The base quantity converted into the unit ("0" for none), then its display name.
    QString amountToStringByUnit(const std::optional<Decimal>& baseQuantity,
                                 const std::optional<QString>& unitId, int fixedNum = 1,
                                 bool showUnit = true) const;
    // Empty for none; without unit the plain quantity at 4 places.
    QString amountToStringByUnitNullable(const std::optional<Decimal>& baseQuantity,
                                         const std::optional<QString>& unitId, int fixedNum = 1) const;

    // The default counted unit, else the first record; an empty unit for an empty dictionary.
    std::shared_ptr<UnitVo> defaultVo() const;
    // The same for weight units ("W").
    std::shared_ptr<UnitVo> defaultWeightVo() const;

    // Units with status "Y", history-only ones included, sorted by name; a new list per call.
    RecordList valuesEnabled() const override;

private:
    std::shared_ptr<UnitVo> defaultOfType(const QString& unitType) const;
};
