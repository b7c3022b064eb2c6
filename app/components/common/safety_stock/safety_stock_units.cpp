#include "components/common/safety_stock/safety_stock_units.h"

#include "state/local_unit_bloc.h"

#include <QSet>

QString safetyBaseUnit(const LocalUnitBloc& units, const std::optional<QString>& unitId) {
    if (!unitId)
        throw SafetyUnitError(QStringLiteral("单位未知"));
    QSet<QString> visited;
    std::optional<QString> dimension;
    QString current = *unitId;
    for (;;) {
        if (visited.contains(current))
            throw SafetyUnitError(QStringLiteral("单位换算链循环"));
        visited.insert(current);
        const std::shared_ptr<UnitVo> unit = units.unit(current);
        if (!unit || unit->sts != QStringLiteral("Y"))
            throw SafetyUnitError(QStringLiteral("单位缺失或已停用"));
        if (unit->unitType != QStringLiteral("B") && unit->unitType != QStringLiteral("W"))
            throw SafetyUnitError(QStringLiteral("单位量纲未知"));
        if (!dimension)
            dimension = unit->unitType;
        else if (*dimension != unit->unitType)
            throw SafetyUnitError(QStringLiteral("单位量纲不一致"));
        if (!unit->referUnitId)
            return current;
        if (!unit->quantity || unit->quantity->signum() <= 0)
            throw SafetyUnitError(QStringLiteral("单位换算率无效"));
        current = *unit->referUnitId;
    }
}

Decimal safetyConvert(const LocalUnitBloc& units, const Decimal& amount, const std::optional<QString>& from,
                      const std::optional<QString>& to) {
    if (safetyBaseUnit(units, from) != safetyBaseUnit(units, to))
        throw SafetyUnitError(QStringLiteral("单位基础量纲不一致"));
    return units.byAmount(units.toAmount(amount, from), to, 4);
}

QString safetyQuantity(const std::optional<Decimal>& amount, const std::optional<QString>& unitName) {
    if (!amount || !unitName || unitName->isEmpty())
        return QStringLiteral("未知");
    return amount->toString() + QLatin1Char(' ') + *unitName;
}

namespace safety_quantity_input {

std::optional<QString> problem(const LocalUnitBloc& units, const std::optional<QString>& unitId,
                               const std::optional<QString>& nodeUnitId, const std::optional<QString>& baseUnitId) {
    const QString mismatch = QStringLiteral("单位基础量纲不一致");
    if (!baseUnitId)
        return mismatch;
    try {
        if (safetyBaseUnit(units, nodeUnitId) != *baseUnitId || safetyBaseUnit(units, unitId) != *baseUnitId)
            return mismatch;
    } catch (const SafetyUnitError& e) {
        return e.message();
    }
    return std::nullopt;
}

std::optional<QString> anchor(const LocalUnitBloc& units, const std::optional<QString>& unitId,
                              const std::optional<QString>& nodeUnitId) {
    QSet<QString> seen;
    std::optional<QString> current = nodeUnitId;
    while (current && !seen.contains(*current)) {
        if (current == unitId)
            return nodeUnitId;
        seen.insert(*current);
        const std::shared_ptr<UnitVo> unit = units.unit(current);
        current = unit ? unit->referUnitId : std::nullopt;
    }
    return unitId;
}

std::variant<Unchanged, Change, QString> report(const LocalUnitBloc& units, const std::optional<Decimal>& value,
                                                const std::optional<QString>& unitId,
                                                const std::optional<QString>& baseUnitId,
                                                const std::optional<Decimal>& reportedAmount,
                                                const std::optional<QString>& reportedUnit) {
    if (reportedAmount == value && reportedUnit == unitId)
        return Unchanged{};
    try {
        if (safetyBaseUnit(units, reportedUnit) != baseUnitId)
            throw SafetyUnitError(QStringLiteral("单位基础量纲不一致"));
        Change change{reportedAmount, reportedUnit};
        if (reportedAmount && reportedUnit != unitId)
            change.amount = safetyConvert(units, *reportedAmount, unitId, reportedUnit);
        return change;
    } catch (const SafetyUnitError& e) {
        return e.message();
    }
}

}  // namespace safety_quantity_input
