#include "components/desktop/product/node_evo/node_evo_view_card_painter.h"
#include "components/desktop/product/node_evo/parts/node_evo_identity.h"
#include "demo_node_card_data.h"
#include "demo_node_card_routes.h"
#include "demo_product_graphs.h"
#include "fake_mes_server.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "test_wait.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QUrl>
#include <memory>

namespace {

std::vector<StockVo> cardDemoRows(const JsonObject& reply) {
    std::vector<StockVo> rows;
    for (const JsonValue& path : reply.value(u"materials").toArray())
        for (const JsonValue& node : path.toArray())
            rows.push_back(StockVo::fromJson(node));
    return rows;
}

QByteArray cardDemoGet(const QUrl& url, int* status = nullptr) {
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); })) << url.toString().toStdString();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->readAll();
}

TEST(NodeEvoCardDemoTest, StockRowsCarryEveryFigureTheCardsShow) {
    const QDateTime now = QDateTime::currentDateTime();
    struct Seen {
        QSet<int> deadlines;
        bool repairTask = false, codedBatch = false, defaultBatch = false, badBatch = false, picture = false,
             drawings = false, waiting = false, belowSafety = false, repairing = false, handedOn = false;
    } seen;
    for (const DemoProductGraph& graph : demoProductGraphs(40)) {
        for (const StockVo& row : cardDemoRows(demoProductGraphReply(graph, true))) {
            for (const TaskVo& task : row.taskList.value_or(std::vector<TaskVo>{})) {
                seen.deadlines.insert(int(nodeEvoTaskDeadline(task, now)));
                seen.repairTask = seen.repairTask || task.repairTask.value_or(false);
                EXPECT_EQ(task.nodeId, row.id);
            }
            for (const StockBatchVo& batch : row.allStockBatchList.value_or(std::vector<StockBatchVo>{})) {
                const bool coded = batch.matBatchVo && !batch.matBatchVo->code.isEmpty();
                seen.codedBatch = seen.codedBatch || coded;
                seen.defaultBatch = seen.defaultBatch || !batch.batchId;
                seen.badBatch = seen.badBatch || batch.stockType > 0;
            }
            seen.picture = seen.picture || row.picPath.has_value();
            seen.drawings = seen.drawings || row.nodeFileCount.value_or(0) > 0;
            seen.waiting = seen.waiting || row.watingAmount > Decimal(0);
            seen.belowSafety =
                seen.belowSafety || (row.safeAmount > Decimal(0) && row.lackedAmount() > Decimal(0));
            seen.repairing = seen.repairing || row.repairingAmount() > Decimal(0);
            seen.handedOn = seen.handedOn || row.totalValidDistributedAmount() > Decimal(0);
        }
    }
    EXPECT_EQ(seen.deadlines, (QSet<int>{int(NodeEvoTaskDeadline::overdue), int(NodeEvoTaskDeadline::warning),
                                         int(NodeEvoTaskDeadline::normal)}));
    EXPECT_TRUE(seen.repairTask);
    EXPECT_TRUE(seen.codedBatch);
    EXPECT_TRUE(seen.defaultBatch);
    EXPECT_TRUE(seen.badBatch);
    EXPECT_TRUE(seen.picture);
    EXPECT_TRUE(seen.drawings);
    EXPECT_TRUE(seen.waiting);
    EXPECT_TRUE(seen.belowSafety);
    EXPECT_TRUE(seen.repairing);
    EXPECT_TRUE(seen.handedOn);

    // The structure graph keeps to the node itself.
    const JsonObject plain = demoProductGraphReply(demoProductGraphs(40).front(), false);
    const JsonObject first = plain.value(u"materials").toArray().at(0).toArray().at(0).toObject();
    for (const char* key : {"taskList", "allStockBatchList", "distributedList", "nodeFileCount"})
        EXPECT_FALSE(first.contains(QString::fromLatin1(key))) << key;
}

TEST(NodeEvoCardDemoTest, SharedNodesListTheirProductsAndPicturesHaveThumbnails) {
    FakeMesServer server;
    installDemoNodeCardRoutes(server);
    QString raw = cardDemoGet(
        QUrl(server.baseUrl() + QStringLiteral("basic/item/r/load_by_stock_node.ajax?itemId=g-hob")));
    const JsonValue reply = JsonReader::parse(raw.toUtf8());
    QStringList ids;
    for (const JsonValue& item : reply[u"result"].toArray())
        ids << item[u"id"].toString();
    EXPECT_EQ(ids, (QStringList{QStringLiteral("p-reducer"), QStringLiteral("p-pump")}));
    raw = cardDemoGet(
        QUrl(server.baseUrl() + QStringLiteral("basic/item/r/load_by_stock_node.ajax?itemId=r-rough")));
    EXPECT_EQ(JsonReader::parse(raw.toUtf8())[u"result"].toArray().size(), 1);

    // A node's picture and its "_mini" thumbnail, where the client's thumbnail address points.
    QString nodeId;
    for (const char* id : {"r-steel", "r-cut", "r-rough", "r-fine", "r-heat"}) {
        if (demoNodeCardPicturePath(QString::fromLatin1(id))) {
            nodeId = QString::fromLatin1(id);
            break;
        }
    }
    ASSERT_FALSE(nodeId.isEmpty());
    QUrl root(server.baseUrl());
    root.setPath(QStringLiteral("/"));
    const QString host = root.toString();
    const std::optional<QString> path = demoNodeCardPicturePath(nodeId);
    int status = 0;
    const std::optional<QUrl> mini = nodeEvoThumbnailUrl(host, path);
    ASSERT_TRUE(mini);
    EXPECT_TRUE(mini->path().endsWith(QStringLiteral("_mini.png")));
    const QImage thumbnail = QImage::fromData(cardDemoGet(*mini, &status));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(thumbnail.size(), QSize(96, 96));
    root.setPath(u'/' + *path);
    const QImage full = QImage::fromData(cardDemoGet(root));
    EXPECT_EQ(full.size(), QSize(480, 480));
}

}  // namespace
