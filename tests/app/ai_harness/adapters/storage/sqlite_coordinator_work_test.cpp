#include "ai_harness/adapters/storage/sqlite_work_repository.h"
#include "ai_harness/core/coordinator_schedule.h"
#include "ai_harness/core/coordinator_wake_schedule.h"
#include "utils/errors.h"

#include "agent_store_test_support.h"
#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

// The partition's coordinator work: switched on once with its work, then only toggled; its
// wake schedules, which no other work may own.

namespace {

const QDateTime kCoordinatorFirstOn = QDateTime(QDate(2026, 3, 3), QTime(7, 30), Qt::UTC);

class SqliteCoordinatorWorkTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _path = _dir.filePath(QStringLiteral("ai-harness.sqlite"));
        _repository = awaitTask(SqliteWorkRepository::openApplicationPartition(_path, "u", "t", &_clock));
        _raw = std::make_unique<AgentStoreRawFile>(_path);
    }
    void TearDown() override {
        _raw.reset();
        awaitTask(_repository->close());
    }

    std::optional<CoordinatorWorkState> set(bool enabled, const QDateTime& at,
                                            std::function<void()> guard = {}) {
        const auto factory = [this] {
            ++_made;
            return WorkAggregate::create(QStringLiteral("coord-%1").arg(_made), QStringLiteral("看护工厂"));
        };
        return awaitTask(_repository->setCoordinatorWorkEnabled(factory, enabled, at, std::move(guard)));
    }
    static CoordinatorWakeSchedule schedule(const QString& id, qint64 revision, const QDateTime& due) {
        CoordinatorWakeSchedule s;
        s.scheduleId = id;
        s.revision = revision;
        s.cadence = CoordinatorScheduleCadence::interval;
        s.startsAt = kCoordinatorFirstOn;
        s.nextDueAt = due;
        s.intervalMinutes = 90;
        s.topic = QStringLiteral("设备巡检");
        s.reason = QStringLiteral("每班检查");
        return s;
    }
    bool save(bool reschedule, const CoordinatorWakeSchedule& s,
              const QString& workId = QStringLiteral("coord-1"), std::function<void()> guard = {}) {
        return awaitTask(_repository->saveCoordinatorSchedule(reschedule, s, std::move(guard), workId));
    }
    QStringList scheduleIds() {
        QStringList ids;
        for (const CoordinatorWakeSchedule& s : awaitTask(_repository->loadCoordinatorSchedules("coord-1")))
            ids << s.scheduleId;
        return ids;
    }

protected:
    QTemporaryDir _dir;
    QString _path;
    FakeClock _clock{kCoordinatorFirstOn};
    std::unique_ptr<SqliteWorkRepository> _repository;
    std::unique_ptr<AgentStoreRawFile> _raw;
    int _made = 0;
};

TEST_F(SqliteCoordinatorWorkTest, SwitchingOnOnceMakesTheWorkThenOnlyTogglesIt) {
    EXPECT_FALSE(set(false, kCoordinatorFirstOn));
    EXPECT_FALSE(awaitTask(_repository->loadCoordinatorWork()));
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM agent_work"), QStringLiteral("0"));

    const std::optional<CoordinatorWorkState> on = set(true, kCoordinatorFirstOn);
    ASSERT_TRUE(on);
    EXPECT_EQ(on->workId, QStringLiteral("coord-1"));
    EXPECT_EQ(on->firstEnabledAt, kCoordinatorFirstOn);
    EXPECT_TRUE(on->enabled);
    EXPECT_EQ(
        _raw->rows("SELECT work_id, root_work_id, created_at FROM agent_work"),
        (QStringList{QStringLiteral("coord-1|coord-1|%1").arg(kCoordinatorFirstOn.toMSecsSinceEpoch())}));

    const QDateTime later = kCoordinatorFirstOn.addDays(2);
    EXPECT_FALSE(set(false, later)->enabled);
    EXPECT_TRUE(set(true, later)->enabled);
    EXPECT_TRUE(set(true, later.addDays(1))->enabled);
    const std::optional<CoordinatorWorkState> loaded = awaitTask(_repository->loadCoordinatorWork());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->workId, QStringLiteral("coord-1"));
    EXPECT_EQ(loaded->firstEnabledAt, kCoordinatorFirstOn);
    EXPECT_EQ(_made, 1);
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM agent_work"), QStringLiteral("1"));
}

TEST_F(SqliteCoordinatorWorkTest, AGuardThatFailsAfterTheWritesLeavesNothing) {
    int runs = 0;
    EXPECT_THROW(set(true, kCoordinatorFirstOn,
                     [&] {
                         if (++runs == 2)
                             throw StateError(QStringLiteral("signed out"));
                     }),
                 StateError);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(awaitTask(_repository->loadCoordinatorWork()));
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM agent_work"), QStringLiteral("0"));

    set(true, kCoordinatorFirstOn);
    runs = 0;
    EXPECT_THROW(save(false, schedule("s1", 1, kCoordinatorFirstOn), "coord-1",
                      [&] {
                          if (++runs == 2)
                              throw StateError(QStringLiteral("call ended"));
                      }),
                 StateError);
    EXPECT_TRUE(scheduleIds().isEmpty());
}

TEST_F(SqliteCoordinatorWorkTest, OnlyTheCoordinatorWorkOwnsSchedules) {
    const CoordinatorWakeSchedule s = schedule("s1", 1, kCoordinatorFirstOn);
    EXPECT_THROW(save(false, s), StateError);  // no coordinator yet
    set(true, kCoordinatorFirstOn);
    WorkInputAdmission a;
    a.submissionId = QStringLiteral("sub");
    a.workId = QStringLiteral("plain");
    a.turnId = QStringLiteral("p1");
    a.userMessage = QStringLiteral("排产");
    a.admittedAt = kCoordinatorFirstOn;
    a.newWork = WorkAggregate::create(a.workId, a.userMessage);
    awaitTask(_repository->admitInput(a));
    try {
        save(false, s, "plain");
        ADD_FAILURE() << "a plain work got a schedule";
    } catch (const StateError& error) {
        EXPECT_STREQ(error.what(), "Schedule belongs to the coordinator root Work");
    }
    EXPECT_THROW(awaitTask(_repository->cancelCoordinatorSchedule("s1", {}, "plain")), StateError);
    EXPECT_EQ(_raw->scalar("SELECT COUNT(*) FROM work_coordinator_schedule"), QStringLiteral("0"));
}

TEST_F(SqliteCoordinatorWorkTest, ReschedulesRaiseTheStoredRevisionAndMissingOnesReportFalse) {
    set(true, kCoordinatorFirstOn);
    const QDateTime due = kCoordinatorFirstOn.addSecs(3600);
    EXPECT_TRUE(save(false, schedule("s1", 3, due)));
    EXPECT_ANY_THROW(save(false, schedule("s1", 1, due)));  // the id is taken

    CoordinatorWakeSchedule moved = schedule("s1", 9, due.addSecs(600));
    moved.cadence = CoordinatorScheduleCadence::daily;
    moved.intervalMinutes.reset();
    EXPECT_TRUE(save(true, moved));
    const QList<CoordinatorWakeSchedule> stored = awaitTask(_repository->loadCoordinatorSchedules("coord-1"));
    ASSERT_EQ(stored.size(), 1);
    CoordinatorWakeSchedule expected = moved;
    expected.revision = 4;
    EXPECT_EQ(stored.first(), expected);

    EXPECT_FALSE(save(true, schedule("nope", 1, due)));
    EXPECT_FALSE(awaitTask(_repository->cancelCoordinatorSchedule("nope", {}, "coord-1")));
    EXPECT_EQ(scheduleIds(), QStringList{"s1"});
    EXPECT_TRUE(awaitTask(_repository->cancelCoordinatorSchedule("s1", {}, "coord-1")));
    EXPECT_TRUE(scheduleIds().isEmpty());
}

TEST_F(SqliteCoordinatorWorkTest, ListsSchedulesByDueTimeThenIdAndRefusesUnknownCadences) {
    set(true, kCoordinatorFirstOn);
    const QDateTime due = kCoordinatorFirstOn.addSecs(3600);
    save(false, schedule("b", 1, due));
    save(false, schedule("c", 1, due.addSecs(-60)));
    save(false, schedule("a", 1, due));
    EXPECT_EQ(scheduleIds(), (QStringList{"c", "a", "b"}));

    _raw->exec("UPDATE work_coordinator_schedule SET cadence = 'hourly' WHERE schedule_id = 'a'");
    EXPECT_THROW(awaitTask(_repository->loadCoordinatorSchedules("coord-1")), StateError);
}

TEST_F(SqliteCoordinatorWorkTest, ReadsTheWakeSourcesAdmissionRecorded) {
    WorkInputAdmission a;
    a.submissionId = QStringLiteral("sub");
    a.workId = QStringLiteral("w");
    a.turnId = QStringLiteral("w1");
    a.userMessage = QStringLiteral("唤醒");
    a.admittedAt = kCoordinatorFirstOn;
    a.newWork = WorkAggregate::create(a.workId, a.userMessage);
    awaitTask(_repository->admitInput(a));
    EXPECT_TRUE(awaitTask(_repository->loadCoordinatorWakeSources("w", "w1")).isEmpty());

    _raw->exec(R"(UPDATE work_input_admission SET coordinator_sources = '["schedule:s1","event:alarm"]')");
    EXPECT_EQ(awaitTask(_repository->loadCoordinatorWakeSources("w", "w1")),
              (QStringList{"schedule:s1", "event:alarm"}));
    _raw->exec(R"(UPDATE work_input_admission SET coordinator_sources = '{"schedule":"s1"}')");
    EXPECT_THROW(awaitTask(_repository->loadCoordinatorWakeSources("w", "w1")), FormatException);
}

}  // namespace
