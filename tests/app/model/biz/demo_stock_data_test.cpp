// The demo server's stock data: every record reads with the app's strict readers,
// the records refer to each other consistently, and the routes serve them.
#include "dao/app_dio.h"
#include "dao/machine_status_http_dao.h"
#include "demo_data_path.h"
#include "demo_stock_routes.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "model/biz/item_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/order_vo.h"
#include "model/biz/stock_vo.h"
#include "qstring_printer.h"
#include "test_wait.h"
#include "utils/json_reader.h"
#include "utils/log_util.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSet>

namespace {

JsonObject demoStockDataFile() {
    QFile file(demoDataPath(QStringLiteral(TARNO_DEMO_STOCK_DATA)));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return JsonReader::parse(file.readAll()).toObject();
}

template <class T>
std::vector<T> demoStockRecords(const JsonObject& data, QStringView key) {
    std::vector<T> out;
    for (const JsonValue& record : data.value(key).toArray())
        out.push_back(T::fromJson(record));
    return out;
}

TEST(DemoStockData, RecordsReadStrictlyAndReferToEachOther) {
    const JsonObject data = demoStockDataFile();
    const auto stocks = demoStockRecords<StockVo>(data, u"stocks");
    const auto batches = demoStockRecords<MatBatchVo>(data, u"batches");
    const auto tags = demoStockRecords<BizTagVo>(data, u"tags");
    const auto tasks = demoStockRecords<TaskVo>(data, u"tasks");
    const auto orders = demoStockRecords<OrderVo>(data, u"orders");
    const auto items = demoStockRecords<ItemVo>(data, u"items");
    ASSERT_FALSE(stocks.empty() || batches.empty() || tags.empty() || tasks.empty() || orders.empty() ||
                 items.empty());

    QSet<QString> nodeIds, batchIds, itemIds;
    for (const StockVo& row : stocks)
        nodeIds.insert(*row.id);
    for (const MatBatchVo& batch : batches)
        batchIds.insert(*batch.id);
    for (const ItemVo& item : items)
        itemIds.insert(*item.id);

    for (const StockVo& row : stocks) {
        SCOPED_TRACE(row.id->toStdString());
        EXPECT_TRUE(!row.nextNodeId || nodeIds.contains(*row.nextNodeId));
        EXPECT_TRUE(itemIds.contains(*row.itemId));
        // Stock figures agree with the batch lines and the handed-on balances.
        Decimal good, bad, handedOn;
        for (const StockBatchVo& line : row.allStockBatchList.value_or(std::vector<StockBatchVo>{})) {
            EXPECT_EQ(line.nodeId, *row.id);
            EXPECT_TRUE(!line.batchId || batchIds.contains(*line.batchId));
            (line.stockType == 0 ? good : bad) += line.amount;
        }
        for (const StockDistributedVo& d : row.distributedList.value_or(std::vector<StockDistributedVo>{})) {
            EXPECT_TRUE(nodeIds.contains(*d.nextNodeId));
            if (d.stockType == 0 && d.nextNodeId != row.id)
                handedOn += d.amount;
        }
        if (row.allStockBatchList && !row.allStockBatchList->empty()) {
            EXPECT_EQ(row.stockAmount, good);
            EXPECT_EQ(row.badAmount, bad);
        }
        EXPECT_EQ(row.availableStockAmount, row.stockAmount + handedOn);
        for (const StockRelationVo& input : row.childRelationList.value_or(std::vector<StockRelationVo>{}))
            EXPECT_TRUE(nodeIds.contains(*input.id));
    }
    for (const BizTagVo& tag : tags) {
        EXPECT_TRUE(nodeIds.contains(*tag.nodeId)) << tag.id->toStdString();
        EXPECT_TRUE(!tag.batchId || batchIds.contains(*tag.batchId));
        EXPECT_TRUE(tag.tagStatusType);
    }
    for (const TaskVo& task : tasks)
        EXPECT_TRUE(nodeIds.contains(*task.nodeId)) << task.id->toStdString();
    for (const OrderVo& order : orders)
        EXPECT_TRUE(itemIds.contains(*order.itemId));
    for (const MatBatchVo& batch : batches) {
        EXPECT_TRUE(nodeIds.contains(*batch.eventNodeId));
        EXPECT_TRUE(!batch.parentId || batchIds.contains(*batch.parentId));
    }
    // Each path of an item runs along the nodes' links to the item's root.
    for (const JsonValue& item : data.value(u"items").toArray()) {
        for (const JsonValue& path : item[u"paths"].toArray()) {
            const JsonArray& ids = path.toArray();
            for (qsizetype i = 0; i + 1 < ids.size(); ++i) {
                const auto row = std::find_if(stocks.begin(), stocks.end(),
                                              [&](const StockVo& s) { return *s.id == ids[i].toString(); });
                ASSERT_NE(row, stocks.end());
                EXPECT_EQ(row->nextNodeId, ids[i + 1].toString());
            }
            EXPECT_EQ(ids.at(ids.size() - 1).toString(), item[u"realRootId"].toString());
        }
    }
}

class DemoStockRoutesTest : public ::testing::Test {
protected:
    void SetUp() override {
        installDemoStockRoutes(server);
        LogUtil::setConsoleSink([](const QString&) {});
        AppDio::Config config;
        config.baseUrl = server.baseUrl();
        config.clientInstanceId = QStringLiteral("5d1e2f3a-4b5c-4d6e-8f70-112233445566");
        config.clock = &clock;
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
    }
    void TearDown() override {
        AppDio::setInstanceForTesting(nullptr);
        LogUtil::setConsoleSink({});
    }

    JsonValue get(const QString& path, HttpQuery query) {
        const HttpResponse response = awaitTask(dio->get(path, std::move(query)));
        EXPECT_TRUE(response.data[u"success"].toBool()) << path.toStdString();
        return response.data[u"result"];
    }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<AppDio> dio;
};

TEST_F(DemoStockRoutesTest, BoardShowsMachinesLoadsShelvesAndUnplacedWork) {
    const MachineStatusHttpDao dao;
    const MachineStatusBoardData board = awaitTask(dao.loadBoard(QStringLiteral("fa-1"), true));
    EXPECT_EQ(board.machines.size(), 3u);
    EXPECT_EQ(board.areaRegions.size(), 2u);
    ASSERT_EQ(board.loadByMachineId.size(), 3u);
    EXPECT_EQ(board.loadByMachineId.at(QStringLiteral("M1")).remainingAmount, Decimal(40));
    EXPECT_EQ(board.loadByMachineId.at(QStringLiteral("M2")).remainingAmount, Decimal(50));
    EXPECT_EQ(board.loadByMachineId.at(QStringLiteral("M3")).remainingAmount, Decimal(50));
    ASSERT_EQ(board.shelves.size(), 2u);
    ASSERT_TRUE(board.shelves[0].tagList);
    EXPECT_EQ(board.shelves[0].tagList->size(), 1u);

    const MachineStatusSnapshotData snapshot = awaitTask(
        dao.loadMachineSnapshots(QStringLiteral("fa-1"), {QStringLiteral("M2"), QStringLiteral("M9")}));
    EXPECT_EQ(snapshot.machines.size(), 1u);
    EXPECT_EQ(snapshot.removedMachineIds, QStringList{QStringLiteral("M9")});

    const std::vector<TaskVo> unassigned = awaitTask(dao.loadUnassignedTasks(QStringLiteral("fa-1"), {}));
    for (const TaskVo& task : unassigned)
        EXPECT_FALSE(task.assignedMachineId);
    EXPECT_FALSE(unassigned.empty());
    const std::vector<BizTagVo> loose = awaitTask(dao.loadUnassignedShelfTags(100));
    EXPECT_FALSE(loose.empty());
    for (const BizTagVo& tag : loose)
        EXPECT_FALSE(tag.shelfId);
}

TEST_F(DemoStockRoutesTest, NodesItemsBatchesAndTagsAreServedByTheirIds) {
    // The node and item detail loads answer the bare record, as the plain loader reads them.
    const JsonValue rowBody = awaitTask(dio->get(QStringLiteral("biz/stock/r/load.ajax"),
                                                 {{QStringLiteral("nodeId"), QStringLiteral("n-turn")}}))
                                  .data;
    EXPECT_FALSE(rowBody.toObject().contains(u"success"));
    const StockVo row = StockVo::fromJson(rowBody);
    EXPECT_EQ(row.id, QStringLiteral("n-turn"));
    EXPECT_EQ(row.name, QStringLiteral("车削"));
    ASSERT_TRUE(row.taskList);
    EXPECT_EQ(row.taskList->size(), 3u);

    // Both graph loads answer the bare product map.
    const HttpQuery gearbox{{QStringLiteral("itemId"), QStringLiteral("i-gearbox")}};
    const JsonValue detail = awaitTask(dio->get(QStringLiteral("basic/item/r/load_detail.ajax"), gearbox)).data;
    EXPECT_FALSE(detail.toObject().contains(u"success"));
    EXPECT_EQ(ItemVo::fromJson(detail[u"itemVo"]).id, QStringLiteral("i-gearbox"));
    const ItemVo item = ItemVo::fromJson(
        awaitTask(dio->get(QStringLiteral("basic/item_node/r/load_basic.ajax"), gearbox)).data);
    ASSERT_TRUE(item.materials);
    ASSERT_EQ(item.materials->size(), 2u);
    EXPECT_EQ(item.materials->at(0).size(), 5u);
    EXPECT_EQ(item.materials->at(0).back()->id, item.realRootId);
    const JsonValue stocks =
        awaitTask(dio->get(QStringLiteral("biz/stock/r/load_stocks.ajax"), gearbox)).data;
    EXPECT_EQ(stocks[u"name"].toString(), QStringLiteral("齿轮箱"));
    const StockVo turned = StockVo::fromJson(stocks[u"materials"][qsizetype(0)][qsizetype(2)]);
    EXPECT_EQ(turned.id, QStringLiteral("n-turn"));
    ASSERT_TRUE(turned.taskList);
    EXPECT_EQ(turned.taskList->size(), 3u);

    const JsonValue lines = get(QStringLiteral("biz/stock/r/load_stock_batchs.ajax"),
                                {{QStringLiteral("stockId"), QStringLiteral("n-turn")}});
    const StockBatchVo line = StockBatchVo::fromJson(lines[qsizetype(0)]);
    ASSERT_TRUE(line.matBatchVo);
    EXPECT_EQ(line.matBatchVo->code, line.batchCode);

    const MatBatchVo batch =
        MatBatchVo::fromJson(get(QStringLiteral("biz/batch/rb/load_detail.ajax"),
                                 {{QStringLiteral("batchId"), QStringLiteral("b-turn-0503")}}));
    ASSERT_TRUE(batch.childrenBatchs);
    EXPECT_EQ(batch.childrenBatchs->size(), 1u);

    const BizTagVo tag =
        BizTagVo::fromJson(get(QStringLiteral("biz/tag/r/fetch.ajax"),
                               {{QStringLiteral("cardNo"), QStringLiteral("04a1b2c3d4e5f6")}}));
    EXPECT_EQ(tag.batchId, QStringLiteral("b-turn-0503"));

    // The task read answers the task itself, not an envelope.
    const HttpResponse taskReply = awaitTask(
        dio->get(QStringLiteral("biz/benches/r/load_task.ajax"), {{QStringLiteral("taskId"), QStringLiteral("t-turn-01")}}));
    EXPECT_EQ(taskReply.data.asObject() ? taskReply.data.asObject()->find(u"success") : nullptr, nullptr);
    const TaskVo task = TaskVo::fromJson(taskReply.data);
    ASSERT_TRUE(task.stockNode);
    EXPECT_EQ(task.stockNode->id, task.nodeId);

    const JsonValue page =
        get(QStringLiteral("biz/order/r/list.ajax"), {{QStringLiteral("pageSize"), qint64(1)}});
    EXPECT_EQ(page[u"total"].toNumber().toInt(), 2);
    EXPECT_EQ(page[u"dataList"].toArray().size(), 1);
    EXPECT_EQ(OrderVo::fromJson(page[u"dataList"][qsizetype(0)]).code, QStringLiteral("DD250501"));
}

}  // namespace
