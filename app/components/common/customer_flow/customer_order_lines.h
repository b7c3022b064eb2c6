#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class LocalUnitBloc;
class OrderVo;
class StockAllocationVo;
class StockVo;
class Decimal;

// A shipment line of one order at a stock node ("CO").
StockAllocationVo buildOrderShipmentAllocation(const OrderVo& order, const StockVo& stock);
// A return line of one order at a stock node ("ROT"), booked on the given product.
StockAllocationVo buildOrderReturnAllocation(const std::optional<QString>& belongItemId, const OrderVo& order,
                                             const StockVo& stock);
// A code already typed stays; an empty or blank one takes the fallback.
std::optional<QString> resolveShipmentCustomerItemCode(const std::optional<QString>& current,
                                                       const std::optional<QString>& fallback);

// What the orders of one dialog share: the first order's item and customer, and whether
// every order has them.
struct CustomerOrderCommon {
    std::optional<QString> itemId;
    bool sameItem = false;
    std::optional<QString> customerId;
    bool sameCustomer = false;
};
CustomerOrderCommon customerOrderCommon(const std::vector<OrderVo>& orders);

// The return dialog's "结存数": the stock, then "+" and the base amount being returned.
QString orderReturnStockText(const Decimal& stockAmount,
                             const std::vector<std::shared_ptr<StockAllocationVo>>& lines,
                             const LocalUnitBloc& units);
