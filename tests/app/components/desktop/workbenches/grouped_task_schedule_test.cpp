#include "components/desktop/workbenches/grouped_task_schedule.h"

#include "components/desktop/workbenches/process_chain.h"
#include "model/biz/task_vo.h"

#include "app/components/common/workbenches/workbench_test_support.h"

#include <gtest/gtest.h>
#include <QLabel>

namespace {

TaskProcessVo scheduleProcess(std::optional<QString> employeType, std::optional<QString> machineType,
                              std::optional<QString> name = QStringLiteral("车"), std::optional<QString> memo = {}) {
    TaskProcessVo p;
    p.processName = std::move(name);
    p.memo = std::move(memo);
    p.employeTypeId = std::move(employeType);
    p.machineTypeId = std::move(machineType);
    p.groupNo = 1;
    return p;
}

}  // namespace

TEST(GroupedTaskScheduleRulesTest, PickerFiltersFollowTheProcessTypes) {
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), m = QStringLiteral("M");
    struct Case {
        std::vector<TaskProcessVo> processes;
        bool single;
        std::optional<QString> employeType;
        std::optional<QStringList> employeTypes;
        std::optional<QString> machineType;
        std::optional<QStringList> machineTypes;
    };
    const std::vector<Case> cases{
        // One type each: that one type is required.
        {{scheduleProcess(a, m), scheduleProcess(a, m)}, true, a, std::nullopt, m, std::nullopt},
        // Two employee types: both required, the machine too since single mode is off.
        {{scheduleProcess(a, m), scheduleProcess(b, m)}, false, std::nullopt, QStringList{a, b}, std::nullopt,
         QStringList{m}},
        // A machine type beside none is two values: the set {M}.
        {{scheduleProcess(a, m), scheduleProcess(a, std::nullopt)}, false, std::nullopt, QStringList{a},
         std::nullopt, QStringList{m}},
        // No types at all: every candidate is offered; empty text counts as none.
        {{scheduleProcess(std::nullopt, QString()), scheduleProcess(QString(), std::nullopt)}, true, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {{}, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto rules = GroupedTaskScheduleRules::of(QStringLiteral("Production"), {}, true, false, 1, c.processes);
        EXPECT_EQ(rules.singleType, c.single) << i;
        EXPECT_EQ(rules.employeType, c.employeType) << i;
        EXPECT_EQ(rules.requiredEmployeTypes, c.employeTypes) << i;
        EXPECT_EQ(rules.machineType, c.machineType) << i;
        EXPECT_EQ(rules.requiredMachineTypes, c.machineTypes) << i;
    }
}

TEST(GroupedTaskScheduleRulesTest, RowsByNodeTypeGroupsAndProcessCount) {
    const std::vector<TaskProcessVo> one{scheduleProcess({}, {})};
    const std::vector<TaskProcessVo> two{scheduleProcess({}, {}), scheduleProcess({}, {})};
    struct Case {
        QString nodeType;
        QList<qint64> groups;
        qint64 groupNo;
        std::vector<TaskProcessVo> processes;
        bool summary, group, machine;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Production"), {1}, 1, one, false, false, true},
        {QStringLiteral("Production"), {1}, 1, two, true, false, true},
        {QStringLiteral("Production"), {1}, 2, one, true, true, true},
        {QStringLiteral("Assemble"), {1, 2}, 1, one, true, true, true},
        {QStringLiteral("Purchase"), {1, 2}, 2, two, false, false, false},
        {QStringLiteral("Outsource"), {}, 1, two, false, false, false},
        {QStringLiteral("Check"), {}, 1, two, false, false, false},
    };
    for (const Case& c : cases) {
        const auto rules = GroupedTaskScheduleRules::of(c.nodeType, c.groups, true, false, c.groupNo, c.processes);
        EXPECT_EQ(rules.summaryShown, c.summary) << c.nodeType.toStdString() << c.groupNo;
        EXPECT_EQ(rules.groupRowShown, c.group) << c.nodeType.toStdString() << c.groupNo;
        EXPECT_EQ(rules.machineRowShown, c.machine) << c.nodeType.toStdString();
    }
    // A group control shows the group row whenever the summary shows.
    EXPECT_TRUE(GroupedTaskScheduleRules::of(QStringLiteral("Production"), {1}, false, true, 1, two).groupRowShown);
    EXPECT_FALSE(GroupedTaskScheduleRules::of(QStringLiteral("Production"), {1, 2}, false, false, 1, two).groupRowShown);
}

TEST(GroupedTaskScheduleRulesTest, ProcessLabelsAndChain) {
    EXPECT_EQ(GroupedTaskScheduleRules::processLabel(scheduleProcess({}, {}, std::nullopt)), QStringLiteral("工序"));
    EXPECT_EQ(GroupedTaskScheduleRules::processLabel(scheduleProcess({}, {}, QString(), QStringLiteral("外圆"))),
              QStringLiteral("工序[外圆]"));
    EXPECT_EQ(GroupedTaskScheduleRules::processLabel(scheduleProcess({}, {}, QStringLiteral("粗车"), QString())),
              QStringLiteral("粗车"));
    EXPECT_EQ(ProcessChain::chainText({}), QStringLiteral("未设置"));
    ProcessChain chain({QStringLiteral("粗车"), QStringLiteral("精车[外圆]")});
    EXPECT_EQ(chain.toolTip(), QStringLiteral("粗车 〉 精车[外圆]"));
}

class GroupedTaskScheduleTest : public WorkbenchScopeTest {};

TEST_F(GroupedTaskScheduleTest, ShowsGroupLabelAndTypeChipsOrNoType) {
    TaskVo task;
    GroupedTaskSchedule::Config config;
    config.task = &task;
    config.nodeType = QStringLiteral("Production");
    config.groupNo = 2;
    config.processes = {scheduleProcess(QStringLiteral("A"), std::nullopt)};
    GroupedTaskSchedule schedule(std::move(config));
    auto* group = schedule.findChild<QLabel*>(QStringLiteral("grouped-schedule-group"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->text(), QStringLiteral("替代工序2"));
    EXPECT_EQ(schedule.findChildren<QLabel*>(QStringLiteral("grouped-schedule-type")).size(), 1);
    // The machine has no type: "未限定类型".
    EXPECT_EQ(schedule.findChildren<QLabel*>(QStringLiteral("grouped-schedule-no-type")).size(), 1);

    GroupedTaskSchedule::Config purchase;
    purchase.task = &task;
    purchase.nodeType = QStringLiteral("Purchase");
    GroupedTaskSchedule bought(std::move(purchase));
    EXPECT_EQ(bought.findChild<QWidget*>(QStringLiteral("grouped-schedule-machine")), nullptr);
    EXPECT_EQ(bought.findChild<QWidget*>(QStringLiteral("grouped-schedule-summary")), nullptr);
}
