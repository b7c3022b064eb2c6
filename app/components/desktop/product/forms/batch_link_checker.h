#pragma once

#include "utils/decimal.h"

#include <QCoroTask>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>

class CommonMessage;
class MatBatchVo;
class QWidget;
class StockAllocationVo;
class StockVo;

// What a receipt saved with batch linking hands to the follow-up.
struct SmartAllocationVo {
    std::shared_ptr<MatBatchVo> batch;
    // The node the batch is headed for, as the save's reply returned it.
    std::shared_ptr<StockVo> stock;
    std::optional<Decimal> number;
    std::optional<QString> unitId;
    std::optional<QString> batchId;
    std::optional<QString> belongItemId;

    // Only for a reply that returned a node, with the record's count and unit both set.
    static std::optional<SmartAllocationVo> of(const CommonMessage& reply, const StockAllocationVo& record,
                                               const std::shared_ptr<MatBatchVo>& linkedBatch);
};

// What the screen "addSmartTaskDialog" is opened with (its screen value).
struct AddSmartTaskRequest {
    SmartAllocationVo allocation;
    // The node the batch was received into.
    std::optional<QString> sourceNodeId;
};
Q_DECLARE_METATYPE(AddSmartTaskRequest)

// Whether the batch is headed for another node whose returned record has exactly one material
// relation: only then is the next task offered.
bool batchLinkOffersTask(const StockVo& node, const SmartAllocationVo& record);

// After a receipt saved with batch linking: offers the next task on the batch's target node in
// the workspace's production dialog and waits until it closes (its result is not used).
QCoro::Task<> checkBatchLink(QWidget* context, const StockVo& node, SmartAllocationVo record);

// The follow-up after a save's reply: the record's count and unit, the linked batch and the
// node the reply returned; nothing for a reply without one.
QCoro::Task<> checkBatchLinkAfterSave(QWidget* context, const StockVo& node, const CommonMessage& reply,
                                      const StockAllocationVo& record,
                                      const std::shared_ptr<MatBatchVo>& linkedBatch);
