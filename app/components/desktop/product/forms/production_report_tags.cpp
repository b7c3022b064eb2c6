#include "components/desktop/product/forms/production_report_tags.h"

#include "components/common/tag/biz_tag_binder_controller.h"
#include "components/desktop/product/forms/production_report_logic.h"
#include "model/biz/biz_tag_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"

namespace {

bool productionReportTagsHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

}  // namespace

ProductionReportSourceTags::ProductionReportSourceTags(Form form) : _form(std::move(form)) {}

BizTagVo ProductionReportSourceTags::primaryTagOf(const BizTagVo& tag) {
    BizTagVo copy;
    copy.id = tag.id;
    copy.tagType = tag.tagType;
    copy.tagNo = tag.tagNo;
    copy.cardNo = tag.cardNo;
    copy.taskId = tag.taskId;
    copy.batchId = tag.batchId;
    copy.batchCode = tag.batchCode;
    copy.nodeId = tag.nodeId;
    copy.partName = tag.partName;
    copy.shelfId = tag.shelfId;
    copy.belongItemId = tag.belongItemId;
    copy.nextNodeId = tag.nextNodeId;
    copy.number = tag.number;
    copy.unitId = tag.unitId;
    copy.realAmount = tag.realAmount;
    copy.sts = tag.sts;
    copy.tagStatusType = tag.tagStatusType;
    copy.memo = tag.memo;
    copy.defaultBatch = false;
    return copy;
}

std::optional<QString> ProductionReportSourceTags::reportUnit(const StockAllocationVo& record) const {
    if (record.unitId)
        return record.unitId;
    return _form.node ? _form.node->unitId : std::nullopt;
}

void ProductionReportSourceTags::remember(const BizTagList& tags) {
    for (const BizTagRef& tag : tags) {
        if (!tag)
            continue;
        const QString key = BizTagBinderController::tagKey(tag);
        if (_remembered.contains(key))
            continue;
        const BizTagRef first = _form.firstRead ? _form.firstRead(key) : nullptr;
        _remembered.insert(key, first ? *first : *tag);
    }
}

BizTagList ProductionReportSourceTags::readableOf(const BizTagList& tags) const {
    BizTagList readable;
    for (const BizTagRef& tag : tags) {
        if (tag && (!_form.readable || _form.readable(tag)))
            readable.push_back(tag);
    }
    return readable;
}

std::optional<Decimal> ProductionReportSourceTags::sameUnitTotal(const StockAllocationVo& record,
                                                                 const BizTagList& tags) const {
    const LocalUnitBloc& units = *_form.units;
    const BizTagUnitTypeMatcher sameBase = [&units](const std::optional<QString>& a,
                                                    const std::optional<QString>& b) {
        return BizTagSplitLogic::sameBaseUnit(a, b, units);
    };
    if (BizTagBindingLogic::hasAnyUnitTypeMismatch(tags, record.unitId, sameBase))
        return std::nullopt;
    // Tags may count in different units of one chain (箱 and 个): add base amounts.
    try {
        const std::optional<QString> unit = reportUnit(record);
        Decimal amount;
        for (const BizTagRef& tag : tags) {
            if (!tag->number)
                continue;
            amount += BizTagSplitLogic::toAmount(*tag->number, tag->unitId ? tag->unitId : unit, units);
        }
        return BizTagSplitLogic::byAmount(amount, unit, units);
    } catch (const StateError&) {
        return std::nullopt;
    }
}

void ProductionReportSourceTags::takePresetTags(StockAllocationVo& record, const BizTagList& presetTags) {
    if (presetTags.empty())
        return;
    if (!productionReportTagsHasText(record.taskId)) {
        for (const BizTagRef& tag : presetTags) {
            if (tag && productionReportTagsHasText(tag->taskId)) {
                record.taskId = tag->taskId;
                break;
            }
        }
    }
    const BizTagList tags = BizTagBindingLogic::copyTagsForBinding(presetTags);
    remember(tags);
    if (const std::optional<Decimal> sum = sameUnitTotal(record, tags); sum && *sum > Decimal(0))
        record.number = sum;

    const LocalUnitBloc& units = *_form.units;
    BizTagBindingContext context;
    context.taskId = record.taskId;
    context.nodeId = _form.node ? _form.node->id : std::nullopt;
    context.shelfId = record.shelfId;
    context.belongItemId = record.belongItemId;
    context.unitId = record.unitId;
    context.sts = QStringLiteral("Y");
    context.tagStatusType = QStringLiteral("STOCK");
    context.amountConverter = [&units](const Decimal& quantity, const std::optional<QString>& unitId) {
        return BizTagSplitLogic::toAmount(quantity, unitId, units);
    };
    BizTagBindingLogic::applyContextToAll(tags, context);
    std::vector<BizTagVo> values;
    for (const BizTagRef& tag : tags)
        values.push_back(*tag);
    record.tagList = std::move(values);
}

void ProductionReportSourceTags::spread(const StockAllocationVo& record, const BizTagList& tags,
                                        const Decimal& total) const {
    const std::optional<QString> unit = reportUnit(record);
    if (!productionReportTagsHasText(unit) || tags.empty())
        return;
    const LocalUnitBloc& units = *_form.units;
    BizTagBindingLogic::splitEvenly(
        tags, total,
        [&units](const Decimal& quantity, const std::optional<QString>& unitId) -> std::optional<Decimal> {
            return units.normalizeBizTagQuantity(quantity, unitId);
        },
        unit,
        [&units](const Decimal& quantity, const std::optional<QString>& unitId) {
            return BizTagSplitLogic::toAmount(quantity, unitId, units);
        },
        true);
}

void ProductionReportSourceTags::setTarget(StockAllocationVo& record, const BizTagList& tags,
                                           const Decimal& target) const {
    const LocalUnitBloc& units = *_form.units;
    record.number = target;
    try {
        record.realAmount = units.toAmount(target, reportUnit(record));
    } catch (const StateError&) {
        record.realAmount.reset();
    }
    spread(record, tags, target);
    // The record travels with copies: bring the spread shares into them.
    if (record.tagList) {
        for (BizTagVo& value : *record.tagList) {
            const QString key = BizTagBinderController::tagKey(std::make_shared<BizTagVo>(value));
            for (const BizTagRef& tag : tags) {
                if (BizTagBinderController::tagKey(tag) == key)
                    value = *tag;
            }
        }
    }
    ProductionReportLogic::changeNumber(record, _form.materials,
                                        _form.node ? _form.node->unitId : std::nullopt, units);
}

bool ProductionReportSourceTags::takeReportTarget(StockAllocationVo& record, const BizTagList& tags) {
    remember(tags);
    const BizTagList readable = readableOf(tags);
    if (readable.empty())
        return false;
    BizTagList sources;
    for (const BizTagRef& tag : readable) {
        const auto it = _remembered.constFind(BizTagBinderController::tagKey(tag));
        sources.push_back(it != _remembered.constEnd() ? std::make_shared<BizTagVo>(*it) : tag);
    }
    std::vector<StockVo> materials;
    for (const std::shared_ptr<StockVo>& material : _form.materials) {
        if (material)
            materials.push_back(*material);
    }
    const LocalUnitBloc& units = *_form.units;
    const std::optional<Decimal> target = BizTagQuantityFlow::targetNumberFromSourceTags(
        [&units](const Decimal& amount, const std::optional<QString>& unitId) {
            return BizTagSplitLogic::byAmount(amount, unitId, units);
        },
        materials, sources, reportUnit(record),
        [&units](const Decimal& quantity, const std::optional<QString>& unitId) {
            return BizTagSplitLogic::toAmount(quantity, unitId, units);
        });
    if (!target || *target <= Decimal(0))
        return false;
    setTarget(record, readable, *target);
    return true;
}

bool ProductionReportSourceTags::takeTaskTagTotal(StockAllocationVo& record, const BizTagList& tags) {
    remember(tags);
    const BizTagList readable = readableOf(tags);
    if (readable.empty())
        return false;
    const auto first = _remembered.constFind(BizTagBinderController::tagKey(readable.front()));
    const std::optional<QString> kind =
        first != _remembered.constEnd() ? first->tagStatusType : readable.front()->tagStatusType;
    if (kind != QStringLiteral("TASK"))
        return false;
    const std::optional<Decimal> sum = sameUnitTotal(record, readable);
    if (!sum || *sum <= Decimal(0))
        return false;
    setTarget(record, readable, *sum);
    return true;
}

bool ProductionReportSourceTags::tagAppended(StockAllocationVo& record, const BizTagList& tags) {
    return takeReportTarget(record, tags) || takeTaskTagTotal(record, tags);
}

std::optional<QString> ProductionReportSourceTags::tagsChanged(StockAllocationVo& record,
                                                               const BizTagList& tags) {
    std::optional<QString> taskId;
    for (const BizTagRef& tag : tags) {
        if (tag && productionReportTagsHasText(tag->taskId)) {
            taskId = tag->taskId;
            break;
        }
    }
    remember(tags);
    std::vector<BizTagVo> values;
    for (const BizTagRef& tag : tags) {
        if (tag)
            values.push_back(*tag);
    }
    record.tagList = std::move(values);
    if (!taskId || taskId == record.taskId)
        return std::nullopt;
    record.taskId = taskId;
    return taskId;
}

std::vector<BizTagVo> ProductionReportSourceTags::labelCopies(const StockAllocationVo& record,
                                                              const BizTagList& tags) {
    std::vector<BizTagVo> copies;
    for (const BizTagRef& tag : tags) {
        if (!tag)
            continue;
        BizTagVo copy = *tag;
        copy.batchId = record.batchId ? record.batchId : tag->batchId;
        copy.batchCode = record.batchCode ? record.batchCode : tag->batchCode;
        copy.unitId = tag->unitId ? tag->unitId : record.unitId;
        copies.push_back(std::move(copy));
    }
    return copies;
}
