#include "pages/desktop/machine_status/machine_status_task_assignment.h"

#include <gtest/gtest.h>

namespace {

MachineVo assignmentMachine(const QString& id, const QString& type, const QString& health = u"normal"_qs,
                            const QString& name = {}) {
    MachineVo machine;
    if (!id.isEmpty())
        machine.id = id;
    if (!type.isEmpty())
        machine.machineTypeId = type;
    machine.healthStatus = health;
    if (!name.isEmpty())
        machine.name = name;
    return machine;
}

MachineStatusTaskDragPayload assignmentPayload(const QString& taskId, std::optional<QString> source,
                                               std::optional<QString> type, const QString& process = {}) {
    MachineStatusTaskDragPayload payload;
    payload.taskId = taskId;
    payload.sourceMachineId = std::move(source);
    payload.machineTypeId = std::move(type);
    payload.processName = process;
    return payload;
}

MachineStatusAssignableProcess assignmentProcess(const QString& taskId, qint64 index) {
    MachineStatusAssignableProcess process;
    if (!taskId.isEmpty())
        process.task.id = taskId;
    process.processIndex = index;
    return process;
}

}  // namespace

TEST(MachineStatusTaskAssignmentTest, AcceptanceRule) {
    const auto plain = assignmentPayload(u"T7"_qs, std::nullopt, u"mt1"_qs);
    struct Case {
        const char* name;
        MachineStatusTaskDragPayload payload;
        MachineVo machine;
        bool accepted;
    };
    const Case cases[] = {
        {"same type, healthy", plain, assignmentMachine(u"m1"_qs, u"mt1"_qs), true},
        {"warning takes tasks", plain, assignmentMachine(u"m1"_qs, u"mt1"_qs, u"warning"_qs), true},
        {"abnormal takes tasks", plain, assignmentMachine(u"m1"_qs, u"mt1"_qs, u"abnormal"_qs), true},
        {"machine without id", plain, assignmentMachine({}, u"mt1"_qs), false},
        {"payload without task", assignmentPayload({}, std::nullopt, u"mt1"_qs),
         assignmentMachine(u"m1"_qs, u"mt1"_qs), false},
        {"its own machine", assignmentPayload(u"T7"_qs, u"m1"_qs, u"mt1"_qs),
         assignmentMachine(u"m1"_qs, u"mt1"_qs), false},
        {"from another machine", assignmentPayload(u"T7"_qs, u"m2"_qs, u"mt1"_qs),
         assignmentMachine(u"m1"_qs, u"mt1"_qs), true},
        {"process without type", assignmentPayload(u"T7"_qs, std::nullopt, u""_qs),
         assignmentMachine(u"m1"_qs, u"mt1"_qs), false},
        {"machine without type", plain, assignmentMachine(u"m1"_qs, {}), false},
        {"other type", plain, assignmentMachine(u"m1"_qs, u"mt2"_qs), false},
        {"fault", plain, assignmentMachine(u"m1"_qs, u"mt1"_qs, u"fault"_qs), false},
        {"maintaining", plain, assignmentMachine(u"m1"_qs, u"mt1"_qs, u"maintaining"_qs), false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(machineStatusCanAcceptTask(k.payload, k.machine), k.accepted) << k.name;
}

TEST(MachineStatusTaskAssignmentTest, DropQuestionTexts) {
    struct Case {
        MachineStatusTaskDragPayload payload;
        std::optional<QString> serial;
        MachineVo machine;
        QString title;
        QString content;
    };
    const Case cases[] = {
        {assignmentPayload(u"T7"_qs, std::nullopt, u"mt1"_qs, u"车削"_qs), u"T7"_qs,
         assignmentMachine(u"m1"_qs, u"mt1"_qs, u"normal"_qs, u"A1"_qs), u"确认指派设备"_qs,
         u"确定将派工单“T7”的“车削”工序指派到设备“A1”吗？"_qs},
        {assignmentPayload(u"T7"_qs, u"m2"_qs, u"mt1"_qs, u"  "_qs), u"  "_qs,
         assignmentMachine(u"m1"_qs, u"mt1"_qs, u"normal"_qs, u" "_qs), u"确认改派设备"_qs,
         u"确定将该派工单的当前工序改派到目标设备吗？"_qs},
        {assignmentPayload(u"T7"_qs, u""_qs, u"mt1"_qs, u" 铣 "_qs), std::nullopt,
         assignmentMachine(u"m1"_qs, u"mt1"_qs, u"normal"_qs, u" B2 "_qs), u"确认指派设备"_qs,
         u"确定将该派工单的“铣”工序指派到设备“B2”吗？"_qs},
    };
    for (const Case& k : cases) {
        const MachineStatusTaskDropQuestion q = machineStatusTaskDropQuestion(k.payload, k.serial, k.machine);
        EXPECT_EQ(q.title, k.title);
        EXPECT_EQ(q.content, k.content);
    }
}

TEST(MachineStatusTaskAssignmentTest, ReassignmentQueue) {
    MachineStatusReassignmentQueue queue;
    const MachineVo a1 = assignmentMachine(u"a1"_qs, u"mt1"_qs, u"normal"_qs, u"A1"_qs);
    const MachineVo a2 = assignmentMachine(u"a2"_qs, u"mt1"_qs);
    EXPECT_TRUE(queue.queue(a1, assignmentProcess(u"T7"_qs, 0)));
    EXPECT_FALSE(queue.queue(a1, assignmentProcess(u"T7"_qs, 0)));  // once per machine, task, process
    EXPECT_TRUE(queue.queue(a2, assignmentProcess(u"T7"_qs, 0)));   // the same task from another machine
    EXPECT_TRUE(queue.queue(a1, assignmentProcess(u"T7"_qs, 1)));
    EXPECT_FALSE(queue.queue(a1, assignmentProcess({}, 0)));
    EXPECT_FALSE(queue.queue(assignmentMachine({}, u"mt1"_qs), assignmentProcess(u"T8"_qs, 0)));
    ASSERT_EQ(queue.entries().size(), 3u);
    EXPECT_EQ(queue.entries()[0].machineName, u"A1"_qs);
    EXPECT_EQ(queue.entries()[1].machineName, u"a2"_qs);  // no name: the id
    EXPECT_EQ(queue.pendingProcessKeysFor(u"a1"_qs), (QSet<QString>{u"T7:0"_qs, u"T7:1"_qs}));
    EXPECT_EQ(queue.pendingProcessKeysFor(u"a2"_qs), QSet<QString>{u"T7:0"_qs});

    // A drop from the unassigned strip removes nothing; one from a1 removes only a1's entry.
    EXPECT_FALSE(queue.remove(assignmentPayload(u"T7"_qs, std::nullopt, u"mt1"_qs)));
    MachineStatusTaskDragPayload fromA1 = assignmentPayload(u"T7"_qs, u"a1"_qs, u"mt1"_qs);
    fromA1.processIndex = 1;
    EXPECT_TRUE(queue.remove(fromA1));
    EXPECT_EQ(queue.pendingProcessKeysFor(u"a1"_qs), QSet<QString>{u"T7:0"_qs});
    EXPECT_TRUE(queue.clear());
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_FALSE(queue.clear());
}
