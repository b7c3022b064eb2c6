#include "components/common/workbenches/work_order_card_actions.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "pages/desktop/workbenches/work_order_card.h"

#include <QPushButton>

#include <gtest/gtest.h>

TEST(WorkOrderCardActionsTest, ButtonsAndMenuByStatusAndRights) {
    const QStringList all{QStringLiteral("biz_task_schedule_w"), QStringLiteral("biz_task_f"), QStringLiteral("biz_task_fw")};
    const QStringList production{QStringLiteral("变更记录"), QStringLiteral("指派日志"), QStringLiteral("准备与保留"),
                                 QStringLiteral("生产流转记录"), QStringLiteral("员工加工记录")};
    struct Case {
        QString name;
        std::optional<QString> sts;
        QStringList rights;
        QStringList buttons;
        bool report;
        QStringList menu;
    };
    const std::vector<Case> cases{
        {QStringLiteral("open"), QStringLiteral("U"), all, {QStringLiteral("提交")}, false, {}},
        {QStringLiteral("running, all rights"), QStringLiteral("Y"), all, {QStringLiteral("指派")}, true,
         QStringList{QStringLiteral("强制关闭"), QStringLiteral("领料"), QStringLiteral("修改工单")} + production},
        {QStringLiteral("running, no rights"), QStringLiteral("Y"), {}, {}, true,
         QStringList{QStringLiteral("领料")} + production},
        {QStringLiteral("finished"), QStringLiteral("F"), all, {}, false, production},
        {QStringLiteral("closed, may close"), QStringLiteral("E"), {QStringLiteral("biz_task_f")},
         {QStringLiteral("撤销关闭")}, false, production},
        {QStringLiteral("closed, may not close"), QStringLiteral("E"), {}, {}, false, production},
        {QStringLiteral("unknown"), QStringLiteral("X"), all, {}, false, {}},
        {QStringLiteral("none"), std::nullopt, all, {}, false, {}},
    };
    for (const Case& c : cases) {
        TaskVo task = workbenchTask(QStringLiteral("t1"));
        task.sts = c.sts;
        task.groupNo = 1;
        task.processTemplateId = QStringLiteral("pt-1");
        const QStringList rights = c.rights;
        const auto actions = WorkOrderCardActions::of(task, [rights](const QString& code) { return rights.contains(code); });
        EXPECT_EQ(actions.buttons, c.buttons) << c.name.toStdString();
        EXPECT_EQ(actions.submitDisabled, c.sts == QStringLiteral("U")) << c.name.toStdString();
        EXPECT_EQ(actions.reportButton, c.report) << c.name.toStdString();
        EXPECT_EQ(actions.menu, c.menu) << c.name.toStdString();
    }
}

TEST(WorkOrderCardActionsTest, CommonEntriesByNodeKind) {
    TaskVo repair = workbenchTask(QStringLiteral("r"));
    repair.repairTask = true;
    EXPECT_EQ(WorkOrderCardActions::commonEntries(repair),
              (QStringList{QStringLiteral("变更记录"), QStringLiteral("指派日志"), QStringLiteral("返修流转记录")}));
    TaskVo purchase = workbenchTask(QStringLiteral("p"), QStringLiteral("Purchase"));
    purchase.groupNo = 1;
    EXPECT_EQ(WorkOrderCardActions::commonEntries(purchase),
              (QStringList{QStringLiteral("变更记录"), QStringLiteral("指派日志"), QStringLiteral("采购记录")}));
    TaskVo outsource = workbenchTask(QStringLiteral("o"), QStringLiteral("Outsource"));
    EXPECT_EQ(WorkOrderCardActions::commonEntries(outsource).last(), QStringLiteral("委外记录"));
    // No group: no "准备与保留"; a running purchase task offers no "领料" and no "指派" without a template.
    TaskVo ungrouped = workbenchTask(QStringLiteral("g"));
    EXPECT_FALSE(WorkOrderCardActions::commonEntries(ungrouped).contains(QStringLiteral("准备与保留")));
    purchase.sts = QStringLiteral("Y");
    const auto actions = WorkOrderCardActions::of(purchase, [](const QString&) { return true; });
    EXPECT_FALSE(actions.menu.contains(QStringLiteral("领料")));
    EXPECT_TRUE(actions.buttons.isEmpty());
}

class WorkOrderCardActionButtonsTest : public WorkbenchScopeTest {};

TEST_F(WorkOrderCardActionButtonsTest, AssignOpensTheFormAndRefreshesOnlyAfterASave) {
    int refreshes = 0;
    std::function<void()> saved;
    QString opened;
    WorkOrderCardPorts ports = WorkOrderCardPorts::app();
    ports.hasResource = [](const QString& right) { return right == QStringLiteral("biz_task_schedule_w"); };
    ports.openSchedule = [&](QWidget*, const TaskVo& task, std::function<void()> onSaved) {
        opened = task.id.value_or(QString());
        saved = std::move(onSaved);
    };
    TaskVo task = workbenchTask(QStringLiteral("t1"));
    task.processTemplateId = QStringLiteral("pt-1");
    WorkOrderCard card(task, [&] { ++refreshes; }, ports);
    auto* assign = card.findChild<QPushButton*>(QStringLiteral("work-order-assign"));
    ASSERT_NE(assign, nullptr);
    assign->click();
    EXPECT_EQ(opened, QStringLiteral("t1"));
    EXPECT_EQ(refreshes, 0);
    ASSERT_TRUE(saved);
    saved();
    EXPECT_EQ(refreshes, 1);

    task.sts = QStringLiteral("U");
    WorkOrderCard open(task, {}, ports);
    auto* submit = open.findChild<QPushButton*>(QStringLiteral("work-order-submit"));
    ASSERT_NE(submit, nullptr);
    EXPECT_FALSE(submit->isEnabled());
    EXPECT_EQ(open.findChild<QPushButton*>(QStringLiteral("work-order-assign")), nullptr);
}
