#pragma once

#include "model/biz/order_vo.h"
#include "utils/decimal.h"

#include <QCoroTask>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MatBatchVo;
class Navigator;
class NodeOperationOpeners;
class NodeOperationReceipt;
class RoutePageRegistry;
class StockVo;
class TaskVo;

// What a stock correction or customer flow screen opened by name is given, as the extra of
// its screen context. Each screen reads the fields it takes.
struct StockFormRequest {
    std::shared_ptr<StockVo> stock;
    // Pair movements: the node the stock goes to.
    std::shared_ptr<StockVo> target;
    std::optional<QString> itemId;
    std::optional<QString> preferredBatchId;
    std::shared_ptr<TaskVo> task;
    // Inventory: "RP" or "CP", and whether it opens in count mode.
    QString allocType;
    bool countMode = false;
    // Inventory: a prefilled amount in base units and a batch the count may not change.
    std::optional<Decimal> preset;
    std::shared_ptr<MatBatchVo> fixedBatch;
    std::optional<QStringList> routeNodeIds;
    // Order dialogs: the orders; loading wrappers: the stock's items.
    std::vector<OrderVo> orders;
    QStringList itemIds;
    std::function<void(const NodeOperationReceipt&)> onCompleted;
};
Q_DECLARE_METATYPE(StockFormRequest)

// The screens "DirectCustomerShipmentDialog", "DirectCustomerReturnDialog",
// "OutwarehsOrderDialog", "InwarehsOrderDialog", "OutwarehsLazyOrderDialog",
// "InwarehsLazyOrderDialog", "AllocationDialog", "BadReturnDialog", "InventoryDialog",
// "ScrapAddDialog", "RepairAddDialog", "RepairUpdateDialog" and "CustomerMaterialDialog",
// each reading a StockFormRequest (the order dialogs also the order drawer's request).
void registerStockCorrectionScreens(RoutePageRegistry& screens);
// The node cards' buttons of these forms.
void registerStockCorrectionOpeners(NodeOperationOpeners& openers);

// Pushes the mobile page `page`, a screen of the router by name, with `extra` as its screen
// context's extra; the page's answer, none when it closed without one.
QCoro::Task<std::optional<bool>> pushNodeFormPage(Navigator* navigator, QString page, QVariant extra);
