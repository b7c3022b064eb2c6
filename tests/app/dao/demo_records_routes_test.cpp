// The demo server's record reads, through the data-access objects the screens use.
#include "demo_records_routes.h"
#include "dao/change_log_dao.h"
#include "dao/customer_flow_dao.h"
#include "dao/customer_receivable_http_dao.h"
#include "dao/historical_price_dao.h"
#include "dao/machine_status_http_dao.h"
#include "dao/mat_batch_dao.h"
#include "dao/safety_stock_dao.h"
#include "demo_stock_routes.h"
#include "http_test_fixture.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"

#include <QCoroFuture>

namespace {

class DemoRecordsRoutesTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        installDemoStockRoutes(server);
        installDemoRecordsRoutes(server);
    }
};

TEST_F(DemoRecordsRoutesTest, SafetyStockStateAndRounds) {
    SafetyStockDao dao(*dio);
    const SafetyStockVo state = awaitTask(dao.load(QStringLiteral("n-bearing")));
    EXPECT_EQ(state.effectiveAmount, Decimal(50));
    ASSERT_TRUE(state.activeRound);
    EXPECT_EQ(state.activeRound->mode, QStringLiteral("UNTIL_DATE"));
    EXPECT_EQ(awaitTask(dao.history(QStringLiteral("n-bearing"), 0))[u"dataList"].toArray().size(), 2);
    EXPECT_THROW(awaitTask(dao.load(QStringLiteral("n-none"))), SafetyStockRejected);
    EXPECT_FALSE(awaitTask(dao.confirm(QStringLiteral("unknown-key"))));
}

TEST_F(DemoRecordsRoutesTest, ChangeLogsWithResolvedNames) {
    ChangeLogDao dao(*dio);
    const ChangeLogDao::Logs logs = awaitTask(dao.node(QStringLiteral("i-gearbox")));
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]->createByAi, true);
    auto wait = [](QFuture<std::optional<QString>> f) -> QCoro::Task<std::optional<QString>> {
        co_return co_await f;
    };
    EXPECT_EQ(awaitTask(wait(dao.reference(logs[0], true))), QStringLiteral("个"));
    EXPECT_EQ(awaitTask(wait(dao.reference(logs[0], false))), QStringLiteral("箱"));
    EXPECT_EQ(awaitTask(dao.order(QStringLiteral("o-001"))).size(), 1u);
}

TEST_F(DemoRecordsRoutesTest, ReceivablesPricesAndCustomerFlows) {
    CustomerReceivableHttpDao receivables(*dio);
    const auto bills =
        awaitTask(receivables.loadReceivables({{QStringLiteral("simple#customerId"), JsonValue("c-001")}}));
    ASSERT_EQ(bills.size(), 1u);
    EXPECT_EQ(bills[0].unpaidAmount, Decimal(7800));
    const auto receipt = awaitTask(receivables.loadReceipt(QStringLiteral("rc-1")));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->applications.at(0).processedAmount(), Decimal(5000));
    EXPECT_EQ(awaitTask(receivables.loadSummary({})).size(), 2u);

    const auto prices = awaitTask(HistoricalPriceDao(*dio).load(
        QStringLiteral("customer"), QStringLiteral("i-gearbox"), QStringLiteral("c-001")));
    ASSERT_EQ(prices.size(), 1u);
    EXPECT_EQ(prices[0].singlePrice, Decimal(320));

    MatBatchDao batches(*dio);
    CustomerFlowDao flows(*dio, batches);
    EXPECT_EQ(awaitTask(flows.loadOrdersByItems({QStringLiteral("i-gearbox")})).size(), 1u);
    CustomerFlowBatchRequest request{nullptr, nullptr, QStringLiteral("c-001"), QStringLiteral("i-gearbox"),
                                     QStringLiteral("n-asm")};
    const auto returnable = awaitTask(flows.loadDirectCustomerReturnBatches(request));
    ASSERT_EQ(returnable.size(), 1u);
    EXPECT_EQ(returnable[0]->matBatchVo->code, QStringLiteral("ZP250510"));
    EXPECT_EQ(awaitTask(batches.loadPhysicalBatchRouteNodeIds(QStringLiteral("n-turn"))).size(), 3);
}

TEST_F(DemoRecordsRoutesTest, LatestTagReconciliationAndItsGroups) {
    const MachineStatusHttpDao dao;
    const auto latest = awaitTask(dao.loadLatestTagReconciliation());
    ASSERT_TRUE(latest);
    EXPECT_TRUE(latest->isCompleted());
    const auto page =
        awaitTask(dao.loadTagReconciliationGroups(TagReconciliationFilter::uncovered, latest->id));
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(page.items[0].reconciliationKey(), QStringLiteral("n-turn::b-turn-0503"));
    EXPECT_TRUE(awaitTask(dao.loadTagReconciliationGroups(TagReconciliationFilter::ignored, latest->id))
                    .items.empty());
}

}  // namespace
