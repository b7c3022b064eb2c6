#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/common/search_data/search_vo.h"
#include "components/desktop/common/dialog_chrome.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "pages/desktop/process/forms/feedback_price_settings_dialog.h"
#include "pages/desktop/process/forms/feedback_update_dialog.h"
#include "pages/desktop/process/process_list_page.h"

#include "demo_business_list_routes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

TEST(ProcessListLogicTest, ColumnsFollowTheSummaryFields) {
    struct Case {
        std::optional<QStringList> fields;
        QStringList columns;
    };
    const Case cases[] = {
        {std::nullopt,
         {"月份", "产品", "节点名称", "工序名称", "辖区", "员工", "数量", "时长", "工价", "总价", "批次号", "类型", "备注",
          "状态", "操作"}},
        {QStringList{"employe_id"}, {"月份", "员工", "数量", "总价"}},
        {QStringList{"belong_item_id", "process_name", "type"},
         {"月份", "产品", "工序名称", "数量", "工价", "总价", "类型"}},
        {QStringList{"belong_item_id", "process_name"}, {"月份", "产品", "工序名称", "数量", "总价"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(process_list::columnLabels(c.fields), c.columns);

    struct Actions {
        std::optional<QString> sts;
        QStringList enabled;
    };
    for (const Actions& a : {Actions{QStringLiteral("W"), {"变更记录", "工价配置", "修改", "结算", "撤销记录", "查看流转记录"}},
                             Actions{QStringLiteral("Y"), {"变更记录", "取消结算", "查看流转记录"}},
                             Actions{QStringLiteral("R"), {"变更记录", "查看流转记录"}}}) {
        QStringList enabled;
        for (const auto& r : process_list::rowActions(a.sts)) {
            if (r.enabled)
                enabled << r.label;
            EXPECT_EQ(r.inMore, r.label == u"变更记录");
        }
        EXPECT_EQ(enabled, a.enabled) << a.sts->toStdString();
    }
    EXPECT_EQ(process_list::statusPost(QStringLiteral("撤销记录"))->path, QStringLiteral("biz/process/w/cancel_list.do"));
    EXPECT_EQ(process_list::batchQuestion(true, 0), QStringLiteral("即将对当前搜索结果中的 0 条记录进行全部结算，确认执行吗？"));
    EXPECT_EQ(process_list::batchQuestion(false, 12),
              QStringLiteral("即将对当前搜索结果中的 12 条记录进行重新计算，确认执行吗？"));
    EXPECT_EQ(process_list::conditions().size(), 16);

    auto holder = SearchDataHolder::create();
    EXPECT_FALSE(process_list::summaryFields(*holder));
    holder->add(std::make_shared<FieldOptionSearchVo>(QStringLiteral("groupFields"), QStringLiteral("汇总字段"),
                                                      QList<FieldOption>{{"employe_id", "员工"}}));
    EXPECT_EQ(process_list::summaryFields(*holder), QStringList{"employe_id"});
}

TEST(ProcessListLogicTest, PriceMarksAndRepairHint) {
    struct Marks {
        qint64 type;
        bool repair;
        bool unit, bad, rep;
    };
    for (const Marks& m : {Marks{0, false, true, false, false}, Marks{1, false, false, true, false},
                           Marks{0, true, false, false, true}, Marks{2, true, false, false, false}}) {
        const auto marks = feedback_price::requiredMarks(m.type, m.repair);
        EXPECT_EQ(marks.unitPrice, m.unit);
        EXPECT_EQ(marks.unacceptedUnitPrice, m.bad);
        EXPECT_EQ(marks.repairUnitPrice, m.rep);
    }
    EXPECT_EQ(feedback_price::repairPlaceholder(std::nullopt, Decimal::parse(u"-1.2345")), QStringLiteral("1.235"));
    EXPECT_EQ(feedback_price::repairPlaceholder(std::nullopt, Decimal::parse(u"-2")), QStringLiteral("2"));
    EXPECT_EQ(feedback_price::repairPlaceholder(std::nullopt, Decimal::parse(u"3")), QStringLiteral("0"));
    EXPECT_EQ(feedback_price::repairPlaceholder(std::nullopt, std::nullopt), QStringLiteral("0"));
    EXPECT_EQ(feedback_price::repairPlaceholder(Decimal::parse(u"2.5000"), Decimal::parse(u"-9")), QStringLiteral("2.5"));
    EXPECT_EQ(feedback_price::markedLabel(QStringLiteral("默认工价"), true), QStringLiteral("<b>*默认工价：</b>"));
    EXPECT_EQ(feedback_price::markedLabel(QStringLiteral("默认工价"), false), QStringLiteral("默认工价："));
}

class ProcessListPageTest : public ConfigPagesTest {
protected:
    ProcessListPage& open(ProcessListPage::Filter filter = {}) {
        installDemoBusinessListRoutes(server);
        return show(std::make_unique<ProcessListPage>(*provider, clock, filter), QSize(1700, 640));
    }
    static QString listPath() { return QStringLiteral("biz/process/r/list.ajax"); }
};

TEST_F(ProcessListPageTest, DetailRowsActionsAndTheBatchOverTheLoadedSearch) {
    startWith({QStringLiteral("biz_process_r"), QStringLiteral("biz_product_price_r")});
    auto& page = open({QStringLiteral("n-turn"), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 3; }));
    processEventsFor(std::chrono::milliseconds(60));
    EXPECT_TRUE(page.detailMode());
    EXPECT_EQ(server.lastRequest(listPath())->json()[u"simple#nodeId"], JsonValue("n-turn"));
    ASSERT_NE(page.batchButton(), nullptr);
    EXPECT_TRUE(page.batchButton()->isEnabled());
    ASSERT_NE(page.settleSelectedButton(), nullptr);
    EXPECT_FALSE(page.settleSelectedButton()->isEnabled());
    shoot(&page, QStringLiteral("process_list_detail"));

    // Links: an open record's price and correction; a settled one's undo and movements.
    BasicDataTable* table = page.table();
    const int actionsColumn = table->view()->model()->columnCount() - 1;
    auto* open = qobject_cast<TableRowButton*>(cellWidget(table, 0, actionsColumn));
    auto* settled = qobject_cast<TableRowButton*>(cellWidget(table, 1, actionsColumn));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(settled, nullptr);
    EXPECT_EQ(open->buttons()[0]->text(), QStringLiteral("工价配置"));
    EXPECT_EQ(open->buttons()[1]->text(), QStringLiteral("修改"));
    EXPECT_EQ(settled->buttons()[0]->text(), QStringLiteral("取消结算"));
    EXPECT_EQ(settled->buttons()[1]->text(), QStringLiteral("查看流转记录"));

    // The batch posts the search the table shows, even when the search changed meanwhile.
    const JsonObject shown = page.holder()->toJson();
    page.holder()->add(std::make_shared<ValueSearchVo>(QStringLiteral("like#batchCode#3"), QStringLiteral("批次号"),
                                                       QStringLiteral("nothing")));
    confirmAnswer = false;
    awaitTask(page.runBatch(true));
    EXPECT_EQ(confirmations.last(), QStringLiteral("即将对当前搜索结果中的 3 条记录进行全部结算，确认执行吗？"));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/process/j/settle_feedback_by_condition.do")), 0);
    confirmAnswer = true;
    awaitTask(page.runBatch(true));
    const auto posted = server.lastRequest(QStringLiteral("biz/process/j/settle_feedback_by_condition.do"));
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->json().toObject(), shown);
    EXPECT_EQ(posted->json()[u"simple#nodeId"], JsonValue("n-turn"));
}

TEST_F(ProcessListPageTest, SettlingTheSelectedRowsPostsTheirIds) {
    startWith({QStringLiteral("biz_process_r")});
    auto& page = open();
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 6; }));
    processEventsFor(std::chrono::milliseconds(60));
    // Without the price right the prices read "无权限".
    EXPECT_EQ(cellWidget(page.table(), 0, 9 + 1)->property("text").toString(), QStringLiteral("无权限"));
    page.dataSource()->setRowSelected(0, true);
    page.dataSource()->setRowSelected(1, true);
    ASSERT_TRUE(waitUntil([&] { return page.anySelected(); }));
    awaitTask(page.settleSelected());
    EXPECT_EQ(confirmations.last(), QStringLiteral("已选择 2 项，是否确认批量结算？"));
    const auto posted = server.lastRequest(QStringLiteral("biz/process/j/settle_feedback_list.do"));
    ASSERT_TRUE(posted);
    QStringList ids;
    for (const auto& [key, value] : posted->query) {
        if (key == u"listid")
            ids << value;
    }
    EXPECT_EQ(ids, (QStringList{"pf-1", "pf-2"}));
}

TEST_F(ProcessListPageTest, SummaryModeShowsTheChosenFieldsWithoutActions) {
    startWith({QStringLiteral("biz_process_r"), QStringLiteral("biz_product_price_r")});
    auto& page = open();
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 6; }));
    page.holder()->add(std::make_shared<FieldOptionSearchVo>(QStringLiteral("groupFields"), QStringLiteral("汇总字段"),
                                                             QList<FieldOption>{{"employe_id", "员工"}}));
    page.dataSource()->refreshDatasource();
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 2; }));
    processEventsFor(std::chrono::milliseconds(60));
    EXPECT_FALSE(page.detailMode());
    QStringList headers;
    for (int c = 0; c < page.table()->view()->model()->columnCount(); ++c)
        headers << page.table()->view()->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_TRUE(headers.contains(QStringLiteral("员工")));
    EXPECT_FALSE(headers.contains(QStringLiteral("操作")));
    EXPECT_FALSE(headers.contains(QStringLiteral("工价")));
    EXPECT_TRUE(page.settleSelectedButton()->isHidden());
    shoot(&page, QStringLiteral("process_list_summary"));
}

TEST_F(ProcessListPageTest, TheMonthCellShowsWhatItHas) {
    startWith({});
    DesktopProcessMonthCell both(QStringLiteral("2024-05"), QStringLiteral("2024-05-18"));
    ASSERT_NE(both.monthLabel(), nullptr);
    ASSERT_NE(both.dateLabel(), nullptr);
    EXPECT_EQ(both.dateLabel()->text(), QStringLiteral("2024-05-18"));
    DesktopProcessMonthCell dateOnly(QString(), QStringLiteral("2024-05-18"));
    EXPECT_EQ(dateOnly.monthLabel(), nullptr);
    ASSERT_NE(dateOnly.dateLabel(), nullptr);
    DesktopProcessMonthCell none{QString(), QString()};
    EXPECT_EQ(none.monthLabel(), nullptr);
    EXPECT_EQ(none.dateLabel(), nullptr);
}

TEST_F(ProcessListPageTest, ThePriceDialogSavesOnlyAfterItsLoad) {
    startWith({QStringLiteral("biz_process_r")});
    server.route(QStringLiteral("basic/item_node/node_price_r/load_process_price.ajax"),
                 [](const RecordedRequest&) { return FakeReply::businessError(QStringLiteral("加载失败")); });
    auto& failed = show(std::make_unique<FeedbackPriceSettingsDialog>(
                            FeedbackPriceSettingsDialog::Args{QStringLiteral("bp-1"), QStringLiteral("n-turn"), 1, false}),
                        QSize(480, 360));
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(failed.loaded());
    EXPECT_FALSE(failed.footer()->footer()->submitButton()->isEnabled());
    awaitTask(failed.save());
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/process/w/update_node_price.do")), 0);

    installDemoBusinessListRoutes(server);
    auto& dialog = show(std::make_unique<FeedbackPriceSettingsDialog>(
                            FeedbackPriceSettingsDialog::Args{QStringLiteral("bp-1"), QStringLiteral("n-turn"), 1, false}),
                        QSize(480, 360));
    ASSERT_TRUE(waitUntil([&] { return dialog.loaded(); }));
    EXPECT_EQ(dialog.unitPriceEdit()->text(), QStringLiteral("1.5"));
    EXPECT_TRUE(dialog.footer()->footer()->submitButton()->isEnabled());
    dialog.unacceptedPriceEdit()->setText(QStringLiteral("-2"));
    Q_EMIT dialog.unacceptedPriceEdit()->textEdited(QStringLiteral("-2"));
    EXPECT_EQ(dialog.repairPriceEdit()->placeholderText(), QStringLiteral("2"));
    shoot(&dialog, QStringLiteral("feedback_price_settings_dialog"));
    awaitTask(dialog.save());
    const auto saved = server.lastRequest(QStringLiteral("biz/process/w/update_node_price.do"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->json()[u"nodeId"], JsonValue("n-turn"));
    EXPECT_EQ(saved->json()[u"wagesWay"], JsonValue("J"));
    EXPECT_EQ(saved->json()[u"unacceptedUnitPrice"].toString(), QStringLiteral("-2"));
}

TEST_F(ProcessListPageTest, TheUpdateDialogNeedsItsRecordAndAnEmployee) {
    startWith({QStringLiteral("biz_process_r")});
    installDemoBusinessListRoutes(server);
    ProcessFeedbackVo given;
    given.id = QStringLiteral("pf-1");
    auto& dialog = show(std::make_unique<Feedbackupdatedialog>(given), QSize(480, 420));
    ASSERT_TRUE(waitUntil([&] { return dialog.loaded(); }));
    EXPECT_EQ(dialog.feedback().employeId, QStringLiteral("T1xEm01"));
    EXPECT_EQ(dialog.priceEdit(), nullptr);
    EXPECT_EQ(dialog.note(), nullptr);
    dialog.setOverride(true);
    ASSERT_NE(dialog.priceEdit(), nullptr);
    EXPECT_EQ(dialog.priceEdit()->text(), QStringLiteral("0.8"));
    ASSERT_NE(dialog.note(), nullptr);
    shoot(&dialog, QStringLiteral("feedback_update_dialog"));

    dialog.setEmploye(nullptr);
    awaitTask(dialog.save());
    EXPECT_EQ(dialog.employeError()->text(), QStringLiteral("此字段为必填项"));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/process/w/update_feedback.do")), 0);
}

TEST_F(ProcessListPageTest, AProductCellOpensTheProductsGraphOnTheRecordsNode) {
    startWith({QStringLiteral("biz_process_r")});
    installDemoBusinessListRoutes(server);
    QList<QVariantMap> graphs;
    router().screens().registerScreen(u"ShowItemDialog"_qs, [&graphs](const RoutePageContext& context, QWidget* parent) {
        graphs << context.extra.toMap();
        return new QLabel(context.screen, parent);
    });
    // The graph opens over the page's navigator.
    QWidget& window = show(std::make_unique<QWidget>(), QSize(1700, 640));
    auto* box = new QVBoxLayout(&window);
    auto* navigator = new Navigator(&window);
    box->addWidget(navigator);
    ProcessListPage* page = nullptr;
    BlocProvider* p = provider.get();
    navigator->push(new PageRoute(QStringLiteral("process"), [&page, p, this](QWidget* parent) {
        page = new ProcessListPage(*p, clock, ProcessListPage::Filter{QStringLiteral("n-turn"), std::nullopt, std::nullopt},
                                   std::nullopt, parent);
        return page;
    }));
    ASSERT_TRUE(waitUntil([&] { return page && !page->dataSource()->rows().empty(); }));
    processEventsFor(std::chrono::milliseconds(60));
    const JsonObject& record = page->dataSource()->rows()[0].record;
    QWidget* product = nullptr;
    for (int c = 0; c < page->table()->view()->model()->columnCount() && !product; ++c) {
        QWidget* cell = cellWidget(page->table(), 0, c);
        if (cell && cell->objectName() == u"processListProduct")
            product = cell;
    }
    ASSERT_NE(product, nullptr);
    QTest::mouseClick(product, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(waitUntil([&] { return !graphs.isEmpty(); }));
    EXPECT_EQ(graphs[0].value(u"itemId"_qs), QVariant(record.value(u"belongItemId").toString()));
    EXPECT_EQ(graphs[0].value(u"initCurNodeId"_qs), QVariant(record.value(u"nodeId").toString()));
    EXPECT_FALSE(record.value(u"belongItemId").toString().isEmpty());
}

}  // namespace
