#include "components/common/machine_status/shelf_tag_move.h"
#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "dao/biz_tag_dao.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/biz_tag_vo.h"
#include "test_wait.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>

namespace {

BizTagVo shelfTagMoveTag(std::optional<QString> id, std::optional<QString> shelf = std::nullopt,
                         std::optional<QString> area = std::nullopt) {
    BizTagVo tag;
    tag.id = std::move(id);
    tag.shelfId = std::move(shelf);
    tag.managedAreaId = std::move(area);
    return tag;
}

ShelfVo shelfTagMoveShelf(const QString& id, std::optional<QString> warehouse) {
    ShelfVo shelf;
    shelf.id = id;
    shelf.warehsId = std::move(warehouse);
    return shelf;
}

using ShelfTagMoveMap = QMap<QString, std::optional<QString>>;

}  // namespace

TEST(ShelfTagMoveTest, DialogValues) {
    EXPECT_EQ(ShelfTagMove::cleanValue(u"  s1 "_qs), u"s1"_qs);
    EXPECT_FALSE(ShelfTagMove::cleanValue(u"  "_qs));
    EXPECT_FALSE(ShelfTagMove::cleanValue(std::nullopt));

    const auto unique =
        ShelfTagMove::uniqueTags({shelfTagMoveTag(u" T1"_qs, u"a"_qs), shelfTagMoveTag(u"T1"_qs, u"b"_qs),
                                  shelfTagMoveTag(u""_qs), shelfTagMoveTag(std::nullopt)});
    ASSERT_EQ(unique.size(), 1u);
    EXPECT_EQ(unique[0].shelfId, u"a"_qs);

    const std::vector<BizTagVo> tags{shelfTagMoveTag(u"t1"_qs), shelfTagMoveTag(u"t2"_qs, u" s2 "_qs),
                                     shelfTagMoveTag(u"t3"_qs, u"s3"_qs)};
    EXPECT_EQ(ShelfTagMove::firstShelfId(tags), u"s2"_qs);
    EXPECT_FALSE(ShelfTagMove::firstShelfId({shelfTagMoveTag(u"t1"_qs, u" "_qs)}));
    EXPECT_EQ(ShelfTagMove::initialShelfIdsByTagId(tags, std::nullopt),
              (ShelfTagMoveMap{{u"t1"_qs, std::nullopt}, {u"t2"_qs, u"s2"_qs}, {u"t3"_qs, u"s3"_qs}}));
    EXPECT_EQ(ShelfTagMove::initialShelfIdsByTagId(tags, u" f "_qs).value(u"t1"_qs), u" f "_qs);
    EXPECT_EQ(
        ShelfTagMove::filledShelfIdsByTagId(tags, u" "_qs),
        (ShelfTagMoveMap{{u"t1"_qs, std::nullopt}, {u"t2"_qs, std::nullopt}, {u"t3"_qs, std::nullopt}}));
    EXPECT_EQ(ShelfTagMove::filledShelfIdsByTagId(tags, u" s9"_qs).value(u"t3"_qs), u"s9"_qs);

    const std::vector<ShelfVo> shelves{shelfTagMoveShelf(u"s2"_qs, std::nullopt),
                                       shelfTagMoveShelf(u"s3"_qs, u"w1"_qs),
                                       shelfTagMoveShelf(u"s2"_qs, u"w2"_qs)};
    struct Case {
        std::vector<BizTagVo> tags;
        std::optional<QString> area;
    };
    const std::vector<Case> cases{
        {{shelfTagMoveTag(u"t1"_qs, u"s3"_qs), shelfTagMoveTag(u"t2"_qs, {}, u" ma1 "_qs)}, u"ma1"_qs},
        {{shelfTagMoveTag(u"t1"_qs, u"s2"_qs)}, u"w2"_qs},  // the later shelf of an id wins
        {{shelfTagMoveTag(u"t1"_qs, u"s8"_qs), shelfTagMoveTag(u"t2"_qs, u"s3"_qs)}, u"w1"_qs},
        {{shelfTagMoveTag(u"t1"_qs, u"s8"_qs)}, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ShelfTagMove::firstManagedAreaId(cases[i].tags, shelves), cases[i].area);
    }
}

namespace {

class ShelfTagLotActionResolverTest : public MachineStatusDaoFixture {
protected:
    void SetUp() override {
        MachineStatusDaoFixture::SetUp();
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            if (severity == AdaptiveSeverity::warning)
                warnings.append(text);
            return true;
        });
        server.route(u"biz/stock/r/load_stock_path.ajax"_qs,
                     [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray{})); });
    }
    void TearDown() override {
        InfoUtils::setNoticePresenter({});
        MachineStatusDaoFixture::TearDown();
    }
    QStringList warnings;
};

}  // namespace

TEST_F(ShelfTagLotActionResolverTest, EachMissingPieceWarnsAndOpensNothing) {
    const BizTagDao tags(*dio);
    BizTagVo noItem = shelfTagMoveTag(u"t1"_qs);
    BizTagVo emptyNode = noItem;
    emptyNode.belongItemId = u"i1"_qs;
    emptyNode.nodeId = u""_qs;
    emptyNode.nextNodeId = u"n2"_qs;  // a present, empty node id is not replaced
    BizTagVo ok = emptyNode;
    ok.nodeId.reset();
    struct Case {
        std::vector<BizTagVo> tags;
        QString action;
        QString warning;
        int requests;
    };
    const std::vector<Case> cases{
        {{}, u"STOCK_OUT"_qs, u"当前批料没有可操作的标签"_qs, 0},
        {{noItem}, u"STOCK_OUT"_qs, u"标签缺少产品信息，无法打开表单"_qs, 0},
        {{emptyNode}, u"STOCK_OUT"_qs, u"标签缺少节点信息，无法打开表单"_qs, 0},
        {{ok}, u"DISPATCH"_qs, u"当前批料没有可用的派工节点"_qs, 1},
        {{ok}, u"STOCK_OUT"_qs, u"当前批料没有可用的出料节点"_qs, 1},
        {{ok}, u"REPORT"_qs, u"当前批料暂不支持该操作"_qs, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning.toStdString());
        warnings.clear();
        server.clearRequests();
        EXPECT_FALSE(awaitTask(ShelfTagLotActionResolver::resolve(tags, c.tags, c.action)));
        EXPECT_EQ(warnings, QStringList{c.warning});
        EXPECT_EQ(server.requests().size(), c.requests);
    }
    // The absent node id fell back to the next node.
    const auto request = server.lastRequest(u"biz/stock/r/load_stock_path.ajax"_qs);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->rawQuery.contains(u"n2"_qs) || request->body.contains("n2"))
        << request->rawQuery.toStdString() << request->body.toStdString();
}
