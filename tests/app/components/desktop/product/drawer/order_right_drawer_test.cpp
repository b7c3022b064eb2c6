#include "components/desktop/product/drawer/order_right_drawer.h"
#include "app/components/desktop/product/drawer/panel_test_support.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/product/drawer/order_drawer_logic.h"
#include "components/desktop/product/state/item_order_carrier.h"
#include "dao/common_dao.h"
#include "fake_clock.h"
#include "model/biz/node_vo.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using panel_test::Gate;

namespace {

OrderVo orderOf(const char* json) {
    return OrderVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
}

QDateTime serverTime(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone(8 * 3600));
}

TEST(OrderDrawerLogic, DeliveryTextColoursByWholeHoursLeft) {
    const QDateTime now = serverTime(2026, 12, 17, 12, 0);
    struct Case {
        std::optional<QString> finish;
        QString text;
        std::optional<QRgb> color;
    };
    const QRgb red = order_drawer::kLateColor, orange = order_drawer::kSoonColor;
    const Case cases[] = {
        {std::nullopt, QStringLiteral("未填写"), orange},
        {QStringLiteral("2026-12-17 10:01:00"), QStringLiteral("2026-12-17 10:01:00"), orange},  // 1h59 late
        {QStringLiteral("2026-12-17 10:00:00"), QStringLiteral("2026-12-17 10:00:00"), red},     // 2h late
        {QStringLiteral("2026-12-20 11:59:00"), QStringLiteral("2026-12-20 11:59:00"),
         orange},  // 71h59 ahead
        {QStringLiteral("2026-12-20 12:00:00"), QStringLiteral("2026-12-20 12:00:00"), std::nullopt},
        // A zoned time is compared as the server's wall clock: 04:00Z is 12:00 in UTC+8.
        {QStringLiteral("2026-12-17T01:00:00Z"), QStringLiteral("2026-12-17T01:00:00Z"), red},
    };
    for (const Case& c : cases) {
        const order_drawer::TimeState state = order_drawer::timeState(c.finish, now);
        EXPECT_EQ(state.dateText, c.text);
        EXPECT_EQ(state.dateColor ? std::optional<QRgb>(state.dateColor->rgba()) : std::nullopt, c.color)
            << c.text.toStdString();
        EXPECT_EQ(state.suffixColored, !c.color) << c.text.toStdString();
    }
}

TEST(OrderDrawerLogic, SharesRemainingAndTotal) {
    struct Case {
        const char* json;
        QString share;
        double bar;
        QString remaining;
    };
    const Case cases[] = {
        {R"({"realAmount":"10","actualAmount":"5"})", QStringLiteral("50.0%"), 50, QStringLiteral("5")},
        {R"({"realAmount":"3","actualAmount":"1"})", QStringLiteral("33.3%"), 100.0 / 3, QStringLiteral("2")},
        {R"({"realAmount":"10"})", QStringLiteral("0%"), 0, QStringLiteral("10")},
        {R"({"realAmount":"0","actualAmount":"2"})", QStringLiteral("0%"), 0, QStringLiteral("0")},
        {R"({"actualAmount":"2"})", QStringLiteral("0%"), 0, QStringLiteral("0")},
        {R"({"realAmount":"4","actualAmount":"6"})", QStringLiteral("150.0%"), 150, QStringLiteral("0")},
    };
    std::vector<OrderVo> all;
    for (const Case& c : cases) {
        const OrderVo order = orderOf(c.json);
        EXPECT_EQ(order_drawer::shippedShareText(order), c.share) << c.json;
        EXPECT_NEAR(order_drawer::shippedBarPercent(order), c.bar, 1e-9) << c.json;
        EXPECT_EQ(order_drawer::remainingBase(order).toString(), c.remaining) << c.json;
        all.push_back(order);
    }
    EXPECT_EQ(order_drawer::sumText(all), QStringLiteral("17"));
    EXPECT_EQ(order_drawer::sumText({orderOf(R"({"realAmount":"1.123456"})")}), QStringLiteral("1.1235"));
    EXPECT_EQ(order_drawer::sumText({}), QStringLiteral("0"));
}

TEST(OrderDrawerLogic, ListPathEncodesIdsAndPrefersTheLockedNode) {
    EXPECT_EQ(order_drawer::listPath(QStringLiteral("P 1&x=2"), std::nullopt),
              QStringLiteral("biz/order/r/list_by_item.ajax?itemId=P+1%26x%3D2"));
    EXPECT_EQ(order_drawer::listPath(QStringLiteral("P1"), QStringLiteral("N#1")),
              QStringLiteral("biz/order/r/list_by_node.ajax?nodeId=N%231"));
    auto node = std::make_shared<NodeVo>();
    node->id = QStringLiteral("N1");
    EXPECT_EQ(order_drawer::lockedNodeId(node), std::nullopt);
    node->locked = true;
    EXPECT_EQ(order_drawer::lockedNodeId(node), QStringLiteral("N1"));
}

TEST(OrderDrawerLogic, DialogScreensCarryTheRequestToTheOrderPages) {
    struct Case {
        OrderDialogKind kind;
        const char* screen;
    };
    for (const Case& c :
         {Case{OrderDialogKind::add, "AddOrderDialog"}, Case{OrderDialogKind::ship, "OutwarehsOrderDialog"},
          Case{OrderDialogKind::edit, "UpdateOrderDialog"},
          Case{OrderDialogKind::giveBack, "InwarehsOrderDialog"}})
        EXPECT_EQ(orderDialogScreen(c.kind), QString::fromUtf8(c.screen));

    // A registered dialog gets the stock node and the selected orders from its context.
    RoutePageRegistry screens;
    QStringList seen;
    screens.registerScreen(
        QStringLiteral("OutwarehsOrderDialog"), [&](const RoutePageContext& context, QWidget* parent) {
            const auto request = context.extra.value<OrderDialogRequest>();
            seen << request.item->id.value_or(QString()) << request.stockNode->id.value_or(QString());
            for (const OrderVo& order : request.orders)
                seen << order.id.value_or(QString());
            return new QWidget(parent);
        });
    OrderDialogRequest request;
    request.kind = OrderDialogKind::ship;
    request.item = std::make_shared<ItemVo>();
    request.item->id = QStringLiteral("P1");
    request.stockNode = std::make_shared<NodeVo>();
    request.stockNode->id = QStringLiteral("C");
    request.orders = {orderOf(R"({"id":"O1"})"), orderOf(R"({"id":"O2"})")};
    QWidget host;
    std::unique_ptr<QWidget> dialog(screens.build(orderDialogContext(request), &host));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("P1"), QStringLiteral("C"), QStringLiteral("O1"),
                                 QStringLiteral("O2")}));

    const RoutePageContext list = orderListContext(QStringLiteral("P 1"));
    EXPECT_EQ(list.screen, QStringLiteral("OrderListPage"));
    EXPECT_EQ(list.location, QStringLiteral("/orders?itemId=P%201"));
    EXPECT_EQ(list.arguments.value(QStringLiteral("itemId")).toString(), QStringLiteral("P 1"));
    EXPECT_EQ(orderListContext(std::nullopt).location, QStringLiteral("/orders"));
}

TEST(OrderDrawerLogic, RealStockNodeWalksEachPathFromItsEnd) {
    ItemVo item = ItemVo::fromJson(JsonReader::parse(
        R"({"id":"P1","realRootId":"R","materials":[[{"id":"A"},{"id":"B"}],[{"id":"C"},{"id":"R","name":"second"}]]})"));
    ASSERT_TRUE(order_drawer::findRealStockNode(item));
    EXPECT_EQ(order_drawer::findRealStockNode(item)->name, QStringLiteral("second"));
    item.realRootId = QStringLiteral("missing");
    EXPECT_FALSE(order_drawer::findRealStockNode(item));
    item.materials.reset();
    EXPECT_FALSE(order_drawer::findRealStockNode(item));
}

const char* kOrderGraph =
    R"({"id":"P1","name":"泵","realRootId":"C","materials":[[)"
    R"({"id":"A","type":"Purchase","nextNodeId":"B"},{"id":"B","type":"Production","nextNodeId":"C","locked":true},)"
    R"({"id":"C","type":"Check"}]]})";

// An order drawer over a view with product P1 open; each list request waits for the test.
class OrderRightDrawerTest : public panel_test::ProviderTest {
protected:
    OrderRightDrawerTest()
        : view(QString::fromUtf8(kOrderGraph),
               {QStringLiteral("biz_order_r"), QStringLiteral("biz_order_w")}) {}

    OrderDrawerPorts ports() {
        OrderDrawerPorts p;
        p.hasResource = [this](const QString& r) { return view.rights.contains(r); };
        p.listOrders = [this](QString path) -> QCoro::Task<std::optional<JsonArray>> {
            paths << path;
            Gate<std::optional<JsonArray>> gate;
            gates.push_back(gate);
            co_return co_await panel_test::awaitGate(gate.future());
        };
        p.confirmPost = [this](QString path, QString question,
                               JsonObject parame) -> QCoro::Task<std::optional<CommonMessage>> {
            asked << question;
            posts << CommonDao::encodedUrl(path, parame);
            co_return CommonMessage(true, QString());
        };
        p.findItem = [](const QString& itemId) {
            // The dictionary's record of the product, with the name the dictionary gives it.
            auto item = std::make_shared<ItemVo>();
            item->id = itemId;
            item->name = QStringLiteral("字典泵");
            return itemId == u"P1" ? item : nullptr;
        };
        p.openOrderDialog = [this](QWidget*, OrderDialogKind kind, std::shared_ptr<ItemVo> item,
                                   std::shared_ptr<NodeVo> node,
                                   std::vector<OrderVo> orders) -> QCoro::Task<std::optional<QVariant>> {
            dialogs.push_back({kind, node ? node->id.value_or(QString()) : QString(), orders.size(),
                               item ? item->name.value_or(QString()) : QString()});
            Gate<std::optional<QVariant>> gate;
            dialogGates.push_back(gate);
            co_return co_await panel_test::awaitGate(gate.future());
        };
        p.refreshOrderTables = [this] { ++tableRefreshes; };
        p.errorToast = [this](const QString& text) { toasts << text; };
        p.clock = &clock;
        return p;
    }

    void openProduct() {
        view.state->setItemVo(view.item());
        processEventsFor(std::chrono::milliseconds(5));
    }

    static JsonArray ordersJson() {
        return JsonReader::
            parse(R"([{"id":"O1","code":"SO-1","itemId":"P1","customerId":"C1","finishDate":"2026-12-18 12:00:00",)"
                  R"("realAmount":"10","actualAmount":"5"},{"id":"O2","itemId":"P9","realAmount":"4"}])")
                .toArray();
    }

    struct DialogCall {
        OrderDialogKind kind;
        QString node;
        size_t orders;
        QString item;
    };

    FakeClock clock{QDateTime(QDate(2026, 12, 17), QTime(4, 0), QTimeZone::utc())};
    panel_test::ViewFixture view;
    QStringList paths, asked, posts, toasts;
    std::vector<Gate<std::optional<JsonArray>>> gates;
    std::vector<Gate<std::optional<QVariant>>> dialogGates;
    std::vector<DialogCall> dialogs;
    int tableRefreshes = 0;
};

TEST_F(OrderRightDrawerTest, WithoutTheReadRightNothingIsRequested) {
    view.rights = {QStringLiteral("basic_node_r"), QStringLiteral("biz_order_w")};
    openProduct();
    OrderRightDrawer drawer(*view.state, ports());
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_FALSE(drawer.refreshButton());
    EXPECT_EQ(drawer.findChild<QLabel*>(QStringLiteral("order-total"))->text(), QStringLiteral("合计: 0"));
    bool placeholder = false;
    for (QLabel* label : drawer.findChildren<QLabel*>())
        placeholder = placeholder || label->text() == QStringLiteral("无权限访问");
    EXPECT_TRUE(placeholder);
    EXPECT_TRUE(drawer.addButton()->isEnabled());
}

TEST_F(OrderRightDrawerTest, SelectionEnablesActionsAndWritesNeedTheWriteRight) {
    openProduct();
    OrderRightDrawer drawer(*view.state, ports());
    ASSERT_EQ(paths, QStringList{QStringLiteral("biz/order/r/list_by_item.ajax?itemId=P1")});
    gates[0].open(ordersJson());
    ASSERT_TRUE(waitUntil([&] { return drawer.orders().size() == 2; }));
    drawer.resize(340, 400);
    drawer.show();
    EXPECT_EQ(drawer.findChild<QLabel*>(QStringLiteral("order-total"))->text(), QStringLiteral("合计: 9"));
    // The carrier holds what was loaded, unchanged.
    ASSERT_TRUE(view.state->itemOrderCarrier());
    EXPECT_EQ(view.state->itemOrderCarrier()->initItemId, QStringLiteral("P1"));
    EXPECT_EQ(view.state->itemOrderCarrier()->orderList.size(), 2u);
    EXPECT_FALSE(view.state->itemOrderCarrier()->changed);

    auto rows = drawer.findChildren<OrderDataRow*>();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->shareLabel()->text(), QStringLiteral("50.0%"));
    EXPECT_FALSE(drawer.shipButton()->isEnabled());
    EXPECT_FALSE(drawer.editAction()->isEnabled());
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_TRUE(drawer.shipButton()->isEnabled());
    EXPECT_TRUE(drawer.editAction()->isEnabled());
    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_FALSE(drawer.editAction()->isEnabled());
    for (QAction* a : {drawer.returnAction(), drawer.finishAction(), drawer.cancelAction()})
        EXPECT_TRUE(a->isEnabled());
    panel_test::saveShot(drawer, QStringLiteral("order_drawer.png"));

    auto finish = drawer.finishOrders();
    EXPECT_EQ(asked, QStringList{QStringLiteral("确认强制完成？")});
    EXPECT_EQ(posts, QStringList{QStringLiteral("biz/order/f/finish_list.do?listid=O1&listid=O2")});
    // The confirmed post refreshes the tables and reloads.
    ASSERT_TRUE(waitUntil([&] { return gates.size() == 2; }));
    EXPECT_EQ(tableRefreshes, 1);
    EXPECT_EQ(paths.size(), 2);
    gates[1].open(ordersJson());
    awaitTask(std::move(finish));

    // Without the write right nothing is offered, even with a selection.
    view.rights.remove(QStringLiteral("biz_order_w"));
    OrderRightDrawer reader(*view.state, ports());
    gates.back().open(ordersJson());
    ASSERT_TRUE(waitUntil([&] { return reader.orders().size() == 2; }));
    QTest::mouseClick(reader.findChildren<OrderDataRow*>()[0], Qt::LeftButton);
    EXPECT_TRUE(reader.anyChecked());
    EXPECT_FALSE(reader.shipButton()->isEnabled());
    EXPECT_FALSE(reader.addButton()->isEnabled());
    EXPECT_FALSE(reader.cancelAction()->isEnabled());
    awaitTask(reader.cancelOrders());
    awaitTask(reader.addOrder());
    EXPECT_EQ(posts.size(), 1);
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(OrderRightDrawerTest, ReloadsOnProductLockedNodeAndChangedCarrierInProductionOnly) {
    openProduct();
    OrderRightDrawer drawer(*view.state, ports());
    gates[0].open(JsonArray());
    processEventsFor(std::chrono::milliseconds(5));
    const ItemVo item = *view.state->curItemVo();
    auto nodeAt = [&](int i) { return (*item.materials)[0][size_t(i)]; };

    view.state->setCurNodeVo(nodeAt(1));  // locked
    drawer.followView();
    EXPECT_EQ(paths.last(), QStringLiteral("biz/order/r/list_by_node.ajax?nodeId=B"));
    view.state->setCurNodeVo(nodeAt(2));  // ordinary
    drawer.followView();
    EXPECT_EQ(paths.last(), QStringLiteral("biz/order/r/list_by_item.ajax?itemId=P1"));
    const qsizetype count = paths.size();
    view.state->setCurNodeVo(nodeAt(0));  // another ordinary node
    drawer.followView();
    EXPECT_EQ(paths.size(), count);

    for (auto& gate : gates) {
        if (!gate.future().isFinished())
            gate.open(JsonArray());
    }
    processEventsFor(std::chrono::milliseconds(5));
    view.state->itemOrderCarrier()->setChanged();
    view.state->setMode(1);
    drawer.followView();
    EXPECT_EQ(paths.size(), count);
    view.state->setMode(0);
    drawer.followView();
    EXPECT_EQ(paths.size(), count + 1);
}

TEST_F(OrderRightDrawerTest, OnlyTheNewestReplyIsApplied) {
    openProduct();
    OrderRightDrawer drawer(*view.state, ports());
    auto second = drawer.loadOrders();
    ASSERT_EQ(gates.size(), 2u);
    gates[1].open(JsonReader::parse(R"([{"id":"NEW","itemId":"P1","realAmount":"1"}])").toArray());
    awaitTask(std::move(second));
    ASSERT_EQ(drawer.orders().size(), 1u);
    gates[0].open(ordersJson());
    processEventsFor(std::chrono::milliseconds(10));
    ASSERT_EQ(drawer.orders().size(), 1u);
    EXPECT_EQ(drawer.orders()[0].id, QStringLiteral("NEW"));
    EXPECT_EQ(view.state->itemOrderCarrier()->orderList.size(), 1u);
}

TEST_F(OrderRightDrawerTest, DialogResultsCountOnlyForTheSameProductAndNode) {
    openProduct();
    OrderRightDrawer drawer(*view.state, ports());
    gates[0].open(ordersJson());
    ASSERT_TRUE(waitUntil([&] { return drawer.orders().size() == 2; }));
    QTest::mouseClick(drawer.findChildren<OrderDataRow*>()[0], Qt::LeftButton);

    auto ship = drawer.shipOrders();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, OrderDialogKind::ship);
    EXPECT_EQ(dialogs[0].node, QStringLiteral("C"));
    EXPECT_EQ(dialogs[0].orders, 1u);
    EXPECT_EQ(dialogs[0].item, QStringLiteral("泵"));
    dialogGates[0].open(QVariant(true));
    // A true result refreshes the tables and reloads the list.
    ASSERT_TRUE(waitUntil([&] { return gates.size() == 2; }));
    EXPECT_EQ(tableRefreshes, 1);
    gates[1].open(ordersJson());
    awaitTask(std::move(ship));

    // The drawer moved to a locked node while the dialog was open: no refresh.
    auto add = drawer.addOrder();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].kind, OrderDialogKind::add);
    // A new order is for the product as the dictionary holds it.
    EXPECT_EQ(dialogs[1].item, QStringLiteral("字典泵"));
    view.state->setCurNodeVo((*view.state->curItemVo()->materials)[0][1]);
    drawer.followView();
    dialogGates.back().open(QVariant(true));
    awaitTask(std::move(add));
    EXPECT_EQ(tableRefreshes, 1);

    for (auto& gate : gates) {
        if (!gate.future().isFinished())
            gate.open(ordersJson());
    }
    ASSERT_TRUE(waitUntil([&] { return drawer.findChildren<OrderDataRow*>().size() == 2; }));
    QTest::mouseClick(drawer.findChildren<OrderDataRow*>()[0], Qt::LeftButton);
    // A product without its stock node: a toast, no dialog.
    view.state->curItemVo()->realRootId = QStringLiteral("nowhere");
    awaitTask(drawer.returnOrders());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("当前配置有误，未找到结存节点")});
    EXPECT_EQ(dialogs.size(), 2u);
}

}  // namespace
