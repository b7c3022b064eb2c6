#include "model/machine_status/machine_status_load_calculator.h"

#include <gtest/gtest.h>

namespace {

TaskVo loadCalculatorTask(const char* id, const char* real, const char* number, const char* finished) {
    TaskVo task;
    if (id)
        task.id = QString::fromUtf8(id);
    if (real)
        task.realAmount = Decimal::parse(QString::fromUtf8(real));
    if (number)
        task.number = Decimal::parse(QString::fromUtf8(number));
    if (finished)
        task.finishAmount = Decimal::parse(QString::fromUtf8(finished));
    return task;
}

TEST(MachineStatusLoadCalculator, CountsPlannedAndRemainingQuantities) {
    const std::vector<TaskVo> tasks{
        loadCalculatorTask("t1", "10", "99", "4"),               // planned 10 (realAmount wins), 6 open
        loadCalculatorTask("t2", nullptr, "5", nullptr),         // planned 5 from "number", all open
        loadCalculatorTask("t3", "3", nullptr, "5"),             // overproduced: nothing open
        loadCalculatorTask(nullptr, nullptr, nullptr, nullptr),  // nothing planned
    };
    const MachineTaskLoadVo load = MachineStatusLoadCalculator::calculate(QStringLiteral("M1"), tasks);
    EXPECT_EQ(load.machineId, QStringLiteral("M1"));
    EXPECT_EQ(load.taskCount, 4);
    EXPECT_EQ(load.totalAmount, Decimal(18));
    EXPECT_EQ(load.remainingAmount, Decimal(11));
    EXPECT_DOUBLE_EQ(load.loadRate, 11.0 / 18.0);
}

TEST(MachineStatusLoadCalculator, RepeatedIdsCountOnceButTasksWithoutIdAllCount) {
    const std::vector<TaskVo> tasks{loadCalculatorTask("t1", "10", nullptr, nullptr),
                                    loadCalculatorTask("t1", "50", nullptr, nullptr),
                                    loadCalculatorTask(nullptr, "1", nullptr, nullptr),
                                    loadCalculatorTask(nullptr, "1", nullptr, nullptr)};
    const MachineTaskLoadVo load = MachineStatusLoadCalculator::calculate(QStringLiteral("M1"), tasks);
    ASSERT_EQ(load.tasks.size(), 3u);
    EXPECT_EQ(load.tasks[0].realAmount, Decimal(10));
    EXPECT_EQ(load.taskCount, 3);
    EXPECT_EQ(load.totalAmount, Decimal(12));
    EXPECT_DOUBLE_EQ(load.loadRate, 1.0);
}

TEST(MachineStatusLoadCalculator, RateIsZeroWithoutPlanAndClampedToOne) {
    EXPECT_EQ(MachineStatusLoadCalculator::calculate(QStringLiteral("M"), {}).loadRate, 0);
    const MachineTaskLoadVo negative = MachineStatusLoadCalculator::calculate(
        QStringLiteral("M"),
        {loadCalculatorTask("a", "-4", nullptr, nullptr), loadCalculatorTask("b", "2", nullptr, nullptr)});
    EXPECT_EQ(negative.totalAmount, Decimal(-2));
    EXPECT_EQ(negative.remainingAmount, Decimal(2));
    EXPECT_EQ(negative.loadRate, 0);
    const MachineTaskLoadVo empty = MachineTaskLoadVo::empty(QStringLiteral("M9"));
    EXPECT_EQ(empty.machineId, QStringLiteral("M9"));
    EXPECT_TRUE(empty.tasks.empty());
    EXPECT_EQ(empty.taskCount, 0);
    EXPECT_TRUE(empty.totalAmount.isZero() && empty.remainingAmount.isZero());
}

}  // namespace
