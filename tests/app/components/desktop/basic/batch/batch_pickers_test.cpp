#include "components/desktop/basic/batch/select_defect_batch.h"
#include "components/desktop/basic/batch/select_ready_batch.h"
#include "components/desktop/basic/batch/show_batch.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "components/desktop/common/simple_inputs.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "demo_routes.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_batch_vo.h"

#include <QComboBox>

namespace {

StockEntryPtr batchPickerEntry(std::optional<QString> batchId, qint64 stockType, const char* amount = "5") {
    auto entry = std::make_shared<StockBatchVo>(QStringLiteral("n-turn"), QString());
    entry->batchId = std::move(batchId);
    entry->stockType = stockType;
    entry->amount = Decimal::parse(QString::fromLatin1(amount));
    return entry;
}

}  // namespace

class BatchPickersTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        routeDictionary(QStringLiteral("biz_stock_type"),
                        {{"0", "合格", ""}, {"1", "次品", ""}, {"2", "废品", ""}});
    }
    // Entries A, B, C of stock types 0, 1, 0 (demo batches of the turning and casting nodes).
    StockEntries abc() {
        return {batchPickerEntry(QStringLiteral("b-turn-0503"), 0),
                batchPickerEntry(QStringLiteral("b-asm-0510"), 1),
                batchPickerEntry(QStringLiteral("b-fl-0502"), 0)};
    }
    SelectReadyBatchConfig ready(StockEntries list, qint64 stockType = 0) {
        SelectReadyBatchConfig c;
        c.batchList = std::move(list);
        c.stockType = stockType;
        c.onBatchChanged = [this](const StockEntryPtr& e) {
            events.append(
                QStringLiteral("entry:") +
                (e ? e->batchId.value_or("-") + (e->matBatchVo ? "+record" : "") : QStringLiteral("none")));
        };
        c.onChanged = [this](const std::optional<QString>& id) {
            events.append(QStringLiteral("id:") + id.value_or(QStringLiteral("none")));
        };
        return c;
    }
    QStringList comboLabels(VMComboBox* combo) {
        QStringList out;
        for (int i = 0; i < combo->comboBox()->count(); ++i)
            out.append(combo->comboBox()->itemText(i));
        return out;
    }
    QStringList events;
};

TEST_F(BatchPickersTest, ReadyBatchSelectsTheFirstMatchingBatchThenReportsItAgainWithItsRecord) {
    auto* picker = new SelectReadyBatch(ready(abc()), window.get());
    EXPECT_TRUE(events.isEmpty()) << "nothing before the first frame";
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 4; }));
    EXPECT_EQ(events, (QStringList{"entry:b-turn-0503", "id:b-turn-0503", "entry:b-turn-0503+record",
                                   "id:b-turn-0503"}));
    const QStringList labels = comboLabels(picker->comboBox());
    ASSERT_EQ(labels.size(), 2);
    EXPECT_TRUE(labels[0].startsWith(QStringLiteral("#CX250503"))) << labels[0].toStdString();
    EXPECT_TRUE(labels[1].startsWith(QStringLiteral("#ZZ250502")));
    EXPECT_EQ(server.requestCount(QStringLiteral("biz/batch/r/select_by_ids.ajax")), 1);
}

TEST_F(BatchPickersTest, ReadyBatchStockTypeAndFocusChooseTheCandidate) {
    struct Case {
        qint64 stockType;
        std::optional<QString> focus;
        QString chosen;
    };
    for (const Case& c :
         {Case{-1, std::nullopt, "b-asm-0510"}, Case{0, QStringLiteral("b-fl-0502"), "b-fl-0502"}}) {
        events.clear();
        SelectReadyBatchConfig config = ready(abc(), c.stockType);
        config.focusBatchId = c.focus;
        auto* picker = new SelectReadyBatch(config, window.get());
        place(picker);
        ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
        EXPECT_EQ(events[1], QStringLiteral("id:") + c.chosen);
        EXPECT_EQ(picker->selected(), c.chosen);
        if (c.stockType == -1) {
            EXPECT_EQ(comboLabels(picker->comboBox()).size(), 1);
            EXPECT_TRUE(waitUntil([&] {
                return comboLabels(picker->comboBox()).value(0).contains("(次品)");
            })) << comboLabels(picker->comboBox()).value(0).toStdString();
        }
        delete picker;
    }
}

TEST_F(BatchPickersTest, ReadyBatchDropsAHostBatchItDoesNotHoldThenPicksTheFirst) {
    SelectReadyBatchConfig config = ready(abc());
    config.batchId = QStringLiteral("b-missing");
    place(new SelectReadyBatch(config, window.get()));
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 4; }));
    EXPECT_EQ(events.mid(0, 4),
              (QStringList{"entry:none", "id:none", "entry:b-turn-0503", "id:b-turn-0503"}));
}

TEST_F(BatchPickersTest, ReadyBatchLeavesADefaultFirstEntryUnreportedAndClearingReportsNone) {
    StockEntries list{batchPickerEntry(std::nullopt, 0), batchPickerEntry(QStringLiteral("b-turn-0503"), 0)};
    auto* picker = new SelectReadyBatch(ready(list), window.get());
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList{"entry:none", "id:none"})) << "only the report after the records arrived";
    EXPECT_EQ(picker->comboBox()->comboBox()->currentText().left(5), QStringLiteral("#默认批次"));
    events.clear();
    picker->choose(QStringLiteral("b-turn-0503"));
    picker->choose(QStringLiteral("0"));
    EXPECT_EQ(events, (QStringList{"entry:b-turn-0503+record", "id:b-turn-0503", "entry:none", "id:none"}));
}

TEST_F(BatchPickersTest, DefectBatchTellsEntriesApartByStockTypeAndFallsBackToTheFirst) {
    StockEntries list{batchPickerEntry(QStringLiteral("b-asm-0510"), 1),
                      batchPickerEntry(QStringLiteral("b-asm-0510"), 2)};
    SelectDefectBatch::Config c;
    c.batchList = list;
    c.batchId = QStringLiteral("b-nothing");
    c.stockType = 9;
    c.onBatchChanged = [this](const StockEntryPtr& e) {
        events.append(e ? SelectDefectBatch::entryKey(*e) : QStringLiteral("none"));
    };
    c.onChanged = [this](const std::optional<QString>& id) {
        events.append(id.value_or(QStringLiteral("none")));
    };
    auto* picker = new SelectDefectBatch(c, window.get());
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events.mid(0, 2), (QStringList{"b-asm-0510_1", "b-asm-0510"}));
    events.clear();
    picker->choose(QStringLiteral("b-asm-0510_2"));
    EXPECT_EQ(events, (QStringList{"b-asm-0510_2", "b-asm-0510"}));
    EXPECT_EQ(picker->comboBox()->comboBox()->count(), 2);

    events.clear();
    SelectDefectBatch::Config empty = c;
    empty.batchList.clear();
    empty.batchId.reset();
    picker->setConfig(empty);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(events, (QStringList{"none", "none"})) << "something was selected, so the host hears none";
}

TEST_F(BatchPickersTest, UsedDistributedBatchLoadsWithEncodedIdsAndOffersTakenAmounts) {
    SelectUsedDistributedBatch::Config c;
    c.nodeId = QStringLiteral("n-turn");
    c.nextNodeId = QStringLiteral("n-asm&nodeId=n-steel");
    c.onChanged = [this](const std::optional<QString>& id) {
        events.append(id.value_or(QStringLiteral("none")));
    };
    auto* picker = new SelectUsedDistributedBatch(c, window.get());
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 1; }));
    const auto requests = server.requests(QStringLiteral("biz/batch/r/select_used_distributed_list.ajax"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("nodeId")), QStringLiteral("n-turn"));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("nextNodeId")), QStringLiteral("n-asm&nodeId=n-steel"));
    EXPECT_EQ(events.first(), QStringLiteral("b-turn-0503"));
    EXPECT_FALSE(picker->loaded().empty());
    ASSERT_TRUE(
        waitUntil([&] { return comboLabels(picker->picker()->comboBox()).first().contains("已领"); }));
}

TEST_F(BatchPickersTest, ShowBatchColoursAndRoundsTheAmount) {
    struct Case {
        const char* amount;
        bool taken;
        QString text;
        QRgb colour;
    };
    for (const Case& c : {Case{"0", false, "剩 0", 0xFF969CA6}, Case{"-3", false, "剩 -3", 0xFFE84D37},
                          Case{"5", false, "剩 5", 0xFF2EB49B}, Case{"-3", true, "已领 -3", 0xFF2EB49B},
                          Case{"12.345", false, "剩 12.3", 0xFF2EB49B}}) {
        const show_batch::Line line = show_batch::line(nullptr, Decimal::parse(QString::fromLatin1(c.amount)),
                                                       c.taken, std::nullopt, std::nullopt);
        EXPECT_EQ(line.code, QStringLiteral("#默认批次  "));
        EXPECT_EQ(line.amount, c.text) << c.amount;
        EXPECT_EQ(line.amountColor, QColor::fromRgba(c.colour)) << c.amount;
    }
}
