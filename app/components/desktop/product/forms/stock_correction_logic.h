#pragma once

#include "utils/decimal.h"
#include "utils/json_value.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class BaseProcessVo;
class IsoDateTime;
class LocalUnitBloc;
class MatBatchVo;
class NodeOperationReceipt;
class OrderVo;
class ProcessFeedbackVo;
class StockAllocationVo;
class StockBatchVo;
class StockConvertVo;
class StockVo;
class TaskVo;
enum class NodeOperationType;

// The records and request bodies of the stock correction forms, without widgets: the
// dialogs hand their inputs in and post what comes out.
namespace stock_correction {

// ---- pair movements (transfer, defect return, defect rollback) -----------------------------

struct PairRecords {
    std::shared_ptr<StockAllocationVo> source;
    std::shared_ptr<StockAllocationVo> target;
};

// "CD" out of the source (naming the target), "RD" into the target, both stock type 0.
PairRecords transferPair(const std::optional<QString>& itemId, const StockVo& source, const StockVo& target);
// "CB" out of the source, "RB" into the target at stock type 1.
PairRecords badReturnPair(const std::optional<QString>& itemId, const StockVo& source, const StockVo& target);
// Qualified stock of one node turned defective: "CB" names the node itself, "RB" at type 1.
PairRecords scrapPair(const std::optional<QString>& itemId, const StockVo& node);

// {"sourceAllocation": …, "targetAllocation": …}, each the record's whole JSON.
JsonObject pairBody(const StockAllocationVo& source, const StockAllocationVo& target);

// The target quantity that follows the source: the source's base amount expressed in the
// target's unit, positive; none when it comes to 0. A record without a unit counts in its
// node's unit.
std::optional<Decimal> followingTargetNumber(const LocalUnitBloc& units, const StockAllocationVo& source,
                                             const std::optional<QString>& sourceNodeUnit,
                                             const StockAllocationVo& target,
                                             const std::optional<QString>& targetNodeUnit);
// Whether the two units in play are of one unit type.
bool sameUnitTypeInPlay(const LocalUnitBloc& units, const StockAllocationVo& source,
                        const std::optional<QString>& sourceNodeUnit, const StockAllocationVo& target,
                        const std::optional<QString>& targetNodeUnit);

// The receipt of a pair movement; none without both nodes and both amounts.
std::optional<NodeOperationReceipt> pairReceipt(NodeOperationType type, const StockAllocationVo& source,
                                                const StockAllocationVo& target, const LocalUnitBloc& units);

// The processing record of a defect return at the target.
ProcessFeedbackVo badReturnFeedback(const StockVo& target, const StockAllocationVo& targetRecord,
                                    const BaseProcessVo* step, const std::optional<Decimal>& wage);
// The step's unaccepted unit price at most 6 places; empty without one.
QString unacceptedWageHint(const BaseProcessVo* step);

// A process's name, else the node's; "(替代)" after a substitute when asked.
QString processLabel(const BaseProcessVo& process, const StockVo& node, bool markSubstitute);
// Whether a stock-type dictionary value is a defect state (a whole number of 1 or more).
bool isDefectStockTypeValue(const QString& value);

// ---- inventory ----------------------------------------------------------------------------

// "盘盈" for "RP", "盘亏" for "CP".
QString inventoryTypeLabel(const QString& allocType);
std::shared_ptr<StockAllocationVo> inventoryRecord(const std::optional<QString>& itemId, const QString& allocType,
                                                   const StockVo& node, const MatBatchVo* fixedBatch,
                                                   const std::optional<Decimal>& preset,
                                                   const LocalUnitBloc& units);
void applyInventoryDialogFixedBatch(StockAllocationVo& record, const MatBatchVo* fixedBatch);
// "#默认批次", "#" + code, "#" + id.
QString inventoryDialogFixedBatchText(const MatBatchVo& batch);
// The record's JSON as posted: count mode without `allocType`; a loss negated.
JsonObject inventoryBody(const StockAllocationVo& record, bool countMode);
std::optional<NodeOperationReceipt> inventoryReceipt(const StockAllocationVo& record, bool countMode,
                                                     const LocalUnitBloc& units);
// The balance the count starts from: the defect batches of the type, else the node's stock.
Decimal inventoryBalanceOnRecord(const StockVo& node, qint64 stockType,
                                 const std::optional<std::vector<StockBatchVo>>& batches);

// ---- repair start -------------------------------------------------------------------------

std::shared_ptr<StockAllocationVo> repairStartRecord(const StockVo& node, const std::optional<QString>& itemId);
TaskVo repairPendingTask(const StockVo& node, const std::optional<QString>& itemId,
                         const std::optional<QString>& ownerId, const IsoDateTime& now);
// The process line and the assignment keys of the task about to be created.
void prepareRepairTask(TaskVo& pending, const BaseProcessVo* process, const StockVo& node,
                       const std::optional<QString>& employeId, const std::optional<QString>& machineId);
// The refusal of a repair start, or a null text.
QString repairStartRefusal(const StockAllocationVo& record, const StockVo& node, const LocalUnitBloc& units);
QString repairStartPath(bool createTask);
std::optional<NodeOperationReceipt> repairStartReceipt(const StockAllocationVo& record,
                                                       const TaskVo* createdTask, const LocalUnitBloc& units);

// ---- repair feedback ----------------------------------------------------------------------

std::shared_ptr<StockAllocationVo> repairFeedbackRecord(const StockVo& node, const std::optional<QString>& itemId,
                                                        const TaskVo* task);
StockConvertVo repairFeedbackConvert(const StockVo& node);
QString repairDefaultWageText(qint64 stockTypeAfter, const BaseProcessVo* process);
// Copies the task's keys; without a task the opener's item stays.
void takeOverRepairTask(StockAllocationVo& record, const TaskVo* task, const std::optional<QString>& openerItemId);
// The feedback line and the conversion line, as posted.
void prepareRepairFeedback(StockAllocationVo& record, const StockConvertVo& convert, const StockVo& node,
                           const BaseProcessVo* process, const std::optional<Decimal>& wage);
std::optional<NodeOperationReceipt> repairFeedbackReceipt(const StockAllocationVo& record,
                                                          const LocalUnitBloc& units);

// ---- customer-supplied material -----------------------------------------------------------

struct CustomerMaterialDraft {
    std::shared_ptr<StockAllocationVo> allocation;
    std::shared_ptr<MatBatchVo> batch;
    std::shared_ptr<OrderVo> order;
};
CustomerMaterialDraft customerMaterialDraft(const StockVo& node, const std::optional<QString>& itemId);
// A picked batch may carry an order when it has none yet and its unit is of the quantity's type.
bool customerMaterialBatchEligible(const MatBatchVo* batch, const std::optional<QString>& quantityUnit,
                                   const LocalUnitBloc& units);
// A picked earlier batch (none clears it) written into the draft.
void pickCustomerMaterialBatch(CustomerMaterialDraft& draft, const MatBatchVo* batch);
// Leaving refill mode: the batch and everything that tied it to an earlier order go.
void leaveCustomerMaterialRefill(CustomerMaterialDraft& draft, bool newBatchEligible);
JsonObject customerMaterialBody(const CustomerMaterialDraft& draft);
bool isCustomerMaterialSupplementBatch(const MatBatchVo& batch);

}  // namespace stock_correction
