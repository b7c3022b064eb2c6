#include "components/common/machine_status/machine_status_task_summary.h"
#include "fake_clock.h"
#include "model/biz/stock_vo.h"
#include "utils/iso_date_time.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

const QDateTime taskSummaryNow(QDate(2026, 3, 10), QTime(12, 0, 0));

IsoDateTime taskSummaryAt(qint64 secondsFromNow) {
    return IsoDateTime::fromDateTime(taskSummaryNow.addSecs(secondsFromNow));
}

TaskVo taskSummaryTask(const QString& id, std::optional<qint64> dueIn) {
    TaskVo task;
    task.id = id;
    if (dueIn)
        task.planTime = taskSummaryAt(*dueIn);
    return task;
}

TaskProcessVo taskSummaryProcess(std::optional<QString> name,
                                 std::optional<QString> machineTypeId = std::nullopt) {
    TaskProcessVo process;
    process.processName = std::move(name);
    process.machineTypeId = std::move(machineTypeId);
    return process;
}

}  // namespace

TEST(MachineStatusTaskSummaryTest, RiskAtTheBoundaries) {
    struct Case {
        const char* name;
        TaskVo task;
        MachineStatusTaskRisk risk;
        QString label;
    };
    TaskVo finishedByStatus = taskSummaryTask(u"e"_qs, -100);
    finishedByStatus.sts = u"E"_qs;
    TaskVo finishedByTime = taskSummaryTask(u"f"_qs, std::nullopt);
    finishedByTime.finishTime = IsoDateTime(2026, 3, 9, 8, 5);
    const std::vector<Case> cases = {
        {"due now", taskSummaryTask(u"a"_qs, 0), MachineStatusTaskRisk::soonDue, u"剩余"_qs},
        {"due in 72 h", taskSummaryTask(u"b"_qs, 259200), MachineStatusTaskRisk::soonDue, u"剩余"_qs},
        {"due in 72 h 1 s", taskSummaryTask(u"c"_qs, 259201), MachineStatusTaskRisk::normal, u"剩余"_qs},
        {"due a second ago", taskSummaryTask(u"d"_qs, -1), MachineStatusTaskRisk::overdue, u"已超时"_qs},
        {"no plan time", taskSummaryTask(u"n"_qs, std::nullopt), MachineStatusTaskRisk::normal, u"剩余"_qs},
        {"status E", finishedByStatus, MachineStatusTaskRisk::finished, u"已完成"_qs},
        {"finish time", finishedByTime, MachineStatusTaskRisk::finished, u"已完成"_qs},
    };
    for (const Case& c : cases) {
        const auto summaries = MachineStatusTaskSummaryBuilder::build({c.task}, taskSummaryNow);
        ASSERT_EQ(summaries.size(), 1u);
        EXPECT_EQ(summaries[0].risk, c.risk) << c.name;
        EXPECT_EQ(summaries[0].remainingLabel, c.label) << c.name;
    }
    EXPECT_EQ(MachineStatusTaskSummaryBuilder::build({finishedByStatus}, taskSummaryNow)[0].remainingText,
              u"-");
    EXPECT_EQ(MachineStatusTaskSummaryBuilder::build({finishedByTime}, taskSummaryNow)[0].remainingText,
              u"2026-03-09 08:05");
    EXPECT_EQ(
        MachineStatusTaskSummaryBuilder::build({taskSummaryTask(u"n"_qs, std::nullopt)}, taskSummaryNow)[0]
            .remainingText,
        u"未指定");
    // Overdue tasks show how long ago they fell due.
    EXPECT_EQ(
        MachineStatusTaskSummaryBuilder::build({taskSummaryTask(u"o"_qs, -(26 * 3600))}, taskSummaryNow)[0]
            .remainingText,
        u"1天2小时");
}

TEST(MachineStatusTaskSummaryTest, SortsByRiskThenPlanTimeWithoutPlanTimeLast) {
    TaskVo done = taskSummaryTask(u"done"_qs, -50);
    done.sts = u"F"_qs;
    const std::vector<TaskVo> tasks = {
        done,
        taskSummaryTask(u"late2"_qs, -10),
        taskSummaryTask(u"normalNoPlan"_qs, std::nullopt),
        taskSummaryTask(u"late1"_qs, -100),
        taskSummaryTask(u"normal"_qs, 900000),
        taskSummaryTask(u"soon"_qs, 100),
    };
    QStringList order;
    const auto summaries = MachineStatusTaskSummaryBuilder::build(tasks, taskSummaryNow);
    for (const auto& s : summaries)
        order.append(*s.task.id);
    EXPECT_EQ(order, (QStringList{u"late1"_qs, u"late2"_qs, u"soon"_qs, u"normal"_qs, u"normalNoPlan"_qs,
                                  u"done"_qs}));
    const auto stats = MachineStatusTaskSummaryBuilder::statsOf(summaries);
    EXPECT_EQ(stats.total, 6);
    EXPECT_EQ(stats.overdue, 2);
    EXPECT_EQ(stats.soonDue, 1);

    FakeClock clock(taskSummaryNow);
    EXPECT_EQ(MachineStatusTaskSummaryBuilder::build(tasks, clock).front().task.id, u"late1");
}

TEST(MachineStatusTaskSummaryTest, Texts) {
    TaskVo noName = taskSummaryTask(u"id1"_qs, std::nullopt);
    noName.code = u"C1"_qs;
    noName.stockNode = std::make_shared<StockVo>();
    const auto a = MachineStatusTaskSummaryBuilder::build({noName}, taskSummaryNow)[0];
    EXPECT_EQ(a.productText, u"");  // a stock node without name: empty, not the code
    EXPECT_EQ(a.amountText, u"0 / 0");
    EXPECT_EQ(a.elapsedText, u"-");

    TaskVo coded = taskSummaryTask(u"id2"_qs, std::nullopt);
    coded.code = u"C2"_qs;
    coded.finishAmount = Decimal::parse(u"12.5");
    coded.realAmount = Decimal(20);
    coded.number = Decimal(99);
    coded.plannedStartTime = taskSummaryAt(-(2 * 86400 + 3 * 3600));
    coded.processList =
        std::vector<TaskProcessVo>{taskSummaryProcess(u""_qs), taskSummaryProcess(u"车削"_qs)};
    const auto b = MachineStatusTaskSummaryBuilder::build({coded}, taskSummaryNow)[0];
    EXPECT_EQ(b.productText, u"C2");
    EXPECT_EQ(b.amountText, u"12.5 / 20");
    EXPECT_EQ(b.elapsedText, u"2天3小时");
    EXPECT_EQ(b.nodeNameText, u"车削");

    TaskVo grouped = taskSummaryTask(u"id3"_qs, std::nullopt);
    grouped.groupNo = 3;
    grouped.processList =
        std::vector<TaskProcessVo>{taskSummaryProcess(u"A"_qs), taskSummaryProcess(std::nullopt)};
    grouped.createDate = u"2026-03-10 10:00:00"_qs;
    const auto c = MachineStatusTaskSummaryBuilder::build({grouped}, taskSummaryNow)[0];
    EXPECT_EQ(c.nodeNameText, u"工序组3 · A / 工序");
    EXPECT_EQ(c.elapsedText, u"2小时");
    TaskVo emptyGroup = grouped;
    emptyGroup.processList.reset();
    EXPECT_EQ(MachineStatusTaskSummaryBuilder::processTextOf(emptyGroup), u"工序组3 · ");

    TaskVo bare;
    EXPECT_EQ(MachineStatusTaskSummaryBuilder::build({bare}, taskSummaryNow)[0].nodeNameText, u"-");
    EXPECT_EQ(MachineStatusTaskSummaryBuilder::build({bare}, taskSummaryNow)[0].productText, u"-");
    bare.nodeId = u"N9"_qs;
    EXPECT_EQ(MachineStatusTaskSummaryBuilder::build({bare}, taskSummaryNow)[0].nodeNameText, u"N9");
}

TEST(MachineStatusTaskSummaryTest, DragPayloads) {
    MachineStatusAssignableProcess process;
    process.task = taskSummaryTask(u"t"_qs, std::nullopt);
    process.task.nodeId = u"N1"_qs;
    process.process = taskSummaryProcess(u"  "_qs, u"  "_qs);
    process.processIndex = 2;
    const auto unassigned = MachineStatusTaskDragPayload::unassigned(process, u"t"_qs);
    EXPECT_FALSE(unassigned.isAssignedTask());
    EXPECT_FALSE(unassigned.machineTypeId.has_value());
    EXPECT_EQ(unassigned.processName, u"N1");
    EXPECT_EQ(unassigned.processIndex, 2);
    process.process = taskSummaryProcess(u"铣"_qs, u" mt "_qs);
    const auto assigned = MachineStatusTaskDragPayload::assigned(process, u"m1"_qs, u"t"_qs);
    EXPECT_TRUE(assigned.isAssignedTask());
    EXPECT_EQ(assigned.machineTypeId, u" mt ");  // untrimmed
    EXPECT_EQ(assigned.processName, u"铣");
    EXPECT_FALSE(MachineStatusTaskDragPayload::assigned(process, u""_qs, u"t"_qs).isAssignedTask());

    const auto tag = [](std::optional<QString> id, std::optional<QString> shelf) {
        BizTagVo t;
        t.id = std::move(id);
        t.shelfId = std::move(shelf);
        return t;
    };
    MachineStatusShelfTagDragPayload payload{
        {tag(u" t1"_qs, u"s1"_qs), tag(u"t1 "_qs, u" s1 "_qs), tag(u" "_qs, u"s2"_qs)}};
    EXPECT_EQ(payload.tagIds(), (QStringList{u"t1"_qs, u"t1"_qs}));
    EXPECT_FALSE(payload.canMoveToShelf(u"  "_qs));
    EXPECT_FALSE(payload.canMoveToShelf(u"s1"_qs));  // every tag with an id is already there
    EXPECT_TRUE(payload.canMoveToShelf(u"s2"_qs));   // the tag without id does not count
    MachineStatusShelfTagDragPayload loose{{tag(u"t9"_qs, std::nullopt)}};
    EXPECT_TRUE(loose.canMoveToShelf(u"s1"_qs));
}
