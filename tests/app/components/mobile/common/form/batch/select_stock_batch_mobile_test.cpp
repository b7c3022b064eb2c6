#include "components/mobile/common/form/batch/select_stock_batch_mobile.h"

#include "app/components/desktop/basic/picker_test_support.h"
#include "dao/app_dio.h"
#include "dao/mat_batch_dao.h"
#include "demo_routes.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_batch_vo.h"

#include <QCoreApplication>
#include <QDir>

namespace {

MobileStockEntry stockBatchMobileEntry(std::optional<QString> batchId, qint64 stockType,
                                       const char* amount = "5") {
    auto entry = std::make_shared<StockBatchVo>(QStringLiteral("n-turn"), QString());
    entry->batchId = std::move(batchId);
    entry->stockType = stockType;
    entry->amount = Decimal::parse(QString::fromLatin1(amount));
    return entry;
}

QStringList stockBatchMobileRows(const MobileBatchMenuField& field) {
    QStringList out;
    for (const auto& [key, entry] : field.rows())
        out.append(key);
    return out;
}

}  // namespace

class SelectStockBatchMobileTest : public PickerWindowTest {
protected:
    void SetUp() override {
        PickerWindowTest::SetUp();
        window->resize(390, 520);
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        routeDictionary(QStringLiteral("biz_stock_type"),
                        {{"0", "合格", ""}, {"1", "次品", ""}, {"2", "废品", ""}});
    }
    template <class Config>
    void record(Config& c) {
        c.onBatchChanged = [this](const MobileStockEntry& e) {
            events.append(
                QStringLiteral("entry:") +
                (e ? e->batchId.value_or("-") + (e->matBatchVo ? "+record" : "") : QStringLiteral("none")));
        };
        c.onChanged = [this](const std::optional<QString>& id) {
            events.append(QStringLiteral("id:") + id.value_or(QStringLiteral("none")));
        };
    }
    SelectReadyBatchMobileConfig ready(MobileStockEntries list, qint64 stockType = 0) {
        SelectReadyBatchMobileConfig c;
        c.batchs = std::move(list);
        c.stockType = stockType;
        record(c);
        return c;
    }
    void shot(const QString& name, QWidget* widget) {
        processEventsFor(std::chrono::milliseconds(0));
        const QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"));
        QDir().mkpath(folder.path());
        EXPECT_TRUE(widget->grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }
    QStringList events;
};

TEST_F(SelectStockBatchMobileTest, ReadyPickerPreselectsAFrameLaterThenReportsAgainWithTheRecord) {
    auto c = ready({stockBatchMobileEntry(QStringLiteral("b-turn-0503"), 1),
                    stockBatchMobileEntry(QStringLiteral("b-asm-0510"), 0),
                    stockBatchMobileEntry(QStringLiteral("b-fl-0502"), 0)});
    c.preferredBatchId = QStringLiteral("b-turn-0503");  // only of another stock type
    auto* picker = new SelectReadyBatchMobile(c, window.get());
    place(picker);
    EXPECT_TRUE(events.isEmpty() || events.first() == u"entry:b-asm-0510");
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 4; }));
    EXPECT_EQ(events,
              QStringList({"entry:b-asm-0510", "id:b-asm-0510", "entry:b-asm-0510+record", "id:b-asm-0510"}));
    EXPECT_EQ(picker->currentKey(), QStringLiteral("b-asm-0510_0_1"));
    EXPECT_EQ(stockBatchMobileRows(*picker), QStringList({"b-asm-0510_0_1", "b-fl-0502_0_2"}));
    shot(QStringLiteral("select_ready_batch_mobile"), window.get());

    // A pick reports the record and its id.
    events.clear();
    picker->pickKey(QStringLiteral("b-fl-0502_0_2"));
    EXPECT_EQ(events, QStringList({"entry:b-fl-0502+record", "id:b-fl-0502"}));
    EXPECT_EQ(picker->currentId(), QStringLiteral("b-fl-0502"));
}

TEST_F(SelectStockBatchMobileTest,
       ReadyPickerKeysEveryRecordByItsPositionAndOffersTypesAboveZeroForMinusOne) {
    const MobileStockEntries list{stockBatchMobileEntry(std::nullopt, 1),
                                  stockBatchMobileEntry(std::nullopt, 1),
                                  stockBatchMobileEntry(QStringLiteral("b-x"), 0),
                                  stockBatchMobileEntry(QStringLiteral("b-y"), 2, "0")};
    auto c = ready(list, -1);
    c.batches = std::make_shared<MatBatchDao>(AppDio::instance());
    auto* picker = new SelectReadyBatchMobile(c, window.get());
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(stockBatchMobileRows(*picker), QStringList({"default_1_0", "default_1_1", "b-y_2_3"}));
    EXPECT_EQ(events.mid(0, 2), QStringList({"entry:-", "id:none"})) << "the default batch is the first";
    QListWidget* menu = picker->openMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->count(), 3);
    auto* first = qobject_cast<QLabel*>(menu->itemWidget(menu->item(0)));
    ASSERT_TRUE(first);
    ASSERT_TRUE(waitUntil([&] {
        auto* row = qobject_cast<QLabel*>(menu->itemWidget(menu->item(0)));
        return row && row->toolTip().contains(QStringLiteral("次品"));
    })) << first->toolTip().toStdString();
    EXPECT_TRUE(first->toolTip().startsWith(QStringLiteral("#默认批次  ")));
    shot(QStringLiteral("select_ready_batch_mobile_menu"), menu);
    menu->close();
}

TEST_F(SelectStockBatchMobileTest, ReadyPickerDropsAnIdItDoesNotHoldOnceAndAnEmptyListCallsNothing) {
    auto c = ready({}, 0);
    c.batchId = QStringLiteral("gone");
    auto* picker = new SelectReadyBatchMobile(c, window.get());
    place(picker);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(events, QStringList({"entry:none", "id:none"}));
    EXPECT_TRUE(picker->rows().empty());
    EXPECT_TRUE(picker->placeholder()->isVisible());
    EXPECT_EQ(picker->placeholder()->text(), QStringLiteral("请选择批次"));

    events.clear();
    c.batchId.reset();
    picker->setConfig(c);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(SelectStockBatchMobileTest, DefectPickerFallsBackToTheFirstAndTellsTypesApart) {
    SelectDefectBatchMobileConfig c;
    c.batchs = {stockBatchMobileEntry(QStringLiteral("b-turn-0503"), 0),
                stockBatchMobileEntry(QStringLiteral("b-turn-0503"), 1)};
    c.batchId = QStringLiteral("b-turn-0503");
    c.stockType = 2;  // not in the list
    record(c);
    auto* picker = new SelectDefectBatchMobile(c, window.get());
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 4; }));
    EXPECT_EQ(events, QStringList({"entry:b-turn-0503", "id:b-turn-0503", "entry:b-turn-0503+record",
                                   "id:b-turn-0503"}));
    EXPECT_EQ(picker->currentKey(), QStringLiteral("b-turn-0503_0"));
    EXPECT_EQ(stockBatchMobileRows(*picker), QStringList({"b-turn-0503_0", "b-turn-0503_1"}));

    // The same batch of the other type is another choice; the same key again calls nothing.
    events.clear();
    c.stockType = 1;
    picker->setConfig(c);
    EXPECT_EQ(events, QStringList({"entry:b-turn-0503+record", "id:b-turn-0503"}));
    EXPECT_EQ(picker->currentKey(), QStringLiteral("b-turn-0503_1"));
    events.clear();
    picker->setConfig(c);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(events.isEmpty());
    shot(QStringLiteral("select_defect_batch_mobile"), window.get());

    c.batchs.clear();
    picker->setConfig(c);
    EXPECT_EQ(events, QStringList({"entry:none", "id:none"}));
    EXPECT_FALSE(picker->currentKey());
}

TEST_F(SelectStockBatchMobileTest, UsedDistributedPickerLoadsWithEncodedIdsAndOffersReceivedAmounts) {
    SelectUsedDistributedBatchMobile::Config c;
    c.nodeId = QStringLiteral("n-turn");
    c.nextNodeId = QStringLiteral("n-asm&nodeId=n-steel");
    c.onChanged = [this](const std::optional<QString>& id) {
        events.append(id.value_or(QStringLiteral("none")));
    };
    auto* picker = new SelectUsedDistributedBatchMobile(c, window.get());
    place(picker);
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    const auto requests = server.requests(QStringLiteral("biz/batch/r/select_used_distributed_list.ajax"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("nodeId")), QStringLiteral("n-turn"));
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("nextNodeId")), QStringLiteral("n-asm&nodeId=n-steel"));
    EXPECT_EQ(events.first(), QStringLiteral("b-turn-0503"));
    ASSERT_FALSE(picker->loaded().empty());
    QListWidget* menu = picker->picker()->openMenu();
    ASSERT_TRUE(menu);
    auto* row = qobject_cast<QLabel*>(menu->itemWidget(menu->item(0)));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->toolTip().contains(QStringLiteral("已领"))) << row->toolTip().toStdString();
    menu->close();
}
