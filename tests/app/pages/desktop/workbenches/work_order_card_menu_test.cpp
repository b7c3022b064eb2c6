#include "pages/desktop/workbenches/work_order_card.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "app/dao/http_test_fixture.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/navigator.h"
#include "components/desktop/navigation/router.h"
#include "dao/dao_utils.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "pages/desktop/workbenches/work_order_card_action_runner.h"
#include "utils/app_global_keys.h"
#include "utils/info_utils.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kFinishPath = QStringLiteral("biz/benches/f/finish_task.do");

// Holds a report open until the test opens it; each open arms a fresh gate.
struct WorkOrderCardGate {
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
    WorkOrderCardGate() { promise->start(); }
    QFuture<void> future() const { return promise->future(); }
    void open() {
        auto done = promise;
        promise = std::make_shared<QPromise<void>>();
        promise->start();
        done->finish();
    }
};

class WorkOrderCardMenuTest : public WorkbenchScopeTest {
protected:
    void SetUp() override {
        WorkbenchScopeTest::SetUp();
        home.resize(400, 300);
        home.show();
        homeKey().bind(&home);
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity, InfoAlignment) {
            toasts << text;
            return true;
        });
    }
    void TearDown() override {
        processEventsFor(std::chrono::milliseconds(50));
        InfoUtils::setNoticePresenter({});
        DaoUtils::setConfirmPostDialog({});
        homeKey().unbind(&home);
        WorkbenchScopeTest::TearDown();
    }
    WorkOrderCardPorts ports(QStringList rights) {
        WorkOrderCardPorts p;
        p.hasResource = [rights](const QString& right) { return rights.contains(right); };
        p.runAction = [this](QWidget*, TaskVo task, QString entry, std::function<QCoro::Task<>()> after) -> QCoro::Task<> {
            ran << entry;
            afters << after;
            ranTasks << task;
            co_return;
        };
        return p;
    }

    QWidget home;
    QStringList toasts;
    QStringList ran;
    QList<std::function<QCoro::Task<>()>> afters;
    QList<TaskVo> ranTasks;
};

}  // namespace

TEST_F(WorkOrderCardMenuTest, TheMenuRunsItsEntriesAndTheUndoButtonItsAction) {
    TaskVo task = workbenchTask(QStringLiteral("t1"));
    task.groupNo = 1;
    task.processTemplateId = QStringLiteral("pt-1");
    int changed = 0;
    WorkOrderCard card(task, [&] { ++changed; },
                       ports({QStringLiteral("biz_task_f"), QStringLiteral("biz_task_fw")}));
    card.show();
    QMenu* menu = card.openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("强制关闭"), QStringLiteral("领料"), QStringLiteral("修改工单"),
                                    QStringLiteral("变更记录"), QStringLiteral("指派日志"), QStringLiteral("准备与保留"),
                                    QStringLiteral("生产流转记录"), QStringLiteral("员工加工记录")}));
    processEventsFor(std::chrono::milliseconds(30));
    card.grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots/workbench_card_actions.png"));
    saveWorkbenchScreenshot(menu, QStringLiteral("workbench_card_menu.png"));
    menu->actions().at(2)->trigger();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(ran, QStringList{QStringLiteral("修改工单")});
    // A successful write refreshes whatever the card shows now.
    ASSERT_EQ(afters.size(), 1);
    awaitTask(afters[0]());
    EXPECT_EQ(changed, 1);
    // The report button reads by the stock node; running, no undo.
    auto* report = card.findChild<ActionLoadingButton*>();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->text().endsWith(QStringLiteral("报工")));
    EXPECT_EQ(card.findChild<QPushButton*>(QStringLiteral("work-order-cancel-finish")), nullptr);

    TaskVo closed = task;
    closed.sts = QStringLiteral("E");
    card.setTask(closed);
    EXPECT_EQ(card.findChild<ActionLoadingButton*>(), nullptr);
    auto* undo = card.findChild<QPushButton*>(QStringLiteral("work-order-cancel-finish"));
    ASSERT_NE(undo, nullptr);
    undo->click();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(ran.last(), QStringLiteral("撤销关闭"));
    // An open task: only the disabled submit, no menu.
    TaskVo open = task;
    open.sts = QStringLiteral("U");
    card.setTask(open);
    EXPECT_EQ(card.openMenu(), nullptr);
    EXPECT_FALSE(card.findChild<QPushButton*>(QStringLiteral("work-order-submit"))->isEnabled());
}

TEST_F(WorkOrderCardMenuTest, AReportRefreshesOnlyTheRecordItBeganWith) {
    TaskVo task = workbenchTask(QStringLiteral("t1"), QStringLiteral("Purchase"));
    int changed = 0;
    WorkOrderCardGate gate;
    WorkOrderCardPorts p = ports({});
    p.runAction = [this, &gate](QWidget*, TaskVo, QString entry, std::function<QCoro::Task<>()> after) -> QCoro::Task<> {
        ran << entry;
        QFuture<void> wait = gate.future();
        co_await wait;
        auto refreshing = after();
        co_await std::move(refreshing);
    };
    WorkOrderCard card(task, [&] { ++changed; }, p);
    card.show();
    auto* report = card.findChild<ActionLoadingButton*>();
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->text().endsWith(QStringLiteral("入库")));
    report->click();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(report->loading());
    EXPECT_FALSE(report->isEnabled());
    // A second press while loading starts nothing.
    report->click();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(ran, QStringList{QStringLiteral("报工")});
    gate.open();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(report->loading());

    // The card got a new record meanwhile: no refresh.
    report->click();
    processEventsFor(std::chrono::milliseconds(10));
    card.setTask(task);
    gate.open();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(changed, 1);

    // Without a node id nothing loads.
    TaskVo broken = task;
    broken.stockNode->id.reset();
    card.setTask(broken);
    card.findChild<ActionLoadingButton*>()->click();
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(ran.size(), 2);
    EXPECT_TRUE(toasts.contains(QStringLiteral("节点数据异常，无法获取ID")));
}

TEST_F(WorkOrderCardMenuTest, ForceCloseSendsTheTrimmedReasonOnlyWhenGiven) {
    server.route(kFinishPath, [](const RecordedRequest&) { return FakeReply::success({}, QStringLiteral("任务已强制关闭")); });
    QString reason;
    bool confirm = true;
    DaoUtils::setConfirmPostDialog(
        [&](QObject*, ConfirmPostRequest request) -> QCoro::Task<std::optional<CommonMessage>> {
            QWidget dialog;
            dialog.setObjectName(QStringLiteral("forceCloseDialog"));
            dialog.setStyleSheet(QStringLiteral("#forceCloseDialog{background:white;}"));
            auto* layout = new QVBoxLayout(&dialog);
            auto* title = new QLabel(request.title, &dialog);
            title->setStyleSheet(QStringLiteral("font-weight:bold;"));
            layout->addWidget(title);
            layout->addWidget(request.contentBuilder(&dialog, request.parame, request.content, [] {}));
            dialog.resize(360, 180);
            dialog.show();
            dialog.findChild<QPlainTextEdit*>()->setPlainText(reason);
            processEventsFor(std::chrono::milliseconds(20));
            saveWorkbenchScreenshot(&dialog, QStringLiteral("workbench_force_close_dialog.png"));
            if (!confirm)
                co_return std::nullopt;
            co_return co_await request.action();
        });
    TaskVo task = workbenchTask(QStringLiteral("t 1"));
    int changed = 0;
    auto close = [&](const QString& typed, bool yes) {
        reason = typed;
        confirm = yes;
        auto running = runWorkOrderCardAction(&home, task, QStringLiteral("强制关闭"), [&]() -> QCoro::Task<> {
            ++changed;
            co_return;
        });
        awaitTask(std::move(running));
    };
    close(QStringLiteral("  客户取消  "), true);
    ASSERT_EQ(server.requestCount(kFinishPath), 1);
    auto sent = server.lastRequest(kFinishPath);
    EXPECT_EQ(sent->queryValue(QStringLiteral("taskId")), QStringLiteral("t 1"));
    EXPECT_EQ(sent->queryValue(QStringLiteral("forceFinishReason")), QStringLiteral("客户取消"));
    EXPECT_EQ(changed, 1);
    close(QStringLiteral("   "), true);
    ASSERT_EQ(server.requestCount(kFinishPath), 2);
    EXPECT_FALSE(server.lastRequest(kFinishPath)->rawQuery.contains(QStringLiteral("forceFinishReason")));
    EXPECT_EQ(changed, 2);
    // Cancelled: nothing sent, nothing refreshed.
    close(QStringLiteral("x"), false);
    EXPECT_EQ(server.requestCount(kFinishPath), 2);
    EXPECT_EQ(changed, 2);
}

TEST_F(WorkOrderCardMenuTest, TheMovementRecordsBuildTheCardByName) {
    RoutePageRegistry screens;
    WorkOrderCardScreen::registerRoute(screens);
    const TaskVo task = workbenchTask(QStringLiteral("t7"));
    RoutePageContext context;
    context.screen = QStringLiteral("WorkOrderCard");
    context.arguments.insert(QStringLiteral("taskId"), QStringLiteral("t7"));
    context.arguments.insert(QStringLiteral("task"), JsonWriter::write(task.toJson()));
    context.arguments.insert(QStringLiteral("dispatchWarningScope"), true);
    QWidget host;
    auto* screen = qobject_cast<WorkOrderCardScreen*>(screens.build(context, &host));
    ASSERT_NE(screen, nullptr);
    EXPECT_GE(screen->metaObject()->indexOfSignal("refreshRequested()"), 0);
    ASSERT_NE(screen->card(), nullptr);
    EXPECT_EQ(screen->card()->task().id, QStringLiteral("t7"));
    EXPECT_EQ(screen->card()->task().code, QStringLiteral("PG-t7"));
    // A card's refresh reaches the owner.
    int refreshed = 0;
    QObject::connect(screen, &WorkOrderCardScreen::refreshRequested, [&] { ++refreshed; });
    screen->card()->onChanged()();
    EXPECT_EQ(refreshed, 1);
}


TEST_F(WorkOrderCardMenuTest, AReportOpensItsFormOnlyForTheRecordItLoadedFor) {
    QStringList opened;
    router().screens().registerScreen(QStringLiteral("InwareshStockDialog"), [&opened](const RoutePageContext& context,
                                                                                      QWidget* parent) {
        opened << context.screen;
        auto* form = new QLabel(context.screen, parent);
        QTimer::singleShot(0, form, [form] { completeWorkspaceControl(form, true); });
        return form;
    });
    auto unregister = qScopeGuard([] { router().screens().unregisterScreen(QStringLiteral("InwareshStockDialog")); });
    HandlerGate gate;
    server.route(QStringLiteral("biz/stock/r/load.ajax"), [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::json(JsonReader::parse(QStringLiteral(R"({"id":"n-t1","type":"Production","name":"粗车"})")));
    });
    auto released = qScopeGuard([gate] { gate.release(); });
    const TaskVo task = workbenchTask(QStringLiteral("t1"));
    int changed = 0;
    // The card as the root navigator's page, so that its dialogs open over it.
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    NavigatorKey key;
    auto* navigator = new Navigator(&window, &key);
    layout->addWidget(navigator);
    QPointer<WorkOrderCard> card;
    navigator->push(new PageRoute(QStringLiteral("/card"), [&](QWidget* parent) {
        card = new WorkOrderCard(task, [&] { ++changed; }, WorkOrderCardPorts::app(), parent);
        return card.data();
    }));
    window.show();
    ASSERT_TRUE(waitUntil([&] { return card && card->findChild<ActionLoadingButton*>(); }));
    // The card shows another record of the task before the node arrives: no form.
    card->findChild<ActionLoadingButton*>()->click();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("biz/stock/r/load.ajax")) == 1; }));
    card->setTask(task);
    gate.release();
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(changed, 0);
    // Unchanged: the production report opens and its save refreshes the card's owner.
    card->findChild<ActionLoadingButton*>()->click();
    ASSERT_TRUE(waitUntil([&] { return changed == 1; }));
    EXPECT_EQ(opened, QStringList{QStringLiteral("InwareshStockDialog")});
}
