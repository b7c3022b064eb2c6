#include "dao/customer_flow_dao.h"

#include "dao/common_dao.h"
#include "dao/mat_batch_dao.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/async.h"

namespace {

CustomerFlowDao::Batches customerFlowDaoLines(const std::vector<StockBatchVo>& lines) {
    CustomerFlowDao::Batches out;
    out.reserve(lines.size());
    for (const StockBatchVo& line : lines)
        out.push_back(std::make_shared<StockBatchVo>(line));
    return out;
}

}  // namespace

QCoro::Task<CommonMessage> CustomerFlowDao::save(QString url, JsonObject map) const {
    return _requests.doSave(std::move(url), JsonValue(std::move(map)));
}

QCoro::Task<std::vector<OrderVo>> CustomerFlowDao::loadOrdersByItems(QStringList itemIds) const {
    std::vector<OrderVo> orders;
    if (itemIds.isEmpty())
        co_return orders;
    JsonArray ids;
    for (const QString& id : itemIds)
        ids.append(JsonValue(id));
    const QString path = QStringLiteral("biz/order/r/list_by_items.ajax");
    JsonObject parame{{QStringLiteral("itemIds"), JsonValue(std::move(ids))}};
    const std::optional<JsonArray> list = co_await _requests.loadListByUrl(path, std::move(parame));
    if (list) {
        for (const JsonValue& element : *list)
            orders.push_back(OrderVo::fromJson(element));
    }
    co_return orders;
}

QCoro::Task<std::optional<std::vector<StockBatchVo>>> CustomerFlowDao::loadStockBatches(
    QString stockId) const {
    // The id is encoded: an id holding "&" must not change the query.
    const QString path = CommonDao::encodedUrl(QStringLiteral("biz/stock/r/load_stock_batchs.ajax"),
                                               {{QStringLiteral("stockId"), JsonValue(stockId)}});
    const std::optional<JsonArray> list = co_await _requests.loadList(path);
    if (!list)
        co_return std::nullopt;
    std::vector<StockBatchVo> lines;
    for (const JsonValue& element : *list)
        lines.push_back(StockBatchVo::fromJson(element));
    co_return lines;
}

QCoro::Task<CustomerOrderShipmentContext> CustomerFlowDao::loadOrderShipmentContext(
    QStringList itemIds, std::shared_ptr<const StockVo> stock) const {
    using Lines = std::optional<std::vector<StockBatchVo>>;
    QFuture<Lines> batches =
        stock && stock->id ? shareTask(loadStockBatches(*stock->id)) : readyFuture(Lines());
    CustomerOrderShipmentContext context;
    context.orders = co_await loadOrdersByItems(std::move(itemIds));
    context.stockBatches = (co_await batches).value_or(std::vector<StockBatchVo>());
    co_return context;
}

QCoro::Task<CustomerFlowDao::Batches> CustomerFlowDao::loadOrderShipmentBatches(
    CustomerFlowBatchRequest request) const {
    if (!request.stock || !request.stock->allStockBatchList)
        co_return Batches();
    co_return customerFlowDaoLines(*request.stock->allStockBatchList);
}

QCoro::Task<CustomerFlowDao::Batches> CustomerFlowDao::loadOrderReturnBatches(
    CustomerFlowBatchRequest request) const {
    Batches out;
    const std::optional<QString> orderId = request.allocation ? request.allocation->orderId : std::nullopt;
    if (!orderId || !request.nodeId)
        co_return out;
    // Both values are encoded, unlike the plain concatenation the server also accepts.
    const QString path = CommonDao::encodedUrl(QStringLiteral("biz/batch/r/select_by_order.ajax"),
                                               {{QStringLiteral("nodeId"), JsonValue(*request.nodeId)},
                                                {QStringLiteral("orderId"), JsonValue(*orderId)}});
    const std::optional<JsonArray> list = co_await _requests.loadList(path);
    if (!list)
        co_return out;
    for (const JsonValue& element : *list) {
        auto batch = std::make_shared<MatBatchVo>(MatBatchVo::fromJson(element));
        auto line = std::make_shared<StockDistributedVo>(batch->id, batch);
        line->stockType = 0;
        line->amount = batch->originAmount.value_or(Decimal());
        out.push_back(std::move(line));
    }
    co_return out;
}

QCoro::Task<CustomerFlowDao::Batches> CustomerFlowDao::loadDirectCustomerShipmentBatches(
    CustomerFlowBatchRequest request) const {
    if (request.stock && request.stock->allStockBatchList)
        co_return customerFlowDaoLines(*request.stock->allStockBatchList);
    if (!request.nodeId)
        co_return Batches();
    const std::optional<std::vector<StockBatchVo>> lines = co_await loadStockBatches(*request.nodeId);
    if (!lines)
        co_return Batches();
    if (request.stock)
        request.stock->allStockBatchList = lines;
    co_return customerFlowDaoLines(*lines);
}

QCoro::Task<CustomerFlowDao::Batches> CustomerFlowDao::loadDirectCustomerReturnBatches(
    CustomerFlowBatchRequest request) const {
    Batches out;
    if (!request.customerId || !request.itemId || !request.nodeId)
        co_return out;
    const MatBatchDao::Batches batches = co_await _batches.selectRecentCustomerShipmentBatches(
        *request.customerId, *request.itemId, *request.nodeId);
    for (const auto& batch : batches)
        out.push_back(std::make_shared<StockDistributedVo>(batch->id, batch));
    co_return out;
}
