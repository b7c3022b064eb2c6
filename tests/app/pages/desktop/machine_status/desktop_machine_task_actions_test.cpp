// The action menu of a task on the board: entries by rights, the compact dialog, the forms
// opened by screen name with their requests, the report's node load and the force close.
#include "app/pages/desktop/machine_status/machine_status_page_fixture.h"

#include "components/common/machine_status/machine_status_form_requests.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "dao/dao_utils.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_actions.h"
#include "utils/app_global_keys.h"

#include <QMenu>
#include <QPlainTextEdit>

namespace {

using namespace std::chrono_literals;

TaskVo taskActionsTask(const QString& type) {
    TaskVo task;
    task.id = u"T 1&x"_qs;
    task.sts = u"Y"_qs;
    task.belongItemId = u"i-gear"_qs;
    task.processTemplateId = u"pt-1"_qs;
    task.partnerId = u"p-9"_qs;
    task.stockNode = std::make_shared<StockVo>();
    task.stockNode->id = u"n/1"_qs;
    task.stockNode->type = type;
    return task;
}

class DesktopMachineTaskActionsTest : public MachineStatusPageFixture {
protected:
    void SetUp() override {
        MachineStatusPageFixture::SetUp();
        rights += {u"biz_task_schedule_w"_qs, u"biz_task_fw"_qs, u"biz_task_f"_qs};
        // Every form the actions open: records its request and closes with `answer`.
        for (const QString& screen :
             {u"EditTaskScheduleForm"_qs, u"UpdateTaskForm"_qs, u"OutwarehsBatchDialog"_qs,
              u"RepairUpdateDialog"_qs, u"InwareshPurchaseDialog"_qs, u"InwareshOutsourceDialog"_qs,
              u"InwareshStockDialog"_qs}) {
            router().screens().registerScreen(
                screen, [this](const RoutePageContext& context, QWidget* parent) {
                    opened << context.screen;
                    if (context.extra.canConvert<MachineTaskFormRequest>())
                        requests.push_back(context.extra.value<MachineTaskFormRequest>());
                    auto* form = new QLabel(context.screen, parent);
                    form->setObjectName(u"fakeTaskForm"_qs);
                    QTimer::singleShot(0, form,
                                       [form, answer = answer] { completeWorkspaceControl(form, answer); });
                    return form;
                });
        }
        homeKey().bind(&home);
        DaoUtils::setConfirmPostDialog(
            [this](QObject*, ConfirmPostRequest request) -> QCoro::Task<std::optional<CommonMessage>> {
                questions << request.content;
                if (request.contentBuilder) {
                    QWidget dialog;
                    QWidget* content =
                        request.contentBuilder(&dialog, request.parame, request.content, [] {});
                    if (auto* reason = content->findChild<QPlainTextEdit*>(u"forceFinishReason"_qs))
                        reason->setPlainText(reasonText);
                }
                co_return co_await request.action();
            });
    }
    void TearDown() override {
        DaoUtils::setConfirmPostDialog({});
        homeKey().unbind(&home);
        MachineStatusPageFixture::TearDown();
    }
    DesktopMachineTaskActions* actions(const TaskVo& task, bool compact) {
        auto* view = new DesktopMachineTaskActions(
            task, page,
            [this]() -> QCoro::Task<> {
                ++changes;
                co_return;
            },
            compact, [this](const QString& code) { return rights.contains(code); }, page);
        return view;
    }

    QStringList opened;
    std::vector<MachineTaskFormRequest> requests;
    QVariant answer = true;
    QStringList questions;
    QString reasonText;
    int changes = 0;
    QWidget home;
};

}  // namespace

TEST_F(DesktopMachineTaskActionsTest, TheMenuFollowsRightsAndTheCompactDialogRunsTheChosenEntry) {
    open();
    DesktopMachineTaskActions* menuView = actions(taskActionsTask(u"Production"_qs), false);
    QMenu* menu = menuView->openMenu();
    ASSERT_TRUE(menu);
    QStringList labels;
    for (QAction* action : menu->actions())
        labels << action->text();
    EXPECT_EQ(labels, (QStringList{u"指派"_qs, u"修改工单"_qs, u"报工"_qs, u"强制关闭"_qs, u"领料"_qs,
                                   u"生产流转记录"_qs, u"员工加工记录"_qs, u"查看节点图"_qs}));
    menu->close();
    rights.remove(u"biz_task_schedule_w"_qs);
    EXPECT_EQ(menuView->actions().front().label, u"修改工单"_qs) << "rights are read at each build";

    // A task "U" without item offers nothing: the button is not shown.
    TaskVo bare = taskActionsTask(u"Production"_qs);
    bare.sts = u"U"_qs;
    bare.belongItemId.reset();
    EXPECT_FALSE(actions(bare, true)->isVisibleTo(page));

    // Compact: "工单操作" lists the entries; the chosen one runs once the dialog closed.
    DesktopMachineTaskActions* compact = actions(taskActionsTask(u"Outsource"_qs), true);
    startDetached(compact->showActionDialog());
    QWidget* dialog = waitForDialog<QWidget>(u"machineTaskActionDialog"_qs);
    ASSERT_TRUE(dialog);
    processEventsFor(50ms);
    EXPECT_GE(dialog->parentWidget()->width(), dialog->width()) << "the whole dialog shows";
    save(*window, u"machine_status_task_action_dialog.png"_qs);
    auto* pick = dialog->findChild<QPushButton*>(u"machineTaskAction-领料"_qs);
    ASSERT_TRUE(pick);
    pick->click();
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_EQ(opened, QStringList{u"OutwarehsBatchDialog"_qs});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].allocType, u"CW"_qs);
    EXPECT_EQ(requests[0].partnerId, u"p-9"_qs);
    EXPECT_EQ(requests[0].itemId, u"i-gear"_qs);
    EXPECT_EQ(requests[0].task.id, u"T 1&x"_qs);

    // A form closed without saving changes nothing.
    answer = false;
    awaitTask(compact->run(MachineTaskActionKind::update));
    EXPECT_EQ(opened.last(), u"UpdateTaskForm"_qs);
    EXPECT_EQ(changes, 1);
}

TEST_F(DesktopMachineTaskActionsTest, TheReportLoadsTheFullNodeAndOpensTheFormOfItsKind) {
    open();
    auto nodeReply = std::make_shared<QString>(u"n/1"_qs);
    auto nodeType = std::make_shared<QString>(u"Production"_qs);
    server.route(u"biz/stock/r/load.ajax"_qs, [nodeReply, nodeType](const RecordedRequest&) {
        if (nodeReply->isEmpty())
            return FakeReply::businessError(u"节点不存在"_qs);
        JsonObject node;
        node.insert(u"id"_qs, JsonValue(*nodeReply));
        node.insert(u"type"_qs, JsonValue(*nodeType));
        return FakeReply::success(JsonValue(std::move(node)));
    });
    struct Case {
        QString taskType;
        QString loadedType;
        bool repair;
        QString screen;
    };
    const Case cases[] = {
        {u"Production"_qs, u"Production"_qs, false, u"InwareshStockDialog"_qs},
        {u"Production"_qs, u"Purchase"_qs, false, u"InwareshPurchaseDialog"_qs},
        {u"Outsource"_qs, u"Outsource"_qs, false, u"InwareshOutsourceDialog"_qs},
        {u"Production"_qs, u"Production"_qs, true, u"RepairUpdateDialog"_qs},
    };
    for (const Case& k : cases) {
        opened.clear();
        requests.clear();
        *nodeType = k.loadedType;
        TaskVo task = taskActionsTask(k.taskType);
        task.repairTask = k.repair;
        awaitTask(actions(task, false)->run(MachineTaskActionKind::report));
        EXPECT_EQ(opened, QStringList{k.screen}) << k.screen.toStdString();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].stock->type, k.loadedType);
        EXPECT_EQ(requests[0].allocType, k.screen == u"InwareshPurchaseDialog" ? u"RG"_qs : QString());
    }
    EXPECT_EQ(server.lastRequest(u"biz/stock/r/load.ajax"_qs)->queryValue(u"nodeId"_qs), u"n/1"_qs);
    EXPECT_TRUE(server.lastRequest(u"biz/stock/r/load.ajax"_qs)->rawQuery.contains(u"nodeId=n%2F1"_qs));

    // Another node, no node, a failed load.
    opened.clear();
    toasts.clear();
    *nodeReply = u"n-other"_qs;
    awaitTask(actions(taskActionsTask(u"Production"_qs), false)->run(MachineTaskActionKind::report));
    TaskVo noNode = taskActionsTask(u"Production"_qs);
    noNode.stockNode->id.reset();
    awaitTask(actions(noNode, false)->run(MachineTaskActionKind::report));
    *nodeReply = QString();
    awaitTask(actions(taskActionsTask(u"Production"_qs), false)->run(MachineTaskActionKind::report));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(toasts.contains(u"节点数据异常，无法获取ID"_qs));
    EXPECT_TRUE(toasts.contains(u"获取完整节点详情失败"_qs));
}

TEST_F(DesktopMachineTaskActionsTest, ForceCloseSendsATrimmedReasonOnlyWhenOneWasGiven) {
    open();
    server.route(u"biz/benches/f/finish_task.do"_qs,
                 [](const RecordedRequest&) { return FakeReply::success({}, u"任务已强制关闭"_qs); });
    server.route(u"biz/benches/f/cancel_finish_task.do"_qs,
                 [](const RecordedRequest&) { return FakeReply::failure(u"无权撤销"_qs); });
    for (const QString& reason : {u"  坏料  "_qs, u"   "_qs}) {
        reasonText = reason;
        awaitTask(actions(taskActionsTask(u"Production"_qs), false)->run(MachineTaskActionKind::forceFinish));
        const auto request = server.lastRequest(u"biz/benches/f/finish_task.do"_qs);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->queryValue(u"taskId"_qs), u"T 1&x"_qs);
        EXPECT_EQ(request->queryValue(u"forceFinishReason"_qs), reason.trimmed()) << reason.toStdString();
        EXPECT_EQ(request->rawQuery.contains(u"forceFinishReason"_qs), !reason.trimmed().isEmpty());
    }
    EXPECT_EQ(questions, (QStringList{u"确认强制关闭该工单？"_qs, u"确认强制关闭该工单？"_qs}));
    EXPECT_EQ(changes, 2);
    // A refused undo changes nothing.
    TaskVo closed = taskActionsTask(u"Production"_qs);
    closed.sts = u"E"_qs;
    EXPECT_EQ(actions(closed, false)->actions().front().label, u"撤销关闭"_qs);
    awaitTask(actions(closed, false)->run(MachineTaskActionKind::cancelFinish));
    EXPECT_EQ(server.requestCount(u"biz/benches/f/cancel_finish_task.do"_qs), 1);
    EXPECT_EQ(changes, 2);
}
