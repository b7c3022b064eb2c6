#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/order/order_dialogs.h"
#include "model/basic/local/customer_vo.h"
#include "model/biz/item_vo.h"

#include "demo_business_list_routes.h"

namespace {

std::shared_ptr<CustomerVo> orderTestCustomer(const char* id, std::optional<QString> mode) {
    auto c = std::make_shared<CustomerVo>();
    c->id = QString::fromLatin1(id);
    c->name = QString::fromLatin1(id);
    c->deliveryMode = std::move(mode);
    return c;
}

TEST(OrderDialogLogicTest, CustomerAndPriceChangesTouchOnlyTheirFields) {
    OrderVo order;
    order.customerItemCode = QStringLiteral("K-1");
    order.deliveryMode = QStringLiteral("STOCK");
    order_dialogs::applyCustomer(order, orderTestCustomer("c1", QStringLiteral("WHOLE")));
    EXPECT_EQ(order.customerId, QStringLiteral("c1"));
    EXPECT_FALSE(order.customerItemCode);
    EXPECT_EQ(order.deliveryMode, QStringLiteral("WHOLE"));
    // A customer without a default, and clearing, keep the mode.
    order_dialogs::applyCustomer(order, orderTestCustomer("c2", QString()));
    EXPECT_EQ(order.deliveryMode, QStringLiteral("WHOLE"));
    order_dialogs::applyCustomer(order, nullptr);
    EXPECT_FALSE(order.customerId);
    EXPECT_EQ(order.deliveryMode, QStringLiteral("WHOLE"));

    struct Case {
        const char* name;
        bool switchCustomer;
        std::optional<QString> trader;
        std::optional<QString> code;
        QString customer;
        std::optional<QString> customerCode;
        QString mode;
    };
    const Case cases[] = {
        {"typed price", true, std::nullopt, std::nullopt, "c1", QStringLiteral("OLD"), "STOCK"},
        {"history of the same customer", true, QStringLiteral("c1"), QStringLiteral("K-9"), "c1", QStringLiteral("K-9"),
         "STOCK"},
        {"history of another customer, add", true, QStringLiteral("c9"), std::nullopt, "c9", std::nullopt, "WHOLE"},
        {"history of another customer, update", false, QStringLiteral("c9"), QStringLiteral("K-2"), "c1",
         QStringLiteral("K-2"), "STOCK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderVo o;
        o.customerId = QStringLiteral("c1");
        o.customerItemCode = QStringLiteral("OLD");
        o.deliveryMode = QStringLiteral("STOCK");
        order_dialogs::applyPrice(o, Decimal::parse(u"9.5"), QStringLiteral("u-pcs"), c.trader, c.code, c.switchCustomer,
                                  [](const QString& id) {
                                      return id == u"c9" ? std::optional<QString>(QStringLiteral("WHOLE")) : std::nullopt;
                                  });
        EXPECT_EQ(o.singlePrice, Decimal::parse(u"9.5"));
        EXPECT_EQ(o.pricingUnitId, QStringLiteral("u-pcs"));
        EXPECT_EQ(o.customerId, c.customer);
        EXPECT_EQ(o.customerItemCode, c.customerCode);
        EXPECT_EQ(o.deliveryMode, c.mode);
    }

    PropDefineVo color{};
    color.vname = QStringLiteral("颜色");
    PropDefineVo weight{};
    weight.vname = QStringLiteral("只重");
    PropDefineVo byValue{};
    byValue.valueProp = QStringLiteral("singleWeight");
    EXPECT_FALSE(order_dialogs::singleWeightProp({color}));
    EXPECT_EQ(order_dialogs::singleWeightProp({color, weight}), 1u);
    EXPECT_EQ(order_dialogs::singleWeightProp({byValue, weight}), 0u);

    // A stored order's copy carries no delivery mode until it is reloaded.
    OrderVo stored;
    stored.id = QStringLiteral("o1");
    stored.deliveryMode = QStringLiteral("WHOLE");
    EXPECT_FALSE(order_dialogs::copyThroughJson(stored).deliveryMode);
}

class OrderDialogsTest : public ConfigPagesTest {};

TEST_F(OrderDialogsTest, TheUpdateDialogWaitsForItsReloadAndSendsNoUntouchedMode) {
    startWith({QStringLiteral("biz_order_r")});
    installDemoBusinessListRoutes(server);
    OrderVo given;
    given.id = QStringLiteral("o-001");
    given.code = QStringLiteral("DD250501");
    auto& dialog = show(std::make_unique<UpdateOrderDialog>(given), QSize(820, 520));
    EXPECT_TRUE(dialog.loading());
    // Nothing is saved before the reload answers.
    awaitTask(dialog.save());
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/order/hw/update_strict.do")), 0);
    ASSERT_TRUE(waitUntil([&] { return !dialog.loading(); }));
    EXPECT_EQ(dialog.order()->number, Decimal::parse(u"100"));
    EXPECT_EQ(dialog.order()->finishDate, QStringLiteral("2025-05-20"));
    EXPECT_NE(dialog.findChild<QLabel*>(QStringLiteral("orderDialogPriceNoRight")), nullptr);
    shoot(&dialog, QStringLiteral("update_order_dialog"));
    awaitTask(dialog.save());
    const auto saved = server.lastRequest(QStringLiteral("biz/order/hw/update_strict.do"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->json()[u"id"], JsonValue("o-001"));
    EXPECT_FALSE(saved->json().toObject().contains(u"deliveryMode"));
}

TEST_F(OrderDialogsTest, TheAddDialogChecksItsRequiredFields) {
    startWith({QStringLiteral("biz_order_r"), QStringLiteral("biz_order_price_w")});
    installDemoBusinessListRoutes(server);
    auto item = std::make_shared<ItemVo>();
    item->id = QStringLiteral("i-gearbox");
    item->name = QStringLiteral("减速箱");
    item->unitId = QStringLiteral("u-pcs");
    auto& dialog = show(std::make_unique<AddOrderDialog>(item), QSize(820, 620));
    EXPECT_EQ(dialog.order()->itemId, QStringLiteral("i-gearbox"));
    EXPECT_EQ(dialog.order()->publishDate->size(), 10);
    shoot(&dialog, QStringLiteral("add_order_dialog"));
    awaitTask(dialog.save());
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/order/c/add_confirm.do")), 0);
    ASSERT_NE(dialog.errorOf(QStringLiteral("customerId")), nullptr);
    EXPECT_EQ(dialog.errorOf(QStringLiteral("customerId"))->text(), QStringLiteral("此字段为必填项"));
    EXPECT_EQ(dialog.errorOf(QStringLiteral("finishDate"))->text(), QStringLiteral("此字段为必填项"));

    dialog.setCustomer(orderTestCustomer("T1xCu01", QStringLiteral("WHOLE")));
    dialog.order()->number = Decimal::parse(u"5");
    dialog.order()->finishDate = QStringLiteral("2026-12-30");
    awaitTask(dialog.save());
    const auto saved = server.lastRequest(QStringLiteral("biz/order/c/add_confirm.do"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->json()[u"customerId"], JsonValue("T1xCu01"));
    EXPECT_EQ(saved->json()[u"deliveryMode"], JsonValue("WHOLE"));
}

}  // namespace
