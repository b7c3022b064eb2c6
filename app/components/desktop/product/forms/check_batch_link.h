#pragma once

#include "utils/decimal.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class CommonMessage;
class MatBatchVo;
class QWidget;
class StockAllocationVo;
class StockVo;

// What a report or receipt saved into a linked batch hands the follow-up: the batch, the node
// the server says the batch heads for, and the received quantity.
struct SmartAllocationVo {
    std::shared_ptr<MatBatchVo> batch;
    std::shared_ptr<StockVo> stock;
    Decimal number;
    std::optional<QString> unitId;
    std::optional<QString> batchId;
    std::optional<QString> belongItemId;

    // Only after a save whose reply holds a `result` map, for a record with number and unit.
    static std::optional<SmartAllocationVo> fromSave(const CommonMessage& reply, const StockAllocationVo& record,
                                                     std::shared_ptr<MatBatchVo> linkedBatch);
};

namespace batch_link {

// Whether the quick next task is offered: the batch heads for another node, and that node has
// exactly one material relation.
bool offersQuickTask(const QString& formNodeId, const SmartAllocationVo& allocation);
// The inputs of the screen "addSmartTaskDialog".
QVariantMap quickTaskArguments(const QString& formNodeId, const SmartAllocationVo& allocation);

}  // namespace batch_link

// After a production report or outsourcing receipt into a linked batch: offers the next node's
// task in the workspace's production dialog and waits until it closes.
QCoro::Task<> checkBatchLink(QWidget* context, QString formNodeId, SmartAllocationVo allocation);

// The forms' step after a successful save: builds the allocation from the reply and runs
// checkBatchLink; a reply it cannot read offers nothing (the save itself stands).
QCoro::Task<> offerQuickTaskAfterSave(QWidget* form, QString formNodeId, CommonMessage reply, StockAllocationVo record,
                                      std::shared_ptr<MatBatchVo> linkedBatch);
