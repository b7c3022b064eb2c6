#include "model/biz/material_util.h"

#include "utils/unit_conversion.h"

#include <algorithm>

namespace {

Decimal materialUtilAvailable(const MaterialUtil::AvailableAmounts& available, size_t index) {
    if (!available || index >= available->size() || !(*available)[index])
        return Decimal();
    return *(*available)[index];
}

}  // namespace

std::optional<Decimal> MaterialUtil::requiredQuantity(const Decimal& amount,
                                                      const StockRelationVo& relation) {
    if (relation.baseNum.isZero())
        return std::nullopt;
    Decimal ratio = relation.number / relation.baseNum;
    if (!ratio.hasFiniteExpansion())
        ratio = ratio.truncate(4);
    return amount * ratio;
}

MaterialStatus MaterialUtil::calculateStatus(const Decimal& amount, const Relations& relations,
                                             const AvailableAmounts& availableAmounts) {
    if (!relations || relations->empty() || amount.isZero())
        return MaterialStatus::notRequired;
    bool allCovered = true;
    bool noneInStock = true;
    for (size_t i = 0; i < relations->size(); ++i) {
        const Decimal available = materialUtilAvailable(availableAmounts, i);
        const Decimal required = requiredQuantity(amount, (*relations)[i]).value_or(Decimal());
        if (available < required)
            allCovered = false;
        if (available.signum() > 0)
            noneInStock = false;
    }
    if (allCovered)
        return MaterialStatus::sufficient;
    return noneInStock ? MaterialStatus::criticalShortage : MaterialStatus::partialShortage;
}

std::vector<MaterialShortageInfo> MaterialUtil::getShortageInfo(const Decimal& amount,
                                                                const Relations& relations,
                                                                const AvailableAmounts& availableAmounts) {
    std::vector<MaterialShortageInfo> out;
    if (!relations)
        return out;
    for (size_t i = 0; i < relations->size(); ++i) {
        const StockRelationVo& relation = (*relations)[i];
        const Decimal missing = requiredQuantity(amount, relation).value_or(Decimal()) -
                                materialUtilAvailable(availableAmounts, i);
        if (missing.signum() > 0)
            out.push_back({relation.name.value_or(QStringLiteral("未知物料")), relation.unitId, missing});
    }
    std::stable_sort(
        out.begin(), out.end(),
        [](const MaterialShortageInfo& a, const MaterialShortageInfo& b) { return a.amount > b.amount; });
    if (out.size() > 3)
        out.resize(3);
    return out;
}

std::vector<MaterialSummaryPiece> MaterialUtil::generateSummary(
    const std::vector<MaterialShortageInfo>& shortages, MaterialStatus status, const UnitConversion& units) {
    switch (status) {
        case MaterialStatus::sufficient:
            return {{QStringLiteral("物料齐备"), {}}};
        case MaterialStatus::notRequired:
            return {{QStringLiteral("无需物料"), {}}};
        case MaterialStatus::partialShortage:
        case MaterialStatus::criticalShortage:
            break;
    }
    if (shortages.empty())
        return {{QStringLiteral("部分齐备"), {}}};
    MaterialSummaryPiece rows;
    for (const MaterialShortageInfo& shortage : shortages) {
        const QString amount = shortage.unitId
                                   ? units.amountToStringByUnit(shortage.amount, shortage.unitId, 3)
                                   : shortage.amount.toString();
        rows.rows.push_back({shortage.name, amount});
    }
    const QString heading =
        status == MaterialStatus::partialShortage ? QStringLiteral("部分短缺:") : QStringLiteral("短缺:");
    return {{heading, {}}, std::move(rows)};
}

quint32 MaterialUtil::getStatusColor(MaterialStatus status) {
    switch (status) {
        case MaterialStatus::sufficient:
            return 0xFF4CAF50;
        case MaterialStatus::partialShortage:
            return 0xFFFF9800;
        case MaterialStatus::criticalShortage:
            return 0xFFF44336;
        case MaterialStatus::notRequired:
            break;
    }
    return 0xFF969CA6;
}
