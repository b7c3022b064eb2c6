#include "components/mobile/product/graph/work_panel_page_mobile.h"
#include "app/components/desktop/product/drawer/panel_test_support.h"
#include "components/desktop/product/graph/factory_schedule_controller.h"
#include "components/desktop/product/graph/factory_schedule_panel.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/mobile/product/drawer/batch_detail_drawer_mobile.h"
#include "model/biz/item_vo.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWidgetAction>

namespace {

const char* kMobileGraph =
    R"({"id":"P1","name":"泵","realRootId":"N2","materials":[[{"id":"N0","name":"备料","type":"Purchase","nextNodeId":"N1"},)"
    R"({"id":"N1","name":"来料","type":"Purchase","nextNodeId":"N2","unitId":"ge","stockAmount":"4",)"
    R"("allStockBatchList":[{"nodeId":"N1","batchId":"B1","stockType":0,"amount":"4"}]},)"
    R"({"id":"N2","name":"成品","type":"Production","unitId":"ge","stockAmount":"6"}]]})";

TEST(WorkPanelPageMobileLayout, StripWidthAndScheduleHeight) {
    struct StripCase {
        int screen;
        int strip;
    };
    for (const StripCase& c :
         {StripCase{300, 180}, StripCase{380, 260}, StripCase{1200, 260}, StripCase{100, 0}})
        EXPECT_EQ(mobileGraphControlStripWidth(c.screen), c.strip) << c.screen;
    struct HeightCase {
        FactoryScheduleMode mode;
        double available;
        double height;
    };
    using M = FactoryScheduleMode;
    for (const HeightCase& c : {HeightCase{M::machine, 1000, 350}, HeightCase{M::review, 1000, 600},
                                HeightCase{M::machine, 500, 215}, HeightCase{M::review, 500, 340},
                                HeightCase{M::collapsed, 1000, 0}})
        EXPECT_DOUBLE_EQ(mobileSchedulePanelHeight(c.mode, c.available), c.height)
            << int(c.mode) << ' ' << c.available;
}

// The page over a view whose product loads from the graph above; the schedule may be read.
class WorkPanelPageMobileTest : public panel_test::ProviderTest {
protected:
    WorkPanelPageMobilePorts ports() {
        WorkPanelPageMobilePorts p;
        p.view.load = [this](QString path) -> QCoro::Task<std::optional<JsonObject>> {
            loads << path;
            co_return JsonReader::parse(QString::fromUtf8(kMobileGraph)).toObject();
        };
        p.view.loadList = [this](QString path) -> QCoro::Task<std::optional<JsonArray>> {
            loads << path;
            co_return JsonArray();
        };
        p.view.hasResource = [](const QString&) { return true; };
        p.view.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        p.view.infoToast = [](const QString&) {};
        p.view.errorToast = [](const QString&) {};
        p.scheduleAllowed = [this] { return scheduleAllowed; };
        p.itemName = [](const QString& id) { return id == u"P1" ? QStringLiteral("泵") : QString(); };
        p.pickItem = [this](QWidget*, std::function<void(std::shared_ptr<ItemVo>)> chosen) {
            ++picks;
            auto item = std::make_shared<ItemVo>();
            item->id = QStringLiteral("P1");
            chosen(item);
        };
        p.pushPage = [this](QWidget*, std::function<QWidget*(QWidget*)> page) {
            pushed.reset(page(nullptr));
        };
        p.batchDetail.load = [](QString) -> QCoro::Task<std::optional<JsonObject>> {
            co_return JsonReader::parse(R"({"id":"B1","code":"LOT-A"})").toObject();
        };
        return p;
    }

    static WorkPanelPageMobileArgs openOn(bool withBatch) {
        WorkPanelPageMobileArgs args;
        args.itemId = QStringLiteral("P1");
        if (withBatch) {
            MatBatchVo batch{QString()};
            batch.id = QStringLiteral("B1");
            batch.code = QStringLiteral("LOT-A");
            batch.eventNodeId = QStringLiteral("N1");
            batch.targetNodeId = QStringLiteral("N2");
            args.matBatchVo = batch;
        }
        return args;
    }

    static QStringList entryTexts(QMenu* menu) {
        QStringList out;
        for (QAction* action : menu->actions())
            out << action->text() + (action->isChecked() ? QStringLiteral("*") : QString());
        return out;
    }

    bool scheduleAllowed = true;
    QStringList loads;
    int picks = 0;
    std::unique_ptr<QWidget> pushed;
};

TEST_F(WorkPanelPageMobileTest, ABatchRecordIsFocusedAndOpensItsDetail) {
    WorkPanelPageMobile page(openOn(true), ports());
    page.resize(390, 760);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.state().curItemVo() && page.state().curItemVo()->materials; }));
    EXPECT_EQ(page.state().focusBatchId(), QStringLiteral("B1"));
    EXPECT_EQ(page.state().focusBatchCode(), QStringLiteral("LOT-A"));
    ASSERT_TRUE(page.state().nodeTest());
    const ItemVo item = *page.state().curItemVo();
    // The node test accepts the node whose stock holds the batch, and the batch's target node.
    EXPECT_FALSE(page.state().nodeTest()(*(*item.materials)[0][0]));
    EXPECT_TRUE(page.state().nodeTest()(*(*item.materials)[0][1]));
    EXPECT_TRUE(page.state().nodeTest()(*(*item.materials)[0][2]));

    ASSERT_TRUE(page.batchDetailButton());
    EXPECT_EQ(page.batchDetailButton()->toolTip(), QStringLiteral("Batch detail"));
    QTest::mouseClick(page.batchDetailButton(), Qt::LeftButton);
    auto* detail = dynamic_cast<BatchDetialDrawerMobile*>(pushed.get());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->matBatchVo().id, QStringLiteral("B1"));
    processEventsFor(std::chrono::milliseconds(10));
    panel_test::saveShot(page, QStringLiteral("work_panel_page_mobile.png"));

    // Without a batch record: no button and no focus.
    WorkPanelPageMobile plain(openOn(false), ports());
    EXPECT_FALSE(plain.batchDetailButton());
    EXPECT_FALSE(plain.state().focusBatchId());
}

TEST_F(WorkPanelPageMobileTest, ControlsDriveTheViewState) {
    WorkPanelPageMobile page(openOn(false), ports());
    page.resize(300, 700);
    page.show();
    ASSERT_TRUE(waitUntil([&] { return page.state().curItemVo() && page.state().curItemVo()->materials; }));
    EXPECT_EQ(page.controlStrip()->width(), 180);
    page.resize(800, 700);
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(page.controlStrip()->width(), 260);

    const qsizetype before = loads.size();
    QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return loads.size() > before; }));
    EXPECT_TRUE(loads.last().contains(QStringLiteral("load_stocks")));

    EXPECT_EQ(page.totalsButton()->toolTip(), QStringLiteral("显示合计"));
    ASSERT_TRUE(page.totalsButton()->isEnabled());
    QTest::mouseClick(page.totalsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.state().stockSummaryVisible(); }));
    EXPECT_EQ(page.totalsButton()->toolTip(), QStringLiteral("隐藏合计"));

    // The menus list their entries in order, the current one checked; choosing sets the value.
    EXPECT_EQ(page.styleButton()->toolTip(), QStringLiteral("节点显示模式"));
    EXPECT_EQ(
        entryTexts(page.styleButton()->menu()),
        (QStringList{QStringLiteral("竖版节点*"), QStringLiteral("横版节点"), QStringLiteral("表格模式")}));
    page.styleButton()->menu()->actions()[2]->trigger();
    EXPECT_EQ(page.state().cardSizeStyle(), 2);
    EXPECT_EQ(
        entryTexts(page.styleButton()->menu()),
        (QStringList{QStringLiteral("竖版节点"), QStringLiteral("横版节点"), QStringLiteral("表格模式*")}));
    EXPECT_EQ(page.alignmentButton()->toolTip(), QStringLiteral("节点对齐方式"));
    EXPECT_EQ(entryTexts(page.alignmentButton()->menu()),
              (QStringList{QStringLiteral("靠左对齐*"), QStringLiteral("靠右对齐")}));
    // A tap on an entry chooses it once the menu has closed.
    auto* right = qobject_cast<QWidgetAction*>(page.alignmentButton()->menu()->actions()[1]);
    ASSERT_TRUE(right);
    QWidget* entry = right->defaultWidget();
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(entry->height(), 48);
    ASSERT_TRUE(waitUntil([&] { return page.state().alignment() == 1; }));

    // The picker shows the product; clearing it empties the open products, choosing opens one.
    EXPECT_EQ(page.picker()->text(), QStringLiteral("泵"));
    QTest::mouseClick(page.picker()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(page.state().itemList().empty());
    EXPECT_FALSE(page.state().curItemVo());
    EXPECT_FALSE(page.totalsButton()->isEnabled());
    QTest::mouseClick(page.picker(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_EQ(picks, 1);
    ASSERT_TRUE(page.state().curItemVo());
    EXPECT_EQ(page.state().curItemVo()->id, QStringLiteral("P1"));
}

TEST_F(WorkPanelPageMobileTest, BackStepsTheScheduleBeforeClosingThePage) {
    Navigator navigator;
    navigator.resize(390, 1052);
    navigator.push(
        new PageRoute(QStringLiteral("home"), [](QWidget* parent) { return new QWidget(parent); }));
    QFuture<QVariant> closed = pushWorkPanelPageMobile(navigator, openOn(false), ports());
    navigator.show();
    auto* mobile = dynamic_cast<WorkPanelMobileRoute*>(navigator.topRoute());
    ASSERT_TRUE(mobile && mobile->page());
    WorkPanelPageMobile& page = *mobile->page();
    ASSERT_TRUE(waitUntil([&] { return page.state().curItemVo() && page.state().curItemVo()->materials; }));
    FactoryScheduleController* schedule = page.scheduleController();
    ASSERT_TRUE(schedule);
    EXPECT_FALSE(page.scheduleOpen());
    EXPECT_FALSE(page.schedulePanel());

    schedule->expand();
    schedule->maximize(true);
    ASSERT_EQ(schedule->mode(), FactoryScheduleMode::review);
    ASSERT_TRUE(page.schedulePanel());
    EXPECT_EQ(page.schedulePanel()->objectName(), QStringLiteral("mobile-product-schedule-panel"));
    // 1052 high less the 52 of the app bar: 1000 available.
    EXPECT_EQ(page.schedulePanel()->height(), 600);

    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    EXPECT_EQ(schedule->mode(), FactoryScheduleMode::machine);
    EXPECT_EQ(navigator.topRoute(), mobile);
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(page.schedulePanel()->height(), 350);
    EXPECT_FALSE(navigator.maybePop());
    EXPECT_EQ(schedule->mode(), FactoryScheduleMode::collapsed);
    EXPECT_FALSE(page.schedulePanel());
    EXPECT_TRUE(navigator.maybePop());
    ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));

    // A schedule the user may not read never opens and never holds the page.
    scheduleAllowed = false;
    WorkPanelPageMobile denied(openOn(false), ports());
    denied.scheduleController()->expand();
    EXPECT_FALSE(denied.scheduleOpen());
    QSignalSpy close(&denied, &WorkPanelPageMobile::closeRequested);
    QTest::mouseClick(denied.backButton(), Qt::LeftButton);
    EXPECT_EQ(close.size(), 1);
}

}  // namespace
