#include "components/desktop/product/forms/production_report_tags.h"

#include "app/components/common/tag/tag_test_support.h"
#include "components/common/tag/biz_tag_binder_controller.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"

#include <gtest/gtest.h>
#include <QSet>

namespace {

// A report of pieces on node N whose material M takes 2 kg per piece.
class ProductionReportTagsTest : public ::testing::Test {
protected:
    ProductionReportTagsTest() {
        auto node = std::make_shared<StockVo>();
        node->id = QStringLiteral("N");
        node->unitId = QStringLiteral("pc");
        material->id = QStringLiteral("M");
        material->unitId = QStringLiteral("kg");
        material->number = tagDec("2");
        material->baseNum = tagDec("1");
        other->id = QStringLiteral("M2");
        other->unitId = QStringLiteral("kg");
        record.unitId = QStringLiteral("pc");
        record.convertList = std::vector<StockConvertVo>(1);
        record.convertList->front().unitId = QStringLiteral("kg");
        tags = std::make_unique<ProductionReportSourceTags>(ProductionReportSourceTags::Form{
            node, {material, other}, &units.units, {}, [this](const BizTagRef& tag) {
                return !waiting.contains(BizTagBinderController::tagKey(tag));
            }});
    }

    static BizTagRef materialTag(const char* id, const char* number, const char* nodeId = "M") {
        BizTagRef tag = makeTag(id, number, "kg");
        tag->nodeId = tagText(nodeId);
        return tag;
    }

    TagTestUnits units;
    std::shared_ptr<StockVo> material = std::make_shared<StockVo>();
    std::shared_ptr<StockVo> other = std::make_shared<StockVo>();
    StockAllocationVo record;
    QSet<QString> waiting;
    std::unique_ptr<ProductionReportSourceTags> tags;
};

TEST_F(ProductionReportTagsTest, PresetTagsSumBaseAmountsAndBindToTheReport) {
    BizTagRef first = makeTag("t1", "2", "box");
    BizTagRef second = makeTag("t2", "12", "pc");
    second->taskId = QStringLiteral("T2");
    BizTagRef third = makeTag("t3", "1", "pc");
    third->taskId = QStringLiteral("T3");
    record.shelfId = QStringLiteral("SH");
    tags->takePresetTags(record, {first, second, third});
    EXPECT_EQ(record.number, tagDec("37"));  // 24 + 12 + 1 pieces, not 2 + 12 + 1
    EXPECT_EQ(record.taskId, QStringLiteral("T2"));
    ASSERT_EQ(record.tagList->size(), 3u);
    for (const BizTagVo& tag : *record.tagList) {
        EXPECT_EQ(tag.nodeId, QStringLiteral("N"));
        EXPECT_EQ(tag.shelfId, QStringLiteral("SH"));
        EXPECT_EQ(tag.taskId, QStringLiteral("T2"));
        EXPECT_EQ(tag.tagStatusType, QStringLiteral("STOCK"));
    }
    EXPECT_FALSE(first->nodeId);  // the read tags themselves stay as read
    EXPECT_EQ(tags->remembered().size(), 3);

    StockAllocationVo weighed;
    weighed.unitId = QStringLiteral("pc");
    weighed.number = tagDec("4");
    tags->takePresetTags(weighed, {makeTag("w", "3", "kg")});
    EXPECT_EQ(weighed.number, tagDec("4"));  // another dimension: the count stays
}

TEST_F(ProductionReportTagsTest, MaterialTagsSetTheTargetFromTheirFirstReading) {
    BizTagList bound{materialTag("a", "6"), materialTag("b", "4")};
    ASSERT_TRUE(tags->takeReportTarget(record, bound));
    EXPECT_EQ(record.number, tagDec("5"));  // 10 kg at 2 kg per piece
    EXPECT_EQ(record.realAmount, tagDec("5"));
    EXPECT_EQ(tagNumbers(bound), (QStringList{"3", "2"}));  // spread evenly in the report's unit
    EXPECT_EQ(bound[0]->unitId, QStringLiteral("pc"));
    EXPECT_EQ(record.convertList->front().number, tagDec("-10"));

    // The rewritten tags no longer name a material amount; the first reading still counts.
    BizTagRef late = materialTag("c", "2");
    bound.push_back(late);
    EXPECT_TRUE(tags->tagAppended(record, bound));
    EXPECT_EQ(record.number, tagDec("6"));
    EXPECT_EQ(tagNumbers(bound), (QStringList{"2", "2", "2"}));
}

TEST_F(ProductionReportTagsTest, TargetNeedsReadableTagsOfOneMaterial) {
    record.number = tagDec("7");
    EXPECT_FALSE(tags->takeReportTarget(record, {materialTag("a", "6"), materialTag("b", "4", "M2")}));
    EXPECT_FALSE(tags->takeReportTarget(record, {materialTag("x", "6", "OTHER")}));
    EXPECT_FALSE(tags->takeReportTarget(record, {}));
    EXPECT_EQ(record.number, tagDec("7"));

    // A tag waiting for its quantity to be typed again takes no part.
    waiting.insert(QStringLiteral("d"));
    BizTagList bound{materialTag("d", "100"), materialTag("e", "2")};
    ASSERT_TRUE(tags->takeReportTarget(record, bound));
    EXPECT_EQ(record.number, tagDec("1"));
    EXPECT_EQ(bound[0]->number, tagDec("100"));
}

TEST_F(ProductionReportTagsTest, TaskTagsGiveTheirTotalWhenNoMaterialMatches) {
    BizTagRef first = makeTag("t1", "1", "box");
    first->tagStatusType = QStringLiteral("TASK");
    BizTagRef second = makeTag("t2", "6", "pc");
    BizTagList bound{first, second};
    ASSERT_TRUE(tags->tagAppended(record, bound));
    EXPECT_EQ(record.number, tagDec("18"));
    EXPECT_EQ(tagNumbers(bound), (QStringList{"9", "9"}));

    // The kind is judged on the first reading, and weight tags never count as pieces.
    BizTagRef stock = makeTag("s1", "5", "pc");
    stock->tagStatusType = QStringLiteral("STOCK");
    EXPECT_FALSE(tags->takeTaskTagTotal(record, {stock}));
    BizTagRef weighed = makeTag("w1", "5", "kg");
    weighed->tagStatusType = QStringLiteral("TASK");
    EXPECT_FALSE(tags->takeTaskTagTotal(record, {weighed}));
    EXPECT_EQ(record.number, tagDec("18"));
}

TEST_F(ProductionReportTagsTest, ChangedTagsHandOverANewTaskOnce) {
    BizTagRef plain = makeTag("a", "1", "pc");
    BizTagRef tasked = makeTag("b", "1", "pc");
    tasked->taskId = QStringLiteral("T");
    EXPECT_EQ(tags->tagsChanged(record, {plain, tasked}), std::optional<QString>(QStringLiteral("T")));
    EXPECT_EQ(record.taskId, QStringLiteral("T"));
    EXPECT_EQ(record.tagList->size(), 2u);
    EXPECT_FALSE(tags->tagsChanged(record, {tasked}));
    EXPECT_FALSE(tags->tagsChanged(record, {}));
    EXPECT_TRUE(record.tagList->empty());
    EXPECT_EQ(record.taskId, QStringLiteral("T"));
}

TEST_F(ProductionReportTagsTest, LabelsAndPrimaryTagCopies) {
    BizTagRef tag = makeTag("a", "3", nullptr);
    tag->batchId = QStringLiteral("TB");
    tag->batchCode = QStringLiteral("TC");
    tag->shelfName = QStringLiteral("A-1");
    tag->defaultBatch = true;
    record.batchCode = QStringLiteral("RC");
    const auto labels = ProductionReportSourceTags::labelCopies(record, {tag});
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].batchId, QStringLiteral("TB"));
    EXPECT_EQ(labels[0].batchCode, QStringLiteral("RC"));
    EXPECT_EQ(labels[0].unitId, QStringLiteral("pc"));
    EXPECT_EQ(labels[0].number, tagDec("3"));

    const BizTagVo primary = ProductionReportSourceTags::primaryTagOf(*tag);
    EXPECT_EQ(primary.id, QStringLiteral("a"));
    EXPECT_EQ(primary.batchCode, QStringLiteral("TC"));
    EXPECT_FALSE(primary.shelfName);
    EXPECT_FALSE(primary.defaultBatch);
}

}  // namespace
