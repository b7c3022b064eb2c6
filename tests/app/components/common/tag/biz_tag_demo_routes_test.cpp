// The demo server's tags, through the data-access object the tag screens use.
#include "app/dao/http_test_fixture.h"
#include "dao/biz_tag_dao.h"
#include "demo_tag_routes.h"
#include "model/biz/stock_vo.h"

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

}  // namespace
