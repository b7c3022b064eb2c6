// The machine detail: its titles, pills and task rows, with the reassign button of a row.
#include "pages/desktop/machine_status/views/desktop_machine_detail_flyout.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/views/desktop_machine_task_actions.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

namespace {

TaskProcessVo machineDetailProcess(const QString& name, const QString& type) {
    TaskProcessVo process;
    process.processName = name;
    process.machineTypeId = type;
    return process;
}

TaskVo machineDetailTask(const QString& id, std::vector<TaskProcessVo> processes, const QString& machineId) {
    TaskVo task;
    task.id = id;
    task.sts = u"Y"_qs;
    task.assignedMachineId = machineId;
    task.processList = std::move(processes);
    task.belongItemId = u"i-1"_qs;
    task.stockNode = std::make_shared<StockVo>();
    task.stockNode->id = u"n-"_qs + id;
    task.stockNode->type = u"Production"_qs;
    return task;
}

}  // namespace

TEST(DesktopMachineDetailRulesTest, TitlesPillsAndRowTitles) {
    MachineVo machine;
    EXPECT_EQ(DesktopMachineDetailRules::title(machine), u"未编码设备"_qs);
    machine.id = u"M1"_qs;
    EXPECT_EQ(DesktopMachineDetailRules::title(machine), u"M1"_qs);
    machine.name = u"车床一"_qs;
    EXPECT_EQ(DesktopMachineDetailRules::title(machine), u"车床一"_qs);

    const auto none = DesktopMachineDetailRules::summaryPills({});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].first, u"0 个当前工单"_qs);
    const auto busy = DesktopMachineDetailRules::summaryPills({5, 2, 1});
    ASSERT_EQ(busy.size(), 3u);
    EXPECT_EQ(busy[1].first, u"2 已超时"_qs);
    EXPECT_EQ(busy[1].second, QColor(0xDF, 0x3F, 0x31));
    EXPECT_EQ(busy[2].first, u"1 即将超时"_qs);

    struct Case {
        QString node;
        std::optional<QString> part;
        QString process;
        bool withProcess;
        QString title;
    };
    const Case cases[] = {
        {u"壳体"_qs, u"外壳"_qs, u"车削"_qs, true, u"壳体 · 外壳 · 车削"_qs},
        {u"车削"_qs, std::nullopt, u"车削"_qs, true, u"车削"_qs},  // the process equals the node
        {u"壳体"_qs, u"壳体"_qs, u"车削"_qs, false, u"壳体"_qs},   // the part repeats the node
        {u"-"_qs, u" "_qs, u"  "_qs, true, u"-"_qs},
    };
    for (const Case& k : cases) {
        MachineStatusTaskSummary summary;
        summary.task = machineDetailTask(u"T1"_qs, {machineDetailProcess(k.process, u"mt"_qs)}, u"M1"_qs);
        summary.task.stockNode->partName = k.part;
        summary.nodeNameText = k.node;
        std::optional<MachineStatusAssignableProcess> process;
        if (k.withProcess)
            process = MachineStatusAssignableProcess{summary.task, (*summary.task.processList)[0], 0, 1, 1};
        EXPECT_EQ(DesktopMachineDetailRules::rowTitle(summary, process), k.title) << k.title.toStdString();
    }
}

TEST(DesktopMachineDetailFlyoutTest, RowsOfferReassignOnlyForTheirCurrentProcessOnThisMachine) {
    MachineVo machine;
    machine.id = u"M1"_qs;
    machine.name = u"车床一"_qs;
    machine.machineTypeId = u"mt-lathe"_qs;
    MachineTaskLoadVo load;
    load.machineId = u"M1"_qs;
    load.tasks = {machineDetailTask(u"T1"_qs, {machineDetailProcess(u"车削"_qs, u"mt-lathe"_qs)}, u"M1"_qs),
                  machineDetailTask(u"T2"_qs,
                                    {machineDetailProcess(u"车削"_qs, u"mt-lathe"_qs),
                                     machineDetailProcess(u"铣"_qs, u"mt-mc"_qs)},
                                    u"M1"_qs),  // two machine types: none current
                  machineDetailTask(u"T3"_qs, {machineDetailProcess(u"车削"_qs, u"mt-lathe"_qs)}, u"M1"_qs)};
    std::vector<MachineStatusAssignableProcess> queued;
    DesktopMachineDetailContext context;
    context.pendingProcessKeys = {u"T3:0"_qs};
    context.matchedTaskKeys = {};
    context.reassign = [&](const MachineStatusAssignableProcess& p) { queued.push_back(p); };
    context.hasResource = [](const QString&) { return true; };
    context.machineTypeName = [](const QString&) { return u"数控车床"_qs; };
    context.statusEntry = [](const QString&, const QString& value) {
        return std::pair{value + u"!"_qs, QString()};
    };
    context.now = QDateTime(QDate(2025, 5, 10), QTime(12, 0));
    DesktopMachineDetailFlyout flyout(machine, load, context);
    flyout.show();
    EXPECT_EQ(flyout.findChild<QLabel*>(u"machineDetailTitle"_qs)->text(), u"车床一"_qs);
    EXPECT_EQ(flyout.findChild<QLabel*>(u"machineDetailInfo-设备类型"_qs)->text(), u"数控车床"_qs);
    EXPECT_EQ(flyout.findChild<QLabel*>(u"machineDetailInfo-生产状态"_qs)->text(), u"-"_qs);
    const auto rows = flyout.findChildren<QWidget*>(u"machineDetailTaskRow"_qs);
    ASSERT_EQ(rows.size(), 3);
    int enabled = 0;
    int pendingRows = 0;
    for (QWidget* row : rows) {
        auto* button = row->findChild<QPushButton*>(u"machineDetailReassign"_qs);
        EXPECT_TRUE(row->findChild<DesktopMachineTaskActions*>());
        if (row->property("pending").toBool()) {
            ++pendingRows;
            EXPECT_EQ(button->text(), u"待改派"_qs);
            EXPECT_FALSE(button->isEnabled());
        } else {
            EXPECT_EQ(button->text(), u"改派"_qs);
        }
        if (button->isEnabled()) {
            ++enabled;
            button->click();
        }
    }
    EXPECT_EQ(pendingRows, 1);
    EXPECT_EQ(enabled, 1) << "T2 has no current process, T3 is pending";
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].task.id, u"T1"_qs);
    const QString folder = QCoreApplication::applicationDirPath() + u"/../screenshots"_qs;
    QDir().mkpath(folder);
    EXPECT_TRUE(flyout.grab().save(folder + u"/machine_status_machine_detail.png"_qs));

    DesktopMachineDetailFlyout empty(machine, MachineTaskLoadVo::empty(u"M1"_qs), context);
    EXPECT_TRUE(empty.findChild<QLabel*>(u"machineDetailEmpty"_qs));
}
