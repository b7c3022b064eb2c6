#include "components/common/customer_flow/customer_order_lines.h"

#include "model/biz/order_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/decimal.h"
#include "utils/num_utils.h"

StockAllocationVo buildOrderShipmentAllocation(const OrderVo& order, const StockVo& stock) {
    StockAllocationVo line;
    line.nodeId = stock.id;
    line.belongItemId = order.itemId;
    line.stockType = 0;
    line.allocType = QStringLiteral("CO");
    line.itemId = order.itemId;
    line.customerId = order.customerId;
    line.orderId = order.id;
    line.customerItemCode = order.customerItemCode;
    line.processMemo = order.processMemo;
    line.singlePrice = order.singlePrice;
    line.pricingUnitId = order.pricingUnitId;
    return line;
}

StockAllocationVo buildOrderReturnAllocation(const std::optional<QString>& belongItemId, const OrderVo& order,
                                             const StockVo& stock) {
    StockAllocationVo line;
    line.nodeId = stock.id;
    line.belongItemId = belongItemId;
    line.stockType = 0;
    line.allocType = QStringLiteral("ROT");
    line.itemId = order.itemId;
    line.customerId = order.customerId;
    line.orderId = order.id;
    line.customerItemCode = order.customerItemCode;
    line.singlePrice = order.singlePrice;
    line.pricingUnitId = order.pricingUnitId;
    return line;
}

std::optional<QString> resolveShipmentCustomerItemCode(const std::optional<QString>& current,
                                                       const std::optional<QString>& fallback) {
    if (current && !current->trimmed().isEmpty())
        return current;
    return fallback;
}

CustomerOrderCommon customerOrderCommon(const std::vector<OrderVo>& orders) {
    CustomerOrderCommon common;
    if (orders.empty())
        return common;
    common.itemId = orders.front().itemId;
    common.customerId = orders.front().customerId;
    common.sameItem = true;
    common.sameCustomer = true;
    for (const OrderVo& order : orders) {
        common.sameItem = common.sameItem && order.itemId == common.itemId;
        common.sameCustomer = common.sameCustomer && order.customerId == common.customerId;
    }
    return common;
}

QString orderReturnStockText(const Decimal& stockAmount,
                             const std::vector<std::shared_ptr<StockAllocationVo>>& lines,
                             const LocalUnitBloc& units) {
    Decimal sum;
    for (const auto& line : lines) {
        if (!line || !line->number || !line->unitId || line->unitId->isEmpty())
            continue;
        const Decimal factor = units.getUnitQuantity(line->unitId);
        sum = sum + (factor == Decimal(1) ? *line->number : *line->number * factor);
    }
    QString text = NumUtils::DecimalToString(stockAmount);
    if (sum > Decimal())
        text += QStringLiteral("+") + NumUtils::DecimalToString(sum);
    return text;
}
