#include "app/pages/desktop/config/config_test_fixture.h"

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/allocation/allocation_actions.h"
#include "components/desktop/allocation/allocation_cells.h"
#include "components/desktop/allocation/update_allocation_dialog.h"
#include "components/desktop/basic/show_basic.h"
#include "components/desktop/data_table/table_row_button.h"
#include "components/desktop/data_table/total_summary.h"
#include "dao/common_dao.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/common/pdf_preview_page.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"
#include "state/local_tenant_bloc.h"
#include "model/biz/stock_allocation_vo.h"
#include "pages/desktop/allocation/alloc_list_page.h"
#include "pages/desktop/allocation/allocation_page.h"
#include "state/user_detail_bloc.h"
#include "utils/json_reader.h"

#include "demo_flow_form_routes.h"

#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <atomic>

namespace {

JsonArray allocTestRows() {
    return JsonReader::parse(QStringLiteral(R"([
 {"id":"a1","serialNumber":"RG001","filledDate":"2026-12-01","allocType":"CO","sts":"Y","number":"5","unitId":"u1",
  "singlePrice":"12.5","totalPrice":"62.5","nodeStock":{"id":"n1","name":"外购件","type":"Purchase"},
  "employeId":"e1","customerId":"c1","taskId":"  ","createUserId":"u-1","createDate":"2026-12-01 08:00:00"},
 {"id":"a2","serialNumber":"RS002","filledDate":"2026-12-02","allocType":"RS","sts":"Y","number":"0","unitId":"u1",
  "nodeStock":{"id":"n2","name":"车削","type":"Production"},"hasFeedback":"y","taskId":"t1",
  "relatedNodeStock":{"id":"n3","name":"下料","type":"Cutting"}},
 {"id":"a3","serialNumber":"CS003","allocType":"CS","sts":"R","number":"-3","unitId":"u1","stockType":2},
 {"id":"a4","serialNumber":"RB004","allocType":"RB","sts":"Y","number":"1","unitId":"u1",
  "nodeStock":{"id":"n4","name":"检验","type":"Check"}}
])")).toArray();
}

class AllocListPageTest : public ConfigPagesTest {
protected:
    void routeList(JsonArray rows = allocTestRows()) {
        server.route(QStringLiteral("biz/allocation/r/list.ajax"), [rows](const RecordedRequest&) {
            return FakeReply::json(JsonValue(JsonObject{{"dataList", JsonValue(rows)}, {"total", qint64(rows.size())}}));
        });
    }
    AllocListPage& open(const QString& screen, AllocListInputs inputs = {}) {
        return show(std::make_unique<AllocListPage>(*alloc_list::definition(screen, inputs), *provider, clock),
                    QSize(1600, 760));
    }
    static QStringList labels(const AllocListDefinition& d) {
        QStringList out;
        for (const AllocListColumn& c : d.columns)
            out << c.label;
        return out;
    }
};

TEST(AllocListDefinitionTest, EachListHasItsParametersColumnsConditionsAndProfile) {
    AllocListInputs task;
    task.taskId = QStringLiteral("t9");
    task.allocTypes = {"CX", "RX"};
    struct Case {
        const char* screen;
        AllocListInputs inputs;
        int columns;
        int conditions;
        int profile;
        const char* rawParameters;
    } cases[] = {
        {"AllocAllListPage", {}, 14, 20, 103, "{}"},
        {"AllocOrderListPage", {}, 14, 8, 104, R"({"in#allocType":["CO","ROT"]})"},
        {"AllocPurchaseListPage", task, 13, 7, 105, R"({"in#allocType":["RG","CGT"],"simple#taskId":"t9"})"},
        {"AllocOutsourceListPage", {}, 14, 8, 106, R"({"in#allocType":["CW","RW","CWT","RWT"]})"},
        {"AllocProductListPage", task, 13, 15, 108, R"({"in#allocType":["CX","RX"],"simple#taskId":"t9"})"},
        {"AllocInventoryListPage", task, 12, 10, 111, R"({"in#allocType":["CX","RX"]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const auto d = alloc_list::definition(QString::fromUtf8(c.screen), c.inputs);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->columns.size(), c.columns);
        EXPECT_EQ(d->conditions().size(), c.conditions);
        for (const ConditionPropPtr& p : d->conditions())
            EXPECT_NE(p, nullptr);
        EXPECT_EQ(d->exportProfile, c.profile);
        EXPECT_EQ(JsonValue(d->rawParameters), JsonReader::parse(QString::fromUtf8(c.rawParameters)));
    }
    // The order list: an opener's entry replaces the fixed types; without "ship from any
    // node" there is no node column.
    AllocListInputs order;
    order.initialParames = JsonObject{{"simple#orderId", "o1"}, {"in#allocType", JsonValue(JsonArray{JsonValue("CO")})}};
    order.sendAnywhere = false;
    const auto d = alloc_list::definition(QStringLiteral("AllocOrderListPage"), order);
    EXPECT_EQ(JsonValue(d->rawParameters), JsonReader::parse(QStringLiteral(R"({"in#allocType":["CO"],"simple#orderId":"o1"})")));
    EXPECT_EQ(d->columns.size(), 13);
    EXPECT_EQ(d->columns[2].label, QStringLiteral("产品"));
    EXPECT_EQ(d->columns[3].label, QStringLiteral("客户"));
    EXPECT_EQ(alloc_list::inputsFromArguments({{"types", QStringList{"RP", "CP"}}}).allocTypes, (QStringList{"RP", "CP"}));
}

TEST_F(AllocListPageTest, TheAllRecordsListShowsPricesFeedbackAndActionsByRowRules) {
    startWith({"biz_allocation_r", "biz_purchase_price_r"});
    routeList();
    AllocListInputs inputs;
    inputs.initialParames = JsonObject{{"simple#nodeId", "n1"}};
    auto& page = open(QStringLiteral("AllocAllListPage"), inputs);
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 4; }));
    processEventsFor(std::chrono::milliseconds(50));
    BasicDataTable* table = page.table();
    // Column 0 is the checkbox.
    const auto price = [&](int row) -> ShowPriceInfo* {
        QWidget* cell = cellWidget(table, row, 8);
        return cell ? cell->findChild<ShowPriceInfo*>() : nullptr;
    };
    ASSERT_NE(cellWidget(table, 0, 8), nullptr);
    ASSERT_NE(price(0), nullptr);
    EXPECT_NE(price(0)->lines().join(QLatin1Char(' ')), QStringLiteral("无权限"));
    // A CS row without a node shows no amount.
    EXPECT_EQ(price(2), nullptr);
    // Inbound blue, outbound green (also for 0), cancelled grey and struck through.
    const auto quantity = [&](int row) {
        QWidget* cell = cellWidget(table, row, 6);
        if (auto* number = qobject_cast<ShowItemNumber*>(cell))
            return number;
        return cell ? cell->findChild<ShowItemNumber*>(QStringLiteral("allocQuantity")) : nullptr;
    };
    for (const auto& [row, colour] : {std::pair{0, "#409eff"}, std::pair{1, "#67c23a"}, std::pair{2, "#969ca6"}}) {
        ASSERT_NE(quantity(row), nullptr) << row;
        EXPECT_TRUE(quantity(row)->styleSheet().contains(QString::fromUtf8(colour))) << row;
    }
    EXPECT_TRUE(quantity(2)->findChild<QLabel*>()->font().strikeOut());
    EXPECT_FALSE(quantity(0)->findChild<QLabel*>()->font().strikeOut());
    // The employee wins over the customer.
    auto* who = cellWidget(table, 0, 4)->findChild<ShowBasic*>();
    ASSERT_NE(who, nullptr);
    EXPECT_EQ(who->ns(), QStringLiteral("employe"));
    // A blank task id shows "-"; a present one "已关联".
    auto* noTask = qobject_cast<AllocationTaskStatusTag*>(cellWidget(table, 0, 10));
    auto* task = qobject_cast<AllocationTaskStatusTag*>(cellWidget(table, 1, 10));
    ASSERT_NE(noTask, nullptr);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(noTask->shownText(), QStringLiteral("-"));
    EXPECT_EQ(noTask->link(), nullptr);
    EXPECT_EQ(task->shownText(), QStringLiteral("已关联"));
    // The node cell lists own and related node with the link mark.
    auto* node = qobject_cast<NodeTarget*>(cellWidget(table, 1, 3));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->lineTexts(), (QStringList{"车削", "下料"}));
    EXPECT_TRUE(node->linkShown());
    // Feedback on RS and RB at producing nodes; one inline link otherwise.
    auto* a0 = qobject_cast<AllocationFeedbackActionColumn*>(cellWidget(table, 0, 14));
    ASSERT_NE(a0, nullptr);
    EXPECT_EQ(a0->feedbackButton(), nullptr);
    ASSERT_NE(a0->rowButtons(), nullptr);
    ASSERT_EQ(a0->rowButtons()->buttons().size(), 1);
    EXPECT_EQ(a0->rowButtons()->buttons()[0]->text(), QStringLiteral("撤销"));
    auto* a1 = qobject_cast<AllocationFeedbackActionColumn*>(cellWidget(table, 1, 14));
    ASSERT_NE(a1->feedbackButton(), nullptr);
    EXPECT_TRUE(a1->feedbackButton()->text().contains(QStringLiteral("加工人员")));
    EXPECT_TRUE(a1->feedbackButton()->text().contains(QStringLiteral("已填")));
    auto* a2 = qobject_cast<AllocationFeedbackActionColumn*>(cellWidget(table, 2, 14));
    EXPECT_TRUE(a2->rowButtons()->buttons().isEmpty());
    auto* a3 = qobject_cast<AllocationFeedbackActionColumn*>(cellWidget(table, 3, 14));
    ASSERT_NE(a3->feedbackButton(), nullptr);
    EXPECT_TRUE(a3->feedbackButton()->text().contains(QStringLiteral("责任人员")));
    EXPECT_TRUE(a3->feedbackButton()->text().contains(QStringLiteral("未填")));
    // The opener's parameter goes with every list request and stays after clearing.
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/allocation/r/list.ajax"))->json()[u"simple#nodeId"], JsonValue("n1"));
    page.holder()->removeAll();
    EXPECT_EQ(page.holder()->toJson()[u"simple#nodeId"], JsonValue("n1"));
    // The document prints the rows in the order they were ticked.
    page.dataSource()->setRowSelected(3, true);
    page.dataSource()->setRowSelected(0, true);
    std::vector<StockAllocationVo> ticked = page.selectedRecords();
    ASSERT_EQ(ticked.size(), 2u);
    EXPECT_EQ(ticked[0].id, QStringLiteral("a4"));
    EXPECT_EQ(ticked[1].id, QStringLiteral("a1"));
    page.dataSource()->setRowSelected(3, false);
    ticked = page.selectedRecords();
    ASSERT_EQ(ticked.size(), 1u);
    EXPECT_EQ(ticked[0].id, QStringLiteral("a1"));
    shoot(&page, QStringLiteral("alloc_all_list"));
}

TEST_F(AllocListPageTest, TheDemoMovementsFillTheFamilyListsWithTotalsPerUnit) {
    startWith({"biz_allocation_r"});
    installDemoFlowFormRoutes(server);
    auto& page = open(QStringLiteral("AllocProductListPage"),
                      alloc_list::inputsFromArguments({{"types", QStringList{"CS", "RS", "CST", "RST"}}}));
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() > 5; }));
    for (const DataTableRow& row : page.dataSource()->rows()) {
        const QString type = row.record.value(u"allocType").toString();
        EXPECT_TRUE(QStringList({"CS", "RS", "CST", "RST"}).contains(type)) << type.toStdString();
    }
    awaitTask(page.totals()->loadDataSum());
    ASSERT_FALSE(page.totals()->failed());
    const QStringList shown = page.totals()->shownTexts();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("合计数量"));
    EXPECT_TRUE(shown.value(1).endsWith(QStringLiteral(" 个"))) << shown.value(1).toStdString();
    // The strict edit reads the record back from the same store.
    const QString id = page.dataSource()->rows().first().record.value(u"id").toString();
    auto load = CommonDao::load(QStringLiteral("biz/allocation/r/load.ajax?id=") + id);
    const std::optional<JsonObject> loaded = awaitTask(std::move(load));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->value(u"id"), JsonValue(id));
    shoot(&page, QStringLiteral("alloc_product_list_demo"));
}

TEST_F(AllocListPageTest, TotalsCoverTheFixedParametersAndASearchChangeDropsThem) {
    startWith({"biz_allocation_r"});
    routeList();
    server.route(QStringLiteral("biz/allocation/r/sum.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(JsonReader::parse(QStringLiteral(
            R"({"realAmountSum":[{"unitName":"件","amountSum":"12.50000"},{"unitName":" ","amountSum":0.123456}],"secRealAmountSum":[]})")));
    });
    AllocListInputs inputs;
    inputs.taskId = QStringLiteral("t1");
    auto& page = open(QStringLiteral("AllocPurchaseListPage"), inputs);
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 4; }));
    ASSERT_NE(page.totals(), nullptr);
    awaitTask(page.totals()->loadDataSum());
    const auto body = server.lastRequest(QStringLiteral("biz/allocation/r/sum.ajax"))->json();
    EXPECT_EQ(body[u"simple#taskId"], JsonValue("t1"));
    EXPECT_FALSE(body.toObject().contains(u"currentPage"));
    EXPECT_EQ(page.totals()->shownTexts(), (QStringList{"合计数量", "12.5 件", "0.1235"}));
    page.holder()->add(std::make_shared<ValueSearchVo>(QStringLiteral("like#batchCode#3"), QStringLiteral("批次号"),
                                                       QStringLiteral("B1")));
    EXPECT_FALSE(page.totals()->data());
    EXPECT_TRUE(page.totals()->shownTexts().isEmpty());
    shoot(&page, QStringLiteral("alloc_purchase_list"));
}

TEST_F(AllocListPageTest, TotalsFailOnAMissingResultAndLateRepliesAreDropped) {
    startWith({"biz_allocation_r"});
    server.route(QStringLiteral("biz/allocation/r/sum.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(JsonReader::parse(QStringLiteral(R"({"success":true,"result":null})")));
    });
    auto holder = SearchDataHolder::create();
    TotalSummaryConfig config;
    config.url = QStringLiteral("biz/allocation/r/sum.ajax");
    config.entries = {{QStringLiteral("合计数量"), QStringLiteral("realAmountSum")}};
    auto& bar = show(std::make_unique<TotalSummary>(config, holder));
    awaitTask(bar.loadDataSum());
    EXPECT_TRUE(bar.failed());
    EXPECT_FALSE(bar.loading());
    EXPECT_TRUE(bar.shownTexts().contains(QStringLiteral(" 合计加载失败，请重试")));
    // A load overtaken by a search change leaves nothing behind.
    auto late = bar.loadDataSum();
    holder->add(std::make_shared<ValueSearchVo>(QStringLiteral("simple#sts"), QStringLiteral("状态"), QStringLiteral("Y")));
    EXPECT_FALSE(bar.loading());
    awaitTask(std::move(late));
    EXPECT_FALSE(bar.failed());
    EXPECT_FALSE(bar.data());
}

TEST_F(AllocListPageTest, ABarWithABuilderLoadsByItselfOncePerTurnAndWithoutItOnlyOnItsButton) {
    startWith({"biz_allocation_r"});
    auto holder = SearchDataHolder::create(JsonObject{{"in#allocType", JsonValue(JsonArray{JsonValue("RG")})}});
    auto loads = std::make_shared<QList<JsonObject>>();
    TotalSummaryConfig config;
    config.entries = {{QStringLiteral("合计数量"), QStringLiteral("realAmountSum")}};
    config.loader = [loads](JsonObject request) -> QCoro::Task<SummaryAmountMap> {
        loads->append(request);
        co_return allocation_rules::parseSummaryAmountMap(JsonReader::parse(QStringLiteral(
            R"({"realAmountSum":[{"unitName":"件","amountSum":"3"}]})")));
    };
    TotalSummaryConfig plain = config;
    int built = 0;
    config.builder = [&built](const std::optional<SummaryAmountMap>& data, bool, bool, std::function<void()>,
                              QWidget* parent) -> QWidget* {
        ++built;
        return new QLabel(data ? QStringLiteral("有") : QStringLiteral("无"), parent);
    };
    auto& automatic = show(std::make_unique<TotalSummary>(config, holder));
    auto& manual = show(std::make_unique<TotalSummary>(plain, holder));
    ASSERT_TRUE(waitUntil([&] { return automatic.data().has_value(); }));
    EXPECT_EQ(loads->size(), 1);
    EXPECT_EQ(loads->first()[u"in#allocType"], JsonReader::parse(QStringLiteral(R"(["RG"])")));
    // Two changes in one turn give one automatic load; the plain bar waits for its button.
    holder->add(std::make_shared<ValueSearchVo>(QStringLiteral("simple#sts"), QStringLiteral("状态"), QStringLiteral("Y")));
    holder->add(std::make_shared<ValueSearchVo>(QStringLiteral("like#batchCode#3"), QStringLiteral("批次号"), QStringLiteral("B")));
    ASSERT_TRUE(waitUntil([&] { return loads->size() == 2 && automatic.data().has_value(); }));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(loads->size(), 2);
    EXPECT_FALSE(manual.data());
    EXPECT_GT(built, 0);
    manual.button()->click();
    ASSERT_TRUE(waitUntil([&] { return manual.data().has_value(); }));
    EXPECT_EQ(manual.shownTexts(), (QStringList{"合计数量", "3 件"}));
}

TEST_F(AllocListPageTest, CancelAsksPostsTheIdAndReloads) {
    startWith({"biz_allocation_r"});
    routeList();
    server.routeSuccess(QStringLiteral("biz/allocation/d/cancel_list.do"));
    auto& page = open(QStringLiteral("AllocInventoryListPage"), alloc_list::inputsFromArguments({{"types", QStringList{"CB", "RB"}}}));
    ASSERT_TRUE(waitUntil([&] { return page.dataSource()->rows().size() == 4; }));
    processEventsFor(std::chrono::milliseconds(30));
    // An RB row in force shows "责任人员" and "撤销" inline; another "撤销" and "详情编辑".
    auto* rb = qobject_cast<TableRowButton*>(cellWidget(page.table(), 3, 12));
    ASSERT_NE(rb, nullptr);
    ASSERT_EQ(rb->buttons().size(), 2);
    EXPECT_EQ(rb->buttons()[0]->text(), QStringLiteral("责任人员"));
    EXPECT_EQ(rb->buttons()[1]->text(), QStringLiteral("撤销"));
    auto* co = qobject_cast<TableRowButton*>(cellWidget(page.table(), 0, 12));
    EXPECT_EQ(co->buttons()[1]->text(), QStringLiteral("详情编辑"));
    confirmAnswer = false;
    awaitTask(page.cancelRecord(page.dataSource()->rows()[0].record));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/allocation/d/cancel_list.do")), 0);
    confirmAnswer = true;
    const int lists = server.requestCount(QStringLiteral("biz/allocation/r/list.ajax"));
    awaitTask(page.cancelRecord(page.dataSource()->rows()[0].record));
    EXPECT_EQ(confirmations.last(), QStringLiteral("是否确认撤销该操作？"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/allocation/d/cancel_list.do"))->queryValue(QStringLiteral("listid")),
              QStringLiteral("a1"));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/allocation/r/list.ajax"))->json()[u"in#allocType"],
              JsonReader::parse(QStringLiteral(R"(["CB","RB"])")));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("biz/allocation/r/list.ajax")) > lists; }));
}

TEST_F(AllocListPageTest, TheStrictEditWaitsForItsReloadAndSendsTheWholeRecord) {
    startWith({"biz_allocation_r", "biz_order_price_w"});
    const JsonObject loaded = JsonReader::parse(QStringLiteral(
        R"({"id":"a 1","serialNumber":"CO9","allocType":"CO","sts":"Y","number":"2","totalPrice":"7.5","memo":"新","customerId":"c1"})"))
                                  .toObject();
    auto loads = std::make_shared<std::atomic<int>>(0);
    server.route(QStringLiteral("biz/allocation/r/load.ajax"), [loaded, loads](const RecordedRequest&) {
        return ++*loads == 1 ? FakeReply::json(JsonValue(JsonObject{}), 500) : FakeReply::json(JsonValue(loaded));
    });
    server.routeSuccess(QStringLiteral("biz/allocation/w/update_strict.do"));
    StockAllocationVo stale = StockAllocationVo::fromJson(JsonValue(loaded));
    stale.memo = QStringLiteral("旧");
    auto& dialog = show(std::make_unique<UpdateAllocationDialog>(stale, QStringLiteral("u1")), QSize(820, 420));
    ASSERT_TRUE(waitUntil([&] { return dialog.loadFailed(); }));
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/allocation/r/load.ajax"))->queryValue(QStringLiteral("id")),
              QStringLiteral("a 1"));
    // After a failed read the stale copy cannot be saved.
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    EXPECT_TRUE(dialog.retryButton()->isVisible());
    EXPECT_EQ(dialog.fieldLabels(), (QStringList{"业务类型", "填报日期", "库位", "辅助数量", "工艺说明", "备注"}));
    dialog.retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return dialog.saveButton()->isEnabled(); }));
    EXPECT_EQ(dialog.fieldLabels(),
              (QStringList{"业务类型", "填报日期", "库位", "辅助数量", "客户编码", "单价", "工艺说明", "备注"}));
    // A historical price fills a blank customer code, never a present one.
    dialog.onPriceChanged(Decimal::parse(u"3.2"), QStringLiteral("u1"), QStringLiteral("c1"), QStringLiteral("K-7"));
    EXPECT_EQ(dialog.allocationVo().customerItemCode, QStringLiteral("K-7"));
    dialog.onPriceChanged(Decimal::parse(u"3.3"), QStringLiteral("u1"), QStringLiteral("c1"), QStringLiteral("K-8"));
    EXPECT_EQ(dialog.allocationVo().customerItemCode, QStringLiteral("K-7"));
    shoot(&dialog, QStringLiteral("alloc_strict_edit"));
    EXPECT_TRUE(awaitTask(dialog.save()));
    const JsonValue sent = server.lastRequest(QStringLiteral("biz/allocation/w/update_strict.do"))->json();
    EXPECT_EQ(sent[u"memo"], JsonValue("新"));
    const auto dec = [](const JsonValue& v) {
        return Decimal::parse(v.isString() ? v.toString() : v.toNumber().text());
    };
    EXPECT_EQ(dec(sent[u"singlePrice"]), Decimal::parse(u"3.3"));
    EXPECT_EQ(dec(sent[u"totalPrice"]), Decimal::parse(u"7.5"));
    EXPECT_EQ(update_allocation::typeText(QStringLiteral("CO"), QStringLiteral("客户发货")), QStringLiteral("客户发货"));
    EXPECT_EQ(update_allocation::typeText(QStringLiteral("ZZ"), QStringLiteral("某类")), QStringLiteral("ZZ"));
    EXPECT_EQ(update_allocation::typeText(QStringLiteral("CO"), QString()), QStringLiteral("CO"));
    EXPECT_EQ(update_allocation::typeText(std::nullopt, QString()), QStringLiteral("未知"));
}

TEST_F(AllocListPageTest, TheTaskDialogShowsNotFoundOrTheFailure) {
    startWith({"biz_allocation_r"});
    server.route(QStringLiteral("biz/benches/r/load_task.ajax"), [](const RecordedRequest& r) {
        if (r.queryValue(QStringLiteral("taskId")) == u"gone")
            return FakeReply::json(JsonValue(JsonObject{}), 299);
        return FakeReply::json(JsonValue(JsonObject{{"id", "t1"}, {"code", "WO-1"}}));
    });
    auto& missing = show(std::make_unique<AllocationTaskDialog>(QStringLiteral("gone"), nullptr), QSize(720, 420));
    ASSERT_TRUE(waitUntil([&] { return missing.stateText() == QStringLiteral("未找到派工单"); }));
    auto& found = show(std::make_unique<AllocationTaskDialog>(QStringLiteral("t1"), nullptr), QSize(720, 420));
    ASSERT_TRUE(waitUntil([&] { return found.card() != nullptr; }));
    shoot(&found, QStringLiteral("alloc_task_dialog"));
}

TEST_F(AllocListPageTest, PrintingRefusesMixedSelectionsAndOpensThePreviewWithTheProfileTemplates) {
    JsonObject u = user();
    u.insert(QStringLiteral("resources"), JsonValue(JsonArray{JsonValue("biz_allocation_r")}));
    u.insert(QStringLiteral("printTemplateMap"),
             JsonReader::parse(QStringLiteral(
                 R"({"purchase_in":[{"id":7,"code":"purchase_in","name":"采购入库单","jsonTemplate":"{\"pageTitle\":\"采购入库单\",\"layout\":{\"type\":\"text\",\"content\":\"{{companyName}}\"}}"}]})")));
    server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                 [u](const RecordedRequest&) { return FakeReply::json(JsonValue(u)); });
    start();
    provider->localTenantBLoC().update(101);
    QStringList notices;
    InfoUtils::setNoticePresenter([&notices](const QString& text, AdaptiveSeverity, InfoAlignment) {
        notices << text;
        return true;
    });
    // The preview opens over the context's navigator.
    QWidget& window = show(std::make_unique<QWidget>(), QSize(900, 700));
    auto* windowBox = new QVBoxLayout(&window);
    auto* navigator = new Navigator(&window);
    windowBox->addWidget(navigator);
    navigator->push(new PageRoute(QStringLiteral("list"), [](QWidget* parent) { return new QWidget(parent); }));
    processEventsFor(std::chrono::milliseconds(30));
    QWidget& context = *navigator->topRoute()->widget();
    const auto record = [](const char* json) { return StockAllocationVo::fromJson(JsonReader::parse(QString::fromUtf8(json))); };
    struct Case {
        std::vector<StockAllocationVo> records;
        const char* notice;
    } cases[] = {
        {{}, "请选择需打印单据"},
        {{record(R"({"allocType":"RG","sts":"Y"})"), record(R"({"allocType":"CGT","sts":"R"})")}, "请勿勾选撤销状态的记录"},
        {{record(R"({"allocType":"RG","sts":"Y"})"), record(R"({"allocType":"CGT","sts":"Y"})")},
         "未能满足打印规则。请检查，您所选单据的“出入类型”必须完全一致，才允许打印"},
        {{record(R"({"allocType":"CO","sts":"Y","customerId":"c1"})"), record(R"({"allocType":"CO","sts":"Y","customerId":"c2"})")},
         "所选记录不能合并打印，请按相同类型、合作方、日期和开单人拆分"},
        {{record(R"({"allocType":"RG","sts":"R"})")}, "请勿勾选撤销状态的记录"},
        {{record(R"({"allocType":"RG","sts":"Y","supplierId":"s1"})"), record(R"({"allocType":"RG","sts":"Y","supplierId":"s2"})")},
         "所选记录不能合并打印，请按相同类型、合作方、日期和开单人拆分"},
        {{record(R"({"allocType":"CO","sts":"Y","customerId":"c1"})")}, "未配置该业务的打印模板"},
    };
    for (const Case& c : cases) {
        notices.clear();
        awaitTask(openPrintDialog(&context, c.records, nullptr));
        EXPECT_EQ(notices, QStringList{QString::fromUtf8(c.notice)});
    }
    // A purchase receipt with its template: no refusal, the preview opens.
    notices.clear();
    startDetached(openPrintDialog(&context, {record(R"({"id":"p1","allocType":"RG","sts":"Y","supplierId":"s1"})")}, nullptr));
    EXPECT_TRUE(waitUntil([] {
        for (QWidget* w : QApplication::allWidgets()) {
            if (qobject_cast<PdfPreviewPage*>(w))
                return true;
        }
        return false;
    }));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('|')).toStdString();
}

TEST(AllocationPageTest, TheNavigationSelectsByExactLocation) {
    const QList<SideNavItem> items = AllocationPage::buildItems();
    EXPECT_EQ(items.size(), 12);
    EXPECT_EQ(SideNavFrame::calculateSelectedIndex(items, QStringLiteral("/allocation")), 0);
    EXPECT_EQ(SideNavFrame::calculateSelectedIndex(items, QStringLiteral("/allocation/all")), 8);
    EXPECT_EQ(SideNavFrame::calculateSelectedIndex(items, QStringLiteral("/allocation/all?x=1")), std::nullopt);
    QStringList went;
    QString location = QStringLiteral("/allocation");
    // The frame takes the inner navigator's place as its own.
    AllocationPage page(new QWidget, {[&] { return location; }, [&](const QString& r) {
                                     went << r;
                                     location = r;
                                 }});
    page.entryButtons()[0]->click();
    EXPECT_TRUE(went.isEmpty());
    page.entryButtons()[8]->click();
    EXPECT_EQ(went, QStringList{"/allocation/all"});
    // Every list is a screen other pages open by name.
    RoutePageRegistry screens;
    AllocationPage::registerRoutes(screens);
    for (const char* name : {"AllocationPage", "AllocAllListPage", "AllocOrderListPage", "AllocPurchaseListPage",
                             "AllocOutsourceListPage", "AllocProductListPage", "AllocInventoryListPage",
                             "AllocAllCardPage", "AllocOutsourceCardPage", "AllocPurchaseCardPage",
                             "AllocProductcardPage"})
        EXPECT_TRUE(screens.hasScreen(QString::fromUtf8(name))) << name;
}

TEST_F(AllocListPageTest, ATasksRecordListOpensFilteredByTheTaskFromTheBoardOrTheRoute) {
    startWith({"biz_allocation_r"});
    routeList();
    RoutePageRegistry screens;
    AllocationPage::registerRoutes(screens);
    const QVariant board = QVariant::fromValue(MachineTaskRecordListRequest{QStringLiteral("T-7"), {}});
    struct Case {
        const char* screen;
        QVariant extra;
        QVariantMap arguments;
        const char* rawParameters;
    } cases[] = {
        {"AllocProductListPage",
         QVariant::fromValue(MachineTaskRecordListRequest{QStringLiteral("T-7"), {"CX", "RX"}}), {},
         R"({"in#allocType":["CX","RX"],"simple#taskId":"T-7"})"},
        {"AllocPurchaseListPage", board, {},
         R"({"in#allocType":["RG","CGT"],"simple#taskId":"T-7"})"},
        {"AllocOutsourceListPage", board, {},
         R"({"in#allocType":["CW","RW","CWT","RWT"],"simple#taskId":"T-7"})"},
        // The route's own arguments still work.
        {"AllocProductListPage", {},
         {{"taskId", QStringLiteral("T-8")}, {"types", QStringList{"CS", "RS", "CST", "RST"}}},
         R"({"in#allocType":["CS","RS","CST","RST"],"simple#taskId":"T-8"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rawParameters);
        RoutePageContext context;
        context.screen = QString::fromUtf8(c.screen);
        context.extra = c.extra;
        context.arguments = c.arguments;
        auto& page = show(std::unique_ptr<QWidget>(screens.build(context, nullptr)), QSize(1600, 760));
        auto* list = qobject_cast<AllocListPage*>(&page);
        ASSERT_TRUE(list);
        EXPECT_EQ(JsonValue(list->definition().rawParameters),
                  JsonReader::parse(QString::fromUtf8(c.rawParameters)));
    }
    auto* list = qobject_cast<AllocListPage*>(widgets.front().get());
    ASSERT_TRUE(waitUntil([&] { return list->dataSource()->rows().size() == 4; }));
    bool askedForTheTask = false;
    for (const RecordedRequest& r : server.requests())
        askedForTheTask |= r.path == u"biz/allocation/r/list.ajax" && r.body.contains("T-7");
    EXPECT_TRUE(askedForTheTask);
    shoot(list, QStringLiteral("alloc_task_repair_records"));
}

}  // namespace
