#include "components/desktop/product/forms/stock_correction_logic.h"

#include "components/common/product/node_operation_amounts.h"
#include "components/common/product/node_operation_receipt.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/process/node_process_vo.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_process_vo.h"
#include "model/biz/task_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/iso_date_time.h"
#include "utils/num_utils.h"

namespace {

NodeOperationAmountConverter stockCorrectionConverter(const LocalUnitBloc& units) {
    return [&units](const Decimal& quantity, const QString& unitId) {
        return units.toAmount(quantity, unitId);
    };
}

bool stockCorrectionHasText(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

std::optional<QString> stockCorrectionUnitInPlay(const StockAllocationVo& record,
                                                 const std::optional<QString>& nodeUnit) {
    return stockCorrectionHasText(record.unitId) ? record.unitId : nodeUnit;
}

stock_correction::PairRecords stockCorrectionPair(const std::optional<QString>& itemId, const StockVo& source,
                                                  const StockVo& target, const QString& outType,
                                                  const QString& inType, qint64 targetStockType) {
    stock_correction::PairRecords pair{std::make_shared<StockAllocationVo>(),
                                       std::make_shared<StockAllocationVo>()};
    pair.source->nodeId = source.id;
    pair.source->relatedNodeId = target.id;
    pair.source->belongItemId = itemId;
    pair.source->stockType = 0;
    pair.source->allocType = outType;
    pair.source->unitId = source.unitId;
    pair.target->nodeId = target.id;
    pair.target->belongItemId = itemId;
    pair.target->stockType = targetStockType;
    pair.target->allocType = inType;
    pair.target->unitId = target.unitId;
    return pair;
}

}  // namespace

namespace stock_correction {

PairRecords transferPair(const std::optional<QString>& itemId, const StockVo& source, const StockVo& target) {
    return stockCorrectionPair(itemId, source, target, QStringLiteral("CD"), QStringLiteral("RD"), 0);
}

PairRecords badReturnPair(const std::optional<QString>& itemId, const StockVo& source, const StockVo& target) {
    return stockCorrectionPair(itemId, source, target, QStringLiteral("CB"), QStringLiteral("RB"), 1);
}

PairRecords scrapPair(const std::optional<QString>& itemId, const StockVo& node) {
    return stockCorrectionPair(itemId, node, node, QStringLiteral("CB"), QStringLiteral("RB"), 1);
}

JsonObject pairBody(const StockAllocationVo& source, const StockAllocationVo& target) {
    return JsonObject{{QStringLiteral("sourceAllocation"), source.toJson()},
                      {QStringLiteral("targetAllocation"), target.toJson()}};
}

std::optional<Decimal> followingTargetNumber(const LocalUnitBloc& units, const StockAllocationVo& source,
                                             const std::optional<QString>& sourceNodeUnit,
                                             const StockAllocationVo& target,
                                             const std::optional<QString>& targetNodeUnit) {
    const Decimal base =
        units.toAmount(source.number.value_or(Decimal()), stockCorrectionUnitInPlay(source, sourceNodeUnit));
    const Decimal result = -units.byAmount(base, stockCorrectionUnitInPlay(target, targetNodeUnit));
    if (result.isZero())
        return std::nullopt;
    return result;
}

bool sameUnitTypeInPlay(const LocalUnitBloc& units, const StockAllocationVo& source,
                        const std::optional<QString>& sourceNodeUnit, const StockAllocationVo& target,
                        const std::optional<QString>& targetNodeUnit) {
    return units.compareUnitType(stockCorrectionUnitInPlay(source, sourceNodeUnit),
                                 stockCorrectionUnitInPlay(target, targetNodeUnit));
}

std::optional<NodeOperationReceipt> pairReceipt(NodeOperationType type, const StockAllocationVo& source,
                                                const StockAllocationVo& target, const LocalUnitBloc& units) {
    const NodeOperationAmountConverter convert = stockCorrectionConverter(units);
    const std::optional<Decimal> amount = canonicalNodeOperationAmount(source.number, convert, source.unitId);
    const std::optional<Decimal> targetAmount =
        canonicalNodeOperationAmount(target.number, convert, target.unitId);
    if (!stockCorrectionHasText(source.nodeId) || !stockCorrectionHasText(target.nodeId) || !amount ||
        !targetAmount)
        return std::nullopt;
    return NodeOperationReceipt(*source.nodeId, type,
                                {.targetNodeId = target.nodeId,
                                 .sourceStockType = int(source.stockType),
                                 .targetStockType = int(target.stockType),
                                 .amount = amount,
                                 .targetAmount = targetAmount});
}

ProcessFeedbackVo badReturnFeedback(const StockVo& target, const StockAllocationVo& targetRecord,
                                    const BaseProcessVo* step, const std::optional<Decimal>& wage) {
    ProcessFeedbackVo line;
    line.nodeId = target.id;
    line.sourceNodeId = target.sourceNodeId;
    line.employeId = targetRecord.employeId;
    line.number = targetRecord.number;
    line.unitId = targetRecord.unitId;
    if (!step) {
        line.teamId = target.teamId;
        line.employeTypeId = target.employeTypeId;
        line.processName = target.name;
        return line;
    }
    line.teamId = step->teamId;
    line.employeTypeId = step->employeTypeId;
    line.processName = step->name;
    line.templateId = step->templateId;
    line.baseProcessId = step->id;
    line.nodeProcessId = step->nodeProcess ? step->nodeProcess->id : std::nullopt;
    line.singlePrice = wage;
    return line;
}

QString unacceptedWageHint(const BaseProcessVo* step) {
    if (!step || !step->unacceptedUnitPrice)
        return QString();
    return NumUtils::DecimalToString(step->unacceptedUnitPrice, 6);
}

QString processLabel(const BaseProcessVo& process, const StockVo& node, bool markSubstitute) {
    QString label = stockCorrectionHasText(process.name) ? *process.name : node.name.value_or(QString());
    if (markSubstitute && stockCorrectionHasText(process.parentId))
        label += QStringLiteral("(替代)");
    return label;
}

bool isDefectStockTypeValue(const QString& value) {
    bool ok = false;
    const qint64 parsed = value.trimmed().toLongLong(&ok);
    return ok && parsed >= 1;
}

// ---- inventory ----------------------------------------------------------------------------

QString inventoryTypeLabel(const QString& allocType) {
    if (allocType == QStringLiteral("RP"))
        return QStringLiteral("盘盈");
    if (allocType == QStringLiteral("CP"))
        return QStringLiteral("盘亏");
    return allocType;
}

std::shared_ptr<StockAllocationVo> inventoryRecord(const std::optional<QString>& itemId, const QString& allocType,
                                                   const StockVo& node, const MatBatchVo* fixedBatch,
                                                   const std::optional<Decimal>& preset,
                                                   const LocalUnitBloc& units) {
    auto record = std::make_shared<StockAllocationVo>();
    record->nodeId = node.id;
    record->belongItemId = itemId;
    record->stockType = 0;
    record->allocType = allocType;
    record->unitId = node.unitId;
    applyInventoryDialogFixedBatch(*record, fixedBatch);
    if (preset && stockCorrectionHasText(node.unitId))
        record->number = units.byAmount(*preset, node.unitId);
    return record;
}

void applyInventoryDialogFixedBatch(StockAllocationVo& record, const MatBatchVo* fixedBatch) {
    if (!fixedBatch)
        return;
    record.batchId = fixedBatch->id;
    record.batchCode = fixedBatch->code;
    record.expandByBatchId.reset();
}

QString inventoryDialogFixedBatchText(const MatBatchVo& batch) {
    if (batch.isDefault || batch.id == QStringLiteral("0"))
        return QStringLiteral("#默认批次");
    const QString code = batch.code.trimmed();
    if (!code.isEmpty())
        return QStringLiteral("#") + code;
    return QStringLiteral("#") + batch.id.value_or(QString());
}

JsonObject inventoryBody(const StockAllocationVo& record, bool countMode) {
    StockAllocationVo posted = record;
    posted.expandByBatchId.reset();
    if (!countMode && record.allocType == QStringLiteral("CP") && record.number)
        posted.number = -*record.number;
    JsonObject body = posted.toJson().toObject();
    if (countMode)
        body.remove(u"allocType");
    return body;
}

std::optional<NodeOperationReceipt> inventoryReceipt(const StockAllocationVo& record, bool countMode,
                                                     const LocalUnitBloc& units) {
    const std::optional<Decimal> amount =
        canonicalNodeOperationAmount(record.number, stockCorrectionConverter(units), record.unitId);
    if (!stockCorrectionHasText(record.nodeId) || !amount)
        return std::nullopt;
    if (countMode)
        return NodeOperationReceipt(*record.nodeId, NodeOperationType::inventoryCount,
                                    {.sourceStockType = int(record.stockType), .absoluteAmount = amount});
    const NodeOperationType type = record.allocType == QStringLiteral("CP") ? NodeOperationType::inventoryLoss
                                                                           : NodeOperationType::inventoryProfit;
    return NodeOperationReceipt(*record.nodeId, type,
                                {.sourceStockType = int(record.stockType), .amount = amount});
}

Decimal inventoryBalanceOnRecord(const StockVo& node, qint64 stockType,
                                 const std::optional<std::vector<StockBatchVo>>& batches) {
    if (stockType <= 0)
        return node.stockAmount;
    Decimal sum;
    for (const StockBatchVo& batch : batches.value_or(std::vector<StockBatchVo>())) {
        if (batch.stockType == stockType)
            sum = sum + batch.amount;
    }
    return sum;
}

// ---- repair start -------------------------------------------------------------------------

std::shared_ptr<StockAllocationVo> repairStartRecord(const StockVo& node, const std::optional<QString>& itemId) {
    auto record = std::make_shared<StockAllocationVo>();
    record->nodeId = node.id;
    record->relatedNodeId = node.id;
    record->belongItemId = itemId;
    record->stockType = 1;
    record->allocType = QStringLiteral("CX");
    record->unitId = node.unitId;
    return record;
}

TaskVo repairPendingTask(const StockVo& node, const std::optional<QString>& itemId,
                         const std::optional<QString>& ownerId, const IsoDateTime& now) {
    TaskVo task;
    task.assignedToolingSet = false;
    task.assignedEmployeSet = false;
    task.assignedMachineSet = false;
    task.nodeType = node.type;
    task.nodeId = node.id;
    task.belongItemId = itemId;
    task.processTemplateId = node.processTemplateId;
    task.ownerId = ownerId;
    task.plannedStartTime = now;
    task.sts = QStringLiteral("P");
    return task;
}

void prepareRepairTask(TaskVo& pending, const BaseProcessVo* process, const StockVo& node,
                       const std::optional<QString>& employeId, const std::optional<QString>& machineId) {
    if (!process)
        return;
    TaskProcessVo line;
    line.baseProcessId = process->id;
    line.parentProcessId = process->parentId;
    line.processName = stockCorrectionHasText(process->name) ? process->name : node.name;
    line.employeTypeId = process->employeTypeId;
    line.machineTypeId = process->machineTypeId;
    pending.setAssignedEmploye(employeId);
    pending.setAssignedMachine(machineId);
    pending.processList = std::vector<TaskProcessVo>{line};
}

QString repairStartRefusal(const StockAllocationVo& record, const StockVo& node, const LocalUnitBloc& units) {
    if (record.stockType == 0)
        return QStringLiteral("请勿选择合格品进行返修");
    const Decimal amount = units.toAmount(record.number.value_or(Decimal()).abs(),
                                          stockCorrectionUnitInPlay(record, node.unitId));
    if (node.badAmount < amount)
        return QStringLiteral("当前节点没有足够可供修理的不良品");
    return QString();
}

QString repairStartPath(bool createTask) {
    return createTask ? QStringLiteral("biz/benches/w/insert_task_repair.do")
                      : QStringLiteral("biz/allocation/rew/add_repair.do");
}

std::optional<NodeOperationReceipt> repairStartReceipt(const StockAllocationVo& record,
                                                       const TaskVo* createdTask, const LocalUnitBloc& units) {
    const std::optional<Decimal> amount =
        canonicalNodeOperationAmount(record.number, stockCorrectionConverter(units), record.unitId);
    if (!stockCorrectionHasText(record.nodeId) || !amount)
        return std::nullopt;
    std::optional<NodeTaskOperation> task;
    if (createdTask) {
        NodeTaskOperation created;
        created.created = true;
        created.amount = *amount;
        created.unitId = stockCorrectionHasText(createdTask->unitId) ? createdTask->unitId : record.unitId;
        created.planTime = createdTask->planTime;
        created.supplierId = createdTask->supplierId;
        created.partnerId = createdTask->partnerId;
        created.repairTask = true;
        task = created;
    }
    return NodeOperationReceipt(
        *record.nodeId, NodeOperationType::repairStart,
        {.sourceStockType = int(record.stockType), .amount = amount, .task = task});
}

// ---- repair feedback ----------------------------------------------------------------------

std::shared_ptr<StockAllocationVo> repairFeedbackRecord(const StockVo& node, const std::optional<QString>& itemId,
                                                        const TaskVo* task) {
    auto record = std::make_shared<StockAllocationVo>();
    record->nodeId = node.id;
    record->belongItemId = itemId;
    record->taskId = task ? task->id : std::nullopt;
    record->stockType = 0;
    record->allocType = QStringLiteral("RX");
    record->unitId = node.unitId;
    return record;
}

StockConvertVo repairFeedbackConvert(const StockVo& node) {
    StockConvertVo convert;
    convert.sourceNodeId = node.id;
    convert.targetNodeId = node.id;
    convert.sourceType = 1;
    convert.unitId = node.unitId;
    convert.convertType = QStringLiteral("X");
    return convert;
}

QString repairDefaultWageText(qint64 stockTypeAfter, const BaseProcessVo* process) {
    if (stockTypeAfter != 0)
        return QString();
    Decimal wage;
    if (process && process->repairUnitPrice)
        wage = *process->repairUnitPrice;
    else if (process && process->unacceptedUnitPrice && process->unacceptedUnitPrice->isNegative())
        wage = process->unacceptedUnitPrice->abs();
    return NumUtils::DecimalToString(wage, 6, QStringLiteral("0"));
}

void takeOverRepairTask(StockAllocationVo& record, const TaskVo* task, const std::optional<QString>& openerItemId) {
    record.taskId = task ? task->id : std::nullopt;
    record.partnerId = task ? task->partnerId : std::nullopt;
    record.supplierId = task ? task->supplierId : std::nullopt;
    record.singlePrice = task ? task->singlePrice : std::nullopt;
    // Without a task the movement stays with the product the form was opened for.
    record.belongItemId = task && task->belongItemId ? task->belongItemId : openerItemId;
    if (!task)
        record.employeId.reset();
}

void prepareRepairFeedback(StockAllocationVo& record, const StockConvertVo& convert, const StockVo& node,
                           const BaseProcessVo* process, const std::optional<Decimal>& wage) {
    if (!stockCorrectionHasText(record.employeId)) {
        record.feedbackList.reset();
    } else {
        ProcessFeedbackVo line;
        line.nodeId = node.id;
        line.sourceNodeId = node.sourceNodeId;
        line.employeId = record.employeId;
        line.number = record.number;
        line.unitId = record.unitId;
        line.singlePrice = wage;
        if (process) {
            line.templateId = process->templateId;
            line.baseProcessId = process->id;
            line.nodeProcessId = process->nodeProcess ? process->nodeProcess->id : std::nullopt;
            line.teamId = process->teamId;
            line.employeTypeId = process->employeTypeId;
            line.processName = process->name;
            line.processMemo = process->memo;
        } else {
            line.teamId = node.teamId;
            line.employeTypeId = node.employeTypeId;
            line.processName = node.name;
        }
        record.feedbackList = std::vector<ProcessFeedbackVo>{line};
    }
    StockConvertVo line = convert;
    line.number = record.number ? std::optional<Decimal>(-*record.number) : std::nullopt;
    line.unitId = record.unitId;
    line.partnerId = record.partnerId;
    record.convertList = std::vector<StockConvertVo>{line};
}

std::optional<NodeOperationReceipt> repairFeedbackReceipt(const StockAllocationVo& record,
                                                          const LocalUnitBloc& units) {
    const std::optional<Decimal> amount =
        canonicalNodeOperationAmount(record.number, stockCorrectionConverter(units), record.unitId);
    if (!stockCorrectionHasText(record.nodeId) || !amount)
        return std::nullopt;
    std::optional<NodeTaskOperation> task;
    if (stockCorrectionHasText(record.taskId))
        task = NodeTaskOperation::reported(*record.taskId, *amount);
    return NodeOperationReceipt(*record.nodeId, NodeOperationType::repairFeedback,
                                {.targetStockType = int(record.stockType), .amount = amount, .task = task});
}

// ---- customer-supplied material -----------------------------------------------------------

CustomerMaterialDraft customerMaterialDraft(const StockVo& node, const std::optional<QString>& itemId) {
    CustomerMaterialDraft draft{std::make_shared<StockAllocationVo>(), std::make_shared<MatBatchVo>(QString()),
                                std::make_shared<OrderVo>()};
    draft.allocation->nodeId = node.id;
    draft.allocation->belongItemId = itemId;
    draft.allocation->stockType = 0;
    draft.allocation->allocType = QStringLiteral("ROM");
    draft.allocation->unitId = node.unitId;
    draft.batch->eventNodeId = node.id;
    draft.batch->eventItemId = itemId;
    draft.batch->code = QString();
    draft.batch->isDefault = false;
    draft.batch->negaAllow = false;
    draft.batch->withOrder = false;
    draft.batch->hasCustomerMaterialInbound = false;
    return draft;
}

bool customerMaterialBatchEligible(const MatBatchVo* batch, const std::optional<QString>& quantityUnit,
                                   const LocalUnitBloc& units) {
    return batch && !stockCorrectionHasText(batch->targetOrderId) &&
           units.compareUnitType(batch->unitId, quantityUnit);
}

void pickCustomerMaterialBatch(CustomerMaterialDraft& draft, const MatBatchVo* batch) {
    draft.allocation->batchId = batch ? batch->id : std::nullopt;
    draft.allocation->batchCode = batch ? std::optional<QString>(batch->code) : std::nullopt;
    draft.allocation->customerId = batch ? batch->targetCustomerId : std::nullopt;
    draft.batch->code = batch ? batch->code : QString();
    draft.batch->manualNo = batch ? batch->manualNo : std::nullopt;
    draft.batch->targetCustomerId = batch ? batch->targetCustomerId : std::nullopt;
    draft.batch->targetTime = batch ? batch->targetTime : std::nullopt;
    draft.batch->targetOrderId = batch ? batch->targetOrderId : std::nullopt;
}

void leaveCustomerMaterialRefill(CustomerMaterialDraft& draft, bool newBatchEligible) {
    draft.batch->code = QString();
    draft.allocation->batchId.reset();
    // A new batch must not stay tied to the earlier batch's order or code.
    draft.allocation->batchCode.reset();
    draft.batch->targetOrderId.reset();
    draft.batch->withOrder = newBatchEligible;
}

JsonObject customerMaterialBody(const CustomerMaterialDraft& draft) {
    StockAllocationVo allocation = *draft.allocation;
    allocation.allocType = QStringLiteral("ROM");
    return JsonObject{{QStringLiteral("matBatchVo"), draft.batch->toJson()},
                      {QStringLiteral("allocationVo"), allocation.toJson()},
                      {QStringLiteral("orderVo"), draft.order->toJson()}};
}

bool isCustomerMaterialSupplementBatch(const MatBatchVo& batch) {
    return batch.hasCustomerMaterialInbound;
}

}  // namespace stock_correction
