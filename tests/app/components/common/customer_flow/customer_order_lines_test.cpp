#include "components/common/customer_flow/customer_order_lines.h"

#include "app/components/common/tag/tag_test_support.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>

namespace {

OrderVo orderLinesOrder(const char* id, const char* item, const char* customer) {
    OrderVo order;
    order.id = tagText(id);
    order.code = QStringLiteral("SO-") + QString::fromUtf8(id);
    order.itemId = tagText(item);
    order.customerId = tagText(customer);
    order.customerItemCode = QStringLiteral("C-9");
    order.processMemo = QStringLiteral("抛光");
    order.singlePrice = tagDec("12.5");
    order.pricingUnitId = QStringLiteral("pc");
    return order;
}

}  // namespace

TEST(CustomerOrderLinesTest, ShipmentAndReturnLinesOfAnOrder) {
    StockVo stock;
    stock.id = QStringLiteral("N-FG");
    const OrderVo order = orderLinesOrder("O1", "I1", "CU1");

    StockAllocationVo shipment;
    shipment.nodeId = QStringLiteral("N-FG");
    shipment.belongItemId = QStringLiteral("I1");
    shipment.allocType = QStringLiteral("CO");
    shipment.itemId = QStringLiteral("I1");
    shipment.customerId = QStringLiteral("CU1");
    shipment.orderId = QStringLiteral("O1");
    shipment.customerItemCode = QStringLiteral("C-9");
    shipment.processMemo = QStringLiteral("抛光");
    shipment.singlePrice = tagDec("12.5");
    shipment.pricingUnitId = QStringLiteral("pc");
    EXPECT_EQ(JsonWriter::write(buildOrderShipmentAllocation(order, stock).toJson()),
              JsonWriter::write(shipment.toJson()));

    // A return books on the dialog's product and carries no process memo.
    StockAllocationVo giveBack = shipment;
    giveBack.belongItemId = QStringLiteral("I-COMMON");
    giveBack.allocType = QStringLiteral("ROT");
    giveBack.processMemo.reset();
    EXPECT_EQ(JsonWriter::write(buildOrderReturnAllocation(QStringLiteral("I-COMMON"), order, stock).toJson()),
              JsonWriter::write(giveBack.toJson()));
}

TEST(CustomerOrderLinesTest, ATypedCustomerItemCodeStays) {
    struct Case {
        const char* current;
        const char* fallback;
        const char* expected;
    };
    const std::vector<Case> cases{{"  ", "C-1", "C-1"}, {"A", "C-1", "A"}, {nullptr, nullptr, nullptr},
                                  {nullptr, "C-1", "C-1"}, {"", nullptr, nullptr}};
    for (const Case& c : cases)
        EXPECT_EQ(resolveShipmentCustomerItemCode(tagText(c.current), tagText(c.fallback)), tagText(c.expected))
            << (c.current ? c.current : "null");
}

TEST(CustomerOrderLinesTest, OrdersShareTheFirstOrdersItemAndCustomer) {
    const CustomerOrderCommon none = customerOrderCommon({});
    EXPECT_FALSE(none.itemId);
    EXPECT_FALSE(none.sameItem);
    EXPECT_FALSE(none.sameCustomer);
    const CustomerOrderCommon one =
        customerOrderCommon({orderLinesOrder("O1", "I1", "CU1"), orderLinesOrder("O2", "I1", "CU1")});
    EXPECT_TRUE(one.sameItem);
    EXPECT_TRUE(one.sameCustomer);
    const CustomerOrderCommon two =
        customerOrderCommon({orderLinesOrder("O1", "I1", "CU1"), orderLinesOrder("O2", "I1", "CU2")});
    EXPECT_TRUE(two.sameItem);
    EXPECT_FALSE(two.sameCustomer);
    EXPECT_EQ(two.customerId, QStringLiteral("CU1"));
}

TEST(CustomerOrderLinesTest, TheReturnStockTextAddsTheReturnedBaseAmount) {
    TagTestUnits u;
    auto line = [](const char* number, const char* unit) {
        auto l = std::make_shared<StockAllocationVo>();
        if (number)
            l->number = tagDec(number);
        l->unitId = tagText(unit);
        return l;
    };
    // 5 pieces and 2 boxes of 12: 100+29; lines without a quantity or unit add nothing.
    EXPECT_EQ(orderReturnStockText(tagDec("100"), {line("5", "pc"), line("2", "box"), line(nullptr, "pc"),
                                                   line("3", nullptr)},
                                   u.units),
              QStringLiteral("100+29"));
    EXPECT_EQ(orderReturnStockText(tagDec("100"), {line(nullptr, "pc")}, u.units), QStringLiteral("100"));
    EXPECT_EQ(orderReturnStockText(tagDec("0"), {}, u.units), QStringLiteral("0"));
}
