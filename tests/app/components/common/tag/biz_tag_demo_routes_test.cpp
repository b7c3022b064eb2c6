// The demo server's tags, through the data-access object the tag screens use.
#include "app/dao/http_test_fixture.h"
#include "components/common/product/reporting_material_actions.h"
#include "dao/biz_tag_dao.h"
#include "dao/common_dao.h"
#include "dao/customer_flow_dao.h"
#include "dao/machine_status_http_dao.h"
#include "dao/mat_batch_dao.h"
#include "demo_board_routes.h"
#include "demo_routes.h"
#include "demo_tag_routes.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_vo.h"

#include <QCoreApplication>
#include <QObject>

namespace {

class BizTagDemoRoutesTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        installDemoTagRoutes(server);
    }

    static BizTagVo card(const char* cardNo) {
        BizTagVo probe;
        probe.tagType = QStringLiteral("NFC");
        probe.tagNo = QString::fromUtf8(cardNo);
        probe.cardNo = probe.tagNo;
        return probe;
    }
};

TEST_F(BizTagDemoRoutesTest, CardsInEveryState) {
    BizTagDao dao(*dio);
    struct Case {
        const char* cardNo;
        const char* status;
        const char* sts;
    };
    for (const Case& c : {Case{"04A1B2C3D4E5F6", "STOCK", "Y"}, Case{"04FFEE11223344", "TASK", "Y"},
                          Case{"0400AB5E0D0104", "STOCK_OUT", "Y"}, Case{"04517E9ED00002", "SHIPPED", "Y"},
                          Case{"04d15ab1ed0001", "STOCK", "n"}}) {
        const auto reply = awaitTask(dao.loadTag(card(c.cardNo)));
        ASSERT_TRUE(reply.tag) << c.cardNo;
        EXPECT_EQ(reply.tag->tagStatusType, QString::fromUtf8(c.status)) << c.cardNo;
        EXPECT_EQ(reply.tag->sts, QString::fromUtf8(c.sts)) << c.cardNo;
    }
    const auto unknown = awaitTask(dao.loadTag(card("04B1A2C3000001")));
    EXPECT_TRUE(unknown.envelope.success);
    EXPECT_TRUE(unknown.envelope.result.isNull()) << "load never creates a tag";
}

TEST_F(BizTagDemoRoutesTest, FetchCreatesTagsForNewCardsAndQrRequests) {
    BizTagDao dao(*dio);
    const auto created = awaitTask(dao.fetchTag(card("04B1A2C3000001")));
    ASSERT_TRUE(created.tag && created.tag->id);
    EXPECT_EQ(awaitTask(dao.fetchTag(card("04B1A2C3000001"))).tag->id, created.tag->id)
        << "found the second time";
    EXPECT_EQ(awaitTask(dao.loadTag(card("04B1A2C3000001"))).tag->id, created.tag->id);
    BizTagVo qr;
    qr.tagType = QStringLiteral("QR");
    const auto first = awaitTask(dao.fetchTag(qr));
    const auto second = awaitTask(dao.fetchTag(qr));
    ASSERT_TRUE(first.tag && second.tag);
    EXPECT_TRUE(first.tag->tagNo->startsWith(QStringLiteral("QR")));
    EXPECT_NE(first.tag->tagNo, second.tag->tagNo);
}

TEST_F(BizTagDemoRoutesTest, ShelfQuantityResetAndSave) {
    BizTagDao dao(*dio);
    BizTagVo tag = *awaitTask(dao.loadTag(card("04C0FFEE000105"))).tag;
    EXPECT_TRUE(awaitTask(dao.updateShelfTags({QStringLiteral("S2")}, {*tag.id})).success);
    tag = *awaitTask(dao.loadTag(card("04C0FFEE000105"))).tag;
    EXPECT_EQ(tag.shelfId, QStringLiteral("S2"));

    EXPECT_TRUE(awaitTask(dao.updateQuantity(tag, Decimal(6), tag.unitId)).success);
    EXPECT_FALSE(awaitTask(dao.updateQuantity(tag, Decimal(7), tag.unitId)).success)
        << "a change against the old quantity is refused";
    tag = *awaitTask(dao.loadTag(card("04C0FFEE000105"))).tag;
    EXPECT_EQ(tag.number, Decimal(6));

    EXPECT_TRUE(awaitTask(dao.resetTag(*tag.id)).success);
    tag = *awaitTask(dao.loadTag(card("04C0FFEE000105"))).tag;
    EXPECT_FALSE(tag.belongItemId);
    EXPECT_FALSE(tag.tagStatusType);
    EXPECT_FALSE(awaitTask(dao.resetTag(QStringLiteral("tag-none"))).success);

    tag.belongItemId = QStringLiteral("i-gearbox");
    tag.nodeId = QStringLiteral("n-check");
    tag.tagStatusType = QStringLiteral("STOCK");
    EXPECT_TRUE(awaitTask(dao.saveTags({tag})).success);
    EXPECT_EQ(awaitTask(dao.loadTag(card("04C0FFEE000105"))).tag->nodeId, QStringLiteral("n-check"));
}

TEST_F(BizTagDemoRoutesTest, StockPathRunsToTheFinishedProduct) {
    BizTagDao dao(*dio);
    const auto reply = awaitTask(dao.loadStockPath(QStringLiteral("i-gearbox"), QStringLiteral("n-cut")));
    ASSERT_TRUE(reply.envelope.success);
    QStringList ids;
    for (const StockVo& stock : reply.path)
        ids << stock.id.value_or(QString());
    EXPECT_EQ(ids, QStringList({"n-cut", "n-turn", "n-asm", "n-check"}));
}

QStringList bizTagDemoRoutesIds(const JsonArray& rows) {
    QStringList ids;
    for (const JsonValue& row : rows)
        ids << (row[u"id"].isString() ? row[u"id"].toString() : QString());
    return ids;
}

TEST_F(BizTagDemoRoutesTest, ChildrenOfANodeWithTheIdEncoded) {
    const auto children = awaitTask(CommonDao::loadList(ReportingMaterialActions::childrenPath(u"n-asm"_qs)));
    ASSERT_TRUE(children);
    EXPECT_EQ(bizTagDemoRoutesIds(*children), QStringList({"n-turn", "n-bearing"}));
    const auto pasted =
        awaitTask(CommonDao::loadList(ReportingMaterialActions::childrenPath(u"n-asm&nodeId=n-cut"_qs)));
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(pasted->isEmpty()) << "a pasted id stays one value";
}

TEST_F(BizTagDemoRoutesTest, SendOrdersBooksAllLinesOrNone) {
    MatBatchDao batches(*dio);
    CustomerFlowDao dao(*dio, batches);
    const auto line = [](const char* node, const char* type, const char* amount) {
        return JsonValue(JsonObject{{u"nodeId"_qs, JsonValue(QString::fromUtf8(node))},
                                    {u"allocType"_qs, JsonValue(QString::fromUtf8(type))},
                                    {u"realAmount"_qs, JsonValue(QString::fromUtf8(amount))}});
    };
    const auto send = [&](JsonArray lines, const char* customer = "c-001") {
        JsonObject payload{{u"customerId"_qs, JsonValue(QString::fromUtf8(customer))},
                           {u"filledDate"_qs, JsonValue(u"2025-05-12"_qs)},
                           {u"allocationList"_qs, JsonValue(std::move(lines))}};
        return awaitTask(dao.save(u"biz/allocation/sw/send_orders.do"_qs, std::move(payload)));
    };
    const auto held = [&](const char* node) {
        BizTagDao tags(*dio);
        for (const StockVo& stock :
             awaitTask(tags.loadStockPath(u"i-gearbox"_qs, QString::fromUtf8(node))).path)
            return stock.stockAmount;
        return Decimal(-1);
    };
    struct Refused {
        JsonArray lines;
        const char* customer;
        const char* why;
    };
    for (const Refused& c :
         {Refused{{line("n-check", "CO", "-41")}, "c-001", "more than the node holds"},
          Refused{{line("n-check", "CO", "-2"), line("n-none", "CO", "-1")}, "c-001", "unknown node"},
          Refused{{line("n-check", "CO", "-30"), line("n-check", "CO", "-30")},
                  "c-001",
                  "two lines over the stock"},
          Refused{{line("n-check", "CO", "2")}, "c-001", "a shipment stored positive"},
          Refused{{line("n-check", "ROT", "0")}, "c-001", "nothing moved"},
          Refused{{line("n-check", "CO", "-2")}, "", "no customer"}, Refused{{}, "c-001", "no lines"}}) {
        EXPECT_FALSE(send(c.lines, c.customer).success) << c.why;
    }
    EXPECT_EQ(held("n-check"), Decimal(40)) << "a refused order books no line";
    EXPECT_TRUE(send({line("n-check", "CO", "-40")}).success) << "the whole stock may leave";
    EXPECT_EQ(held("n-check"), Decimal(0));
    EXPECT_TRUE(send({line("n-check", "ROT", "3")}).success);
    EXPECT_EQ(held("n-check"), Decimal(3));
}

TEST_F(BizTagDemoRoutesTest, PhysicalRouteCandidates) {
    MatBatchDao dao(*dio);
    struct Case {
        QStringList nodeIds;
        const char* keyword;
        bool customerOnly;
        QStringList expected;
    };
    for (const Case& c : {Case{{"n-turn"}, "cx2505", false, {"b-turn-0503", "b-turn-0503-1"}},
                          Case{{"n-turn", "n-steel"},
                               "",
                               false,
                               {"b-steel-0501", "b-turn-0503", "b-turn-0503-1", "b-turn-cm-0505"}},
                          Case{{"n-turn"}, "c-118", false, {"b-turn-cm-0505"}},
                          Case{{"n-turn"}, "", true, {"b-turn-cm-0505"}}, Case{{"n-asm"}, "", true, {}},
                          Case{{}, "", false, {}}}) {
        const auto batches =
            c.customerOnly
                ? awaitTask(dao.selectCustomerMaterialPhysicalBatchRouteCandidates(
                      c.nodeIds, QString::fromUtf8(c.keyword)))
                : awaitTask(dao.selectPhysicalBatchRouteCandidates(c.nodeIds, QString::fromUtf8(c.keyword)));
        QStringList ids;
        for (const auto& batch : batches)
            ids << batch->id.value_or(QString());
        EXPECT_EQ(ids, c.expected) << c.nodeIds.join(u',').toStdString() << " " << c.keyword;
    }
}

// The whole demo server: the tag routes beside the stock, records and board routes.
class BizTagDemoServerTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        const DemoTagShelfMove move = installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        installDemoBoardRoutes(
            server, QStringLiteral(TARNO_DEMO_STOCK_DATA),
            [this](const QString& topic, const QString&, const JsonObject&) { topics << topic; }, &owner,
            move);
    }

    QStringList shelfTagIds(const QString& shelfId) {
        MachineStatusHttpDao board;
        QStringList ids;
        for (const ShelfVo& shelf : awaitTask(board.loadShelfSnapshots(u"fa-1"_qs, {shelfId})).shelves) {
            for (const JsonObject& tag : shelf.tagList.value_or(std::vector<JsonObject>()))
                ids << (tag.value(u"id").isString() ? tag.value(u"id").toString() : QString());
        }
        return ids;
    }

    QObject owner;
    QStringList topics;
};

TEST_F(BizTagDemoServerTest, AShelfMoveIsSeenByTheTagReadsAndTheBoard) {
    BizTagDao tags(*dio);
    BizTagVo probe;
    probe.cardNo = u"04C0FFEE000001"_qs;  // tag-005, on no shelf
    EXPECT_TRUE(awaitTask(tags.updateShelfTags({u"S2"_qs}, {u"tag-005"_qs, u"tag-001"_qs})).success)
        << "one shelf for the tag screen's tags";
    EXPECT_EQ(awaitTask(tags.loadTag(probe)).tag->shelfId, u"S2"_qs);
    EXPECT_TRUE(shelfTagIds(u"S2"_qs).contains(u"tag-005"_qs));
    EXPECT_TRUE(shelfTagIds(u"S2"_qs).contains(u"tag-001"_qs));
    EXPECT_FALSE(shelfTagIds(u"S1"_qs).contains(u"tag-001"_qs));

    MachineStatusHttpDao board;
    EXPECT_TRUE(awaitTask(board.updateShelfTags({u"tag-005"_qs}, {u"S1"_qs})).success);
    EXPECT_EQ(awaitTask(tags.loadTag(probe)).tag->shelfId, u"S1"_qs)
        << "the board's move reads back as a tag";
    EXPECT_TRUE(shelfTagIds(u"S1"_qs).contains(u"tag-005"_qs));
    EXPECT_FALSE(
        awaitTask(tags.updateShelfTags({u"S1"_qs, u"S2"_qs}, {u"tag-005"_qs, u"tag-001"_qs, u"tag-003"_qs}))
            .success)
        << "shelves that do not pair with the tags";
    EXPECT_EQ(awaitTask(tags.loadTag(probe)).tag->shelfId, u"S1"_qs);
    QCoreApplication::processEvents();
    EXPECT_TRUE(topics.contains(u"factory-shelf"_qs));
}

TEST_F(BizTagDemoServerTest, CustomerFlowBatchLoadersAndRoutes) {
    MatBatchDao batches(*dio);
    CustomerFlowDao dao(*dio, batches);
    CustomerFlowBatchRequest request;
    request.nodeId = u"n-turn"_qs;
    request.customerId = u"c-001"_qs;
    request.itemId = u"i-gearbox"_qs;
    EXPECT_FALSE(awaitTask(dao.loadDirectCustomerShipmentBatches(request)).empty());
    EXPECT_FALSE(awaitTask(dao.loadDirectCustomerReturnBatches(request)).empty());
    request.nodeId = u"n-turn&stockId=n-steel"_qs;
    EXPECT_TRUE(awaitTask(dao.loadDirectCustomerShipmentBatches(request)).empty()) << "the id is encoded";
    EXPECT_FALSE(awaitTask(dao.loadOrdersByItems({u"i-gearbox"_qs})).empty());
    EXPECT_EQ(awaitTask(batches.loadPhysicalBatchRouteNodeIds(u"n-asm"_qs)),
              QStringList({"n-turn", "n-bearing", "n-asm"}));
    EXPECT_EQ(awaitTask(batches.selectPhysicalBatchRouteCandidates({u"n-bearing"_qs}, QString())).size(), 0u);
}

}  // namespace
