#include "components/common/tag/biz_tag_binding_logic.h"

#include "model/basic/local/unit_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"

#include <QSet>
#include <algorithm>

namespace {

bool bizTagBindingBlank(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

// The unit's step for the remainder passes: the first of 0.01, 0.1 and 1 that stays above 0.
Decimal bizTagBindingQuantityStep(const BizTagQuantityNormalizer& normalizer,
                                  const std::optional<QString>& unitId) {
    for (const Decimal& step : {Decimal::parse(u"0.01"), Decimal::parse(u"0.1"), Decimal(1)}) {
        const Decimal normalized = BizTagBindingLogic::normalizeAutoQuantity(step, normalizer, unitId);
        if (normalized > Decimal(0))
            return normalized;
    }
    return Decimal(1);
}

const QString kBizTagSplitChainError = QStringLiteral("拆分单位链缺失、循环或换算率无效");

}  // namespace

Decimal bizTagCut(const Decimal& value, int places) {
    return value.hasFiniteExpansion() ? value : value.truncate(places);
}

void BizTagBindingLogic::applyContext(BizTagVo& tag, const BizTagBindingContext& context) {
    const bool mismatch = context.checkUnitType && hasUnitTypeMismatch(tag, context);
    tag.taskId = context.taskId;
    if (context.partnerId)
        tag.partnerId = context.partnerId;
    tag.nodeId = context.nodeId;
    if (context.tagStatusType != QStringLiteral("STOCK"))
        tag.shelfId.reset();
    else if (!context.keepTagShelf)
        tag.shelfId = context.shelfId;
    tag.belongItemId = context.belongItemId;
    tag.batchId = context.batchId;
    tag.batchCode = context.batchCode;
    tag.partName = context.partName;
    tag.nextNodeId = context.nextNodeId;
    if ((context.forceUnit || mismatch) && context.unitId)
        tag.unitId = context.unitId;
    else if (!tag.unitId)
        tag.unitId = context.unitId;
    tag.sts = context.sts.value_or(QStringLiteral("Y"));
    tag.tagStatusType = context.tagStatusType;
    if (context.tagStatusType == QStringLiteral("TASK")) {
        tag.number = context.number;
        tag.unitId = context.unitId;
        tag.batchId.reset();
        tag.batchCode.reset();
        tag.nextNodeId.reset();
    }
    if (mismatch) {
        tag.number.reset();
        tag.realAmount.reset();
        return;
    }
    if (tag.number && tag.unitId && context.amountConverter) {
        try {
            tag.realAmount = context.amountConverter(*tag.number, tag.unitId);
        } catch (const StateError&) {
            tag.realAmount.reset();
        }
    }
}

const BizTagList& BizTagBindingLogic::applyContextToAll(const BizTagList& tags,
                                                        const BizTagBindingContext& context) {
    for (const BizTagRef& tag : tags)
        applyContext(*tag, context);
    return tags;
}

bool BizTagBindingLogic::hasUnitTypeMismatch(const BizTagVo& tag, const BizTagBindingContext& context) {
    if (bizTagBindingBlank(context.unitId) || bizTagBindingBlank(tag.unitId) || context.unitId == tag.unitId)
        return false;
    if (!context.unitTypeMatcher)
        return true;
    return !context.unitTypeMatcher(context.unitId, tag.unitId);
}

bool BizTagBindingLogic::hasAnyUnitTypeMismatch(const BizTagList& tags, const std::optional<QString>& unitId,
                                                const BizTagUnitTypeMatcher& unitTypeMatcher) {
    if (tags.empty() || bizTagBindingBlank(unitId))
        return false;
    BizTagBindingContext context;
    context.unitId = unitId;
    context.unitTypeMatcher = unitTypeMatcher;
    return std::any_of(tags.begin(), tags.end(),
                       [&](const BizTagRef& tag) { return hasUnitTypeMismatch(*tag, context); });
}

Decimal BizTagBindingLogic::normalizeAutoQuantity(const Decimal& quantity,
                                                  const BizTagQuantityNormalizer& normalizer,
                                                  const std::optional<QString>& unitId) {
    const Decimal positive = quantity.isNegative() ? Decimal(0) : quantity;
    std::optional<Decimal> result;
    if (normalizer)
        result = normalizer(positive, unitId);
    if (!result)
        result = positive.truncate(2);
    return result->isNegative() ? Decimal(0) : *result;
}

std::vector<Decimal> BizTagBindingLogic::frontLoadedNormalizedShares(
    const BizTagQuantityNormalizer& normalizer, const std::vector<Decimal>& rawShares, const Decimal& total,
    const std::vector<std::optional<QString>>& unitIds) {
    std::vector<Decimal> shares;
    if (rawShares.empty())
        return shares;
    const auto unitAt = [&](std::size_t i) {
        return i < unitIds.size() ? unitIds[i] : std::optional<QString>();
    };
    Decimal sum;
    for (std::size_t i = 0; i < rawShares.size(); ++i) {
        shares.push_back(normalizeAutoQuantity(rawShares[i], normalizer, unitAt(i)));
        sum += shares.back();
    }
    Decimal remainder = total - sum;
    const bool positive = remainder > Decimal(0);
    if (remainder.isZero())
        return shares;
    remainder = remainder.abs();
    const std::size_t maxSweeps = shares.size() + 1;
    bool changed = true;
    for (std::size_t sweep = 0; sweep < maxSweeps && changed && remainder > Decimal(0); ++sweep) {
        changed = false;
        for (std::size_t k = 0; k < shares.size() && remainder > Decimal(0); ++k) {
            const std::size_t i = positive ? k : shares.size() - 1 - k;
            const Decimal step = bizTagBindingQuantityStep(normalizer, unitAt(i));
            const Decimal delta = std::min(remainder, step);
            const Decimal candidate = normalizeAutoQuantity(positive ? shares[i] + delta : shares[i] - delta,
                                                            normalizer, unitAt(i));
            const Decimal moved = positive ? candidate - shares[i] : shares[i] - candidate;
            if (moved > Decimal(0) && moved <= remainder) {
                shares[i] = candidate;
                remainder -= moved;
                changed = true;
            }
        }
    }
    return shares;
}

BizTagList BizTagBindingLogic::splitEvenly(const BizTagList& tags, const std::optional<Decimal>& total,
                                           const BizTagQuantityNormalizer& normalizer,
                                           const std::optional<QString>& unitId,
                                           const BizTagAmountConverter& amountConverter, bool forceUnitId) {
    if (tags.empty() || !total)
        return tags;
    const Decimal normalizedTotal = normalizeAutoQuantity(*total, normalizer, unitId);
    const Decimal raw = bizTagCut(normalizedTotal / Decimal(static_cast<qint64>(tags.size())), 2);
    std::vector<std::optional<QString>> units;
    for (const BizTagRef& tag : tags)
        units.push_back(forceUnitId ? unitId : (tag->unitId ? tag->unitId : unitId));
    const std::vector<Decimal> shares = frontLoadedNormalizedShares(
        normalizer, std::vector<Decimal>(tags.size(), raw), normalizedTotal, units);
    BizTagList result = tags;
    for (std::size_t i = 0; i < result.size(); ++i) {
        BizTagVo& tag = *result[i];
        tag.number = shares[i];
        if (forceUnitId || !tag.unitId)
            tag.unitId = forceUnitId ? unitId : (tag.unitId ? tag.unitId : unitId);
        if (tag.number && tag.unitId && amountConverter)
            tag.realAmount = amountConverter(*tag.number, tag.unitId);
    }
    return result;
}

BizTagList BizTagBindingLogic::splitByFirst(const BizTagList& tags, const std::optional<Decimal>& total,
                                            const BizTagQuantityNormalizer& normalizer,
                                            const std::optional<QString>& unitId) {
    if (tags.empty() || !total)
        return tags;
    const Decimal normalizedTotal = normalizeAutoQuantity(*total, normalizer, unitId);
    BizTagList result = tags;
    if (result.size() == 1) {
        result[0]->number = normalizedTotal;
        if (!result[0]->unitId)
            result[0]->unitId = unitId;
        return result;
    }
    const std::optional<QString> firstUnit = result[0]->unitId ? result[0]->unitId : unitId;
    const Decimal first =
        normalizeAutoQuantity(result[0]->number.value_or(Decimal(0)), normalizer, firstUnit);
    const Decimal restShare =
        normalizeAutoQuantity(bizTagCut(normalizedTotal / Decimal(static_cast<qint64>(result.size() - 1)), 2),
                              normalizer, firstUnit);
    Decimal given;
    for (std::size_t i = 0; i < result.size(); ++i) {
        BizTagVo& tag = *result[i];
        const std::optional<QString> unit = tag.unitId ? tag.unitId : unitId;
        const bool last = i + 1 == result.size();
        const Decimal raw = last ? normalizedTotal - given : (first > restShare ? restShare : first);
        const Decimal value = normalizeAutoQuantity(raw, normalizer, unit);
        tag.number = value;
        given += value;
        if (!tag.unitId)
            tag.unitId = unitId;
    }
    return result;
}

Decimal BizTagBindingLogic::sumNumber(const BizTagList& tags) {
    Decimal sum;
    for (const BizTagRef& tag : tags)
        sum += tag->number.value_or(Decimal(0));
    return sum;
}

bool BizTagBindingLogic::exceedsTotal(const BizTagList& tags, const std::optional<Decimal>& total) {
    return total && sumNumber(tags) > *total;
}

std::optional<QString> BizTagBindingLogic::firstNonEmptyShelfId(const BizTagList& tags) {
    for (const BizTagRef& tag : tags) {
        if (!bizTagBindingBlank(tag->shelfId))
            return tag->shelfId;
    }
    return std::nullopt;
}

BizTagList BizTagBindingLogic::copyTagsForBinding(const BizTagList& tags) {
    BizTagList copies;
    for (const BizTagRef& tag : tags)
        copies.push_back(std::make_shared<BizTagVo>(tag->copyWith({})));
    return copies;
}

QString BizTagSplitLogic::baseUnit(const std::optional<QString>& unitId, const LocalUnitBloc& units) {
    if (!unitId)
        throw StateError(kBizTagSplitChainError);
    QSet<QString> visited;
    QString current = *unitId;
    while (true) {
        if (visited.contains(current))
            throw StateError(kBizTagSplitChainError);
        visited.insert(current);
        const std::shared_ptr<UnitVo> unit = units.unit(current);
        if (!unit)
            throw StateError(kBizTagSplitChainError);
        if (!unit->referUnitId)
            return current;
        if (!unit->quantity || *unit->quantity <= Decimal(0))
            throw StateError(kBizTagSplitChainError);
        current = *unit->referUnitId;
    }
}

bool BizTagSplitLogic::sameBaseUnit(const std::optional<QString>& a, const std::optional<QString>& b,
                                    const LocalUnitBloc& units) {
    if (!a || !b)
        return false;
    try {
        return baseUnit(a, units) == baseUnit(b, units);
    } catch (const StateError&) {
        return false;
    }
}

Decimal BizTagSplitLogic::toAmount(const Decimal& quantity, const std::optional<QString>& unitId,
                                   const LocalUnitBloc& units) {
    baseUnit(unitId, units);
    return units.toAmount(quantity, unitId);
}

Decimal BizTagSplitLogic::byAmount(const Decimal& realAmount, const std::optional<QString>& unitId,
                                   const LocalUnitBloc& units) {
    baseUnit(unitId, units);
    return units.byAmount(realAmount, unitId, 13).round(12);
}

std::optional<Decimal> BizTagSplitLogic::changeUnit(const std::optional<Decimal>& quantity,
                                                    const std::optional<QString>& fromUnitId,
                                                    const std::optional<QString>& toUnitId,
                                                    const LocalUnitBloc& units) {
    if (!quantity || !fromUnitId || !toUnitId || fromUnitId == toUnitId)
        return quantity;
    if (!sameBaseUnit(fromUnitId, toUnitId, units))
        throw StateError(QStringLiteral("数量单位维度不一致"));
    return byAmount(toAmount(*quantity, fromUnitId, units), toUnitId, units);
}

Decimal BizTagSplitLogic::feedbackBadRealAmount(const BizTagAmountConverter& amountConverter,
                                                const std::optional<QString>& defaultUnitId,
                                                const std::vector<ProcessFeedbackVo>& feedbackRecords) {
    Decimal sum;
    for (const ProcessFeedbackVo& record : feedbackRecords) {
        const std::optional<QString> unit = record.unitId ? record.unitId : defaultUnitId;
        if (!record.badNumber)
            continue;
        if (bizTagBindingBlank(unit))
            throw StateError(QStringLiteral("不良数量单位缺失"));
        sum += amountConverter(record.badNumber->abs(), unit);
    }
    return sum;
}

std::optional<Decimal> BizTagQuantityFlow::targetNumberFromSourceTags(
    const BizTagNumberConverter& byAmount, const std::vector<StockVo>& materials,
    const BizTagList& sourceTags, const std::optional<QString>& targetUnitId,
    const BizTagAmountConverter& toAmount) {
    if (sourceTags.empty() || materials.empty() || !targetUnitId)
        return std::nullopt;
    try {
        const StockVo* matched = nullptr;
        Decimal sum;
        for (const BizTagRef& tag : sourceTags) {
            if (bizTagBindingBlank(tag->nodeId))
                return std::nullopt;
            const auto it = std::find_if(materials.begin(), materials.end(),
                                         [&](const StockVo& material) { return material.id == tag->nodeId; });
            if (it == materials.end())
                return std::nullopt;
            if (matched && matched->id != it->id)
                return std::nullopt;
            if (!matched)
                matched = &*it;
            if (bizTagBindingBlank(tag->unitId))
                return std::nullopt;
            toAmount(Decimal(0), tag->unitId);
            if (tag->realAmount)
                sum += *tag->realAmount;
            else if (tag->number)
                sum += toAmount(*tag->number, tag->unitId);
            else
                return std::nullopt;
        }
        if (sum <= Decimal(0))
            return std::nullopt;
        return byAmount(sourceAmountToTargetAmount(sum, *matched), targetUnitId);
    } catch (const StateError&) {
        return std::nullopt;
    }
}

Decimal BizTagQuantityFlow::sourceAmountToTargetAmount(const Decimal& sourceRealAmount,
                                                       const StockVo& material) {
    if (material.number <= Decimal(0) || material.baseNum <= Decimal(0))
        throw StateError(QStringLiteral("材料关系基本量必须大于零"));
    return bizTagCut(sourceRealAmount * material.baseNum / material.number, 6);
}
