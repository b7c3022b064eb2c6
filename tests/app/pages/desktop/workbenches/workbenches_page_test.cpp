#include "pages/desktop/workbenches/workbenches_page.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/common/workbenches/dispatch_resource_warning.h"
#include "components/common/workbenches/task_force_finish_badge.h"
#include "components/desktop/common/simple_inputs.h"
#include "demo_data_path.h"
#include "demo_dispatch_routes.h"
#include "demo_sys_routes.h"
#include "demo_workbench_routes.h"
#include "fake_clock.h"
#include "model/basic/local/unit_vo.h"
#include "pages/desktop/workbenches/expander.h"
#include "pages/desktop/workbenches/show_item_dialog.h"
#include "pages/desktop/workbenches/work_order_card.h"
#include "state/local_bloc.h"
#include "state/local_unit_bloc.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kWorkbenchTaskListPath = QStringLiteral("biz/benches/r/task_list.ajax");

}  // namespace

class WorkbenchesPageTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        installDemoWorkbenchRoutes(server);
        installDemoDispatchRoutes(server);
        installDemoSysRoutes(server, demoDataPath(QStringLiteral(TARNO_DEMO_DATA_DIR)));
        // After the demo's own user.
        routeUser(signedInUser({QStringLiteral("biz_task_r"), QStringLiteral("biz_purchase_price_r")}));
        start();
        const auto add = [this](const char* ns, const char* id, const char* name) {
            provider->local(QString::fromLatin1(ns))
                ->add(CoreStateTestRecord::make(QString::fromLatin1(id), QString::fromUtf8(name)));
        };
        add("item", "p-reducer", "减速机总成");
        add("item", "p-pump", "齿轮油泵");
        add("managedArea", "T1xMg01", "一车间");
        add("supplier", "T1xSu01", "宝钢经销商");
        add("supplier", "T1xSu02", "标准件供应商");
        add("partner", "T1xPa01", "协作加工厂");
        add("user", "Uk3Jd9aQ1", "演示用户");
        add("user", "Uk3Jd9aQ2", "张工");
        add("materialSeries", "T1xMs01", "钢材");
        auto unit = std::make_shared<UnitVo>();
        unit->id = QStringLiteral("T1xUn01");
        unit->name = QStringLiteral("个");
        unit->sts = QStringLiteral("Y");
        unit->unitType = QStringLiteral("B");
        provider->unitBloc().add(unit);
    }
    void TearDown() override {
        host.reset();
        processEventsFor(std::chrono::milliseconds(100));
        CoreStateTest::TearDown();
    }
    WorkbenchesPage& openPage(QSize size = QSize(1600, 900)) {
        WorkbenchesPagePorts ports;
        ports.clock = &clock;
        ports.card.provider = provider.get();
        ports.card.clock = &clock;
        ports.card.searchPage = [](QString path, std::shared_ptr<SearchDataHolder> holder, CommonPage page) {
            return BasicDao::searchPage(std::move(path), std::move(holder), std::move(page));
        };
        ports.card.conditions.dictionaries = &provider->dictionaryBLoC();
        BlocProvider* p = provider.get();
        ports.card.conditions.locals = [p](const QString& key) { return p->local(key); };
        ports.card.conditions.clock = &clock;
        ports.card.card = WorkOrderCardPorts::app();
        ports.card.card.clock = &clock;
        ports.card.warnings = [this] {
            DispatchWarningScopePorts w;
            w.provider = provider.get();
            w.dio = dio.get();
            return w;
        };
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new WorkbenchesPage(std::move(ports));
        layout->addWidget(page);
        host->resize(size);
        host->show();
        processEventsFor(std::chrono::milliseconds(0));
        // The layout's page size goes out after the debounce.
        EXPECT_TRUE(waitUntil([&] {
            clock.advance(std::chrono::milliseconds(20));
            return page->card()->tasksLoaded() && !page->card()->loading();
        })) << server.requestCount(kWorkbenchTaskListPath) << " right " << page->card()->hasResource() << " pending "
            << page->card()->pendingPageSize().value_or(-1) << " size " << page->card()->page().pageSize << " loading "
            << page->card()->loading() << " card " << page->card()->width() << "x" << page->card()->height();
        // The cards' resource warnings and the dictionaries arrive.
        processEventsFor(std::chrono::milliseconds(300));
        return *page;
    }
    void slide() {
        for (int i = 0; i < 25; ++i) {
            clock.advance(std::chrono::milliseconds(16));
            processEventsFor(std::chrono::milliseconds(0));
        }
    }

    FakeClock clock{QDateTime::currentDateTime()};
    std::unique_ptr<QWidget> host;
    QPointer<WorkbenchesPage> page;
};

TEST_F(WorkbenchesPageTest, ShowsTheDemoTasksAndOpensThePendingPanelOnce) {
    openPage();
    WorkbenchesCard& grid = *page->card();
    // 1560 wide less the scroll bar: 4 columns; 850 high: 2 rows.
    EXPECT_EQ(grid.page().pageSize, 8);
    EXPECT_EQ(grid.shownCards().size(), 8);
    EXPECT_EQ(grid.page().total, 30);
    EXPECT_EQ(grid.expander()->rangeLabel()->text(), QStringLiteral(" 1 - 8 / "));
    ASSERT_TRUE(server.lastRequest(kWorkbenchTaskListPath).has_value());
    EXPECT_EQ(server.lastRequest(kWorkbenchTaskListPath)->json()["pageSize"].toNumber().toInt(), 8);
    saveWorkbenchScreenshot(host.get(), QStringLiteral("workbench_page.png"));

    EXPECT_FALSE(page->tableBuilt());
    page->pendingSwitch()->toggle()->click();
    EXPECT_TRUE(page->pending());
    ASSERT_TRUE(page->tableBuilt());
    QWidget* table = page->table();
    slide();
    // One row of cards at once, without a reload.
    const int requests = server.requestCount(kWorkbenchTaskListPath);
    EXPECT_EQ(page->card()->height(), 318);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->y(), 318 + 10);
    EXPECT_EQ(grid.shownCards().size(), 4);
    clock.advance(std::chrono::milliseconds(320));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(kWorkbenchTaskListPath), requests);
    saveWorkbenchScreenshot(host.get(), QStringLiteral("workbench_page_pending.png"));

    // Its close button turns the switch off; the panel stays built, hidden.
    auto* frame = qobject_cast<MyExpander*>(table);
    ASSERT_NE(frame, nullptr);
    frame->closeButton()->click();
    EXPECT_FALSE(page->pending());
    EXPECT_FALSE(page->pendingSwitch()->toggle()->isChecked());
    slide();
    EXPECT_FALSE(table->isVisible());
    // Closing reloads with the full page size after the debounce.
    clock.advance(std::chrono::milliseconds(320));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(kWorkbenchTaskListPath) == requests + 1; }));
    page->setPending(true);
    EXPECT_EQ(page->table(), table);
}

TEST_F(WorkbenchesPageTest, AShortPageGivesTheTableNoHeight) {
    openPage(QSize(1200, 320));
    page->setPending(true);
    slide();
    EXPECT_EQ(page->card()->height(), 300 - 10);
    EXPECT_EQ(page->table()->height(), 0);
}

TEST_F(WorkbenchesPageTest, OneCardOfEachKind) {
    processEventsFor(std::chrono::milliseconds(0));
    const QDateTime now = clock.now();
    const QDateTime wall(now.date(), QTime(now.time().hour(), now.time().minute()));
    const QList<JsonObject> tasks = demoWorkbenchTasks(wall);
    host = std::make_unique<QWidget>();
    host->setStyleSheet(QStringLiteral("background:#F5F7FA;"));
    auto* grid = new QGridLayout(host.get());
    WorkOrderCardPorts ports = WorkOrderCardPorts::app();
    ports.clock = &clock;
    QList<WorkOrderCard*> cards;
    for (int i = 0; i < 11; ++i) {
        auto* card = new WorkOrderCard(TaskVo::fromJson(JsonValue(tasks.at(i))), {}, ports, host.get());
        grid->addWidget(card, i / 4, i % 4);
        cards << card;
    }
    TaskVo broken = TaskVo::fromJson(JsonValue(tasks.at(0)));
    broken.stockNode.reset();
    auto* error = new WorkOrderCard(broken, {}, ports, host.get());
    grid->addWidget(error, 2, 3);
    host->show();
    ASSERT_TRUE(waitUntil([&] {
        auto* status = cards[0]->findChild<QLabel*>(QStringLiteral("work-order-status"));
        return status && !status->text().isEmpty();
    }));
    processEventsFor(std::chrono::milliseconds(100));
    saveWorkbenchScreenshot(host.get(), QStringLiteral("workbench_cards.png"));

    const auto text = [](WorkOrderCard* card, const char* name) {
        auto* label = card->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    };
    // The running repair task: its badge and the "P" label.
    EXPECT_EQ(text(cards[9], "work-order-repair"), QStringLiteral("返修"));
    EXPECT_EQ(text(cards[9], "work-order-status"), QStringLiteral("返修中"));
    // Force-closed: the dot only with a reason.
    EXPECT_TRUE(cards[7]->findChild<TaskForceFinishBadge*>()->hasDot());
    EXPECT_EQ(cards[7]->findChild<TaskForceFinishBadge*>()->dot()->toolTip(), QStringLiteral("强制关闭理由：客户取消订单"));
    EXPECT_FALSE(cards[8]->findChild<TaskForceFinishBadge*>()->hasDot());
    // Overdue, external, finished late.
    EXPECT_EQ(text(cards[1], "work-order-right-label"), QStringLiteral("已超时"));
    EXPECT_EQ(text(cards[1], "work-order-right-value"), QStringLiteral("1天2小时"));
    EXPECT_EQ(text(cards[3], "work-order-left-label"), QStringLiteral("周期 3天 · 起点"));
    EXPECT_EQ(text(cards[3], "work-order-right-label"), QStringLiteral("预计返回"));
    EXPECT_TRUE(text(cards[6], "work-order-right-label").contains(QStringLiteral("(超时)")));
    EXPECT_FALSE(text(cards[5], "work-order-right-label").contains(QStringLiteral("(超时)")));
    EXPECT_EQ(text(cards[6], "work-order-percent"), QStringLiteral("100.0%"));
    EXPECT_EQ(text(error, "work-order-error"), QStringLiteral("错误"));
    // The price with a price right, the agent's creation, the product chip.
    EXPECT_TRUE(cards[3]->findChild<QLabel*>(QStringLiteral("work-order-code"))->toolTip().contains(
        QStringLiteral("单价：12.5")));
    EXPECT_TRUE(cards[10]->findChild<QLabel*>(QStringLiteral("work-order-code"))->toolTip().contains(
        QStringLiteral("AI")));
    EXPECT_EQ(cards[0]->findChild<QPushButton*>(QStringLiteral("work-order-product"))->text(),
              QStringLiteral("减速机总成"));
}

TEST_F(WorkbenchesPageTest, ItemDialogArgumentsTravelByName) {
    ShowItemDialogArgs args;
    args.itemId = QStringLiteral("p-reducer");
    args.initCurNodeId = QStringLiteral("r-rough");
    MatBatchVo batch(QStringLiteral("B-001"));
    batch.id = QStringLiteral("b1");
    batch.eventNodeId = QStringLiteral("r-cut");
    args.matBatchVo = batch;
    args.focusBatchId = QStringLiteral("b9");
    const ShowItemDialogArgs back = ShowItemDialogArgs::fromVariant(args.toVariant());
    EXPECT_EQ(back.itemId, args.itemId);
    EXPECT_EQ(back.initCurNodeId, args.initCurNodeId);
    EXPECT_EQ(back.focusBatchId, args.focusBatchId);
    ASSERT_TRUE(back.matBatchVo.has_value());
    EXPECT_EQ(back.matBatchVo->code, QStringLiteral("B-001"));
    EXPECT_FALSE(ShowItemDialogArgs::fromVariant(QVariantMap{{QStringLiteral("itemId"), QStringLiteral("x")}})
                     .matBatchVo.has_value());
}
