#include "components/common/machine_status/machine_status_task_process_resolver.h"

#include <gtest/gtest.h>

namespace {

TaskVo resolverTask(const QString& id, std::optional<QString> machineId, const QStringList& processTypes) {
    TaskVo task;
    task.id = id;
    task.assignedMachineId = std::move(machineId);
    if (!processTypes.isEmpty() || id == u"empty") {
        std::vector<TaskProcessVo> processes;
        for (const QString& type : processTypes) {
            TaskProcessVo process;
            if (type != u"-")
                process.machineTypeId = type;
            processes.push_back(process);
        }
        task.processList = processes;
    }
    return task;
}

}  // namespace

TEST(MachineStatusTaskProcessResolverTest, RequiredProcessIsTheFirstOfTheOneMachineType) {
    struct Case {
        const char* name;
        TaskVo task;
        std::optional<qint64> order;  // none: no assignable process
        qint64 assigned = 0;
    };
    const Case cases[] = {
        {"no process list", resolverTask(u"t"_qs, std::nullopt, {}), std::nullopt},
        {"empty process list", resolverTask(u"empty"_qs, std::nullopt, {}), std::nullopt},
        {"no machine type", resolverTask(u"t"_qs, std::nullopt, {u"-"_qs, u"  "_qs}), std::nullopt},
        {"two machine types", resolverTask(u"t"_qs, std::nullopt, {u"mt1"_qs, u"mt2"_qs}), std::nullopt},
        {"one type after untyped steps", resolverTask(u"t"_qs, std::nullopt, {u"-"_qs, u"mt1"_qs, u"mt1"_qs}),
         1},
        {"assigned counts once", resolverTask(u"t"_qs, u"m1"_qs, {u"mt1"_qs}), 0, 1},
        {"blank machine is unassigned", resolverTask(u"t"_qs, u"  "_qs, {u"mt1"_qs}), 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto required = MachineStatusTaskProcessResolver::requiredProcessesOf(k.task);
        ASSERT_EQ(required.size(), k.order ? 1u : 0u);
        if (k.order) {
            EXPECT_EQ(required[0].processIndex, *k.order);
            EXPECT_EQ(required[0].requiredCount, 1);
            EXPECT_EQ(required[0].assignedCount, k.assigned);
        }
    }
}

TEST(MachineStatusTaskProcessResolverTest, CurrentProcessOnAMachineAndWhileUnassigned) {
    const TaskVo onM1 = resolverTask(u"t1"_qs, u"m1"_qs, {u"mt1"_qs});
    const TaskVo free = resolverTask(u"t2"_qs, std::nullopt, {u"mt1"_qs});
    EXPECT_TRUE(MachineStatusTaskProcessResolver::currentForMachine(onM1, u"m1"_qs));
    EXPECT_FALSE(MachineStatusTaskProcessResolver::currentForMachine(onM1, u"m2"_qs));
    EXPECT_FALSE(MachineStatusTaskProcessResolver::currentForMachine(onM1, u" m1"_qs));  // exact ids
    EXPECT_FALSE(MachineStatusTaskProcessResolver::currentForUnassigned(onM1));
    ASSERT_TRUE(MachineStatusTaskProcessResolver::currentForUnassigned(free));
    EXPECT_EQ(MachineStatusTaskProcessResolver::currentForUnassigned(free)->task.id, u"t2"_qs);
    EXPECT_FALSE(MachineStatusTaskProcessResolver::currentForUnassigned(
        resolverTask(u"t3"_qs, std::nullopt, {u"mt1"_qs, u"mt2"_qs})));
    EXPECT_EQ(MachineStatusTaskProcessResolver::keyOf(u"T7"_qs, 0), u"T7:0"_qs);
}
