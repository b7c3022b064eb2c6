#include "components/common/machine_status/machine_task_action_rules.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"

#include <gtest/gtest.h>

namespace {

TaskVo machineTaskActionTask(std::optional<QString> sts, const QString& nodeType, bool repair = false,
                             bool item = true, bool processTemplate = true) {
    TaskVo task;
    task.id = u"t1"_qs;
    task.sts = std::move(sts);
    if (!nodeType.isEmpty()) {
        task.stockNode = std::make_shared<StockVo>();
        task.stockNode->id = u"n1"_qs;
        task.stockNode->type = nodeType;
    }
    if (repair)
        task.repairTask = true;
    if (item)
        task.belongItemId = u" I1 "_qs;
    if (processTemplate)
        task.processTemplateId = u"pt1"_qs;
    return task;
}

QStringList machineTaskActionLabels(const TaskVo& task, MachineTaskActionRights rights) {
    QStringList labels;
    for (const MachineTaskAction& action : MachineTaskActionRules::actions(task, rights))
        labels << action.label;
    return labels;
}

}  // namespace

TEST(MachineTaskActionRules, EntriesByStatusNodeTypeRepairAndRights) {
    const MachineTaskActionRights all{true, true, true};
    const MachineTaskActionRights none{};
    struct Case {
        const char* name;
        TaskVo task;
        MachineTaskActionRights rights;
        QStringList labels;
    };
    const std::vector<Case> cases{
        {"waiting, all rights",
         machineTaskActionTask(u"Y"_qs, u"Production"_qs),
         all,
         {u"指派"_qs, u"修改工单"_qs, u"报工"_qs, u"强制关闭"_qs, u"领料"_qs, u"生产流转记录"_qs,
          u"员工加工记录"_qs, u"查看节点图"_qs}},
        {"no status counts as waiting",
         machineTaskActionTask(std::nullopt, u"Production"_qs),
         none,
         {u"报工"_qs, u"领料"_qs, u"生产流转记录"_qs, u"员工加工记录"_qs, u"查看节点图"_qs}},
        {"no process template: no scheduling",
         machineTaskActionTask(u"Y"_qs, u"Production"_qs, false, true, false),
         all,
         {u"修改工单"_qs, u"报工"_qs, u"强制关闭"_qs, u"领料"_qs, u"生产流转记录"_qs, u"员工加工记录"_qs,
          u"查看节点图"_qs}},
        {"purchase",
         machineTaskActionTask(u"Y"_qs, u"Purchase"_qs),
         none,
         {u"入库"_qs, u"采购记录"_qs, u"查看节点图"_qs}},
        {"outsource",
         machineTaskActionTask(u"Y"_qs, u"Outsource"_qs),
         none,
         {u"入库"_qs, u"领料"_qs, u"委外记录"_qs, u"查看节点图"_qs}},
        {"repair",
         machineTaskActionTask(u"Y"_qs, u"Production"_qs, true),
         none,
         {u"报工"_qs, u"返修流转记录"_qs, u"查看节点图"_qs}},
        {"no stock node",
         machineTaskActionTask(u"Y"_qs, {}),
         none,
         {u"报工"_qs, u"领料"_qs, u"生产流转记录"_qs, u"员工加工记录"_qs, u"查看节点图"_qs}},
        {"unreleased", machineTaskActionTask(u"U"_qs, u"Production"_qs), all, {u"查看节点图"_qs}},
        {"unreleased without item", machineTaskActionTask(u"U"_qs, u"Production"_qs, false, false), all, {}},
        {"finished", machineTaskActionTask(u"F"_qs, u"Purchase"_qs), all, {u"采购记录"_qs, u"查看节点图"_qs}},
        {"closed by force",
         machineTaskActionTask(u"E"_qs, u"Production"_qs),
         all,
         {u"撤销关闭"_qs, u"生产流转记录"_qs, u"员工加工记录"_qs, u"查看节点图"_qs}},
        {"closed by force, no close right",
         machineTaskActionTask(u"E"_qs, u"Production"_qs, false, false),
         MachineTaskActionRights{true, true, false},
         {u"生产流转记录"_qs, u"员工加工记录"_qs}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(machineTaskActionLabels(c.task, c.rights), c.labels) << c.name;
    EXPECT_EQ(MachineTaskActionRules::actions(cases[0].task, all).front().kind,
              MachineTaskActionKind::schedule);
}

TEST(MachineTaskActionRules, PathsEncodeTheirIdsAndABlankReasonIsNotSent) {
    EXPECT_EQ(MachineTaskActionRules::finishTaskPath(u"T 1&x=2"_qs),
              u"biz/benches/f/finish_task.do?taskId=T%201%26x%3D2"_qs);
    EXPECT_EQ(MachineTaskActionRules::cancelFinishTaskPath(u"t1"_qs),
              u"biz/benches/f/cancel_finish_task.do?taskId=t1"_qs);
    EXPECT_EQ(MachineTaskActionRules::stockLoadPath(u"n/1#"_qs), u"biz/stock/r/load.ajax?nodeId=n%2F1%23"_qs);

    QMap<QString, QString> params = MachineTaskActionRules::withFinishReason({}, u"  坏料  "_qs);
    EXPECT_EQ(params.value(u"forceFinishReason"_qs), u"坏料"_qs);
    params = MachineTaskActionRules::withFinishReason(params, u"   "_qs);
    EXPECT_FALSE(params.contains(u"forceFinishReason"_qs));
    EXPECT_TRUE(MachineTaskActionRules::withFinishReason({}, {}).isEmpty());
}
