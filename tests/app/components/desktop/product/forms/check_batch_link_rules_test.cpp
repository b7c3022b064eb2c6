#include "components/desktop/product/forms/check_batch_link.h"

#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/common_message.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<MatBatchVo> batchLinkBatch(const char* target) {
    auto batch = std::make_shared<MatBatchVo>(QStringLiteral("B250512"));
    batch->id = QStringLiteral("b-1");
    if (target)
        batch->targetNodeId = QString::fromUtf8(target);
    return batch;
}

// The node a receipt's reply returns, with `relations` material relations.
std::shared_ptr<StockVo> batchLinkTarget(int relations) {
    auto stock = std::make_shared<StockVo>();
    stock->id = QStringLiteral("n-weld");
    if (relations >= 0)
        stock->childRelationList = std::vector<StockRelationVo>(static_cast<std::size_t>(relations));
    return stock;
}

}  // namespace

TEST(BatchLinkCheckerTest, TheNextTaskIsOfferedOnlyForABatchHeadedElsewhereWithExactlyOneRelation) {
    StockVo node;
    node.id = QStringLiteral("n-turn");
    struct Case {
        const char* name;
        const char* target;  // the batch's target node; null: no batch
        int relations;       // -1: no relation list
        bool offered;
    };
    const Case cases[] = {
        {"one relation", "n-weld", 1, true},
        {"no batch", nullptr, 1, false},
        {"batch without target", "", 1, false},
        {"batch headed for the receiving node", "n-turn", 1, false},
        {"two relations", "n-weld", 2, false},
        {"no relation list", "n-weld", -1, false},
        {"empty relation list", "n-weld", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartAllocationVo record;
        if (c.target)
            record.batch = batchLinkBatch(*c.target ? c.target : nullptr);
        record.stock = batchLinkTarget(c.relations);
        EXPECT_EQ(batch_link::offersQuickTask(*node.id, record), c.offered);
    }
}

TEST(BatchLinkCheckerTest, TheRecordIsBuiltOnlyFromAReturnedNodeWithCountAndUnit) {
    StockAllocationVo record;
    record.number = Decimal(12);
    record.unitId = QStringLiteral("ge");
    record.belongItemId = QStringLiteral("I1");
    CommonMessage reply(true, QStringLiteral("报工成功"));
    reply.result = JsonReader::parse(QStringLiteral(R"({"id":"n-weld","childRelationList":[{"id":"n-turn"}]})"));
    const std::shared_ptr<MatBatchVo> linked = batchLinkBatch("n-weld");

    const std::optional<SmartAllocationVo> built = SmartAllocationVo::fromSave(reply, record, linked);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->batch, linked);
    EXPECT_EQ(built->batchId, QStringLiteral("b-1"));
    EXPECT_EQ(built->number, Decimal(12));
    EXPECT_EQ(built->unitId, QStringLiteral("ge"));
    EXPECT_EQ(built->belongItemId, QStringLiteral("I1"));
    ASSERT_TRUE(built->stock);
    EXPECT_EQ(built->stock->id, QStringLiteral("n-weld"));
    // Without a linked batch the record still stands, with no batch id.
    EXPECT_FALSE(SmartAllocationVo::fromSave(reply, record, nullptr)->batchId);

    CommonMessage bare(true, QStringLiteral("报工成功"));
    EXPECT_FALSE(SmartAllocationVo::fromSave(bare, record, linked)) << "no node returned";
    StockAllocationVo noUnit = record;
    noUnit.unitId.reset();
    EXPECT_FALSE(SmartAllocationVo::fromSave(reply, noUnit, linked));
    StockAllocationVo noCount = record;
    noCount.number.reset();
    EXPECT_FALSE(SmartAllocationVo::fromSave(reply, noCount, linked));
}
