#include "state/local_unit_bloc.h"

#include "utils/app_scope.h"
#include "utils/errors.h"
#include "utils/num_utils.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The app-wide unit dictionary of the installed app scope.
struct LocalUnitBlocAppWide {
    QPointer<LocalUnitBloc> units;
};

}  // namespace

LocalUnitBloc* LocalUnitBloc::appUnitBloc() {
    AppScope* scope = AppScope::current();
    const LocalUnitBlocAppWide* set = scope ? scope->find<LocalUnitBlocAppWide>() : nullptr;
    return set ? set->units.data() : nullptr;
}

void LocalUnitBloc::setAppUnitBloc(LocalUnitBloc* units) {
    AppScope* scope = AppScope::current();
    if (!scope)
        return;  // nothing app-wide to set (or to clear) outside an app scope
    scope->service<LocalUnitBlocAppWide>().units = units;
    UnitVo::setViewnames(units);
}

LocalUnitBloc::~LocalUnitBloc() {
    if (UnitVo::viewnames() == this)
        UnitVo::setViewnames(nullptr);
}

std::shared_ptr<UnitVo> LocalUnitBloc::unit(const std::optional<QString>& unitId) const {
    return std::dynamic_pointer_cast<UnitVo>(get(unitId));
}

Decimal LocalUnitBloc::getUnitQuantity(const std::optional<QString>& unitId) const {
    std::shared_ptr<UnitVo> current = unit(unitId);
    if (!current || !current->referUnitId)
        return Decimal(1);
    Decimal factor(1);
    QSet<QString> visited;
    visited.insert(*unitId);
    while (current->referUnitId) {
        const QString refer = *current->referUnitId;
        if (!current->quantity)
            throw StateError(QStringLiteral("Unit ") + current->id.value_or(QStringLiteral("null")) +
                             QStringLiteral(" has null quantity but refers to another unit"));
        factor *= *current->quantity;
        if (visited.contains(refer))
            throw StateError(QStringLiteral("Circular reference detected in unit hierarchy for unit ") +
                             refer);
        visited.insert(refer);
        std::shared_ptr<UnitVo> next = unit(refer);
        if (!next)
            throw StateError(QStringLiteral("Referenced unit ") + refer + QStringLiteral(" not found"));
        current = std::move(next);
    }
    return factor;
}

Decimal LocalUnitBloc::toAmount(const Decimal& quantity, const std::optional<QString>& unitId) const {
    const Decimal factor = getUnitQuantity(unitId);
    if (factor == Decimal(1))
        return quantity;
    return quantity * factor;
}

Decimal LocalUnitBloc::byAmount(const Decimal& baseQuantity, const std::optional<QString>& unitId,
                                int fixNum) const {
    const Decimal factor = getUnitQuantity(unitId);
    if (factor == Decimal(1))
        return baseQuantity;
    const Decimal quotient = baseQuantity / factor;
    return quotient.hasFiniteExpansion() ? quotient : quotient.truncate(fixNum);
}

std::optional<QString> LocalUnitBloc::getUnitType(const std::optional<QString>& unitId) const {
    const std::shared_ptr<UnitVo> u = unit(unitId);
    if (!u)
        return std::nullopt;
    return u->unitType;
}

bool LocalUnitBloc::compareUnitType(const std::optional<QString>& a, const std::optional<QString>& b) const {
    const std::shared_ptr<UnitVo> ua = unit(a);
    const std::shared_ptr<UnitVo> ub = unit(b);
    return ua && ub && ua->unitType == ub->unitType;
}

bool LocalUnitBloc::isBaseQuantityUnit(const std::optional<QString>& unitId) const {
    const std::shared_ptr<UnitVo> u = unit(unitId);
    return u && u->unitType == u"B" && !u->referUnitId;
}

Decimal LocalUnitBloc::normalizeBizTagQuantity(const Decimal& quantity,
                                               const std::optional<QString>& unitId) const {
    const Decimal q = quantity.isNegative() ? Decimal(0) : quantity;
    return isBaseQuantityUnit(unitId) ? q.floor(0) : q.truncate(2);
}

QString LocalUnitBloc::toConvertRefer(const UnitVo& u) const {
    if (!u.referUnitId || u.unitType != u"B")
        return QString();
    const std::shared_ptr<UnitVo> refer = unit(u.referUnitId);
    if (!refer)
        return QString();
    return u'(' + (u.quantity ? u.quantity->toString() : QStringLiteral("1")) +
           refer->name.value_or(QString()) + u')';
}

QString LocalUnitBloc::toViewname(const UnitVo& u) const {
    return u.name.value_or(QString()) + toConvertRefer(u);
}

QString LocalUnitBloc::showNumberAndUnit(const Decimal& quantity, const std::optional<QString>& unitId,
                                         int fixedNum) const {
    const std::shared_ptr<UnitVo> u = unit(unitId);
    return quantity.round(fixedNum).toString() + (u ? u->vname() : QString());
}

QString LocalUnitBloc::amountToStringByUnit(const std::optional<Decimal>& baseQuantity,
                                            const std::optional<QString>& unitId, int fixedNum,
                                            bool showUnit) const {
    const Decimal factor = getUnitQuantity(unitId);
    QString text = NumUtils::DecimalToString(baseQuantity, fixedNum, QStringLiteral("0"), factor);
    if (showUnit) {
        if (const std::shared_ptr<UnitVo> u = unit(unitId))
            text += u->vname();
    }
    return text;
}

QString LocalUnitBloc::amountToStringByUnitNullable(const std::optional<Decimal>& baseQuantity,
                                                    const std::optional<QString>& unitId,
                                                    int fixedNum) const {
    if (!baseQuantity)
        return QString();
    if (!unitId)
        return baseQuantity->round(4).toString();
    return amountToStringByUnit(baseQuantity, unitId, fixedNum, true);
}

std::shared_ptr<UnitVo> LocalUnitBloc::defaultOfType(const QString& unitType) const {
    if (map().isEmpty())
        return std::make_shared<UnitVo>();
    for (const auto& entry : map()) {
        const auto u = std::dynamic_pointer_cast<UnitVo>(entry.second);
        if (u && u->defaultUnit && u->unitType == unitType)
            return u;
    }
    if (auto first = std::dynamic_pointer_cast<UnitVo>(map().first().second))
        return first;
    return std::make_shared<UnitVo>();
}

std::shared_ptr<UnitVo> LocalUnitBloc::defaultVo() const {
    return defaultOfType(QStringLiteral("B"));
}

std::shared_ptr<UnitVo> LocalUnitBloc::defaultWeightVo() const {
    return defaultOfType(QStringLiteral("W"));
}

LocalBLoC::RecordList LocalUnitBloc::valuesEnabled() const {
    std::vector<std::pair<QString, BasicLocalVoPtr>> keyed;
    for (const auto& entry : map()) {
        if (entry.second && entry.second->isActive())
            keyed.emplace_back(entry.second->name.value_or(QString()), entry.second);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    RecordList list;
    list.reserve(static_cast<qsizetype>(keyed.size()));
    for (auto& entry : keyed)
        list.append(std::move(entry.second));
    return list;
}
