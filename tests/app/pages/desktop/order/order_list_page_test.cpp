#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/data_table/total_summary.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/order/order_code_search.h"
#include "pages/desktop/order/order_list_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTimeZone>

namespace {

QStringList orderListLabels(const QList<order_list::RowAction>& actions, bool enabledOnly) {
    QStringList out;
    for (const auto& a : actions) {
        if (!enabledOnly || a.enabled)
            out << a.label;
    }
    return out;
}

TEST(OrderListLogicTest, ActionsFollowTheOrderStatus) {
    struct Case {
        std::optional<QString> sts;
        QStringList enabled;
    };
    const Case cases[] = {
        {QStringLiteral("U"), {"提交", "编辑", "变更记录", "流转记录", "删除"}},
        {QStringLiteral("Y"), {"查看进度", "发货", "编辑", "变更记录", "流转记录", "强制完成", "撤销"}},
        {QStringLiteral("B"), {"查看进度", "发货", "编辑", "变更记录", "流转记录", "强制完成", "撤销"}},
        {QStringLiteral("E"), {"查看进度", "变更记录", "流转记录", "取消强制完成", "撤销"}},
        {QStringLiteral("R"), {"查看进度", "变更记录", "流转记录"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sts.value_or("none").toStdString());
        const auto actions = order_list::rowActions(c.sts);
        EXPECT_EQ(orderListLabels(actions, true), c.enabled);
        EXPECT_EQ(orderListLabels(actions, false).contains(QStringLiteral("取消强制完成")), c.sts == u"E");
        for (const auto& a : actions)
            EXPECT_EQ(a.inMore, a.label == u"变更记录" || a.label == u"取消强制完成") << a.label.toStdString();
    }
    // The posts and their questions; only revocation has a title of its own.
    EXPECT_EQ(order_list::statusPost(QStringLiteral("提交"))->path, QStringLiteral("biz/order/c/confirm_list.do"));
    EXPECT_EQ(order_list::statusPost(QStringLiteral("提交"))->question, QStringLiteral("订单已就绪,确认提交？"));
    EXPECT_EQ(order_list::statusPost(QStringLiteral("删除"))->path, QStringLiteral("biz/order/w/delete_list.do"));
    EXPECT_EQ(order_list::statusPost(QStringLiteral("强制完成"))->title, QStringLiteral("提示"));
    EXPECT_EQ(order_list::statusPost(QStringLiteral("撤销"))->title, QStringLiteral("订单撤销"));
    EXPECT_EQ(order_list::statusPost(QStringLiteral("取消强制完成"))->path,
              QStringLiteral("biz/order/f/cancel_finish_list.do"));
    EXPECT_FALSE(order_list::statusPost(QStringLiteral("编辑")));
}

TEST(OrderListLogicTest, WaitingAmountDeliveryStateAndWidths) {
    OrderVo over;
    over.realAmount = Decimal::parse(u"10");
    over.actualAmount = Decimal::parse(u"12");
    EXPECT_EQ(order_list::waitingAmount(over), Decimal());
    OrderVo open;
    open.realAmount = Decimal::parse(u"10.5");
    open.actualAmount = Decimal::parse(u"3");
    EXPECT_EQ(order_list::waitingAmount(open), Decimal::parse(u"7.5"));
    EXPECT_EQ(order_list::waitingAmount(OrderVo()), Decimal());

    // Now: 2026-12-10 12:00 at UTC+08:00.
    const QDateTime now(QDate(2026, 12, 10), QTime(12, 0), QTimeZone(8 * 3600));
    struct Case {
        std::optional<QString> date;
        std::optional<QString> sts;
        bool colored;
        bool overdue;
        QString text;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Y"), true, false, QStringLiteral("未填写")},
        {QStringLiteral("2026-12-01"), QStringLiteral("Y"), true, true, QStringLiteral("2026-12-01")},
        {QStringLiteral("2026-12-01"), QStringLiteral("E"), false, false, QStringLiteral("2026-12-01")},
        {QStringLiteral("2026-12-12"), QStringLiteral("U"), true, false, QStringLiteral("2026-12-12")},
        {QStringLiteral("2026-12-30"), QStringLiteral("B"), false, false, QStringLiteral("2026-12-30")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.value_or("none").toStdString() + " " + c.sts->toStdString());
        const auto state = order_list::deliveryState(c.date, now, c.sts);
        EXPECT_EQ(state.text, c.text);
        EXPECT_EQ(state.color.has_value(), c.colored);
        EXPECT_EQ(state.overdue, c.overdue);
    }

    EXPECT_EQ(order_list::flexibleMinWidth(std::nullopt), 100);
    EXPECT_EQ(order_list::flexibleMinWidth(64.0), 100);
    EXPECT_EQ(order_list::flexibleMinWidth(160.0), 160);
    PropDefineVo color{};
    color.list = true;
    color.vname = QStringLiteral("颜色");
    PropDefineVo hidden{};
    hidden.list = false;
    hidden.vname = QStringLiteral("内部");
    PropDefineVo batch{};
    batch.list = true;
    batch.vname = QStringLiteral("批号");
    EXPECT_EQ(order_list::columnLabels({color, hidden}, {batch}),
              (QStringList{"产品", "颜色", "订单号", "客户", "数量", "发货数", "待发数", "退货数", "金额", "是否含税",
                           "日期", "批号", "工艺说明", "备注", "状态", "操作"}));
    QStringList names;
    for (const ConditionPropPtr& c : order_list::conditions())
        names << c->name();
    EXPECT_EQ(names, (QStringList{"AI 创建", "系列", "发货日期", "下单日期", "状态", "是否含税"}));
}

class OrderListPageTest : public ConfigPagesTest {
protected:
    void routeOrders() {
        server.route(QStringLiteral("biz/order/r/list.ajax"), [](const RecordedRequest&) {
            JsonArray rows{JsonValue(JsonObject{{"id", "o1"},
                                                {"code", "SO-001"},
                                                {"sts", "U"},
                                                {"itemId", "i1"},
                                                {"realAmount", "10"},
                                                {"actualAmount", "0"},
                                                {"processMemo", "抛光"},
                                                {"memo", "加急"},
                                                {"publishDate", "2026-12-01"}}),
                           JsonValue(JsonObject{{"id", "o2"},
                                                {"code", "SO-002"},
                                                {"sts", "Y"},
                                                {"realAmount", "10"},
                                                {"actualAmount", "12"},
                                                {"singlePrice", "5"},
                                                {"totalPrice", "50"}})};
            return FakeReply::json(JsonValue(JsonObject{{"dataList", JsonValue(rows)}, {"total", 2}}));
        });
        server.route(QStringLiteral("biz/order/r/sum.ajax"), [](const RecordedRequest&) {
            const auto one = [](const char* sum) {
                return JsonValue(JsonArray{JsonValue(JsonObject{{"amountSum", sum}, {"unitName", "件"}})});
            };
            return FakeReply::success(JsonValue(JsonObject{{"realAmountSum", one("20")},
                                                           {"actualAmountSum", one("12")},
                                                           {"watingAmountSum", one("10")},
                                                           {"returnAmountSum", one("0")},
                                                           {"totalPriceSum", one("50")}}));
        });
    }
    OrderListPage& open(std::shared_ptr<ItemVo> item = nullptr, std::optional<SearchDataSnapshot> snapshot = {}) {
        OrderListPage::Ports ports;
        ports.edit = [this](OrderListPage&, OrderVo order) -> QCoro::Task<bool> {
            opened << QStringLiteral("编辑:") + order.id.value_or(QString());
            co_return true;
        };
        ports.ship = [this](OrderListPage&, OrderVo order, std::optional<QString> root) -> QCoro::Task<bool> {
            opened << QStringLiteral("发货:") + order.id.value_or(QString()) + QLatin1Char(':') + root.value_or(QString());
            co_return false;
        };
        return show(std::make_unique<OrderListPage>(*provider, clock, std::move(item), std::move(snapshot), ports),
                    QSize(1700, 620));
    }
    QStringList opened;
};

TEST_F(OrderListPageTest, RowsTotalsActionsAndPosts) {
    startWith({QStringLiteral("biz_order_r")});
    routeOrders();
    server.routeSuccess(QStringLiteral("biz/order/c/confirm_list.do"));
    auto& page = open();
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));
    EXPECT_EQ(DataSourceFactory::instance().registeredCount(TableId::OrderList), 1);
    auto* totals = page.findChild<TotalSummary*>();
    ASSERT_NE(totals, nullptr);
    // The totals load with the list, without a click.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList shown = totals->shownTexts();
        return shown.value(shown.indexOf(QStringLiteral("待发数")) + 1) == QStringLiteral("10 件");
    }));
    processEventsFor(std::chrono::milliseconds(50));
    BasicDataTable* table = page.table();
    EXPECT_EQ(cellText(table, 0, 1), QString());
    EXPECT_EQ(cellText(table, 0, 10), QStringLiteral("抛光"));
    EXPECT_EQ(cellText(table, 0, 11), QStringLiteral("加急"));
    // Shipped more than ordered: nothing waits.
    EXPECT_EQ(paintedTexts(table, 1, 5), QStringList{QStringLiteral("0")});
    // Without the price right the amount reads "无权限".
    EXPECT_EQ(paintedTexts(table, 1, 7), QStringList{QStringLiteral("无权限")});
    EXPECT_EQ(cellWidget(table, 1, 7), nullptr);
    EXPECT_EQ(page.exportButton() != nullptr, true);
    shoot(&page, QStringLiteral("order_list"));

    EXPECT_EQ(paintedLinks(table, 0, 13), (QStringList{"提交", "编辑"}));
    EXPECT_EQ(paintedLinks(table, 1, 13), (QStringList{"查看进度", "发货"}));

    // "提交" (a click on its painted link) asks, posts the id and reloads; "编辑" reloads
    // after a save; a shipment that did not ship leaves the list.
    int lists = server.requestCount(QStringLiteral("biz/order/r/list.ajax"));
    const QRect submit = table->paintedActionRect(0, 13, QStringLiteral("提交"));
    ASSERT_FALSE(submit.isEmpty());
    clickCell(table, 0, 13, submit.center());
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("biz/order/c/confirm_list.do")) == 1; }));
    EXPECT_EQ(confirmations.last(), QStringLiteral("订单已就绪,确认提交？"));
    ASSERT_EQ(server.requestCount(QStringLiteral("biz/order/c/confirm_list.do")), 1);
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/order/c/confirm_list.do"))->queryValue(QStringLiteral("listid")),
              QStringLiteral("o1"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("biz/order/r/list.ajax")) > lists; }));
    processEventsFor(std::chrono::milliseconds(30));
    lists = server.requestCount(QStringLiteral("biz/order/r/list.ajax"));
    awaitTask(page.runAction(QStringLiteral("编辑"), page.dataSource()->rows()[0].record));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("biz/order/r/list.ajax")) > lists; }));
    processEventsFor(std::chrono::milliseconds(30));
    lists = server.requestCount(QStringLiteral("biz/order/r/list.ajax"));
    awaitTask(page.runAction(QStringLiteral("发货"), page.dataSource()->rows()[1].record));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(opened, (QStringList{"编辑:o1", "发货:o2:"}));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/order/r/list.ajax")), lists);

    // A refused confirmation posts nothing.
    confirmAnswer = false;
    awaitTask(page.runAction(QStringLiteral("删除"), page.dataSource()->rows()[0].record));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/order/w/delete_list.do")), 0);
}

TEST_F(OrderListPageTest, AProductFilterTagsTheSearchAndASnapshotIsNotRegistered) {
    startWith({QStringLiteral("biz_order_r")});
    routeOrders();
    auto item = std::make_shared<ItemVo>();
    item->id = QStringLiteral("i1");
    item->name = QStringLiteral("法兰盘");
    auto& filtered = open(item);
    ASSERT_TRUE(waitUntil([&] { return filtered.dataSource()->rows().size() == 2; }));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/order/r/list.ajax"))->json()[u"simple#itemId"], JsonValue("i1"));
    EXPECT_TRUE(filtered.searchArea()->tagTexts().join(QLatin1Char(' ')).contains(QStringLiteral("产品")));

    SearchDataSnapshot snapshot({SearchDataSnapshotEntry(QStringLiteral("simple#sts"), QStringLiteral("状态"),
                                                         QStringLiteral("已提交"), JsonValue("Y"))});
    auto& stored = open(nullptr, snapshot);
    ASSERT_TRUE(waitUntil([&] { return stored.dataSource()->rows().size() == 2; }));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/order/r/list.ajax"))->json()[u"simple#sts"], JsonValue("Y"));
    // Only the first page is refreshed by other screens.
    EXPECT_EQ(DataSourceFactory::instance().registeredCount(TableId::OrderList), 1);
}

TEST_F(OrderListPageTest, TheOrderNumberBoxSetsItsConditionOnFocusLoss) {
    startWith({QStringLiteral("biz_order_r")});
    routeOrders();
    auto& page = open();
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));
    auto* box = page.findChild<OrderCodeSearch*>();
    ASSERT_NE(box, nullptr);
    const auto lists = [&] { return server.requestCount(QStringLiteral("biz/order/r/list.ajax")); };
    const auto settle = [&] { processEventsFor(std::chrono::milliseconds(60)); };

    // Leaving an empty box with no condition reloads nothing.
    int before = lists();
    box->commit();
    settle();
    EXPECT_EQ(lists(), before);

    box->lineEdit()->setText(QStringLiteral("SO-1"));
    box->commit();
    ASSERT_TRUE(waitUntil([&] { return lists() > before; }));
    settle();
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/order/r/list.ajax"))->json()[u"like#code#3"], JsonValue("SO-1"));

    before = lists();
    box->lineEdit()->clear();
    box->commit();
    ASSERT_TRUE(waitUntil([&] { return lists() > before; }));
    settle();
    EXPECT_FALSE(server.lastRequest(QStringLiteral("biz/order/r/list.ajax"))->json().toObject().contains(u"like#code#3"));

    // "可发货" adds its condition, and follows the holder when the tag goes.
    box->shippableSwitch()->click();
    ASSERT_TRUE(waitUntil([&] {
        return server.lastRequest(QStringLiteral("biz/order/r/list.ajax"))->json()[u"showStockEnabled"] == JsonValue("Y");
    }));
    EXPECT_TRUE(box->shippableSwitch()->isChecked());
    page.holder()->remove(QStringLiteral("showStockEnabled"));
    EXPECT_FALSE(box->shippableSwitch()->isChecked());
    shoot(box, QStringLiteral("order_code_search"));
}

TEST(OrderShipmentLookupTest, TheNodeIsFoundOrTheFailureNamed) {
    struct Case {
        const char* name;
        std::optional<QString> itemId;
        std::optional<QString> realRootId;
        std::optional<QString> resolved;
        std::optional<JsonObject> reply;
        QString error;
        bool found;
    };
    const JsonObject stock{{"id", "n1"}, {"name", "成品库"}};
    const Case cases[] = {
        {"no product", std::nullopt, std::nullopt, std::nullopt, stock, QStringLiteral("订单缺少产品信息，无法定位发货节点"),
         false},
        {"no final node", QStringLiteral("i1"), std::nullopt, std::nullopt, stock,
         QStringLiteral("未找到订单产品的结存节点，无法发货"), false},
        {"resolved", QStringLiteral("i1"), std::nullopt, QStringLiteral("n1"), stock, QString(), true},
        {"handed in", std::nullopt, QStringLiteral("n1"), std::nullopt, stock, QString(), true},
        {"other node", QStringLiteral("i1"), QStringLiteral("n2"), std::nullopt, stock,
         QStringLiteral("节点信息加载失败，请关闭后重试"), false},
        {"no reply", QStringLiteral("i1"), QStringLiteral("n1"), std::nullopt, std::nullopt,
         QStringLiteral("节点信息加载失败，请关闭后重试"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderVo order;
        order.itemId = c.itemId;
        QStringList asked;
        order_list::ShipmentLookup lookup;
        lookup.realRootId = [resolved = c.resolved](QString) -> QCoro::Task<std::optional<QString>> {
            co_return resolved;
        };
        lookup.load = [&asked, reply = c.reply](QString path) -> QCoro::Task<std::optional<JsonObject>> {
            asked << path;
            co_return reply;
        };
        const auto result = awaitTask(order_list::loadShipmentStock(order, c.realRootId, lookup));
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.stock != nullptr, c.found);
        if (c.found) {
            EXPECT_EQ(asked, QStringList{"biz/stock/r/load.ajax?nodeId=n1"});
        }
    }
}

TEST_F(OrderListPageTest, TheLoadingDialogShowsTheShipmentOrItsFailure) {
    startWith({QStringLiteral("biz_order_r")});
    order_list::ShipmentLookup lookup;
    lookup.realRootId = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    lookup.load = [](QString) -> QCoro::Task<std::optional<JsonObject>> {
        co_return JsonObject{{"id", "n1"}};
    };
    OrderVo order;
    order.id = QStringLiteral("o1");
    order.itemId = QStringLiteral("i1");
    auto& failed = show(std::make_unique<OrderShipmentLoadingDialog>(order, std::nullopt, lookup, nullptr),
                        QSize(420, 120));
    ASSERT_TRUE(waitUntil([&] { return !failed.loading(); }));
    EXPECT_EQ(failed.messageLabel()->text(), QStringLiteral("未找到订单产品的结存节点，无法发货"));
    EXPECT_TRUE(failed.closeButton()->isVisible());
    shoot(&failed, QStringLiteral("order_shipment_loading_failed"));

    QString shippedFrom;
    auto& found = show(std::make_unique<OrderShipmentLoadingDialog>(
                           order, QStringLiteral("n1"), lookup,
                           [&shippedFrom](std::shared_ptr<StockVo> stock, const OrderVo&, QWidget* parent) {
                               shippedFrom = stock->id.value_or(QString());
                               return new QLabel(QStringLiteral("发货"), parent);
                           }),
                       QSize(420, 120));
    ASSERT_TRUE(waitUntil([&] { return !found.loading(); }));
    EXPECT_EQ(shippedFrom, QStringLiteral("n1"));
    ASSERT_NE(found.shipment(), nullptr);
    EXPECT_FALSE(found.closeButton()->isVisible());
}

}  // namespace
