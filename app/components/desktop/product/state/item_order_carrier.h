#pragma once

#include "model/biz/order_vo.h"

#include <QString>
#include <vector>

// The orders a product view was opened with (from an order list).
class ItemOrderCarrier {
public:
    ItemOrderCarrier(QString initItemId, std::vector<OrderVo> orderList)
        : initItemId(std::move(initItemId)), orderList(std::move(orderList)) {}

    QString initItemId;
    std::vector<OrderVo> orderList;
    bool changed = false;

    // Confirmed orders of the product not yet fully shipped.
    std::vector<OrderVo> sendOrderList() const;
    // Orders of the product with a shipped quantity.
    std::vector<OrderVo> backOrderList() const;
    void setChanged() { changed = true; }
};
