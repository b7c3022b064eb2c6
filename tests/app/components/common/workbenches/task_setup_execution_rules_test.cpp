#include "components/common/workbenches/task_setup_execution_rules.h"

#include "model/biz/task_vo.h"
#include "model/release/schedule_release_vo.h"

#include <gtest/gtest.h>

TEST(TaskSetupExecutionRulesTest, CompletionTimeMustBeAPastPlainIsoTime) {
    const QDateTime now(QDate(2026, 12, 18), QTime(10, 0));
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"", true},
        {"   ", true},
        {"2026-11-04T18:00:00", true},
        {" 2026-11-04T18:00:00 ", true},
        {"2026-11-04T18:00:00.5", true},
        {"2026-11-04T18:00:00.123456", true},
        {"2026-12-18T10:00:00", true},
        {"2026-11-04T18:00:00.1234567", false},
        {"2026-11-04 18:00:00", false},
        {"2026-11-04T18:00", false},
        {"2026-02-30T08:00:00", false},
        {"2026-12-18T11:00:00", false},
        {"2026-11-04T18:00:00Z", false},
        {"2026-11-04T18:00:00+08:00", false},
        {"2026-11-04T18:00:00\n", true},  // trimmed first
        {"2026-11-04T25:00:00", false},
    };
    for (const Case& c : cases) {
        const task_setup::CompletedAt got = task_setup::checkCompletedAt(QString::fromUtf8(c.text), now);
        EXPECT_EQ(got.accepted, c.accepted) << c.text;
    }
    const task_setup::CompletedAt empty = task_setup::checkCompletedAt(QString(), now);
    EXPECT_FALSE(empty.value.has_value());
    const task_setup::CompletedAt fraction = task_setup::checkCompletedAt(QStringLiteral("2026-11-04T18:00:00.25"), now);
    ASSERT_TRUE(fraction.value);
    EXPECT_EQ(fraction.value->millisecond(), 250);
}

TEST(TaskSetupExecutionRulesTest, ButtonsFollowTheStagePhaseAndLifecycle) {
    const auto stage = [](const char* phase, const char* lifecycle) {
        ScheduleReleaseStageVo s;
        s.id = QStringLiteral("s1");
        s.phase = QString::fromLatin1(phase);
        s.lifecycle = QString::fromLatin1(lifecycle);
        return s;
    };
    struct Case {
        const char* phase;
        const char* lifecycle;
        bool offersNew;
        bool offersRelease;
    };
    const Case cases[] = {
        {"PREPARE", "DISPATCHED", true, false},
        {"PREPARE", "COMPLETION_VOIDED", true, false},
        {"PREPARE", "IN_PROGRESS", false, false},
        {"PREPARE", "COMPLETED", false, false},
        {"DISMANTLE", "IN_PROGRESS", false, true},
        {"TOOL_RELEASE", "DISPATCHED", false, true},
        {"TOOL_RELEASE", "ENDED", false, false},
        {"PROCESSING", "DISPATCHED", false, false},
    };
    TaskSetupExecutionVo preparation;
    preparation.kind = QString::fromLatin1(task_setup::kPreparation);
    for (const Case& c : cases) {
        const ScheduleReleaseStageVo s = stage(c.phase, c.lifecycle);
        EXPECT_EQ(task_setup::offersNew(true, &s), c.offersNew) << c.phase << " " << c.lifecycle;
        EXPECT_EQ(task_setup::offersRelease(true, preparation, &s), c.offersRelease) << c.phase << " " << c.lifecycle;
        EXPECT_FALSE(task_setup::offersNew(false, &s));
        EXPECT_FALSE(task_setup::offersRelease(false, preparation, &s));
    }
    // Without a stage: always, with the right; never a release of a voided fact or of a release.
    EXPECT_TRUE(task_setup::offersNew(true, nullptr));
    EXPECT_TRUE(task_setup::offersRelease(true, preparation, nullptr));
    TaskSetupExecutionVo voided = preparation;
    voided.voided = true;
    EXPECT_FALSE(task_setup::offersRelease(true, voided, nullptr));
    TaskSetupExecutionVo release;
    release.kind = QString::fromLatin1(task_setup::kRelease);
    EXPECT_FALSE(task_setup::offersRelease(true, release, nullptr));
}

TEST(TaskSetupExecutionRulesTest, NewFactsTakeTheTaskAndStage) {
    TaskVo task;
    task.id = QStringLiteral("t1");
    task.assignedMachineId = QStringLiteral("m1");
    ScheduleReleaseStageVo stage;
    stage.id = QStringLiteral("s1");
    stage.employeeId = QStringLiteral("e1");
    // An unknown assignment stays unknown; an explicitly empty one is an empty list.
    TaskSetupExecutionVo unknown = task_setup::newPreparation(task, nullptr);
    EXPECT_FALSE(unknown.preparedToolingIds.has_value());
    EXPECT_FALSE(unknown.releaseStageId.has_value());
    EXPECT_EQ(unknown.machineId, QStringLiteral("m1"));
    EXPECT_EQ(unknown.kind, QStringLiteral("PREPARATION_COMPLETED"));
    EXPECT_EQ(unknown.voided, false);
    task.assignedToolingKnown = true;
    task.assignedToolingIds = QStringList();
    EXPECT_EQ(task_setup::newPreparation(task, &stage).preparedToolingIds, QStringList());
    task.assignedToolingIds = QStringList{QStringLiteral("T1")};
    const TaskSetupExecutionVo bound = task_setup::newPreparation(task, &stage);
    EXPECT_EQ(bound.preparedToolingIds, QStringList{QStringLiteral("T1")});
    EXPECT_EQ(bound.releaseStageId, QStringLiteral("s1"));
    EXPECT_EQ(bound.phaseEmployeeId, QStringLiteral("e1"));

    // A release refers to its preparation by execution id, else id, and offers what it retains.
    TaskSetupExecutionVo preparation;
    preparation.id = QStringLiteral("v2");
    preparation.executionId = QStringLiteral("x1");
    preparation.kind = QString::fromLatin1(task_setup::kPreparation);
    preparation.retainedToolingIds = QStringList{QStringLiteral("T1"), QStringLiteral("T2")};
    TaskSetupExecutionVo other = preparation;
    other.executionId = QStringLiteral("x9");
    other.retainedToolingIds = QStringList{QStringLiteral("T9")};
    TaskSetupExecutionVo release = task_setup::newRelease(QStringLiteral("t1"), preparation, nullptr);
    EXPECT_EQ(release.preparationId, QStringLiteral("x1"));
    EXPECT_EQ(release.releasedToolingIds, QStringList());
    release.releasedToolingIds = QStringList{QStringLiteral("T3")};
    EXPECT_EQ(task_setup::releaseChoices(release, {other, preparation}),
              (QStringList{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")}));
    preparation.executionId.reset();
    EXPECT_EQ(task_setup::newRelease(QStringLiteral("t1"), preparation, nullptr).preparationId, QStringLiteral("v2"));
    EXPECT_EQ(task_setup::editHeading(release), QStringLiteral("登记解除保留"));
    release.id = QStringLiteral("r1");
    EXPECT_EQ(task_setup::editHeading(release), QStringLiteral("纠正解除保留"));
}
