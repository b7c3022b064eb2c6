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
