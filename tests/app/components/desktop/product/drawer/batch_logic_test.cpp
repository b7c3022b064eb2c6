#include "components/desktop/product/drawer/batch_detail_logic.h"
#include "components/desktop/product/drawer/batch_list_logic.h"
#include "model/basic/local/unit_vo.h"
#include "model/biz/stock_allocation_vo.h"
#include "model/biz/stock_vo.h"
#include "state/local_unit_bloc.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<UnitVo> batchUnit(const char* id, const char* name, const char* type,
                                  const char* refer = nullptr, int quantity = 1) {
    auto u = std::make_shared<UnitVo>();
    u->id = QString::fromUtf8(id);
    u->name = QString::fromUtf8(name);
    u->sts = QStringLiteral("Y");
    u->unitType = QString::fromUtf8(type);
    if (refer) {
        u->referUnitId = QString::fromUtf8(refer);
        u->quantity = Decimal(quantity);
    }
    return u;
}

class BatchLogicTest : public ::testing::Test {
protected:
    BatchLogicTest() {
        units.add(batchUnit("ge", "件", "B"));
        units.add(batchUnit("he", "盒", "B", "ge", 10));
        units.add(batchUnit("kg", "kg", "W"));
    }
    static MatBatchVo batch(const char* json) {
        return MatBatchVo::fromJson(JsonReader::parse(QString::fromUtf8(json)));
    }
    LocalUnitBloc units;
};

TEST_F(BatchLogicTest, MovementLinesByCodeWithSignsAndUnknownCodes) {
    struct Case {
        const char* json;
        const char* text;
    };
    const Case cases[] = {
        {R"({"allocType":"RS","nodeStock":{"name":"A"},"number":"10","unitId":"ge"})",
         "'A' 报工 - 数量: 10件"},
        {R"({"allocType":"RST","nodeStock":{"name":"A"},"relatedNodeStock":{"name":"B"},"number":"2","unitId":"ge"})",
         "'B' 生产退料到 'A' - 数量: 2件"},
        {R"({"allocType":"CS","nodeStock":{"name":"A"},"relatedNodeStock":{"name":"B"},"number":"-2","unitId":"ge"})",
         "'A' 生产流转到 'B' - 数量: -2件"},
        {R"({"allocType":"RP","nodeStock":{"name":"A"},"number":"5","unitId":"ge"})",
         "'A' 盘盈 - 数量: +5件"},
        {R"({"allocType":"ROT","nodeStock":{"name":"A"},"number":"1.23456","unitId":"ge"})",
         "'A' 退货 - 数量: +1.235件"},
        {R"({"allocType":"ROT","nodeStock":{"name":"A"},"number":"-5","unitId":"ge"})",
         "'A' 退货 - 数量: -5件"},
        {R"({"allocType":"RG","nodeStock":{"name":"A"},"number":"5","unitId":"he"})",
         "'A' 采购入库 - 数量: 5盒"},
        {R"({"allocType":"RWT","relatedNodeStock":{"name":"W"},"number":"1","unitId":"ge"})",
         "'W' 委外退料到 '' - 数量: 1件"},
        // A code the client does not know shows as it stands.
        {R"({"allocType":"ZZ","nodeStock":{"name":"A"},"number":"5","unitId":"ge"})", "'A' ZZ - 数量: 5件"},
    };
    for (const Case& c : cases) {
        const StockAllocationVo record =
            StockAllocationVo::fromJson(JsonReader::parse(QString::fromUtf8(c.json)));
        EXPECT_EQ(batch_detail::showText(record, units), QString::fromUtf8(c.text)) << c.json;
    }
}

TEST_F(BatchLogicTest, RelatedTilesNegateSourcesAndTakeDestinationsAbsolute) {
    const MatBatchVo shown = batch(
        R"({"id":"B0","code":"X","childrenBatchs":[{"id":"C1","code":"X-1","originAmount":"12.34","unitId":"ge",)"
        R"("eventItemId":"P2","eventNodeId":"N2","targetNodeId":"T","eventNodeStock":{"name":"切割"}}],)"
        R"("compositionBatchs":[{"assembledBatchId":"B0","componentBatchId":"S1","batchCode":"S-1","eventNodeId":"N3",)"
        R"("componentAmount":"-3","componentUnitId":"ge","eventNodeStock":{"name":"装配","partName":"左件"}},)"
        R"({"assembledBatchId":"B0","componentBatchId":"S2","batchCode":"S-2","eventNodeId":"N3",)"
        R"("componentAmount":"3","componentUnitId":"ge"}],)"
        R"("assembledBatchs":[{"assembledBatchId":"D1","componentBatchId":"B0","batchCode":"D-1","eventNodeId":"N4",)"
        R"("eventItemId":"P4","componentAmount":"-0.1234","componentUnitId":"ge","eventNodeStock":{"name":"总装"}}]})");
    const auto tiles = batch_detail::relatedTiles(shown, units);
    ASSERT_EQ(tiles.size(), 4u);
    EXPECT_EQ(batch_detail::tileTitle(tiles[0]), QStringLiteral("#X-1 (数量: 12.3件) "));
    EXPECT_EQ(tiles[0].nodeText, QStringLiteral("切割"));
    EXPECT_EQ(tiles[0].selectId, QStringLiteral("C1"));
    EXPECT_EQ(tiles[0].targetNodeId, QStringLiteral("T"));
    EXPECT_EQ(tiles[0].openItemId, QStringLiteral("P2"));
    EXPECT_EQ(batch_detail::tileTitle(tiles[1]), QStringLiteral("#S-1 (数量: 3件)"));
    EXPECT_EQ(tiles[1].nodeText, QStringLiteral("左件"));
    EXPECT_EQ(tiles[1].selectId, QStringLiteral("S1"));
    EXPECT_FALSE(tiles[1].openItemId);
    EXPECT_EQ(batch_detail::tileTitle(tiles[2]), QStringLiteral("#S-2 (数量: -3件)"));
    EXPECT_EQ(tiles[2].nodeText, QString());
    EXPECT_EQ(batch_detail::tileTitle(tiles[3]), QStringLiteral("#D-1 (数量: 0.123件)"));
    EXPECT_EQ(tiles[3].selectId, QStringLiteral("D1"));
    EXPECT_EQ(tiles[3].openBatch.id, QStringLiteral("D1"));
    EXPECT_EQ(tiles[3].openBatch.code, QStringLiteral("D-1"));
}

TEST_F(BatchLogicTest, InformationRowsAndDefectiveLine) {
    EXPECT_EQ(batch_detail::infoRowLabels(batch(R"({"id":"B"})"), false),
              (QStringList{QStringLiteral("创建人"), QStringLiteral("创建时间")}));
    const MatBatchVo full = batch(
        R"({"id":"B","targetCustomerId":"C","eventNodeStock":{"name":"A"},"targetNodeId":"T","targetNodeStock":{"name":"T"},)"
        R"("targetTime":"2026-12-20 08:00:00","parentMatBatch":{"code":"P"},"memo":"m"})");
    EXPECT_EQ(batch_detail::infoRowLabels(full, false),
              QStringLiteral("创建人,客户,创建时间,起始节点,目标节点,预计完成,父批次,备注").split(u','));
    EXPECT_EQ(batch_detail::infoRowLabels(full, true).first(), QStringLiteral("客户"));
    // A target node id without its record, and an empty memo, show no row.
    EXPECT_EQ(batch_detail::infoRowLabels(batch(R"({"targetNodeId":"T","memo":""})"), false).size(), 2);
    for (const char* json : {R"({})", R"({"badTotalAmount":"0"})", R"({"badTotalAmount":"-1"})"})
        EXPECT_FALSE(batch_detail::showsDefective(batch(json))) << json;
    EXPECT_TRUE(batch_detail::showsDefective(batch(R"({"badTotalAmount":"0.5"})")));
}

TEST_F(BatchLogicTest, ForeignRecordsColoursAndEncodedPaths) {
    EXPECT_FALSE(batch_detail::isForeignRecord(QStringLiteral("P1"), QStringLiteral("P1")));
    EXPECT_TRUE(batch_detail::isForeignRecord(QStringLiteral("P2"), QStringLiteral("P1")));
    EXPECT_TRUE(batch_detail::isForeignRecord(QStringLiteral("P2"), std::nullopt));
    EXPECT_FALSE(batch_detail::isForeignRecord(std::nullopt, std::nullopt));
    EXPECT_EQ(batch_detail::typeColor(QStringLiteral("Assemble")), 0xFF01D04Au);
    EXPECT_EQ(batch_detail::typeColor(QStringLiteral("Nope")), batch_detail::kBlue);
    EXPECT_EQ(batch_detail::typeColor(std::nullopt), batch_detail::kBlue);
    EXPECT_EQ(batch_detail::detailPath(QStringLiteral("a&b=1")),
              QStringLiteral("biz/batch/rb/load_detail.ajax?batchId=a%26b%3D1"));
    EXPECT_EQ(batch_detail::allAllocationsPath(QStringLiteral("7 8")),
              QStringLiteral("biz/batch/rb/load_all_allocations.ajax?batchId=7+8"));
}

TEST_F(BatchLogicTest, GatheringAddsOnlyOrdinaryStockOfOneUnitType) {
    // B1 at three counted nodes (one in boxes) and at a weight node; B2 only defective or
    // handed on without a next node; B3 handed on properly.
    const JsonValue graph = JsonReader::parse(
        R"([[{"id":"N1","unitId":"ge","allStockBatchList":[{"nodeId":"N1","batchId":"B1","stockType":0,"amount":"2"},)"
        R"({"nodeId":"N1","batchId":"B2","stockType":1,"amount":"7"}],)"
        R"("distributedList":[{"batchId":"B2","stockType":0,"amount":"4"},{"batchId":"B3","stockType":0,"nextNodeId":"N2","amount":"1"}]},)"
        R"({"id":"N2","unitId":"he","allStockBatchList":[{"nodeId":"N2","batchId":"B1","stockType":0,"amount":"30",)"
        R"("matBatchVo":{"id":"B1","code":"b1","batchPath":"0001"}}]},)"
        R"({"id":"N3","unitId":"ge","allStockBatchList":[{"nodeId":"N3","batchId":"B1","stockType":0,"amount":"5"}]},)"
        R"({"id":"N4","unitId":"kg","allStockBatchList":[{"nodeId":"N4","batchId":"B1","stockType":0,"amount":"100"}]}]])");
    std::vector<ItemVo::NodePath> paths(1);
    for (const JsonValue& node : *graph.asArray()->at(0).asArray())
        paths[0].push_back(std::make_shared<StockVo>(StockVo::fromJson(node)));
    QHash<QString, std::shared_ptr<MatBatchVo>> cache;
    cache.insert(QStringLiteral("B3"),
                 std::make_shared<MatBatchVo>(batch(R"({"id":"B3","code":"b1-1","batchPath":"00010001"})")));
    const auto batches = batch_list::gatherBatches(paths, cache, units);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].id, QStringLiteral("B1"));
    EXPECT_EQ(batches[0].currentAmount.toString(), QStringLiteral("37"));
    EXPECT_EQ(batches[0].unitId, QStringLiteral("ge"));
    ASSERT_TRUE(batches[0].matBatchVo);  // taken from a later entry
    EXPECT_EQ(batches[1].id, QStringLiteral("B3"));
    EXPECT_EQ(batches[1].matBatchVo->code, QStringLiteral("b1-1"));
    EXPECT_TRUE(batch_list::missingRecordIds(batches).isEmpty());
    EXPECT_EQ(batch_list::buildMetadataCache(batches).size(), 2);
}

TEST_F(BatchLogicTest, SortingFilteringAndHistoryRows) {
    auto entry = [](const char* id, const char* code, const char* path) {
        auto record = std::make_shared<MatBatchVo>(QString::fromUtf8(code));
        record->id = QString::fromUtf8(id);
        if (path)
            record->batchPath = QString::fromUtf8(path);
        return DrawerBatch{QString::fromUtf8(id), Decimal(3), QStringLiteral("ge"), record};
    };
    std::vector<DrawerBatch> batches{entry("c", "Child", "00010001"), entry("p", "Parent", "0001"),
                                     entry("z", "zeta", "0002"),
                                     DrawerBatch{QStringLiteral("x"), Decimal(1), {}, {}}};
    const auto sorted = batch_list::sortedByBatchPath(batches);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].id, QStringLiteral("p"));
    EXPECT_EQ(sorted[1].id, QStringLiteral("c"));
    EXPECT_EQ(sorted[2].id, QStringLiteral("z"));
    EXPECT_EQ(batch_list::missingRecordIds(batches), QStringList{QStringLiteral("x")});
    const auto filtered = batch_list::filterByCode(sorted, QStringLiteral("ar"));
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].id, QStringLiteral("p"));
    EXPECT_EQ(batch_list::filterByCode(sorted, QStringLiteral("CHI")).size(), 1u);
    EXPECT_EQ(batch_list::filterByCode(sorted, QString()).size(), 3u);

    const JsonArray page =
        JsonReader::parse(
            R"([{"matBatchVo":{"id":"p","code":"Parent","unitId":"kg"},"depth":0},{"matBatchVo":{"id":"gone","code":"G","unitId":"kg"},"depth":1}])")
            .toArray();
    const auto rows = batch_list::historyRows(page, batches);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].currentAmount.toString(), QStringLiteral("3"));
    EXPECT_EQ(rows[0].unitId, QStringLiteral("ge"));
    EXPECT_TRUE(rows[1].currentAmount.isZero());
    EXPECT_EQ(rows[1].unitId, QStringLiteral("kg"));
}

}  // namespace
