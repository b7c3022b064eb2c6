#include "components/common/product/issued_material.h"

#include "app/components/common/tag/tag_test_support.h"
#include "model/biz/alloc_type.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_convert_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "model/biz/stock_vo.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

namespace {

StockDistributedVo issuedEntry(const char* amount, const char* next = "R", qint64 stockType = 0,
                               const char* partner = nullptr, const char* batch = nullptr) {
    StockDistributedVo entry(tagText(batch));
    entry.amount = tagDec(amount);
    entry.nextNodeId = tagText(next);
    entry.stockType = stockType;
    entry.partnerId = tagText(partner);
    return entry;
}

class IssuedMaterialTest : public ::testing::Test {
protected:
    IssuedMaterialTest() {
        material->id = QStringLiteral("M");
        material->unitId = QStringLiteral("pc");
        report.materialSourceType = QStringLiteral("D");
    }
    StockConvertVo consumption(const char* number, const char* unit = "pc") {
        StockConvertVo line;
        line.sourceNodeId = QStringLiteral("M");
        line.targetNodeId = QStringLiteral("R");
        line.number = tagDec(number);
        line.unitId = tagText(unit);
        return line;
    }

    TagTestUnits u;
    std::shared_ptr<StockVo> material = std::make_shared<StockVo>();
    StockAllocationVo report;
};

struct ShortageCase {
    const char* name;
    const char* required;
    std::vector<StockDistributedVo> issued;
    std::optional<const char*> missing;
};

TEST_F(IssuedMaterialTest, ShortageOfOneLine) {
    const std::vector<ShortageCase> cases = {
        {"enough", "-5", {issuedEntry("5")}, std::nullopt},
        {"one short", "-6", {issuedEntry("2"), issuedEntry("3")}, "1"},
        {"other target", "-5", {issuedEntry("5", "X")}, "5"},
        {"other stock type", "-5", {issuedEntry("5", "R", 1)}, "5"},
        {"other partner", "-5", {issuedEntry("5", "R", 0, "P")}, "5"},
        {"other batch", "-5", {issuedEntry("5", "R", 0, nullptr, "B")}, "5"},
        {"output line", "5", {}, std::nullopt},
        {"nothing issued", "-2", {}, "2"},
    };
    for (const auto& c : cases) {
        material->distributedList = c.issued;
        const auto shortage = issuedMaterialShortage(report, consumption(c.required), material, u.units);
        ASSERT_EQ(shortage.has_value(), c.missing.has_value()) << c.name;
        if (shortage) {
            EXPECT_EQ(shortage->missing, tagDec(*c.missing)) << c.name;
            EXPECT_EQ(shortage->unitId, tagText("pc")) << c.name;
            EXPECT_EQ(shortage->material, material) << c.name;
        }
    }
}

TEST_F(IssuedMaterialTest, ShortageInTheLinesUnitAndUnitErrors) {
    material->distributedList = std::vector<StockDistributedVo>{issuedEntry("18")};
    // 2 boxes = 24 pieces required, 18 issued: half a box missing.
    EXPECT_EQ(issuedMaterialShortage(report, consumption("-2", "box"), material, u.units)->missing,
              tagDec("0.5"));
    for (const char* unit : {"kg", "loopA", static_cast<const char*>(nullptr)}) {
        try {
            issuedMaterialShortage(report, consumption("-2", unit), material, u.units);
            ADD_FAILURE() << "no error for " << (unit ? unit : "null");
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("物料单位数据不完整，无法计算缺料数量"));
        }
    }
    EXPECT_THROW(issuedMaterialShortage(report, consumption("-2"), nullptr, u.units), StateError);
    report.materialSourceType = QStringLiteral("S");
    EXPECT_FALSE(issuedMaterialShortage(report, consumption("-2", "kg"), material, u.units));
}

TEST_F(IssuedMaterialTest, ShortagesAndSelectedBatchesPerLine) {
    material->distributedList =
        std::vector<StockDistributedVo>{issuedEntry("1"), issuedEntry("9", "R", 0, nullptr, "B")};
    auto other = consumption("-1");
    other.sourceNodeId = QStringLiteral("UNKNOWN");
    auto batchLine = consumption("-3");
    batchLine.batchId = QStringLiteral("B");
    report.convertList = std::vector<StockConvertVo>{consumption("-4"), batchLine, consumption("2")};
    const auto shortages = issuedMaterialShortages(report, {material}, u.units);
    ASSERT_EQ(shortages.size(), 1u);
    EXPECT_EQ(shortages[0].missing, tagDec("3"));
    const auto selected = selectedIssuedMaterialBatches(report, {material});
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0]->amount, tagDec("1"));
    EXPECT_EQ(selected[1]->batchId, tagText("B"));
    report.convertList->push_back(other);
    EXPECT_FALSE(selectedIssuedMaterialBatches(report, {material}).back());
    report.materialSourceType = QStringLiteral("S");
    EXPECT_TRUE(issuedMaterialShortages(report, {material}, u.units).empty());
}

std::shared_ptr<StandardBatchVo> fifoBatch(const char* id, qint64 stockType = 0) {
    auto batch = std::make_shared<StockBatchVo>(QStringLiteral("N"), QString());
    batch->batchId = tagText(id);
    batch->stockType = stockType;
    return batch;
}

TEST(IssuedMaterialFifoTest, LaterBatchSelected) {
    using List = std::vector<std::shared_ptr<StandardBatchVo>>;
    const List one{fifoBatch("A")};
    const List mixed{fifoBatch("A"), fifoBatch("B", 1)};
    const List two{fifoBatch("A", 1), fifoBatch("B"), fifoBatch("C")};
    struct Case {
        const char* name;
        const List* list;
        const char* selected;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"none", nullptr, "A", false},           {"one", &one, "A", false},
        {"one of the type", &mixed, "A", false}, {"first of the type", &two, "B", false},
        {"second of the type", &two, "C", true}, {"other type", &two, "A", false},
        {"not among them", &two, "Z", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLaterFifoBatchSelected(c.list, tagText(c.selected), 0), c.expected) << c.name;
}

TEST(IssuedMaterialTextTest, BatchFlowAmountText) {
    EXPECT_EQ(batchFlowAmountText(AllocType::RP, QStringLiteral("3"), Decimal(3)), QStringLiteral("+3"));
    EXPECT_EQ(batchFlowAmountText(AllocType::ROT, QStringLiteral("+3"), Decimal(3)), QStringLiteral("+3"));
    EXPECT_EQ(batchFlowAmountText(AllocType::CO, QStringLiteral("3"), Decimal(3)), QStringLiteral("3"));
    EXPECT_EQ(batchFlowAmountText(AllocType::RP, QStringLiteral("0"), Decimal(0)), QStringLiteral("0"));
    EXPECT_EQ(batchFlowAmountText(AllocType::RP, QStringLiteral("-2"), Decimal(-2)), QStringLiteral("-2"));
    EXPECT_EQ(batchFlowAmountText(AllocType::ROT, QStringLiteral("2"), std::nullopt), QStringLiteral("2"));
}

}  // namespace
