#include "components/common/tag/biz_tag_binder_controller.h"

#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <algorithm>
#include <memory>

namespace {

BizTagRef bizTagSplitCopy(const BizTagRef& tag) {
    return tag ? std::make_shared<BizTagVo>(tag->copyWith({})) : nullptr;
}

bool bizTagSplitBlank(const std::optional<QString>& text) {
    return !text || text->isEmpty();
}

// Empty and absent ids mean the same.
std::optional<QString> bizTagSplitId(const std::optional<QString>& text) {
    return bizTagSplitBlank(text) ? std::nullopt : text;
}

Decimal bizTagSplitAtLeastZero(const Decimal& value) {
    return value.isNegative() ? Decimal(0) : value;
}

}  // namespace

BizTagRef BizTagBinderController::splitSourceTag() const {
    return bizTagSplitCopy(_splitSourceTag);
}

bool BizTagBinderController::startSplit() {
    if (splitting())
        return true;
    if (_tags.size() != 1) {
        InfoUtils::warning(QStringLiteral("拆分需要且只能选择一张来源标签"));
        return false;
    }
    const BizTagRef single = _tags.front();
    const QString key = tagKey(single);
    BizTagRef source;
    if (_primarySourceTag && tagKey(_primarySourceTag) == key)
        source = bizTagSplitCopy(_primarySourceTag);
    else if (const BizTagRef resolved = _resolvedTags.value(key))
        source = bizTagSplitCopy(resolved);
    else
        source = bizTagSplitCopy(single);
    if (bizTagSplitBlank(source->id)) {
        InfoUtils::warning(QStringLiteral("来源标签缺少ID，无法拆分"));
        return false;
    }
    const bool stockLike = source->tagStatusType == QStringLiteral("STOCK") ||
                           BizTagStatusType::isOutStock(source->tagStatusType);
    if (bizTagSplitBlank(source->nodeId) || !source->number || bizTagSplitBlank(source->unitId) ||
        !stockLike) {
        InfoUtils::warning(QStringLiteral("来源标签必须为准确库存或已领物料"));
        return false;
    }
    _selectedSplitMaterialIndex.reset();
    _splitSourceTag = source;
    _splitOriginalTag = bizTagSplitCopy(single);
    _tags = {};
    _primarySourceTag = bizTagSplitCopy(source);
    _overwriteWarnings.remove(key);
    _acknowledgedReinputKeys.remove(key);
    notifyValueChanged();
    return true;
}

bool BizTagBinderController::cancelSplit() {
    if (!splitting())
        return true;
    if (!_tags.empty()) {
        InfoUtils::warning(QStringLiteral("请先移除拆分后绑定的标签，再取消拆分"));
        return false;
    }
    const BizTagRef source = _splitSourceTag;
    const BizTagRef original = _splitOriginalTag;
    _splitSourceTag.reset();
    _splitOriginalTag.reset();
    _tags = {bizTagSplitCopy(original)};
    _primarySourceTag = bizTagSplitCopy(source);
    notifyValueChanged();
    return true;
}

bool BizTagBinderController::matchesSplitMaterial(const BizTagVo& source,
                                                  const StockConvertVo& material) const {
    if (material.sourceType != 0 || material.convertType != QStringLiteral("S"))
        return false;
    if (material.sourceNodeId != source.nodeId || material.targetNodeId != _context.nodeId)
        return false;
    if (bizTagSplitId(material.batchId) != bizTagSplitId(source.batchId))
        return false;
    const QString mode = _callbacks.splitMaterialMode.value_or(QString());
    if (mode == QStringLiteral("S")) {
        return source.tagStatusType == QStringLiteral("STOCK") && bizTagSplitBlank(source.partnerId) &&
               bizTagSplitBlank(material.partnerId);
    }
    if (mode == QStringLiteral("D")) {
        const auto contextPartner = bizTagSplitId(_context.partnerId);
        return BizTagStatusType::isOutStock(source.tagStatusType) && source.nextNodeId == _context.nodeId &&
               bizTagSplitId(source.partnerId) == contextPartner &&
               (!material.partnerId || bizTagSplitId(material.partnerId) == contextPartner);
    }
    return false;
}

std::vector<int> BizTagBinderController::splitMatchingMaterialIndices() const {
    std::vector<int> indices;
    if (!splitting() || !_callbacks.splitMaterials)
        return indices;
    const auto& materials = *_callbacks.splitMaterials;
    for (std::size_t i = 0; i < materials.size(); ++i) {
        if (matchesSplitMaterial(*_splitSourceTag, materials[i]))
            indices.push_back(static_cast<int>(i));
    }
    return indices;
}

std::optional<int> BizTagBinderController::splitMaterialIndex() const {
    const std::vector<int> matching = splitMatchingMaterialIndices();
    if (_selectedSplitMaterialIndex) {
        // A choice that no longer matches is dropped, not replaced by another material.
        if (std::find(matching.begin(), matching.end(), *_selectedSplitMaterialIndex) != matching.end())
            return _selectedSplitMaterialIndex;
        return std::nullopt;
    }
    return matching.size() == 1 ? std::optional<int>(matching.front()) : std::nullopt;
}

void BizTagBinderController::selectSplitMaterial(int index) {
    const std::vector<int> matching = splitMatchingMaterialIndices();
    if (std::find(matching.begin(), matching.end(), index) != matching.end())
        _selectedSplitMaterialIndex = index;
    notifyListeners();
}

const StockConvertVo* BizTagBinderController::chosenSplitMaterial() const {
    const auto index = splitMaterialIndex();
    return index ? &_callbacks.splitMaterials->at(static_cast<std::size_t>(*index)) : nullptr;
}

std::optional<Decimal> BizTagBinderController::splitConsumeNumber() const {
    if (!_callbacks.splitMaterials)
        return _callbacks.presetSplitConsumeNumber;
    const StockConvertVo* material = chosenSplitMaterial();
    if (!material || !material->number)
        return std::nullopt;
    return material->number->abs();
}

std::optional<QString> BizTagBinderController::splitConsumeUnitId() const {
    if (!_callbacks.splitMaterials)
        return _callbacks.presetSplitConsumeUnitId;
    const StockConvertVo* material = chosenSplitMaterial();
    return material ? material->unitId : std::nullopt;
}

std::optional<Decimal> BizTagBinderController::splitConsumeRealAmount() const {
    if (!_callbacks.splitMaterials)
        return _callbacks.presetSplitConsumeRealAmount;
    const StockConvertVo* material = chosenSplitMaterial();
    // Only a consumption line (not above zero) in a unit comparable with the source's counts.
    if (!material || !material->number || material->number->signum() > 0 || !material->unitId ||
        !_context.amountConverter || !_context.unitTypeMatcher ||
        !_context.unitTypeMatcher(_splitSourceTag->unitId, material->unitId))
        return std::nullopt;
    try {
        return _context.amountConverter(material->number->abs(), material->unitId);
    } catch (const StateError&) {
        return std::nullopt;
    }
}

Decimal BizTagBinderController::splitSourceExpectedRealAmount() const {
    if (!splitting())
        return Decimal(0);
    const BizTagVo& source = *_splitSourceTag;
    if (source.realAmount)
        return *source.realAmount;
    if (!source.number || !source.unitId || !_context.amountConverter)
        return Decimal(0);
    try {
        return _context.amountConverter(*source.number, source.unitId);
    } catch (const StateError&) {
        return Decimal(0);
    }
}

Decimal BizTagBinderController::splitSourceRemainingRealAmount() const {
    return bizTagSplitAtLeastZero(splitSourceExpectedRealAmount() -
                                  splitConsumeRealAmount().value_or(Decimal(0)));
}

Decimal BizTagBinderController::splitSourceExcessRealAmount() const {
    return bizTagSplitAtLeastZero(splitConsumeRealAmount().value_or(Decimal(0)) -
                                  splitSourceExpectedRealAmount());
}

std::optional<Decimal> BizTagBinderController::splitNumberInSourceUnit(const Decimal& realAmount) const {
    if (!splitting() || bizTagSplitBlank(_splitSourceTag->unitId) || !_numberConverter)
        return std::nullopt;
    try {
        return _numberConverter(realAmount, _splitSourceTag->unitId);
    } catch (const StateError&) {
        return std::nullopt;
    }
}

std::optional<Decimal> BizTagBinderController::splitSourceRemainingNumber() const {
    return splitNumberInSourceUnit(splitSourceRemainingRealAmount());
}

std::optional<Decimal> BizTagBinderController::splitSourceExcessNumber() const {
    return splitNumberInSourceUnit(splitSourceExcessRealAmount());
}

std::optional<BizTagSplitVo> BizTagBinderController::buildTagSplit() const {
    if (!splitting())
        return std::nullopt;
    const BizTagVo& source = *_splitSourceTag;
    const auto consumeNumber = splitConsumeNumber();
    const auto consumeUnitId = splitConsumeUnitId();
    const auto consumeRealAmount = splitConsumeRealAmount();
    if (bizTagSplitBlank(source.id) || !source.number || bizTagSplitBlank(source.unitId) || !consumeNumber ||
        bizTagSplitBlank(consumeUnitId) || !consumeRealAmount || !_numberConverter ||
        !_context.amountConverter)
        return std::nullopt;
    try {
        // A stored amount that no longer gives back the tag's quantity means the unit chain
        // changed since the tag was written: its split would move the wrong quantity.
        if (source.realAmount &&
            _numberConverter(*source.realAmount, source.unitId).round(source.number->scale()) !=
                *source.number)
            return std::nullopt;
        BizTagSplitVo split;
        split.sourceTagId = *source.id;
        if (const auto index = splitMaterialIndex())
            split.materialIndex = *index;
        split.expectedNumber = *source.number;
        split.expectedUnitId = *source.unitId;
        split.expectedRealAmount =
            source.realAmount ? *source.realAmount : _context.amountConverter(*source.number, source.unitId);
        split.consumeNumber = *consumeNumber;
        split.consumeUnitId = *consumeUnitId;
        split.consumeRealAmount = *consumeRealAmount;
        const Decimal remaining = bizTagSplitAtLeastZero(split.expectedRealAmount - *consumeRealAmount);
        const Decimal excess = bizTagSplitAtLeastZero(*consumeRealAmount - split.expectedRealAmount);
        split.remainingNumber = _numberConverter(remaining, source.unitId);
        split.remainingRealAmount = remaining;
        split.excessNumber = _numberConverter(excess, consumeUnitId);
        split.excessRealAmount = excess;
        return split;
    } catch (const StateError&) {
        return std::nullopt;
    }
}

std::optional<QString> BizTagSplitLogic::prepareAllocationSplits(
    std::vector<StockAllocationVo>& rows, const std::vector<BizTagBinderController*>& binders, bool splitOn) {
    if (!splitOn) {
        for (StockAllocationVo& row : rows)
            row.tagSplit.reset();
        return std::nullopt;
    }
    if (rows.size() != binders.size())
        return QStringLiteral("标签拆分控制器数量与领料明细不一致");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BizTagBinderController* binder = binders[i];
        if (!binder || !binder->isSplitting()) {
            rows[i].tagSplit.reset();
            continue;
        }
        const auto split = binder->buildTagSplit();
        if (!split)
            return QStringLiteral("第 ") + QString::number(i + 1) +
                   QStringLiteral(" 行标签拆分数据不完整，请检查数量和单位");
        rows[i].tagSplit = std::make_shared<BizTagSplitVo>(*split);
    }
    return std::nullopt;
}
