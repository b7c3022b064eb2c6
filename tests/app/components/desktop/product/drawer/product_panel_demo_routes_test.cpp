#include "components/desktop/product/drawer/order_drawer_logic.h"
#include "core_state_fixture.h"
#include "dao/common_dao.h"
#include "demo_product_panel_routes.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

// The demo's side-panel replies read as the drawers read them: every record parses (decimals
// come as texts) and the figures add up.
class ProductPanelDemoRoutesTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        installDemoProductPanelRoutes(server);
    }

    std::vector<OrderVo> orders(const QString& path) {
        std::vector<OrderVo> out;
        const std::optional<JsonArray> list = awaitTask(CommonDao::loadList(path));
        EXPECT_TRUE(list);
        for (const JsonValue& row : list.value_or(JsonArray()))
            out.push_back(OrderVo::fromJson(row));
        return out;
    }
};

TEST_F(ProductPanelDemoRoutesTest, OrdersParseAndFinishingTakesThemOff) {
    std::vector<OrderVo> list = orders(order_drawer::listPath(QStringLiteral("P1"), std::nullopt));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].itemId, QStringLiteral("P1"));
    // 100 − 40, 50 − 25 and 20 − 0 still to ship.
    EXPECT_EQ(order_drawer::sumText(list), QStringLiteral("105"));
    EXPECT_EQ(order_drawer::shippedShareText(list[0]), QStringLiteral("40.0%"));

    const std::vector<OrderVo> byNode =
        orders(order_drawer::listPath(QStringLiteral("P1"), QStringLiteral("N1")));
    ASSERT_EQ(byNode.size(), 1u);
    EXPECT_NE(byNode[0].itemId, QStringLiteral("P1"));

    JsonObject parame{{QStringLiteral("listid"), JsonValue(JsonArray{JsonValue(QStringLiteral("1"))})}};
    const CommonMessage finished =
        awaitTask(CommonDao::postByUrl(QStringLiteral("biz/order/f/finish_list.do"), std::move(parame)));
    EXPECT_TRUE(finished.success);
    list = orders(order_drawer::listPath(QStringLiteral("P1"), std::nullopt));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(order_drawer::sumText(list), QStringLiteral("45"));
}

TEST_F(ProductPanelDemoRoutesTest, MovementsAndHistoryPagesParse) {
    const std::optional<JsonArray> moves =
        awaitTask(CommonDao::loadList(QStringLiteral("biz/batch/rb/load_all_allocations.ajax?batchId=B1")));
    ASSERT_TRUE(moves);
    ASSERT_EQ(moves->size(), 4);
    const StockAllocationVo consumed = StockAllocationVo::fromJson(moves->at(1));
    ASSERT_TRUE(consumed.number);
    EXPECT_EQ(consumed.number->toString(), QStringLiteral("-100"));

    const HttpResponse page = awaitTask(AppDio::instance().post(
        QStringLiteral("biz/batch/r/select_page.ajax"),
        JsonValue(JsonObject{{QStringLiteral("currentPage"), JsonValue(JsonNumber::fromInt(3))}})));
    const JsonObject* reply = page.data.asObject();
    ASSERT_TRUE(reply);
    const JsonArray rows = reply->value(u"dataList").toArray();
    // 45 batches, 20 a page: 5 on the third.
    ASSERT_EQ(rows.size(), 5);
    const MatBatchVo batch = MatBatchVo::fromJson(rows.at(0).toObject().value(u"matBatchVo"));
    EXPECT_EQ(batch.code, QStringLiteral("HIS-040"));
    ASSERT_TRUE(batch.totalAmount);
    EXPECT_EQ(batch.totalAmount->toString(), QStringLiteral("60"));
}

}  // namespace
