#include "components/common/customer_flow/customer_flow_editor_controller.h"

#include "fake_clock.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "services/customer_flow/customer_flow_customer_memory.h"
#include "test_wait.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>
#include <map>
#include <stdexcept>

namespace {

std::shared_ptr<StandardBatchVo> flowChoice(const char* batchId, const char* code = nullptr) {
    auto choice = std::make_shared<StockBatchVo>(QStringLiteral("N1"), QString());
    choice->batchId = QString::fromUtf8(batchId);
    if (code)
        choice->matBatchVo = std::make_shared<MatBatchVo>(QString::fromUtf8(code));
    return choice;
}

// Batch loads that wait until the test answers them, keyed by customer.
class CustomerFlowEditorTest : public ::testing::Test {
protected:
    using Choices = CustomerFlowEditorController::BatchChoices;

    CustomerFlowEditorTest() {
        stock->id = QStringLiteral("N1");
        options.clock = &clock;
        options.post = [this](QString path, JsonValue body) -> QCoro::Task<CommonMessage> {
            posts.push_back({path, JsonWriter::write(body)});
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            postGates.push_back(gate);
            QFuture<void> open = gate->future();
            co_await open;
            co_return CommonMessage(true, QStringLiteral("保存成功"));
        };
    }

    CustomerFlowEditorController::BatchLoader loader() {
        return [this](CustomerFlowBatchRequest request) -> QCoro::Task<Choices> {
            const QString customer = request.customerId.value_or(QStringLiteral("-"));
            requests << customer;
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            loadGates.push_back({customer, gate});
            QFuture<void> open = gate->future();
            co_await open;
            if (customer == QStringLiteral("broken"))
                throw std::runtime_error("load failed");
            Choices choices;
            for (int i = 0; i < 60; ++i)
                choices.push_back(flowChoice(qPrintable(customer + QString::number(i)), "C"));
            co_return choices;
        };
    }
    void releaseLoads() {
        for (auto& [customer, gate] : loadGates)
            gate->finish();
        loadGates.clear();
    }

    std::shared_ptr<StockAllocationVo> line() {
        auto l = std::make_shared<StockAllocationVo>();
        l->nodeId = QStringLiteral("N1");
        l->customerId = QStringLiteral("C1");
        return l;
    }

    FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(9, 0))};
    std::shared_ptr<StockVo> stock = std::make_shared<StockVo>();
    CustomerFlowEditorController::Options options;
    QStringList requests;
    std::vector<std::pair<QString, std::shared_ptr<QPromise<void>>>> loadGates;
    std::vector<std::pair<QString, QString>> posts;
    std::vector<std::shared_ptr<QPromise<void>>> postGates;
};

TEST_F(CustomerFlowEditorTest, StoredQuantityAndType) {
    EXPECT_EQ(customerFlowStoredQuantity(CustomerFlowDirection::shipment, Decimal(5)), Decimal(-5));
    EXPECT_EQ(customerFlowStoredQuantity(CustomerFlowDirection::customerReturn, Decimal(5)), Decimal(5));
    EXPECT_EQ(customerFlowStoredQuantity(CustomerFlowDirection::shipment, std::nullopt), std::nullopt);
    EXPECT_EQ(customerFlowAllocationType(CustomerFlowDirection::shipment), QStringLiteral("CO"));
    EXPECT_EQ(customerFlowAllocationType(CustomerFlowDirection::customerReturn), QStringLiteral("ROT"));

    CustomerFlowEditorController controller({line()}, loader(), QStringLiteral("C1"),
                                            CustomerFlowDirection::shipment, QStringLiteral("I1"), stock,
                                            options);
    controller.setPrimaryQuantity(0, Decimal(5), QStringLiteral("pc"));
    EXPECT_EQ(controller.allocationList()[0]->number, Decimal(-5));
    EXPECT_EQ(controller.allocationList()[0]->unitId, QStringLiteral("pc"));
}

TEST_F(CustomerFlowEditorTest, DirectReturnForgetsADeletedCustomer) {
    CustomerFlowCustomerMemory memory;
    memory.remember(7, QStringLiteral("GONE"));
    auto controller = CustomerFlowEditorController::direct(
        loader(), [](const QString& id) { return id != QStringLiteral("GONE"); }, &memory, 7,
        CustomerFlowDirection::customerReturn, QStringLiteral("I1"), stock, options);
    EXPECT_FALSE(controller->customerId());
    EXPECT_FALSE(memory.recall(7));
    const auto& only = *controller->allocationList().at(0);
    EXPECT_EQ(only.allocType, QStringLiteral("ROT"));
    EXPECT_EQ(only.nodeId, QStringLiteral("N1"));
    EXPECT_EQ(only.itemId, QStringLiteral("I1"));
    awaitTask(controller->initializeBatches());
    ASSERT_NE(controller->batchListAt(0), nullptr);
    EXPECT_TRUE(controller->batchListAt(0)->empty());
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(CustomerFlowEditorTest, BatchLimitsByDirection) {
    CustomerFlowCustomerMemory memory;
    memory.remember(7, QStringLiteral("C1"));
    for (const auto& [direction, expected] : {std::pair{CustomerFlowDirection::customerReturn, 50u},
                                              std::pair{CustomerFlowDirection::shipment, 60u}}) {
        auto controller = CustomerFlowEditorController::direct(
            loader(), [](const QString&) { return true; }, &memory, 7, direction, QStringLiteral("I1"), stock,
            options);
        EXPECT_EQ(controller->customerId(), QStringLiteral("C1"));
        auto init = controller->initializeBatches();
        EXPECT_EQ(controller->batchListAt(0), nullptr) << "loading";
        releaseLoads();
        awaitTask(std::move(init));
        ASSERT_NE(controller->batchListAt(0), nullptr);
        EXPECT_EQ(controller->batchListAt(0)->size(), expected);
    }
}

TEST_F(CustomerFlowEditorTest, ChangingTheCustomerDropsLateResults) {
    CustomerFlowCustomerMemory memory;
    options.customerMemory = &memory;
    options.customerMemoryTenantId = 3;
    CustomerFlowEditorController controller({line(), line()}, loader(), QStringLiteral("C1"),
                                            CustomerFlowDirection::shipment, QStringLiteral("I1"), stock,
                                            options);
    auto init = controller.initializeBatches();
    ASSERT_EQ(loadGates.size(), 2u);
    auto firstGates = loadGates;
    loadGates.clear();
    controller.allocationList()[0]->batchId = QStringLiteral("B");
    auto change = controller.setCustomer(QStringLiteral("C2"));
    EXPECT_EQ(memory.recall(3), QStringLiteral("C2"));
    EXPECT_FALSE(controller.allocationList()[0]->batchId);
    EXPECT_EQ(controller.allocationList()[1]->customerId, QStringLiteral("C2"));
    for (auto& [customer, gate] : firstGates)
        gate->finish();
    awaitTask(std::move(init));
    EXPECT_EQ(controller.batchListAt(0), nullptr) << "the first customer's batches are dropped";
    releaseLoads();
    awaitTask(std::move(change));
    ASSERT_NE(controller.batchListAt(1), nullptr);
    EXPECT_EQ(controller.batchListAt(1)->front()->batchId, QStringLiteral("C20"));
    // initializeBatches runs once.
    awaitTask(controller.initializeBatches());
    EXPECT_EQ(requests.size(), 4);
}

TEST_F(CustomerFlowEditorTest, FailedLoadLeavesNoChoices) {
    auto brokenLine = line();
    brokenLine->customerId = QStringLiteral("broken");
    CustomerFlowEditorController controller({brokenLine}, loader(), QStringLiteral("broken"),
                                            CustomerFlowDirection::shipment, QStringLiteral("I1"), stock,
                                            options);
    auto init = controller.initializeBatches();
    releaseLoads();
    awaitTask(std::move(init));
    ASSERT_NE(controller.batchListAt(0), nullptr);
    EXPECT_TRUE(controller.batchListAt(0)->empty());
}

TEST_F(CustomerFlowEditorTest, SelectingBatches) {
    CustomerFlowEditorController controller({line()}, loader(), QStringLiteral("C1"),
                                            CustomerFlowDirection::shipment, QStringLiteral("I1"), stock,
                                            options);
    auto init = controller.initializeBatches();
    releaseLoads();
    awaitTask(std::move(init));
    auto& l = *controller.allocationList()[0];
    controller.selectBatchId(0, QStringLiteral("C13"));
    EXPECT_EQ(l.batchId, QStringLiteral("C13"));
    EXPECT_EQ(l.batchCode, QStringLiteral("C"));
    controller.selectBatchId(0, QStringLiteral("ELSEWHERE"));
    EXPECT_EQ(l.batchId, QStringLiteral("ELSEWHERE"));
    EXPECT_FALSE(l.batchCode);
    controller.selectBatch(0, flowChoice("X"));
    EXPECT_EQ(l.batchId, QStringLiteral("X"));
    EXPECT_FALSE(l.batchCode);
    controller.selectBatchId(0, std::nullopt);
    EXPECT_FALSE(l.batchId);
}

TEST_F(CustomerFlowEditorTest, SubmitOnceWithTodayForAClearedDate) {
    CustomerFlowEditorController controller({line()}, loader(), QStringLiteral("C1"),
                                            CustomerFlowDirection::shipment, QStringLiteral("I1"), stock,
                                            options);
    EXPECT_EQ(controller.filledDate(), QStringLiteral("2026-03-01"));
    EXPECT_FALSE(awaitTask(controller.submit(false)));
    EXPECT_TRUE(posts.empty());
    controller.setFilledDate(QString());
    auto first = controller.submit(true);
    EXPECT_TRUE(controller.submitting());
    EXPECT_FALSE(awaitTask(controller.submit(true))) << "a second submit while one runs sends nothing";
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].first, QStringLiteral("biz/allocation/sw/send_orders.do"));
    EXPECT_TRUE(posts[0].second.startsWith(
        QStringLiteral(R"({"customerId":"C1","itemId":"I1","filledDate":"2026-03-01","allocationList":[{)")))
        << posts[0].second.toStdString();
    postGates[0]->finish();
    const auto reply = awaitTask(std::move(first));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
    EXPECT_FALSE(controller.submitting());

    CustomerFlowEditorController empty({}, loader(), QStringLiteral("C1"), CustomerFlowDirection::shipment,
                                       QStringLiteral("I1"), stock, options);
    EXPECT_FALSE(awaitTask(empty.submit(true)));
    EXPECT_EQ(posts.size(), 1u);
}

}  // namespace
