#include "components/common/tag/biz_tag_allocation_scan_coordinator.h"

#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/common/tag/nfc_card_no.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "utils/info_utils.h"

namespace {

std::optional<QString> bizTagScanNonEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? text : std::nullopt;
}

bool bizTagScanIsOutStock(const QString& status) {
    return status == QStringLiteral("STOCK_OUT") || status == QStringLiteral("OUT_STOCK");
}

}  // namespace

BizTagVo BizTagAllocationScanTarget::expectedSourceTag() const {
    BizTagVo tag;
    tag.partnerId = allocation->partnerId;
    tag.batchId = allocation->batchId;
    tag.batchCode = allocation->batchCode;
    tag.nodeId = allocation->nodeId;
    tag.shelfId = allocation->shelfId;
    tag.belongItemId = allocation->belongItemId;
    tag.nextNodeId = allocation->relatedNodeId;
    tag.defaultBatch = false;
    if (!allowedSourceStatuses.isEmpty())
        tag.tagStatusType = allowedSourceStatuses.first();
    return tag;
}

bool BizTagAllocationScanTarget::matchesTag(const BizTagVo& tag) const {
    if (!bizTagScanNonEmpty(tag.nodeId) || tag.nodeId != allocation->nodeId)
        return false;
    const auto tagBatch = bizTagScanNonEmpty(tag.batchId);
    const auto rowBatch = bizTagScanNonEmpty(allocation->batchId);
    return tagBatch == rowBatch || !rowBatch;
}

bool BizTagAllocationScanTarget::matchesSourceTag(const BizTagVo& tag) const {
    if (!matchesTag(tag))
        return false;
    if (allowedSourceStatuses.isEmpty())
        return true;
    const QString status = tag.tagStatusType.value_or(QString());
    if (status.isEmpty())
        return false;
    for (const QString& allowed : allowedSourceStatuses) {
        if (status == allowed || (bizTagScanIsOutStock(status) && bizTagScanIsOutStock(allowed)))
            return true;
    }
    return false;
}

void BizTagAllocationScanTarget::applyTagBatchIfEmpty(const BizTagVo& tag) const {
    if (!bizTagScanNonEmpty(allocation->batchId) && bizTagScanNonEmpty(tag.batchId)) {
        allocation->batchId = tag.batchId;
        allocation->batchCode = tag.batchCode;
    }
    if (!bizTagScanNonEmpty(allocation->shelfId) && bizTagScanNonEmpty(tag.shelfId))
        allocation->shelfId = tag.shelfId;
}

BizTagAllocationScanCoordinator::BizTagAllocationScanCoordinator(std::vector<BizTagAllocationScanTarget> rows,
                                                                 Options options)
    : _rows(std::move(rows)), _options(std::move(options)) {}

bool BizTagAllocationScanCoordinator::validIndex(std::optional<int> index) const {
    return index && *index >= 0 && *index < static_cast<int>(_rows.size());
}

void BizTagAllocationScanCoordinator::select(int index) {
    if (!validIndex(index))
        return;
    _options.selectedIndex = index;
    if (_options.onSelect)
        _options.onSelect(index);
}

void BizTagAllocationScanCoordinator::applyContextsBeforeSave() {
    for (const BizTagAllocationScanTarget& row : _rows) {
        row.binder->applyContextToCurrentTags();
        std::vector<BizTagVo> copies;
        for (const BizTagRef& tag : row.binder->tags())
            copies.push_back(tag->copyWith({}));
        row.allocation->tagList = std::move(copies);
    }
}

void BizTagAllocationScanCoordinator::bindToRow(int index, const BizTagRef& tag,
                                                const std::optional<BizTagVo>& reference,
                                                bool matchedAsSource) {
    BizTagBinderController& binder = *_rows[index].binder;
    if (binder.intent() == BizTagBinderIntent::readAppend && !binder.primarySourceTag()) {
        const BizTagVo& from = reference ? *reference : *tag;
        auto copy = std::make_shared<BizTagVo>();
        copy->id = from.id;
        copy->tagType = from.tagType;
        copy->tagNo = from.tagNo;
        copy->cardNo = from.cardNo;
        copy->taskId = from.taskId;
        copy->partnerId = from.partnerId;
        copy->batchId = from.batchId;
        copy->batchCode = from.batchCode;
        copy->nodeId = from.nodeId;
        copy->partName = from.partName;
        copy->shelfId = from.shelfId;
        copy->belongItemId = from.belongItemId;
        copy->nextNodeId = from.nextNodeId;
        copy->number = from.number;
        copy->unitId = from.unitId;
        copy->realAmount = from.realAmount;
        copy->sts = from.sts;
        copy->tagStatusType = from.tagStatusType;
        copy->memo = from.memo;
        copy->defaultBatch = false;
        binder.setPrimarySourceTag(copy);
    }
    if (binder.bindResolvedTag(tag) && _options.onTagBound)
        _options.onTagBound({index, matchedAsSource});
}

QCoro::Task<bool> BizTagAllocationScanCoordinator::handleScannedCard(QString text) {
    const auto cardNo = NfcCardNo::normalize(text);
    if (!cardNo) {
        if (!text.trimmed().isEmpty())
            InfoUtils::warning(QStringLiteral("卡号必须为14位十六进制字符"));
        co_return true;
    }
    if (_rows.empty())
        co_return false;
    BizTagVo request;
    request.tagType = QStringLiteral("NFC");
    request.tagNo = cardNo;
    request.cardNo = cardNo;
    request.defaultBatch = false;
    const int lookupRow = validIndex(_options.selectedIndex) ? *_options.selectedIndex : 0;
    const BizTagRef tag = co_await _rows[lookupRow].binder->fetchTag(std::move(request));
    if (!tag)
        co_return true;

    const QString key = BizTagBinderController::tagKey(tag);
    for (int i = 0; i < static_cast<int>(_rows.size()); ++i) {
        for (const BizTagRef& bound : _rows[i].binder->tags()) {
            if (BizTagBinderController::tagKey(bound) == key) {
                select(i);
                InfoUtils::warning(QStringLiteral("该卡片已经在当前表单中"));
                co_return true;
            }
        }
    }
    if (validIndex(_options.selectedIndex) && _rows[*_options.selectedIndex].binder->splitSourceTagKey()) {
        bindToRow(*_options.selectedIndex, tag, std::nullopt, false);
        co_return true;
    }
    if (_options.matchSourceTags) {
        for (int i = 0; i < static_cast<int>(_rows.size()); ++i) {
            if (_rows[i].matchesSourceTag(*tag)) {
                select(i);
                _rows[i].applyTagBatchIfEmpty(*tag);
                bindToRow(i, tag, std::nullopt, true);
                co_return true;
            }
        }
        if (_options.matchMaterialNodes && bizTagScanNonEmpty(tag->nodeId)) {
            for (int i = 0; i < static_cast<int>(_rows.size()); ++i) {
                if (_rows[i].allocation->nodeId == tag->nodeId) {
                    select(i);
                    _rows[i].applyTagBatchIfEmpty(*tag);
                    bindToRow(i, tag, _rows[i].expectedSourceTag(), false);
                    co_return true;
                }
            }
        }
        if (_options.rejectForeignCards) {
            InfoUtils::warning(QStringLiteral("该卡片不属于当前表单的物料节点"));
            co_return true;
        }
    }
    if (!validIndex(_options.selectedIndex)) {
        InfoUtils::warning(QStringLiteral("请先选择要绑定标签的领料行"));
        co_return true;
    }
    const int index = *_options.selectedIndex;
    const BizTagAllocationScanTarget& row = _rows[index];
    if (row.binder->intent() == BizTagBinderIntent::readAppend) {
        bindToRow(index, tag, row.expectedSourceTag(), false);
        co_return true;
    }
    const StockAllocationVo& allocation = *row.allocation;
    tag->nodeId = allocation.nodeId;
    tag->shelfId = allocation.shelfId;
    if (allocation.belongItemId)
        tag->belongItemId = allocation.belongItemId;
    tag->batchId = allocation.batchId;
    tag->batchCode = allocation.batchCode;
    tag->partnerId = allocation.partnerId;
    tag->nextNodeId = allocation.relatedNodeId;
    tag->number = allocation.number ? std::optional<Decimal>(allocation.number->abs()) : std::nullopt;
    if (allocation.unitId)
        tag->unitId = allocation.unitId;
    tag->realAmount.reset();
    bindToRow(index, tag, std::nullopt, false);
    co_return true;
}
