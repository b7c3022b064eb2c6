#pragma once

#include "components/common/tag/biz_tag_binding_logic.h"
#include "utils/decimal.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class LocalUnitBloc;
class ProcessFeedbackVo;
class StockAllocationVo;
class StockVo;
class TaskVo;

// How one form's copy of the task takeover differs.
struct FlowFormTaskTakeover {
    bool openedWithItem = false;   // the form keeps the item it was opened with
    bool copyEmployee = false;     // outsourcing and the production report
    bool touchPricingUnit = true;  // the production report leaves it alone
};

// How one form's copy of the readable tag total differs.
enum class FlowFormTagTotal {
    Stock,     // number and base amount from the sum
    StockOut,  // number negated, base amount untouched
};

// Where the balancing of one process's qualified counts runs.
enum class FlowFormBalanceCopy {
    ReportForm,   // the desktop production report
    ProcessCard,  // the mobile process report card
};

// What a balancing asks of its screen.
enum class FlowFormRedraw {
    None,
    Card,          // the card only
    SheetAndCard,  // the open sheet and the card
    Form,          // the whole form
};

// The small steps every flow form carries over its working record; all pure, all in place.
class FlowFormSteps {
public:
    // Copies the task's data into the record (none clears them).
    static void takeOverTask(StockAllocationVo& record, const TaskVo* task, const FlowFormTaskTakeover& copy);

    // The context written onto a form's tags from its record.
    static BizTagBindingContext taskContext(const StockAllocationVo& record,
                                            const std::optional<QString>& nodeId, const LocalUnitBloc& units,
                                            bool forceUnit);
    static void applyTaskContextToTags(StockAllocationVo& record, const std::optional<QString>& nodeId,
                                       const LocalUnitBloc& units, bool forceUnit);

    // Takes the sum of tags just read as the record's quantity; whether it changed anything.
    static bool applyReadableTagTotal(StockAllocationVo& record, const BizTagList& tags,
                                      const std::optional<QString>& nodeUnitId, const LocalUnitBloc& units,
                                      FlowFormTagTotal copy = FlowFormTagTotal::Stock);

    // The tags' quantities summed as base amounts and given in `unitId`; tags without a
    // unit count in it. As they stand when no unit is given.
    static Decimal sumTagsInUnit(const BizTagList& tags, const std::optional<QString>& unitId,
                                 const LocalUnitBloc& units);

    // The record's base amount recomputed after its count or unit was typed; none without both.
    static void refreshRealAmount(StockAllocationVo& record, const LocalUnitBloc& units);

    // The title of a movement type on its form ("采购入库" for "RG").
    static QString allocTypeTitle(const QString& allocType);

    // Whether the save must first ask about going on without a task.
    static bool shouldAskWithoutTask(bool returnMode, bool fixedTask, const StockAllocationVo& record,
                                     int taskCount);

    // One material's consumption for a base amount of product: 6 places, then 4 after a unit
    // factor other than 1, each cut only when the quotient does not end. None for a material
    // relation that cannot be divided by (a zero base or count).
    static std::optional<Decimal> materialQuantity(const Decimal& productBaseAmount, const StockVo& material,
                                                   const Decimal& unitFactor);

    // The outsourcing copy: each material row consumes (negative) for the record's quantity.
    static void changeNumber(StockAllocationVo& record,
                             const std::vector<std::shared_ptr<StockVo>>& materials,
                             const std::optional<QString>& nodeUnitId, const LocalUnitBloc& units);

    // The process key shared by a main row and its alternatives.
    static QString processKey(const ProcessFeedbackVo& row, int position);

    // Balances the qualified counts of the edited row's process so that they keep their sum.
    static FlowFormRedraw balanceQuantity(std::vector<ProcessFeedbackVo>& rows, int index,
                                          const std::optional<Decimal>& value, bool groupChosen,
                                          const std::optional<Decimal>& reportNumber,
                                          FlowFormBalanceCopy copy);
};
