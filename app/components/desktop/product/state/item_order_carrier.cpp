#include "components/desktop/product/state/item_order_carrier.h"

std::vector<OrderVo> ItemOrderCarrier::sendOrderList() const {
    std::vector<OrderVo> out;
    for (const OrderVo& order : orderList) {
        if (order.itemId == initItemId && order.sts == QStringLiteral("Y") &&
            order.realAmount.value_or(Decimal(0)) > order.actualAmount.value_or(Decimal(0)))
            out.push_back(order);
    }
    return out;
}

std::vector<OrderVo> ItemOrderCarrier::backOrderList() const {
    std::vector<OrderVo> out;
    for (const OrderVo& order : orderList) {
        if (order.itemId == initItemId && order.actualAmount.value_or(Decimal(0)) > Decimal(0))
            out.push_back(order);
    }
    return out;
}
