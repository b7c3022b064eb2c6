#include "components/common/tag/physical_batch_route_selector_controller.h"

#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"
#include "utils/iso_date_time.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>
#include <map>
#include <stdexcept>

namespace {

std::shared_ptr<MatBatchVo> routeBatch(const char* id, const char* code, bool customerMaterial = false) {
    auto batch = std::make_shared<MatBatchVo>(QString::fromUtf8(code));
    batch->id = QString::fromUtf8(id);
    batch->hasCustomerMaterialInbound = customerMaterial;
    return batch;
}

// Route and search answers the test releases one by one.
class PhysicalBatchRouteSelectorTest : public ::testing::Test {
protected:
    using Batches = PhysicalBatchRouteSelectorController::Batches;

    PhysicalBatchRouteSelectorController::Services services() {
        PhysicalBatchRouteSelectorController::Services s;
        s.loadRouteNodeIds = [this](QString nodeId) -> QCoro::Task<QStringList> {
            routeRequests << nodeId;
            if (routeFails)
                throw std::runtime_error("route down");
            co_return QStringList{QStringLiteral("B"), QString(), QStringLiteral("A"), QStringLiteral("B")};
        };
        s.search = [this](QStringList ids, QString keyword) -> QCoro::Task<Batches> {
            searches.push_back({ids, keyword});
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            gates.push_back(gate);
            QFuture<void> open = gate->future();
            co_await open;
            if (failSearch)
                throw std::runtime_error("search down");
            co_return Batches{routeBatch("1", "X-1"), routeBatch("2", "CM-2", true)};
        };
        s.loadById = [](QString id) -> QCoro::Task<std::shared_ptr<MatBatchVo>> {
            co_return id == QStringLiteral("9") ? routeBatch("9", "NINE") : nullptr;
        };
        return s;
    }
    void release(std::size_t i) { gates.at(i)->finish(); }

    QStringList routeRequests;
    bool routeFails = false;
    bool failSearch = false;
    std::vector<std::pair<QStringList, QString>> searches;
    std::vector<std::shared_ptr<QPromise<void>>> gates;
};

TEST_F(PhysicalBatchRouteSelectorTest, RouteIsNormalisedAndLoadedOnce) {
    PhysicalBatchRouteSelectorController controller(QStringLiteral("A"), services());
    auto first = controller.search(QStringLiteral("  ab "));
    auto second = controller.search(QString());
    ASSERT_TRUE(waitUntil([&] { return gates.size() == 2; }));
    EXPECT_EQ(routeRequests, QStringList({"A"}));
    EXPECT_EQ(searches[0].first, QStringList({"A", "B"}));
    EXPECT_EQ(searches[0].second, QStringLiteral("ab"));
    release(0);
    release(1);
    EXPECT_FALSE(awaitTask(std::move(first)));  // overtaken
    const auto latest = awaitTask(std::move(second));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->size(), 2u);
}

TEST_F(PhysicalBatchRouteSelectorTest, OlderSearchFinishingLastAnswersNothing) {
    PhysicalBatchRouteSelectorController controller(QStringLiteral("A"), services(),
                                                    QStringList{QStringLiteral("C")});
    auto first = controller.search(QStringLiteral("1"));
    auto second = controller.search(QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([&] { return gates.size() == 2; }));
    release(1);
    EXPECT_TRUE(awaitTask(std::move(second)));
    release(0);
    EXPECT_FALSE(awaitTask(std::move(first)));
    EXPECT_TRUE(routeRequests.isEmpty()) << "given route ids need no request";
    EXPECT_EQ(searches[0].first, QStringList({"A", "C"}));
}

TEST_F(PhysicalBatchRouteSelectorTest, FailedRouteIsKeptUntilRetry) {
    routeFails = true;
    PhysicalBatchRouteSelectorController controller(QStringLiteral("A"), services());
    EXPECT_THROW(awaitTask(controller.search(QString())), std::runtime_error);
    EXPECT_THROW(awaitTask(controller.search(QString())), std::runtime_error);
    EXPECT_EQ(routeRequests.size(), 1);
    EXPECT_TRUE(controller.routeLoadFailed());
    routeFails = false;
    controller.retryRouteResolution();
    auto search = controller.search(QString());
    ASSERT_TRUE(waitUntil([&] { return gates.size() == 1; }));
    release(0);
    EXPECT_TRUE(awaitTask(std::move(search)));
    EXPECT_EQ(routeRequests.size(), 2);
    EXPECT_FALSE(controller.routeLoadFailed());
}

TEST_F(PhysicalBatchRouteSelectorTest, FailuresReachOnlyTheCurrentSearch) {
    failSearch = true;
    PhysicalBatchRouteSelectorController controller(QStringLiteral("A"), services(), QStringList());
    auto stale = controller.search(QString());
    ASSERT_TRUE(waitUntil([&] { return gates.size() == 1; }));
    controller.invalidatePendingSearch();
    release(0);
    EXPECT_FALSE(awaitTask(std::move(stale)));
    auto current = controller.search(QString());
    ASSERT_TRUE(waitUntil([&] { return gates.size() == 2; }));
    release(1);
    EXPECT_THROW(awaitTask(std::move(current)), std::runtime_error);
}

TEST_F(PhysicalBatchRouteSelectorTest, FilterAndRestore) {
    const auto customerOnly = [](const MatBatchVo& batch) { return batch.hasCustomerMaterialInbound; };
    PhysicalBatchRouteSelectorController controller(QStringLiteral("A"), services(), QStringList(),
                                                    customerOnly);
    auto search = controller.search(QString());
    ASSERT_TRUE(waitUntil([&] { return gates.size() == 1; }));
    release(0);
    const auto found = awaitTask(std::move(search));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front()->code, QStringLiteral("CM-2"));

    const Batches candidates{routeBatch("5", "FIVE")};
    EXPECT_EQ(awaitTask(controller.restoreSelection(QStringLiteral("5"), candidates)), candidates[0]);
    EXPECT_EQ(awaitTask(controller.restoreSelection(QString(), candidates)), nullptr);
    // Loaded by id but without customer material: refused by the filter.
    EXPECT_EQ(awaitTask(controller.restoreSelection(QStringLiteral("9"), candidates)), nullptr);
    PhysicalBatchRouteSelectorController unfiltered(QStringLiteral("A"), services(), QStringList());
    EXPECT_EQ(awaitTask(unfiltered.restoreSelection(QStringLiteral("9"), candidates))->code,
              QStringLiteral("NINE"));
    EXPECT_EQ(awaitTask(unfiltered.restoreSelection(QStringLiteral("404"), candidates)), nullptr);
}

TEST(PhysicalBatchRouteTextTest, KeywordMatch) {
    auto batch = routeBatch("1", " XAB-1 ");
    auto manual = routeBatch("2", "Z");
    manual->manualNo = QStringLiteral("ab9");
    const std::vector<std::tuple<std::shared_ptr<MatBatchVo>, const char*, bool>> cases = {
        {batch, "ab", true},  {manual, "AB", true},  {batch, "   ", true},
        {batch, "zz", false}, {manual, "z9", false},
    };
    for (const auto& [b, keyword, expected] : cases)
        EXPECT_EQ(physicalBatchRouteMatchesKeyword(*b, QString::fromUtf8(keyword)), expected) << keyword;
}

TEST(PhysicalBatchRouteTextTest, CandidateContext) {
    auto batch = routeBatch("1", "B");
    batch->eventNodeStock = std::make_shared<StockVo>();
    batch->eventNodeStock->name = QStringLiteral("喷涂");
    batch->manualNo = QStringLiteral("M7");
    batch->targetOrderCode = QStringLiteral("SO-1");
    EXPECT_EQ(physicalBatchRouteCandidateContext(*batch, QStringLiteral("5个")),
              QStringLiteral("初始：5个 · 喷涂 · 手册号 M7 · 目标订单 SO-1"));
    batch->createDate = IsoDateTime(2026, 3, 1, 10, 0);
    EXPECT_TRUE(
        physicalBatchRouteCandidateContext(*batch, std::nullopt).contains(QStringLiteral("2026-03-01")));
    EXPECT_EQ(physicalBatchRouteCandidateContext(*routeBatch("2", "C"), QString()), QString());
}

}  // namespace
