#include "components/common/tag/biz_tag_allocation_scan_coordinator.h"

#include "app/components/common/tag/tag_test_support.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "model/biz/stock_allocation_vo.h"
#include "test_wait.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Three material rows (nodes M1, M2, M1 with batch B2) over a tag server keyed by card.
class BizTagAllocationScanTest : public ::testing::Test {
protected:
    BizTagAllocationScanTest() {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices << text;
            return true;
        });
        const char* nodes[] = {"M1", "M2", "M1"};
        const char* batches[] = {nullptr, "B1", "B2"};
        for (int i = 0; i < 3; ++i) {
            auto row = std::make_shared<StockAllocationVo>();
            row->nodeId = QString::fromUtf8(nodes[i]);
            row->batchId = tagText(batches[i]);
            row->shelfId = QStringLiteral("S%1").arg(i);
            row->partnerId = QStringLiteral("P%1").arg(i);
            row->relatedNodeId = QStringLiteral("R");
            row->number = Decimal(-(i + 2));
            row->unitId = QStringLiteral("pc");
            rows.push_back(row);
            binders.push_back(std::make_unique<BizTagBinderController>(
                [this](BizTagVo tag) -> QCoro::Task<BizTagDao::TagReply> {
                    lookups << tag.cardNo.value_or(QString());
                    const auto it = server.find(tag.cardNo.value_or(QString()));
                    if (it == server.end())
                        co_return BizTagDao::TagReply{CommonMessage(false, QStringLiteral("未知卡片")),
                                                      std::nullopt};
                    co_return BizTagDao::TagReply{CommonMessage(true, QString()), it->second};
                }));
        }
    }
    ~BizTagAllocationScanTest() override { InfoUtils::setNoticePresenter({}); }

    void addTag(const char* card, const char* node, const char* batch, const char* status) {
        BizTagVo tag;
        tag.id = QStringLiteral("id-") + QString::fromUtf8(card);
        tag.cardNo = QString::fromUtf8(card);
        tag.tagNo = tag.cardNo;
        tag.nodeId = tagText(node);
        tag.batchId = tagText(batch);
        tag.shelfId = QStringLiteral("TAG-SHELF");
        tag.tagStatusType = tagText(status);
        server[*tag.cardNo] = tag;
    }

    BizTagAllocationScanCoordinator coordinator(BizTagAllocationScanCoordinator::Options options,
                                                QStringList allowed = {}) {
        std::vector<BizTagAllocationScanTarget> targets;
        for (std::size_t i = 0; i < rows.size(); ++i)
            targets.push_back({rows[i], binders[i].get(), allowed});
        options.onSelect = [this](int index) { selected = index; };
        options.onTagBound = [this](const BizTagAllocationScanResult& r) { bound.push_back(r); };
        return BizTagAllocationScanCoordinator(std::move(targets), std::move(options));
    }

    std::map<QString, BizTagVo> server;
    QStringList lookups;
    QStringList notices;
    std::vector<std::shared_ptr<StockAllocationVo>> rows;
    std::vector<std::unique_ptr<BizTagBinderController>> binders;
    int selected = -1;
    std::vector<BizTagAllocationScanResult> bound;
};

TEST_F(BizTagAllocationScanTest, PickDialogBindsToTheSelectedRow) {
    addTag("0000000000000A", "X", nullptr, "STOCK");
    auto pick = coordinator({});
    EXPECT_TRUE(awaitTask(pick.handleScannedCard(QStringLiteral("abc"))));
    EXPECT_TRUE(awaitTask(pick.handleScannedCard(QStringLiteral("  "))));
    EXPECT_EQ(notices, QStringList({"卡号必须为14位十六进制字符"}));
    EXPECT_TRUE(awaitTask(pick.handleScannedCard(QStringLiteral("0000000000000a"))));
    EXPECT_EQ(lookups, QStringList({"0000000000000A"})) << "looked up upper-cased";
    EXPECT_EQ(notices.last(), QStringLiteral("请先选择要绑定标签的领料行"));

    pick.select(1);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(awaitTask(pick.handleScannedCard(QStringLiteral("0000000000000A"))));
    ASSERT_EQ(binders[1]->tags().size(), 1u);
    // The row's values overwrite the tag's; the binder's own context (empty here) then
    // writes node and batch, so the partner and the quantity show the row's.
    const BizTagVo& tag = *binders[1]->tags()[0];
    EXPECT_EQ(tag.partnerId, QStringLiteral("P1"));
    EXPECT_EQ(tag.number, Decimal(3));
    EXPECT_EQ(tag.unitId, QStringLiteral("pc"));
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_FALSE(bound[0].matchedAsSource);

    // The same card again: its row is selected and the card refused.
    pick.select(0);
    EXPECT_TRUE(awaitTask(pick.handleScannedCard(QStringLiteral("0000000000000A"))));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(notices.last(), QStringLiteral("该卡片已经在当前表单中"));
}

TEST_F(BizTagAllocationScanTest, TaskFormMatchesSourceTags) {
    addTag("00000000000001", "M2", "B1", "OUT_STOCK");
    addTag("00000000000002", "M9", nullptr, "STOCK_OUT");
    BizTagAllocationScanCoordinator::Options options;
    options.matchSourceTags = true;
    options.rejectForeignCards = true;
    auto task = coordinator(options, {QStringLiteral("STOCK_OUT"), QStringLiteral("OUT_STOCK")});
    EXPECT_TRUE(awaitTask(task.handleScannedCard(QStringLiteral("00000000000001"))));
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].rowIndex, 1);
    EXPECT_TRUE(bound[0].matchedAsSource);
    EXPECT_TRUE(awaitTask(task.handleScannedCard(QStringLiteral("00000000000002"))));
    EXPECT_EQ(notices.last(), QStringLiteral("该卡片不属于当前表单的物料节点"));
}

TEST_F(BizTagAllocationScanTest, StockTagOfAnotherBatchGoesToTheFirstRowOfItsNode) {
    addTag("00000000000003", "M2", "B7", "STOCK");
    BizTagAllocationScanCoordinator::Options options;
    options.matchSourceTags = true;
    options.matchMaterialNodes = true;
    auto task = coordinator(options, {QStringLiteral("STOCK")});
    EXPECT_TRUE(awaitTask(task.handleScannedCard(QStringLiteral("00000000000003"))));
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].rowIndex, 1);
    EXPECT_FALSE(bound[0].matchedAsSource);
    EXPECT_EQ(rows[1]->batchId, QStringLiteral("B1")) << "the row keeps its batch";
}

TEST_F(BizTagAllocationScanTest, RowWithoutBatchTakesTheTagsBatchAndShelf) {
    addTag("00000000000004", "M1", "B5", "STOCK");
    rows[0]->shelfId.reset();
    BizTagAllocationScanCoordinator::Options options;
    options.matchSourceTags = true;
    auto task = coordinator(options, {QStringLiteral("STOCK")});
    EXPECT_TRUE(awaitTask(task.handleScannedCard(QStringLiteral("00000000000004"))));
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].rowIndex, 0);
    EXPECT_EQ(rows[0]->batchId, QStringLiteral("B5"));
    EXPECT_EQ(rows[0]->shelfId, QStringLiteral("TAG-SHELF"));
}

TEST_F(BizTagAllocationScanTest, NoRowsPassTheCardOnAndSaveCopiesTags) {
    BizTagAllocationScanCoordinator empty({}, {});
    EXPECT_FALSE(awaitTask(empty.handleScannedCard(QStringLiteral("0000000000000A"))));

    addTag("0000000000000A", "X", nullptr, "STOCK");
    auto pick = coordinator({});
    pick.select(2);
    awaitTask(pick.handleScannedCard(QStringLiteral("0000000000000A")));
    pick.applyContextsBeforeSave();
    for (std::size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(rows[i]->tagList) << i;
    ASSERT_EQ(rows[2]->tagList->size(), 1u);
    binders[2]->tags()[0]->memo = QStringLiteral("later");
    EXPECT_FALSE(rows[2]->tagList->front().memo) << "the row holds a copy";
}

TEST(BizTagAllocationScanTargetTest, Matching) {
    auto row = std::make_shared<StockAllocationVo>();
    row->nodeId = QStringLiteral("M1");
    BizTagAllocationScanTarget target{row, nullptr, {QStringLiteral("STOCK_OUT")}};
    BizTagVo tag;
    tag.nodeId = QStringLiteral("M1");
    tag.tagStatusType = QStringLiteral("OUT_STOCK");
    EXPECT_TRUE(target.matchesSourceTag(tag)) << "the two issued codes stand for each other";
    tag.tagStatusType = QString();
    EXPECT_FALSE(target.matchesSourceTag(tag));
    row->batchId = QStringLiteral("B");
    tag.batchId = QString();
    EXPECT_FALSE(target.matchesTag(tag));
    tag.batchId = QStringLiteral("B");
    EXPECT_TRUE(target.matchesTag(tag));
    tag.nodeId = QString();
    EXPECT_FALSE(target.matchesTag(tag));
    EXPECT_EQ(target.expectedSourceTag().tagStatusType, QStringLiteral("STOCK_OUT"));
}

}  // namespace
