#include "components/desktop/product/forms/flow_form_steps.h"

#include "model/biz/biz_tag_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/errors.h"

namespace {

bool flowFormStepsHasText(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

Decimal flowFormStepsCut(const Decimal& value, int places) {
    return value.hasFiniteExpansion() ? value : value.truncate(places);
}

}  // namespace

void FlowFormSteps::takeOverTask(StockAllocationVo& record, const TaskVo* task,
                                 const FlowFormTaskTakeover& copy) {
    record.taskId = task ? task->id : std::nullopt;
    record.partnerId = task ? task->partnerId : std::nullopt;
    record.supplierId = task ? task->supplierId : std::nullopt;
    record.singlePrice = task ? task->singlePrice : std::nullopt;
    if (copy.copyEmployee)
        record.employeId = task ? task->employeId : std::nullopt;
    if (copy.touchPricingUnit)
        record.pricingUnitId = task && task->pricingUnitId ? task->pricingUnitId : record.unitId;
    if (!copy.openedWithItem)
        record.belongItemId = task ? task->belongItemId : std::nullopt;
}

BizTagBindingContext FlowFormSteps::taskContext(const StockAllocationVo& record,
                                                const std::optional<QString>& nodeId,
                                                const LocalUnitBloc& units, bool forceUnit) {
    BizTagBindingContext context;
    context.taskId = record.taskId;
    context.partnerId = record.partnerId;
    context.nodeId = nodeId;
    context.shelfId = record.shelfId;
    context.belongItemId = record.belongItemId;
    context.batchId = record.batchId;
    context.batchCode = record.batchCode;
    context.unitId = record.unitId;
    context.sts = QStringLiteral("Y");
    context.tagStatusType = QStringLiteral("STOCK");
    context.amountConverter = [&units](const Decimal& quantity, const std::optional<QString>& unitId) {
        return units.toAmount(quantity, unitId);
    };
    context.forceUnit = forceUnit;
    return context;
}

void FlowFormSteps::applyTaskContextToTags(StockAllocationVo& record, const std::optional<QString>& nodeId,
                                           const LocalUnitBloc& units, bool forceUnit) {
    if (!record.tagList)
        return;
    const BizTagBindingContext context = taskContext(record, nodeId, units, forceUnit);
    for (BizTagVo& tag : *record.tagList)
        BizTagBindingLogic::applyContext(tag, context);
}

bool FlowFormSteps::applyReadableTagTotal(StockAllocationVo& record, const BizTagList& tags,
                                          const std::optional<QString>& nodeUnitId,
                                          const LocalUnitBloc& units, FlowFormTagTotal copy) {
    if (tags.empty())
        return false;
    const BizTagUnitTypeMatcher matcher = [&units](const std::optional<QString>& a,
                                                   const std::optional<QString>& b) {
        return units.compareUnitType(a, b);
    };
    if (BizTagBindingLogic::hasAnyUnitTypeMismatch(tags, record.unitId, matcher))
        return false;
    const Decimal sum = sumTagsInUnit(tags, record.unitId, units);
    if (sum <= Decimal(0))
        return false;
    if (copy == FlowFormTagTotal::StockOut) {
        record.number = -sum;
        return true;
    }
    record.number = sum;
    try {
        record.realAmount = units.toAmount(sum, record.unitId ? record.unitId : nodeUnitId);
    } catch (const StateError&) {
        record.realAmount.reset();
    }
    return true;
}

Decimal FlowFormSteps::sumTagsInUnit(const BizTagList& tags, const std::optional<QString>& unitId,
                                     const LocalUnitBloc& units) {
    if (!flowFormStepsHasText(unitId))
        return BizTagBindingLogic::sumNumber(tags);
    // Tags of one unit type may still be read in different units (盒 and 个).
    Decimal base;
    try {
        for (const BizTagRef& tag : tags) {
            if (tag && tag->number)
                base += units.toAmount(*tag->number, flowFormStepsHasText(tag->unitId) ? tag->unitId : unitId);
        }
        return units.byAmount(base, unitId, 4);
    } catch (const StateError&) {
        return BizTagBindingLogic::sumNumber(tags);
    }
}

void FlowFormSteps::refreshRealAmount(StockAllocationVo& record, const LocalUnitBloc& units) {
    if (!record.realAmount)
        return;
    record.realAmount.reset();
    if (!record.number || !flowFormStepsHasText(record.unitId))
        return;
    try {
        record.realAmount = units.toAmount(*record.number, record.unitId);
    } catch (const StateError&) {
        record.realAmount.reset();
    }
}

QString FlowFormSteps::allocTypeTitle(const QString& allocType) {
    static const std::pair<const char16_t*, const char16_t*> titles[] = {
        {u"RG", u"采购入库"},  {u"CGT", u"采购退货"}, {u"RW", u"委外入库"},  {u"CWT", u"委外退回"},
        {u"CS", u"生产出料"},  {u"RST", u"生产退料"}, {u"CW", u"委外发料"},  {u"RWT", u"委外退料"},
        {u"RS", u"生产报工"},  {u"CST", u"生产退回"},
    };
    for (const auto& [type, title] : titles) {
        if (allocType == QStringView(type))
            return QString::fromUtf16(title);
    }
    return allocType;
}

bool FlowFormSteps::shouldAskWithoutTask(bool returnMode, bool fixedTask, const StockAllocationVo& record,
                                         int taskCount) {
    return !returnMode && !fixedTask && !flowFormStepsHasText(record.taskId) && taskCount > 0;
}

std::optional<Decimal> FlowFormSteps::materialQuantity(const Decimal& productBaseAmount,
                                                       const StockVo& material, const Decimal& unitFactor) {
    // A relation of 0 would divide by zero; such a material consumes nothing we can state.
    if (material.baseNum.isZero() || unitFactor.isZero())
        return std::nullopt;
    Decimal quantity = flowFormStepsCut(productBaseAmount * material.number / material.baseNum, 6);
    if (unitFactor != Decimal(1))
        quantity = flowFormStepsCut(quantity / unitFactor, 4);
    return quantity;
}

void FlowFormSteps::changeNumber(StockAllocationVo& record,
                                 const std::vector<std::shared_ptr<StockVo>>& materials,
                                 const std::optional<QString>& nodeUnitId, const LocalUnitBloc& units) {
    if (!record.convertList || record.convertList->empty())
        return;
    const Decimal base =
        units.toAmount(record.number.value_or(Decimal(0)), record.unitId ? record.unitId : nodeUnitId);
    auto& rows = *record.convertList;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!record.number || i >= materials.size() || !materials[i]) {
            rows[i].number.reset();
            continue;
        }
        const std::optional<Decimal> q =
            materialQuantity(base, *materials[i], units.getUnitQuantity(rows[i].unitId));
        rows[i].number = q && !q->isZero() ? std::optional<Decimal>(-*q) : std::nullopt;
    }
}

QString FlowFormSteps::processKey(const ProcessFeedbackVo& row, int position) {
    if (flowFormStepsHasText(row.processParentId))
        return *row.processParentId;
    if (flowFormStepsHasText(row.baseProcessId))
        return *row.baseProcessId;
    if (flowFormStepsHasText(row.nodeProcessId))
        return *row.nodeProcessId;
    return QString::number(position);
}

FlowFormRedraw FlowFormSteps::balanceQuantity(std::vector<ProcessFeedbackVo>& rows, int index,
                                              const std::optional<Decimal>& value, bool groupChosen,
                                              const std::optional<Decimal>& reportNumber,
                                              FlowFormBalanceCopy copy) {
    const bool card = copy == FlowFormBalanceCopy::ProcessCard;
    if (index < 0 || index >= static_cast<int>(rows.size()))
        return FlowFormRedraw::None;
    ProcessFeedbackVo& edited = rows[static_cast<size_t>(index)];
    const Decimal zero(0);
    if (groupChosen) {
        edited.number = value;
        return card ? FlowFormRedraw::SheetAndCard : FlowFormRedraw::None;
    }
    if (!reportNumber || *reportNumber <= zero) {
        if (!card)
            return FlowFormRedraw::None;
        edited.number = value.value_or(zero);
        return FlowFormRedraw::SheetAndCard;
    }
    const Decimal old = edited.number.value_or(zero);
    Decimal next = value && *value > zero ? *value : zero;
    const Decimal delta = next - old;
    if (delta.isZero())
        return FlowFormRedraw::None;

    const QString key = processKey(edited, index);
    std::vector<size_t> siblings;
    std::optional<size_t> mainRow;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (processKey(rows[i], static_cast<int>(i)) != key)
            continue;
        if (!flowFormStepsHasText(rows[i].processParentId))
            mainRow = i;
        if (i != static_cast<size_t>(index))
            siblings.push_back(i);
    }
    if (mainRow && *mainRow != static_cast<size_t>(index)) {
        std::erase(siblings, *mainRow);
        siblings.insert(siblings.begin(), *mainRow);
    }

    if (siblings.empty()) {
        edited.number = std::min(next, *reportNumber);
        return card ? FlowFormRedraw::Card : FlowFormRedraw::Form;
    }
    if (delta > zero) {
        Decimal remaining = delta;
        for (size_t i : siblings) {
            if (remaining <= zero)
                break;
            const Decimal quantity = rows[i].number.value_or(zero);
            if (quantity <= zero)
                continue;
            if (quantity >= remaining) {
                rows[i].number = quantity - remaining;
                remaining = zero;
            } else {
                remaining -= quantity;
                rows[i].number = zero;
            }
        }
        if (remaining > zero)
            next -= remaining;
    } else {
        ProcessFeedbackVo& first = rows[siblings.front()];
        first.number = first.number.value_or(zero) + delta.abs();
    }
    edited.number = next;
    return card ? FlowFormRedraw::SheetAndCard : FlowFormRedraw::Form;
}
