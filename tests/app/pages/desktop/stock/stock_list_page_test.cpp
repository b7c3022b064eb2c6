#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/node_evo/operation/node_operation_launcher.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/stock/stock_list_page.h"

#include <QVBoxLayout>

namespace {

QCoro::Task<> stockTestNothing() {
    co_return;
}

struct StockActionView {
    QString label;
    bool disabled;
    bool inMore;
    bool shipment;
    bool operator==(const StockActionView&) const = default;
};

std::vector<StockActionView> stockView(const QList<RowButtonItem>& items) {
    std::vector<StockActionView> out;
    for (const RowButtonItem& i : items)
        out.push_back({i.label, i.disabled, i.inMore, i.shipment});
    return out;
}

QStringList stockLabels(const QList<RowButtonItem>& items) {
    QStringList out;
    for (const RowButtonItem& i : items)
        out << i.label;
    return out;
}

TEST(StockListLogicTest, FinalStockShipmentActionsFollowTheirConditions) {
    struct Case {
        const char* name;
        bool anywhere;
        bool orderless;
        std::optional<QString> finalItem;
        bool mayReturn;
        bool mayShip;
        QStringList labels;
    };
    const QString item = QStringLiteral("i1");
    const Case cases[] = {
        {"final, all allowed", false, true, item, true, true, {"订单发货", "发货", "订单退货", "退货"}},
        {"final, orders only", false, false, item, true, true, {"订单发货", "订单退货", "退货"}},
        {"final, no shipping right", true, true, item, true, false, {"订单退货", "退货"}},
        {"not final, anywhere", true, true, std::nullopt, true, true, {"订单发货"}},
        {"not final", false, true, std::nullopt, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto actions = stock_list::buildFinalStockShipmentActions(
            c.anywhere, c.orderless, c.finalItem, c.mayReturn, c.mayShip, stockTestNothing, stockTestNothing,
            stockTestNothing, stockTestNothing);
        EXPECT_EQ(stockLabels(actions), c.labels);
        for (const RowButtonItem& a : actions) {
            EXPECT_FALSE(a.disabled);
            EXPECT_EQ(a.shipment, a.label == u"订单发货" || a.label == u"发货");
            EXPECT_EQ(a.inMore, a.label == u"订单退货" || a.label == u"退货");
        }
    }

    // Ordering of a final row: shipment, then menu items, then the rest moved into the menu.
    RowButtonItem loss;
    loss.label = QStringLiteral("盘亏");
    RowButtonItem ship;
    ship.label = QStringLiteral("订单发货");
    ship.shipment = true;
    RowButtonItem back;
    back.label = QStringLiteral("订单退货");
    back.inMore = true;
    RowButtonItem records;
    records.label = QStringLiteral("查看流转记录");
    records.disabled = true;
    const QList<RowButtonItem> given{loss, ship, back, records};
    EXPECT_EQ(stockView(stock_list::buildStockRowActions(given, std::nullopt)), stockView(given));
    EXPECT_EQ(stockView(stock_list::buildStockRowActions(given, QStringLiteral("i1"))),
              (std::vector<StockActionView>{{"订单发货", false, false, true},
                                            {"订单退货", false, true, false},
                                            {"盘亏", false, true, false},
                                            {"查看流转记录", true, true, false}}));
}

TEST(StockListLogicTest, RowActionsOfRecordsAndRights) {
    const auto run = [](QString) { return stockTestNothing(); };
    stock_list::RowContext all;
    all.hasPermission = [](const QString&, const std::optional<QString>&, const QString&) { return true; };
    all.mayReadTasks = true;
    all.itemKnown = [](const QString&) { return true; };
    StockVo final;
    final.id = QStringLiteral("n1");
    final.type = QStringLiteral("Assemble");
    final.itemId = QStringLiteral("i1");
    final.itemIds = QStringList{"i1"};

    // A final product: its shipment actions lead, everything else is in the menu.
    auto actions = stock_list::rowActions(final, all, run);
    EXPECT_EQ(stockLabels(actions), (QStringList{"订单发货", "订单退货", "退货", "盘亏", "盘盈", "添加订单",
                                                 "查看流转记录", "查看派单记录", "员工加工记录"}));
    for (int i = 1; i < actions.size(); ++i)
        EXPECT_TRUE(actions[i].inMore) << actions[i].label.toStdString();
    all.orderlessShipment = true;
    EXPECT_EQ(stockLabels(stock_list::rowActions(final, all, run)).mid(0, 2), (QStringList{"订单发货", "发货"}));

    // Another node: no order or customer actions unless anything may ship; no processing
    // records for bought or outsourced nodes; task records need their right.
    StockVo material;
    material.id = QStringLiteral("n2");
    material.type = QStringLiteral("Purchase");
    material.itemIds = QStringList{"i1", "i2"};
    all.mayReadTasks = false;
    EXPECT_EQ(stockLabels(stock_list::rowActions(material, all, run)), (QStringList{"盘亏", "盘盈", "查看流转记录"}));
    all.sendAnywhere = true;
    EXPECT_EQ(stockLabels(stock_list::rowActions(material, all, run)),
              (QStringList{"盘亏", "盘盈", "订单发货", "查看流转记录"}));

    // Inventory needs the inventory right on the node's area and a product; an order needs
    // a known product.
    stock_list::RowContext none;
    none.itemKnown = [](const QString&) { return false; };
    StockVo orphan;
    orphan.type = QStringLiteral("Production");
    orphan.itemId = QStringLiteral("gone");
    QStringList asked;
    all.hasPermission = [&asked](const QString& right, const std::optional<QString>& area, const QString& key) {
        asked << right + QLatin1Char('/') + area.value_or(QString()) + QLatin1Char('/') + key;
        return true;
    };
    orphan.managedAreaId = QStringLiteral("a1");
    const auto orphanActions = stock_list::rowActions(orphan, all, run);
    EXPECT_TRUE(orphanActions[stockLabels(orphanActions).indexOf(QStringLiteral("盘亏"))].disabled);
    EXPECT_TRUE(asked.contains(QStringLiteral("biz_allocation_sw/a1/order")));
    const auto lacking = stock_list::rowActions(final, none, run);
    EXPECT_TRUE(lacking[stockLabels(lacking).indexOf(QStringLiteral("盘亏"))].disabled);
    EXPECT_TRUE(lacking[stockLabels(lacking).indexOf(QStringLiteral("添加订单"))].disabled);

    StockVo amounts = StockVo::fromJson(JsonValue(JsonObject{{"stockAmount", "10"}, {"availableStockAmount", "12"}}));
    EXPECT_EQ(stock_list::distributedAmount(amounts), Decimal::parse(u"2"));
    EXPECT_EQ(stock_list::columnLabels().size(), 11);
    EXPECT_EQ(stock_list::conditions().size(), 11);
    EXPECT_EQ(stock_list::conditions()[5]->name(), QStringLiteral("可用数量\r\n(结存+转交)"));
}

TEST(StockPageTest, TheSelectedEntryFollowsTheWholeLocation) {
    const QList<SideNavItem> items = StockPage::buildItems();
    struct Case {
        const char* location;
        std::optional<int> selected;
    };
    for (const Case& c : {Case{"/stock/FG", 0}, Case{"/stock/bad", 3}, Case{"/stock", 4},
                          Case{"/stock/FG?x=1", std::nullopt}}) {
        EXPECT_EQ(SideNavFrame::calculateSelectedIndex(items, QString::fromUtf8(c.location)), c.selected)
            << c.location;
    }
    QVariantMap bad{{"presetCondition", QVariantMap{{"kind", "decimal"},
                                                    {"key", "simple#badAmount#GT"},
                                                    {"label", "不良数"},
                                                    {"value", 0}}}};
    const QList<SearchVoPtr> conditions = stock_list::routeConditions(bad);
    ASSERT_EQ(conditions.size(), 1);
    EXPECT_EQ(conditions[0]->key(), QStringLiteral("simple#badAmount#GT"));
    EXPECT_EQ(conditions[0]->name(), QStringLiteral("不良数"));
    EXPECT_EQ(stock_list::routeStockType({{"stockType", "FG"}}), QStringLiteral("FG"));
    EXPECT_FALSE(stock_list::routeStockType({}));
}

class StockListPageTest : public ConfigPagesTest {
protected:
    // The page under a navigator (what it opens goes over it), once its two rows are loaded;
    // null when they never come.
    StockListPage* openInNavigator() {
        QWidget& window = show(std::make_unique<QWidget>(), QSize(1600, 600));
        auto* box = new QVBoxLayout(&window);
        auto* navigator = new Navigator(&window);
        box->addWidget(navigator);
        StockListPage* page = nullptr;
        BlocProvider* p = provider.get();
        navigator->push(new PageRoute(QStringLiteral("stock"), [&page, p, this](QWidget* parent) {
            page = new StockListPage(*p, clock, std::nullopt, {}, std::nullopt, parent);
            return page;
        }));
        return waitUntil([&] { return page && page->dataSource()->rows().size() == 2; }) ? page : nullptr;
    }
    void routeStocks() {
        server.route(QStringLiteral("biz/stock/r/list.ajax"), [](const RecordedRequest&) {
            JsonArray rows{JsonValue(JsonObject{{"id", "n1"},
                                                {"name", "成品库"},
                                                {"partName", "左件"},
                                                {"type", "Assemble"},
                                                {"itemIds", JsonValue(JsonArray{JsonValue("i1"), JsonValue("i2")})},
                                                {"stockAmount", "10"},
                                                {"availableStockAmount", "12"}}),
                           JsonValue(JsonObject{{"id", "n2"}, {"name", "外协"}, {"type", "Outsource"}})};
            return FakeReply::json(JsonValue(JsonObject{{"dataList", JsonValue(rows)}, {"total", 2}}));
        });
        server.route(QStringLiteral("biz/stock/r/sum.ajax"), [](const RecordedRequest&) {
            return FakeReply::success(JsonValue(JsonObject{{"stockAmountSum", JsonValue(JsonArray{JsonValue(JsonObject{{"amountSum", "10"}})})}}));
        });
    }
};

TEST_F(StockListPageTest, RowsConditionsAndRecordActions) {
    startWith({QStringLiteral("biz_stock_r")});
    routeStocks();
    auto& page = show(std::make_unique<StockListPage>(*provider, clock, std::nullopt,
                                                      stock_list::routeConditions(
                                                          {{"presetCondition", QVariantMap{{"kind", "decimal"},
                                                                                           {"key", "simple#badAmount#GT"},
                                                                                           {"label", "不良数"},
                                                                                           {"value", 0}}}})),
                      QSize(1600, 600));
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));
    processEventsFor(std::chrono::milliseconds(50));
    const auto sent = server.lastRequest(QStringLiteral("biz/stock/r/list.ajax"));
    EXPECT_EQ(sent->json()[u"simple#badAmount#GT"], JsonValue("0"));
    EXPECT_FALSE(sent->json().toObject().contains(u"keyStockType"));
    EXPECT_TRUE(page.searchArea()->tagTexts().join(QLatin1Char(' ')).contains(QStringLiteral("不良数")));
    ASSERT_NE(page.exportButton(), nullptr);
    EXPECT_EQ(page.exportButton()->toolTip(), QStringLiteral("导出"));

    BasicDataTable* table = page.table();
    // Cells are painted: no widget stands in a row.
    EXPECT_EQ(cellWidget(table, 0, 1), nullptr);
    EXPECT_EQ(paintedTexts(table, 0, 1).value(1), QStringLiteral("2\n产品"));
    EXPECT_EQ(paintedTexts(table, 1, 1), QStringList{QStringLiteral("无数据")});
    EXPECT_EQ(paintedTexts(table, 0, 2).value(paintedTexts(table, 0, 2).size() - 1), QStringLiteral("成品库-左件"));
    EXPECT_EQ(paintedTexts(table, 0, 4), QStringList{QStringLiteral("10")});
    shoot(&page, QStringLiteral("stock_list"));


    // Without the inventory right the inventory actions sit in the menu; the record views lead.
    EXPECT_EQ(paintedLinks(table, 0, 10), (QStringList{"查看流转记录", "员工加工记录"}));
    EXPECT_EQ(paintedLinks(table, 1, 10).size(), 1);
    // "更多" opens the row's menu over the painted link.
    const QRect more = table->paintedActionRect(0, 10, kDataCellMoreLabel);
    ASSERT_FALSE(more.isEmpty());
    clickCell(table, 0, 10, more.center());
    auto* menuButton = qobject_cast<TableRowMoreButton*>(table->openedMoreButton());
    ASSERT_NE(menuButton, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menuButton->menuOpen(); }));
    QStringList entries;
    for (QAction* action : menuButton->menu()->actions())
        entries << action->text();
    EXPECT_TRUE(entries.contains(QStringLiteral("盘亏")));
    menuButton->menu()->close();

    // A registered form opens with the node and reloads when it saved.
    QString countedAt;
    NodeOperationOpeners::instance().set(NodeCardButtonId::inventoryLoss,
                                         [&countedAt](NodeOperationLaunchInputs inputs, NodeOperationReceiptCallback)
                                             -> QCoro::Task<std::optional<bool>> {
                                             countedAt = inputs.stock->id.value_or(QString()) + QLatin1Char('/') +
                                                         inputs.itemId.value_or(QString());
                                             co_return true;
                                         });
    const int lists = server.requestCount(QStringLiteral("biz/stock/r/list.ajax"));
    awaitTask(page.runAction(QStringLiteral("盘亏"), page.dataSource()->rows()[0].record));
    EXPECT_EQ(countedAt, QStringLiteral("n1/i1"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("biz/stock/r/list.ajax")) > lists; }));
}

// "导出" opens, over the page's navigator, the export dialog of the stock list's profile 112.
TEST_F(StockListPageTest, TheExportOpensTheStockListsExportDialog) {
    startWith({QStringLiteral("biz_stock_r")});
    routeStocks();
    StockListPage* page = openInNavigator();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->exportButton(), nullptr);
    page->exportButton()->click();
    const QString detail = QStringLiteral("core/config/excel/import/load_excel_detail_no_cache.do");
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(detail) > 0; }));
    EXPECT_EQ(server.lastRequest(detail)->queryValue(QStringLiteral("importId")), QStringLiteral("112"));
}

TEST_F(StockListPageTest, AStockTypeIsSentUnlessASavedSearchReplacesIt) {
    startWith({QStringLiteral("biz_stock_r")});
    routeStocks();
    auto& typed = show(std::make_unique<StockListPage>(*provider, clock, QStringLiteral("FG")), QSize(1400, 500));
    ASSERT_TRUE(waitUntil([&] { return typed.dataSource()->rows().size() == 2; }));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/stock/r/list.ajax"))->json()[u"keyStockType"], JsonValue("FG"));

    SearchDataSnapshot snapshot({SearchDataSnapshotEntry(QStringLiteral("like#name#3"), QStringLiteral("节点查询"),
                                                         QStringLiteral("成品"), JsonValue("成品"))});
    auto& saved = show(std::make_unique<StockListPage>(*provider, clock, QStringLiteral("FG"), QList<SearchVoPtr>{},
                                                       snapshot),
                       QSize(1400, 500));
    ASSERT_TRUE(waitUntil([&] { return saved.dataSource()->rows().size() == 2; }));
    const auto sent = server.lastRequest(QStringLiteral("biz/stock/r/list.ajax"));
    EXPECT_EQ(sent->json()[u"like#name#3"], JsonValue("成品"));
    EXPECT_FALSE(sent->json().toObject().contains(u"keyStockType"));
}

TEST_F(StockListPageTest, AProductCellOpensTheFirstProductsGraphOnItsNode) {
    startWith({QStringLiteral("biz_stock_r")});
    routeStocks();
    QList<QVariantMap> graphs;
    router().screens().registerScreen(u"ShowItemDialog"_qs, [&graphs](const RoutePageContext& context, QWidget* parent) {
        graphs << context.extra.toMap();
        return new QLabel(context.screen, parent);
    });
    // The graph opens over the page's navigator.
    StockListPage* page = openInNavigator();
    ASSERT_NE(page, nullptr);
    processEventsFor(std::chrono::milliseconds(50));
    clickCell(page->table(), 0, 1);
    ASSERT_TRUE(waitUntil([&] { return !graphs.isEmpty(); }));
    EXPECT_EQ(graphs[0].value(u"itemId"_qs), QVariant(u"i1"_qs));
    EXPECT_EQ(graphs[0].value(u"initCurNodeId"_qs), QVariant(u"n1"_qs));
    EXPECT_FALSE(graphs[0].contains(u"focusBatchId"_qs));
    // A node without products shows "无数据" and opens nothing.
    clickCell(page->table(), 1, 1);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(graphs.size(), 1);
}

}  // namespace
