#pragma once

#include "dao/dao_requests.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_batch_vo.h"

#include <QCoroTask>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class AppDio;
class MatBatchDao;
class StandardBatchVo;
class StockAllocationVo;
class StockVo;

// What the customer flow forms ask batches for: the node's stock record, the line being
// edited, the customer, the item and the node (the stock record's id). Ids may be absent.
struct CustomerFlowBatchRequest {
    std::shared_ptr<StockVo> stock;
    std::shared_ptr<const StockAllocationVo> allocation;
    std::optional<QString> customerId;
    std::optional<QString> itemId;
    std::optional<QString> nodeId;
};

// What the order-bound shipment dialog needs at once.
struct CustomerOrderShipmentContext {
    std::vector<OrderVo> orders;
    std::vector<StockBatchVo> stockBatches;
};

// The reads and the save of the customer shipment and return forms. Missing ids are no
// failure: they give empty lists without a request.
class CustomerFlowDao {
public:
    using Batches = std::vector<std::shared_ptr<StandardBatchVo>>;

    CustomerFlowDao(AppDio& dio, MatBatchDao& batches) : _requests(dio), _batches(batches) {}

    // A status of 300 or more answers success false, "网络或系统错误".
    QCoro::Task<CommonMessage> save(QString url, JsonObject map) const;
    QCoro::Task<std::vector<OrderVo>> loadOrdersByItems(QStringList itemIds) const;
    // The stock's batches and the items' orders, asked for together.
    QCoro::Task<CustomerOrderShipmentContext> loadOrderShipmentContext(
        QStringList itemIds, std::shared_ptr<const StockVo> stock) const;
    QCoro::Task<Batches> loadOrderShipmentBatches(CustomerFlowBatchRequest request) const;
    QCoro::Task<Batches> loadOrderReturnBatches(CustomerFlowBatchRequest request) const;
    // Loads the node's batches once and keeps them in the stock record.
    QCoro::Task<Batches> loadDirectCustomerShipmentBatches(CustomerFlowBatchRequest request) const;
    QCoro::Task<Batches> loadDirectCustomerReturnBatches(CustomerFlowBatchRequest request) const;

private:
    // Nothing when the reply has no list.
    QCoro::Task<std::optional<std::vector<StockBatchVo>>> loadStockBatches(QString stockId) const;

    DaoRequests _requests;
    MatBatchDao& _batches;
};
