#pragma once

#include "utils/decimal.h"
#include "utils/errors.h"

#include <QString>
#include <optional>
#include <variant>

class LocalUnitBloc;

// A unit problem of a safety-stock quantity; its message is a sentence for the user.
class SafetyUnitError : public TarnoError {
public:
    using TarnoError::TarnoError;
};

// The base unit at the end of the unit's chain. Every unit of the chain, the base included,
// must exist, be enabled and share one known dimension; derived units need a ratio above 0.
QString safetyBaseUnit(const LocalUnitBloc& units, const std::optional<QString>& unitId);
// The amount given in `from` expressed in `to` (both of one base): exact when the quotient
// ends, else cut to 4 places.
Decimal safetyConvert(const LocalUnitBloc& units, const Decimal& amount, const std::optional<QString>& from,
                      const std::optional<QString>& to);
// "12.5 件", or "未知" without an amount or a unit name.
QString safetyQuantity(const std::optional<Decimal>& amount, const std::optional<QString>& unitName);

// What the safety-stock quantity input decides, without a screen.
namespace safety_quantity_input {

// The message shown in place of the input, or none when the input can be offered.
std::optional<QString> problem(const LocalUnitBloc& units, const std::optional<QString>& unitId,
                               const std::optional<QString>& nodeUnitId, const std::optional<QString>& baseUnitId);
// The unit whose chain the input offers: the node's unit when its chain passes `unitId`,
// else `unitId` itself.
std::optional<QString> anchor(const LocalUnitBloc& units, const std::optional<QString>& unitId,
                              const std::optional<QString>& nodeUnitId);

struct Change {
    std::optional<Decimal> amount;
    std::optional<QString> unitId;
};
struct Unchanged {};
// A report of the unit input: nothing when it repeats the current value and unit; else
// the change, the amount converted when only the unit moved; else the unit problem's text.
std::variant<Unchanged, Change, QString> report(const LocalUnitBloc& units, const std::optional<Decimal>& value,
                                                const std::optional<QString>& unitId,
                                                const std::optional<QString>& baseUnitId,
                                                const std::optional<Decimal>& reportedAmount,
                                                const std::optional<QString>& reportedUnit);

}  // namespace safety_quantity_input
