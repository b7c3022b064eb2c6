#include "components/desktop/product/forms/form_part/feedback_history_list.h"
#include "components/desktop/product/forms/inwarehs_stock_update_dialog.h"
#include "components/desktop/product/forms/inwaresh_stock_dialog.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/data_table/basic_data_source_async.h"
#include "dao/common_dao.h"
#include "dao/dao_utils.h"
#include "dao/app_dio.h"
#include "demo_flow_form_routes.h"
#include "demo_product_routes.h"
#include "demo_stock_routes.h"
#include "model/biz/process/process_feedback_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/app_global_keys.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QLineEdit>

namespace {

// The history and the correction against the demo server's reports of 车削.
class FlowFormDemoRoutesTest : public PickerWindowTest {
protected:
    void SetUp() override {
        rights = {QStringLiteral("biz_allocation_r"), QStringLiteral("biz_product_price_w")};
        PickerWindowTest::SetUp();
        window->resize(1300, 560);
        installDemoStockRoutes(server);
        installDemoFlowFormRoutes(server);
        homeKey().bind(&home);
        DaoUtils::setConfirmPostDialog(
            [](QObject*, ConfirmPostRequest request) -> QCoro::Task<std::optional<CommonMessage>> {
                co_return co_await request.action();
            });
    }
    void TearDown() override {
        PickerWindowTest::TearDown();
        DaoUtils::setConfirmPostDialog({});
        homeKey().unbind(&home);
    }
    QWidget home;

    JsonObject historyRow(FeedbackHistoryList* list, const QString& id) {
        for (const DataTableRow& row : list->dataSource()->rows()) {
            if (row.record.value(u"id").toString() == id)
                return row.record;
        }
        return {};
    }
};

}  // namespace

TEST_F(FlowFormDemoRoutesTest, HistoryCorrectionAndCancelRoundTrip) {
    auto* list = new FeedbackHistoryList(QStringLiteral("n-turn"), QStringLiteral("RS"), clock);
    place(list);
    // Only confirmed reports are listed; today's totals sum them.
    ASSERT_TRUE(waitUntil([&] { return list->dataSource()->rows().size() == 2; }));
    ASSERT_TRUE(
        waitUntil([&] { return list->totals()->shownText().contains(QStringLiteral("今日合计：22")); }));

    // The correction lines the recorded row up with 粗车 and adds 精车 and the alternative
    // group's 数控车: without a stored report context every process of the node is listed.
    auto record = std::make_shared<StockAllocationVo>(
        StockAllocationVo::fromJson(JsonValue(historyRow(list, QStringLiteral("al-rs-1")))));
    auto* dialog = new InwarehsStockUpdateDialog(record);
    place(dialog);
    ASSERT_TRUE(waitUntil([&] { return dialog->loadState().canSave(); }));
    ASSERT_EQ(record->feedbackList->size(), 3U);
    EXPECT_EQ(record->feedbackList->at(0).id, QStringLiteral("pf-1"));
    EXPECT_EQ(record->feedbackList->at(2).baseProcessId, QStringLiteral("bp-cnc"));
    EXPECT_EQ(record->feedbackList->at(1).baseProcessId, QStringLiteral("bp-finish"));
    EXPECT_EQ(record->feedbackList->at(1).nodeProcessId, QStringLiteral("np-finish"));
    auto* memo = dialog->findChild<QLineEdit*>(QStringLiteral("inwarehsStockUpdateMemo_1"));
    ASSERT_TRUE(memo);
    memo->setText(QStringLiteral("补录精车"));
    EXPECT_TRUE(awaitTask(dialog->save()));

    // The server keeps the corrected rows.
    const std::optional<JsonArray> stored =
        awaitTask(CommonDao::loadList(QStringLiteral("biz/process/r/select_by_alloc.ajax?allocId=al-rs-1")));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 3);
    EXPECT_EQ(ProcessFeedbackVo::fromJson(stored->at(1)).memo, QStringLiteral("补录精车"));

    // Cancelling drops the report from the confirmed list.
    awaitTask(list->cancel(JsonObject{{QStringLiteral("id"), QStringLiteral("al-rs-2")}}));
    ASSERT_TRUE(waitUntil([&] { return list->dataSource()->rows().size() == 1; }));
    ASSERT_TRUE(
        waitUntil([&] { return list->totals()->shownText().contains(QStringLiteral("今日合计：20")); }));
}

TEST_F(FlowFormDemoRoutesTest, AReportSavedAgainstTheDemoJoinsTheHistory) {
    addUnits();
    server.route(QStringLiteral("biz/benches/r/node_tasks.ajax"),
                 [](const RecordedRequest&) { return FakeReply::json(JsonValue(JsonArray())); });
    InwareshStockDialogInputs inputs;
    inputs.node = std::make_shared<StockVo>(StockVo::fromJson(JsonReader::parse(QStringLiteral(
        R"({"id":"n-turn","name":"车削","unitId":"ge","nodeProcessList":[{"id":"bp-rough","name":"粗车"}]})"))));
    inputs.children = std::vector<std::shared_ptr<StockVo>>();
    auto* dialog = new InwareshStockDialog(std::move(inputs), clock);
    place(dialog);
    dialog->quantityChanged(Decimal(7), QStringLiteral("ge"));
    ASSERT_TRUE(awaitTask(dialog->save()));

    auto* list = new FeedbackHistoryList(QStringLiteral("n-turn"), QStringLiteral("RS"), clock);
    place(list);
    ASSERT_TRUE(waitUntil([&] { return list->dataSource()->rows().size() == 3; }));
    ASSERT_TRUE(
        waitUntil([&] { return list->totals()->shownText().contains(QStringLiteral("今日合计：29")); }));
    // Its process row is kept for the correction.
    const std::optional<JsonArray> stored = awaitTask(
        CommonDao::loadList(QStringLiteral("biz/process/r/select_by_alloc.ajax?allocId=al-rs-new-1")));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1);
    EXPECT_EQ(ProcessFeedbackVo::fromJson(stored->at(0)).baseProcessId, QStringLiteral("bp-rough"));
}

TEST_F(FlowFormDemoRoutesTest, StoredMovementsMoveTheirNodesStockBySignAndType) {
    struct Move {
        QString nodeId;
        Decimal amount;
        bool bad;
    };
    auto moves = std::make_shared<QList<Move>>();
    auto mutex = std::make_shared<QMutex>();
    installDemoFlowFormRoutes(server, [moves, mutex](const QString& nodeId, const Decimal& amount, bool bad) {
        QMutexLocker lock(mutex.get());
        moves->append({nodeId, amount, bad});
        return true;
    });
    auto post = [](const QString& path, const char* body) {
        return awaitTask(CommonDao::doSave(path, JsonReader::parse(QString::fromUtf8(body)))).success;
    };
    const QString insert = QStringLiteral("biz/allocation/w/insert.do");
    EXPECT_TRUE(post(insert, R"({"nodeId":"n-buy","allocType":"RG","stockType":0,"number":"12"})"));
    EXPECT_TRUE(post(insert, R"({"nodeId":"n-buy","allocType":"CGT","stockType":0,"number":"-2"})"));
    EXPECT_TRUE(post(insert, R"({"nodeId":"n-press","allocType":"CS","stockType":0,"number":"-5"})"));
    EXPECT_TRUE(post(QStringLiteral("biz/allocation/bw/scrap.do"),
                     R"({"nodeId":"n-press","allocType":"RST","stockType":1,"number":"3"})"));
    EXPECT_TRUE(post(QStringLiteral("biz/allocation/w/insert_batch.do"),
                     R"({"allocationList":[{"nodeId":"m-steel","allocType":"CS","stockType":0,"number":"-4"},
                                           {"nodeId":"m-bolt","allocType":"CS","stockType":0,"number":null}]})"));
    // A refused movement moves nothing.
    EXPECT_FALSE(post(insert, R"({"allocType":"CS","number":"-1"})"));
    QMutexLocker lock(mutex.get());
    ASSERT_EQ(moves->size(), 5);
    const std::vector<std::tuple<const char*, const char*, bool>> expected{
        {"n-buy", "12", false}, {"n-buy", "-2", false}, {"n-press", "-5", false},
        {"n-press", "3", true}, {"m-steel", "-4", false}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [node, amount, bad] = expected[i];
        EXPECT_EQ(moves->at(qsizetype(i)).nodeId, QString::fromUtf8(node)) << i;
        EXPECT_EQ(moves->at(qsizetype(i)).amount, Decimal::parse(QString::fromUtf8(amount))) << i;
        EXPECT_EQ(moves->at(qsizetype(i)).bad, bad) << i;
    }
}

TEST_F(FlowFormDemoRoutesTest, TheProductGraphShowsTheMovedStock) {
    const DemoStockMove move = installDemoProductRoutes(server);
    auto stockOf = [](const char* nodeId, QStringView key) {
        const HttpResponse reply =
            awaitTask(AppDio::instance().get(QStringLiteral("biz/stock/r/load_stocks.ajax?itemId=p-reducer")));
        for (const JsonValue& path : reply.data[u"materials"].toArray()) {
            for (const JsonValue& node : path.toArray()) {
                if (node[u"id"].toString() == QString::fromUtf8(nodeId))
                    return Decimal::tryParse(node[key].toString()).value_or(Decimal(-999));
            }
        }
        return Decimal(-999);
    };
    const Decimal before = stockOf("r-rough", u"stockAmount");
    ASSERT_NE(before, Decimal(-999));
    installDemoFlowFormRoutes(server, move);
    EXPECT_TRUE(awaitTask(CommonDao::doSave(QStringLiteral("biz/allocation/w/insert.do"),
                                            JsonReader::parse(QStringLiteral(
                                                R"({"nodeId":"r-rough","allocType":"CS","stockType":0,"number":"-5"})")))).success);
    EXPECT_EQ(stockOf("r-rough", u"stockAmount"), before - Decimal(5));
    EXPECT_FALSE(move(QStringLiteral("no-such-node"), Decimal(1), false));
}
