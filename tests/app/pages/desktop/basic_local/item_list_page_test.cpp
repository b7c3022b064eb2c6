#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/data_table/table_row_button.h"
#include "model/biz/item_vo.h"
#include "pages/desktop/basic_local/item_list_page.h"

#include "demo_product_routes.h"

namespace {

TEST(ItemListDefinitionTest, ActionsPathsAndWidthsFollowTheRecord) {
    struct Case {
        std::optional<QString> sts;
        QStringList enabled;
    };
    for (const Case& c : {Case{QStringLiteral("Y"), {"编辑", "禁用"}}, Case{QStringLiteral("N"), {"编辑", "启用"}},
                          Case{std::nullopt, {"编辑"}}}) {
        QStringList all;
        QStringList enabled;
        for (const auto& a : item_list::rowActions(c.sts)) {
            all << a.label;
            if (a.enabled)
                enabled << a.label;
        }
        EXPECT_EQ(all, (QStringList{"编辑", "禁用", "启用"}));
        EXPECT_EQ(enabled, c.enabled) << c.sts.value_or("none").toStdString();
    }
    // The id travels encoded.
    EXPECT_EQ(item_list::statusPath(QStringLiteral("a b&c"), false),
              QStringLiteral("basic/item/w/disabled.ajax?id=a%20b%26c"));
    EXPECT_EQ(item_list::statusPath(QStringLiteral("i1"), true), QStringLiteral("basic/item/w/enabled.ajax?id=i1"));
    EXPECT_EQ(item_list::listPath(false), QStringLiteral("/basic/item/r/list_local.ajax"));
    EXPECT_EQ(item_list::listPath(true), QStringLiteral("basic/item/r/list.ajax"));

    PropDefineVo wide{};
    wide.width = 200;
    wide.list = true;
    wide.vname = QStringLiteral("颜色");
    PropDefineVo bare{};
    bare.list = false;
    bare.vname = QStringLiteral("内部");
    EXPECT_EQ(item_list::widthCount({wide, bare}), 330);
    EXPECT_EQ(item_list::widthCount({}), 0);
    EXPECT_EQ(item_list::columnLabels({wide, bare}),
              (QStringList{"产品系列", "产品名称", "产品编码", "单位", "只重", "颜色", "创建人", "最后同步时间",
                           "最后同步人", "备注", "状态", "操作"}));
    QStringList names;
    for (const ConditionPropPtr& c : item_list::conditions())
        names << c->name();
    EXPECT_EQ(names, (QStringList{"AI 创建", "系列", "状态"}));
}

class ItemListPageTest : public ConfigPagesTest {
protected:
    void routeItems(const QString& path) {
        server.route(path, [](const RecordedRequest&) {
            JsonArray rows{JsonValue(JsonObject{{"id", "i1"},
                                                {"name", "不锈钢法兰盘"},
                                                {"code", "FL-01"},
                                                {"singleWeight", "0"},
                                                {"sts", "Y"},
                                                {"lastSyncTime", "2026-12-01 08:00:00"},
                                                {"memo", "常用"}}),
                           JsonValue(JsonObject{{"id", "i2"}, {"name", "铝合金支架"}, {"sts", "N"}})};
            return FakeReply::json(JsonValue(JsonObject{{"dataList", JsonValue(rows)}, {"total", 2}}));
        });
    }
    ItemListPage& open(std::optional<SearchDataSnapshot> snapshot = std::nullopt) {
        ItemListPage::Options options;
        options.openEditor = [this](std::optional<ItemVo> item) -> QCoro::Task<bool> {
            edited << (item ? item->id.value_or(QString()) : QStringLiteral("new"));
            co_return editorSaves;
        };
        return show(std::make_unique<ItemListPage>(*provider, clock, std::move(snapshot), std::move(options)),
                    QSize(1500, 600));
    }
    QStringList edited;
    bool editorSaves = true;
};

TEST_F(ItemListPageTest, TheListShowsItsRowsEditsAndDisablesAfterConfirmation) {
    startWith({QStringLiteral("basic_item_r")});
    const QString list = QStringLiteral("basic/item/r/list_local.ajax");
    routeItems(list);
    server.routeSuccess(QStringLiteral("basic/item/w/disabled.ajax"));
    auto& page = open();
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));
    processEventsFor(std::chrono::milliseconds(50));
    BasicDataTable* table = page.table();
    EXPECT_EQ(cellText(table, 0, 2), QStringLiteral("FL-01"));
    EXPECT_EQ(cellText(table, 0, 6), QStringLiteral("2026-12-01 08:00:00"));
    EXPECT_EQ(cellText(table, 0, 8), QStringLiteral("常用"));
    EXPECT_EQ(cellWidget(table, 0, 1)->findChild<QLabel*>(QStringLiteral("itemListName"))->text(),
              QStringLiteral("不锈钢法兰盘"));
    // A weight of 0 shows "0"; none shows nothing.
    EXPECT_NE(cellWidget(table, 0, 4)->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(cellWidget(table, 1, 4)->findChild<QLabel*>(), nullptr);
    ASSERT_NE(page.createButton(), nullptr);
    EXPECT_EQ(page.createButton()->text(), QStringLiteral("创建产品"));
    shoot(&page, QStringLiteral("item_list"));

    auto* enabledRow = qobject_cast<TableRowButton*>(cellWidget(table, 0, 10));
    auto* disabledRow = qobject_cast<TableRowButton*>(cellWidget(table, 1, 10));
    ASSERT_NE(enabledRow, nullptr);
    ASSERT_NE(disabledRow, nullptr);
    ASSERT_EQ(enabledRow->buttons().size(), 2);
    EXPECT_EQ(enabledRow->buttons()[1]->text(), QStringLiteral("禁用"));
    ASSERT_EQ(disabledRow->buttons().size(), 2);
    EXPECT_EQ(disabledRow->buttons()[1]->text(), QStringLiteral("启用"));

    // "编辑" hands the row's product over and reloads after a save, not after "返回".
    int lists = server.requestCount(list);
    awaitTask(page.openEditor(page.dataSource()->rows()[0].record));
    EXPECT_EQ(edited, QStringList{"i1"});
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(list) > lists; }));
    processEventsFor(std::chrono::milliseconds(30));
    lists = server.requestCount(list);
    editorSaves = false;
    page.createButton()->click();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(edited.last(), QStringLiteral("new"));
    EXPECT_EQ(server.requestCount(list), lists);

    // A cancelled confirmation sends nothing; a confirmed one posts the id in the path.
    confirmAnswer = false;
    awaitTask(page.setEnabledState(page.dataSource()->rows()[0].record, false));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/w/disabled.ajax")), 0);
    confirmAnswer = true;
    awaitTask(page.setEnabledState(page.dataSource()->rows()[0].record, false));
    EXPECT_EQ(confirmations.last(), QStringLiteral("是否需要禁用该产品？"));
    ASSERT_EQ(server.requestCount(QStringLiteral("basic/item/w/disabled.ajax")), 1);
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/item/w/disabled.ajax"))->queryValue(QStringLiteral("id")),
              QStringLiteral("i1"));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(list) > lists; }));
}

TEST_F(ItemListPageTest, ASavedSearchReadsTheFullListAndWithoutTheRightNothingLoads) {
    startWith({QStringLiteral("basic_item_r")});
    routeItems(QStringLiteral("basic/item/r/list.ajax"));
    SearchDataSnapshot snapshot({SearchDataSnapshotEntry(QStringLiteral("like#code#3"), QStringLiteral("编码"),
                                                         QStringLiteral("FL"), JsonValue("FL"))});
    auto& page = open(snapshot);
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));
    const auto sent = server.lastRequest(QStringLiteral("basic/item/r/list.ajax"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->json()[u"like#code#3"], JsonValue("FL"));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/r/list_local.ajax")), 0);
}

TEST_F(ItemListPageTest, WithoutTheReadRightNothingIsAsked) {
    startWith({QStringLiteral("basic_team_r")});
    routeItems(QStringLiteral("basic/item/r/list_local.ajax"));
    auto& page = open();
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(page.hasResource());
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/r/list_local.ajax")), 0);
}

TEST_F(ItemListPageTest, TheDemoProductsListAndDisable) {
    startWith({QStringLiteral("basic_item_r")});
    installDemoProductRoutes(server);
    auto& page = open();
    ASSERT_TRUE(waitUntil([&] { return !page.dataSource()->rows().isEmpty(); }));
    const JsonObject first = page.dataSource()->rows().first().record;
    EXPECT_EQ(first.value(u"sts"), JsonValue("Y"));
    awaitTask(page.setEnabledState(first, false));
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().first().record.value(u"sts") == JsonValue("N"); }));
}

}  // namespace
