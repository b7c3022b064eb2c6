#include "components/desktop/basic/batch/batch_linker.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/common/pagination.h"
#include "components/desktop/common/simple_inputs.h"
#include "demo_routes.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"

#include <QRadioButton>
#include <QToolButton>

class BatchLinkerTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        addUnits();
    }
    static StockEntryPtr source(std::optional<QString> id, std::optional<qint64> expandNum = std::nullopt,
                                std::optional<QString> unit = std::nullopt) {
        std::shared_ptr<MatBatchVo> record;
        if (id) {
            record = std::make_shared<MatBatchVo>(QStringLiteral("C-") + *id);
            record->id = id;
            record->expandNum = expandNum;
            record->unitId = unit;
        }
        return std::make_shared<StockDistributedVo>(id, record);
    }
    BatchLinkerConfig config(StockEntries list) {
        BatchLinkerConfig c;
        c.nodeId = QStringLiteral("n-turn");
        c.unitId = QStringLiteral("ge");
        c.batchList = std::move(list);
        c.onChanged = [this](const BatchLinkDecision& d) {
            reports.append(QStringList{d.batch ? d.batch->id.value_or("?") : "-",
                                       d.expandByBatchId.value_or("-"), d.memo.value_or("-"),
                                       d.suffix.value_or("-")}
                               .join(QLatin1Char('|')));
        };
        return c;
    }
    BatchLinker* make(BatchLinkerConfig c) {
        linker = new BatchLinker(std::move(c), window.get());
        place(linker);
        processEventsFor(std::chrono::milliseconds(0));
        return linker;
    }
    BatchLinker* linker = nullptr;
    QStringList reports;
};

TEST_F(BatchLinkerTest, AnEmptyListReportsNothingChosenOnceAfterTheFirstFrame) {
    make(config({}));
    EXPECT_EQ(reports, QStringList{"-|-|-|-"});
}

TEST_F(BatchLinkerTest, ARebuildWithTheSameDecisionIsNotReportedAgain) {
    StockEntries list{source(QStringLiteral("b1"))};
    make(config(list));
    ASSERT_EQ(reports, QStringList{"b1|-|-|-"});
    for (int i = 0; i < 3; ++i)
        linker->setConfig(config(list));
    EXPECT_EQ(reports.size(), 1) << "a host that rebuilds on report must not loop";
    linker->setConfig(config({source(QStringLiteral("b2"))}));
    EXPECT_EQ(reports.last(), QStringLiteral("b2|-|-|-")) << "a vanished source gives way to the first entry";
}

TEST_F(BatchLinkerTest, DeriveOnTheDefaultBatchAsksNothingAndReportsMemoAndSuffix) {
    make(config({source(std::nullopt)}));
    linker->chooseMode(1);
    linker->typeMemo(QStringLiteral("备注"));
    linker->toggleSuffix();
    linker->typeSuffix(QStringLiteral("A"));
    EXPECT_EQ(reports.last(), QStringLiteral("-|-|备注|A"));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/batch/r/select_by_node.ajax")), 0);
    linker->toggleSuffix();
    EXPECT_EQ(reports.last(), QStringLiteral("-|-|备注|-"));
}

TEST_F(BatchLinkerTest, DeriveLoadsTheDerivedBatchesAndAChosenOneIsReportedAlone) {
    make(config({source(QStringLiteral("b-turn-0503"), 4)}));
    EXPECT_EQ(linker->expandText(), QStringLiteral("5*"));
    linker->chooseMode(1);
    ASSERT_TRUE(waitUntil([&] { return !linker->derivedBatches().empty(); }));
    const auto requests = server.requests(QStringLiteral("biz/batch/r/select_by_node.ajax"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("expandByBatchId")), QStringLiteral("b-turn-0503"));
    EXPECT_EQ(reports.last(), QStringLiteral("-|b-turn-0503|-|-"));
    const auto chosen = linker->derivedBatches().front();
    linker->chooseDerived(chosen);
    EXPECT_EQ(reports.last(), *chosen->id + QStringLiteral("|-|-|-"));
    EXPECT_TRUE(linker->memoInput()->isHidden());
    linker->chooseDerived(nullptr);
    EXPECT_FALSE(linker->memoInput()->isHidden());
}

TEST_F(BatchLinkerTest, AWeightSourceOnACountNodeWarnsOnPassOnButStillPassesIt) {
    make(config({source(QStringLiteral("b1"), std::nullopt, QStringLiteral("kg"))}));
    EXPECT_FALSE(linker->isUnitMatch());
    EXPECT_EQ(linker->modeGroup()->buttons().first()->toolTip(),
              QStringLiteral("当前批次单位与此节点单位类型不一致，请使用衍生"));
    EXPECT_EQ(reports.last(), QStringLiteral("b1|-|-|-"));
}
