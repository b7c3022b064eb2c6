#include "components/common/product/issued_material.h"

#include "components/common/tag/biz_tag_binding_logic.h"
#include "model/biz/alloc_type.h"
#include "model/biz/standard_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"

#include <QHash>

namespace {

bool issuedMaterialEntryMatches(const StockDistributedVo& entry, const StockAllocationVo& report,
                                const StockConvertVo& line) {
    return entry.nextNodeId == line.targetNodeId && entry.stockType == line.sourceType &&
           entry.partnerId == report.partnerId && entry.batchId == line.batchId;
}

QHash<QString, std::shared_ptr<StockVo>> issuedMaterialIndex(
    const std::vector<std::shared_ptr<StockVo>>& materials) {
    QHash<QString, std::shared_ptr<StockVo>> byId;
    for (const auto& material : materials) {
        if (material && material->id && !byId.contains(*material->id))
            byId.insert(*material->id, material);
    }
    return byId;
}

}  // namespace

std::optional<IssuedMaterialShortage> issuedMaterialShortage(const StockAllocationVo& report,
                                                             const StockConvertVo& line,
                                                             const std::shared_ptr<StockVo>& material,
                                                             const LocalUnitBloc& units) {
    if (report.materialSourceType != QStringLiteral("D") || !line.number || !line.number->isNegative())
        return std::nullopt;
    if (!material || !line.unitId || !material->unitId ||
        !BizTagSplitLogic::sameBaseUnit(line.unitId, material->unitId, units))
        throw StateError(QStringLiteral("物料单位数据不完整，无法计算缺料数量"));
    const Decimal required = units.toAmount(-*line.number, line.unitId);
    Decimal issued;
    if (material->distributedList) {
        for (const StockDistributedVo& entry : *material->distributedList) {
            if (issuedMaterialEntryMatches(entry, report, line))
                issued += entry.amount;
        }
    }
    if (required <= issued)
        return std::nullopt;
    return IssuedMaterialShortage{material, units.byAmount(required - issued, line.unitId, 13), line.unitId,
                                  line.batchId};
}

std::vector<IssuedMaterialShortage> issuedMaterialShortages(
    const StockAllocationVo& report, const std::vector<std::shared_ptr<StockVo>>& materials,
    const LocalUnitBloc& units) {
    std::vector<IssuedMaterialShortage> out;
    if (report.materialSourceType != QStringLiteral("D") || !report.convertList)
        return out;
    const auto byId = issuedMaterialIndex(materials);
    for (const StockConvertVo& line : *report.convertList) {
        const auto material = line.sourceNodeId ? byId.value(*line.sourceNodeId) : nullptr;
        if (auto shortage = issuedMaterialShortage(report, line, material, units))
            out.push_back(std::move(*shortage));
    }
    return out;
}

std::vector<std::optional<StockDistributedVo>> selectedIssuedMaterialBatches(
    const StockAllocationVo& report, const std::vector<std::shared_ptr<StockVo>>& materials) {
    std::vector<std::optional<StockDistributedVo>> out;
    if (!report.convertList)
        return out;
    const auto byId = issuedMaterialIndex(materials);
    for (const StockConvertVo& line : *report.convertList) {
        std::optional<StockDistributedVo> found;
        const auto material = line.sourceNodeId ? byId.value(*line.sourceNodeId) : nullptr;
        if (material && material->distributedList) {
            for (const StockDistributedVo& entry : *material->distributedList) {
                if (issuedMaterialEntryMatches(entry, report, line)) {
                    found = entry;
                    break;
                }
            }
        }
        out.push_back(std::move(found));
    }
    return out;
}

bool isLaterFifoBatchSelected(const std::vector<std::shared_ptr<StandardBatchVo>>* candidates,
                              const std::optional<QString>& selectedBatchId, qint64 stockType) {
    if (!candidates || candidates->size() < 2)
        return false;
    std::vector<std::shared_ptr<StandardBatchVo>> sameType;
    for (const auto& candidate : *candidates) {
        if (candidate && candidate->stockType == stockType)
            sameType.push_back(candidate);
    }
    if (sameType.size() < 2)
        return false;
    for (std::size_t i = 0; i < sameType.size(); ++i) {
        if (sameType[i]->batchId == selectedBatchId)
            return i > 0;
    }
    return false;
}

QString batchFlowAmountText(AllocType type, const QString& amountText, const std::optional<Decimal>& amount) {
    if ((type == AllocType::RP || type == AllocType::ROT) && amount && *amount > Decimal(0) &&
        !amountText.startsWith(u'+'))
        return u'+' + amountText;
    return amountText;
}
