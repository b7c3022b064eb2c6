#include "dispatch_test_support.h"

#include "dao/calendar/calendar_dao.h"
#include "dao/dispatch/dispatch_resource_warning_dao.h"
#include "dao/dispatch/external_cycle_dao.h"
#include "dao/dispatch/schedule_release_dao.h"
#include "dao/dispatch/task_schedule_change_log_dao.h"
#include "dao/dispatch/task_setup_execution_dao.h"
#include "demo_dispatch_routes.h"
#include "model/calendar/calendar_validation.h"

namespace {

class DemoDispatchRoutesTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        installDemoDispatchRoutes(server);
    }
};

}  // namespace

TEST_F(DemoDispatchRoutesTest, ServesWarningsExecutionsAndChangeLogsOfTheDemoTasks) {
    DispatchResourceWarningDao warnings(*dio, [](const QString&) {});
    const auto result = awaitTask(warnings.warnings(
        {QStringLiteral("t-turn-01"), QStringLiteral("t-turn-02"), QStringLiteral("t-other")}));
    ASSERT_EQ(result.tasks->size(), 3u);
    EXPECT_EQ(result.tasks->at(0).resources->at(0).issues->at(0).code, QStringLiteral("MACHINE_FAULT"));
    EXPECT_EQ(result.tasks->at(1).resources->at(0).calendarCoverage, QStringLiteral("partial"));

    EXPECT_EQ(awaitTask(TaskSetupExecutionDao::list(QStringLiteral("t-turn-01"))).size(), 1u);
    EXPECT_EQ(awaitTask(TaskSetupExecutionDao::list(QStringLiteral("t-turn-01"), true)).size(), 2u);
    EXPECT_TRUE(awaitTask(TaskSetupExecutionDao::list(QStringLiteral("t-turn-02"))).empty());
    EXPECT_TRUE(awaitTask(TaskSetupExecutionDao::save(TaskSetupExecutionVo())).success);
    EXPECT_EQ(awaitTask(TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(QStringLiteral("t-turn-01")))
                  .at(0)
                  .newValue,
              QStringList{QStringLiteral("M1")});
}

TEST_F(DemoDispatchRoutesTest, KeepsCalendarWritesWithTheirRevisionsAndRequestKeys) {
    CalendarDao dao(*dio, [](const QString&) {});
    const CalendarVo loaded = awaitTask(dao.load(QStringLiteral("cal-2shift")));
    EXPECT_NO_THROW(CalendarValidation::templateVo(loaded));
    EXPECT_EQ(awaitTask(dao.binding(QStringLiteral("MACHINE_DEFAULT"), std::nullopt)).segments->size(), 1u);
    EXPECT_EQ(awaitTask(dao.exceptionById(QStringLiteral("ex-1")))->kind, QStringLiteral("MAINTENANCE"));
    EXPECT_EQ(awaitTask(dao.availability(CalendarQueryVo())).resources->size(), 1u);

    CalendarVo fresh = loaded;
    fresh.id.reset();
    fresh.revision.reset();
    fresh.requestKey = QStringLiteral("a3f5c1d2-1111-4222-8333-944455556666");
    EXPECT_FALSE(awaitTask(dao.templateByRequest(*fresh.requestKey)));
    const CalendarVo stored = awaitTask(dao.save(fresh));
    EXPECT_EQ(stored.revision, 1);
    EXPECT_EQ(awaitTask(dao.templateByRequest(*fresh.requestKey))->id, stored.id);

    CalendarVo stale = stored;
    stale.expectedRevision = 0;
    EXPECT_TRUE(dispatchFailureAs<CalendarRejected>(dispatchFailureOf(dao.save(stale))));
    const CalendarVo disabled = awaitTask(dao.setEnabled(stored, false));
    EXPECT_EQ(disabled.sts, QStringLiteral("N"));
    EXPECT_EQ(disabled.revision, 2);
}

TEST_F(DemoDispatchRoutesTest, ServesTheDemoRunReleasesAndExternalCycles) {
    ScheduleReleaseDao releases;
    EXPECT_EQ(awaitTask(releases.stages({})).total, 2);
    EXPECT_EQ(awaitTask(releases.stage(QStringLiteral("rs-2"))).lifecycle, QStringLiteral("IN_PROGRESS"));
    EXPECT_EQ(awaitTask(releases.context(ScheduleReleaseSourceVo())).plannedShare->quantity, 30);
    const auto summary = awaitTask(releases.summary(QStringLiteral("run-demo")));
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_TRUE(awaitTask(releases.receipt(*summary[0].requestKey)));
    EXPECT_FALSE(awaitTask(releases.receipt(QStringLiteral("unknown"))));

    const auto contexts =
        awaitTask(ExternalCycleDao::context({{QStringLiteral("n-outsource"), std::nullopt, std::nullopt}}));
    EXPECT_EQ(contexts.at(0).status, QStringLiteral("UNIQUE"));
    const ExternalCycleVo saved = awaitTask(ExternalCycleDao::save(
        QStringLiteral("172800"), 1, QStringLiteral("xc-1"), QStringLiteral("n-outsource"),
        QStringLiteral("sup-heat"), QStringLiteral("OUTSOURCE")));
    EXPECT_EQ(saved.revision, 2);
    EXPECT_EQ(saved.durationSeconds, QStringLiteral("172800"));
    awaitTask(ExternalCycleDao::remove(saved));
    EXPECT_EQ(awaitTask(ExternalCycleDao::list(QStringLiteral("n-outsource"), 0)).total, 0);
    EXPECT_TRUE(dispatchFailureAs<StateError>(dispatchFailureOf(ExternalCycleDao::remove(saved))));
}

TEST_F(DemoDispatchRoutesTest, TheDemoRegisterAnswersThePartyAskedForPagesAndGuardsRevisions) {
    const auto asked = awaitTask(ExternalCycleDao::context(
        {{QStringLiteral("n-steel"), QStringLiteral("PURCHASE"), QStringLiteral("T1xSu01")}}));
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(asked[0].selected);
    EXPECT_EQ(asked[0].selected->durationSeconds, QStringLiteral("259200"));
    EXPECT_FALSE(asked[0].unique);
    const auto cast = awaitTask(ExternalCycleDao::context({{QStringLiteral("n-fl-cast"), std::nullopt, std::nullopt}}));
    ASSERT_TRUE(cast.at(0).unique);
    EXPECT_EQ(cast.at(0).unique->traderId, QStringLiteral("T1xPa01"));

    const CommonPage page = awaitTask(ExternalCycleDao::list(QStringLiteral("n-steel"), 1, 1));
    EXPECT_EQ(page.total, 2);
    ASSERT_EQ(page.dataList->size(), 1u);
    EXPECT_EQ(ExternalCycleVo::fromJson(JsonValue(page.dataList->front())).id, QStringLiteral("xc-2"));

    // An unknown cycle is stored as null; a stale revision removes nothing.
    const ExternalCycleVo unknown = awaitTask(ExternalCycleDao::save(std::nullopt, 3, QStringLiteral("xc-3"),
                                                                     QStringLiteral("n-steel"), QString(), QString()));
    EXPECT_FALSE(unknown.durationSeconds);
    ExternalCycleVo stale = unknown;
    stale.revision = 3;
    EXPECT_TRUE(dispatchFailureAs<StateError>(dispatchFailureOf(ExternalCycleDao::remove(stale))));
    EXPECT_EQ(awaitTask(ExternalCycleDao::list(QStringLiteral("n-steel"), 0)).total, 2);
    awaitTask(ExternalCycleDao::remove(unknown));
    EXPECT_EQ(awaitTask(ExternalCycleDao::list(QStringLiteral("n-steel"), 0)).total, 1);
}

// Writes of the demo run: a release is stored once per request key and reads back through
// the summary and the receipt; a stage is maintained under its revision and stays ended.
TEST_F(DemoDispatchRoutesTest, StoresReleasesOncePerKeyAndMaintainsStagesUnderTheirRevision) {
    ScheduleReleaseDao releases;
    ScheduleReleaseRequestVo share;
    share.requestKey = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    share.source = awaitTask(releases.context(ScheduleReleaseSourceVo())).source;
    share.changes = ScheduleReleaseChangesVo{QStringLiteral("e-demo-0002"), QStringLiteral("M2"),
                                             std::nullopt, std::nullopt};
    const ScheduleReleaseViewVo stored = awaitTask(releases.save(share));
    EXPECT_EQ(stored.task->assignedMachineId, QStringLiteral("M2"));
    EXPECT_EQ(stored.task->number, Decimal::parse(QStringLiteral("30")));
    EXPECT_EQ(awaitTask(releases.save(share)), stored);  // a resent key releases nothing new
    EXPECT_EQ(awaitTask(releases.summary(QStringLiteral("run-demo"))).size(), 2u);
    EXPECT_EQ(awaitTask(releases.receipt(*share.requestKey)), stored);

    ScheduleReleaseRequestVo phases = share;
    phases.requestKey = QStringLiteral("b5bb9d8014a0f9b1d61e21e796d78dccdf1352f23cd32812f4850b878ae4944c");
    phases.source->taskId = QStringLiteral("t-turn-01");
    EXPECT_EQ(awaitTask(releases.save(phases)).task->id, QStringLiteral("t-turn-01"));

    ScheduleReleaseStageUpdateVo update;
    update.id = QStringLiteral("rs-2");
    update.planTime = QStringLiteral("2025-05-07 17:00:00");
    update.revision = 1;
    const ScheduleReleaseStageVo moved = awaitTask(releases.maintain(update));
    EXPECT_EQ(moved.planTime, update.planTime);
    EXPECT_EQ(moved.revision, 2);

    const auto refusal = [&](ScheduleReleaseStageUpdateVo sent) {
        return dispatchFailureAs<ScheduleReleaseFailure>(
            dispatchFailureOf(releases.maintain(std::move(sent))));
    };
    const auto stale = refusal(update);  // revision 1 is gone
    ASSERT_TRUE(stale);
    EXPECT_TRUE(stale->notWritten());
    update.revision = 2;
    update.end = true;
    EXPECT_EQ(awaitTask(releases.maintain(update)).lifecycle, QStringLiteral("ENDED"));
    update.revision = 3;
    const auto ended = refusal(update);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->notWritten());
    EXPECT_EQ(awaitTask(releases.stage(QStringLiteral("rs-2"))).revision, 3);
}
