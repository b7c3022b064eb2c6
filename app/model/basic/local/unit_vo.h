#pragma once

#include "model/sys/basic_local_vo.h"
#include "utils/decimal.h"

#include <QString>
#include <optional>

class UnitVo;

// Writes a derived unit with its conversion; the app-wide unit dictionary (above the
// model) plugs itself in.
class UnitViewnames {
public:
    virtual ~UnitViewnames() = default;
    virtual QString toViewname(const UnitVo& unit) const = 0;
};

// Master data: a unit. A derived unit (with referUnitId) equals `quantity` of the
// unit it refers to; following the references ends at a base unit.
class UnitVo : public BasicLocalVo {
public:
    std::optional<bool> createByAi;
    // "B" a counted unit, "W" a weight unit.
    QString unitType = QStringLiteral("B");
    // The tenant's default unit of its kind.
    bool defaultUnit = false;
    // Quantities in this unit may have decimals.
    bool allowPoint = false;
    // How many of the referenced unit make one of this unit.
    std::optional<Decimal> quantity;
    std::optional<QString> referUnitId;
    std::optional<QString> createDate;
    std::optional<QString> createUserId;
    std::optional<QString> modifyDate;
    std::optional<QString> modifyUserId;

    static UnitVo fromJson(const JsonValue& json);
    JsonValue toJson() const override;
    // A derived unit shows its conversion as the app-wide unit dictionary writes it.
    QString vname() const override;

    // The writer vname uses for derived units; none by default.
    static void setViewnames(const UnitViewnames* viewnames);
    static const UnitViewnames* viewnames();
};
