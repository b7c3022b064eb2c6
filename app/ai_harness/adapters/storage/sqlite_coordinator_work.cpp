#include "ai_harness/adapters/storage/sqlite_work_repository.h"

#include "ai_harness/core/coordinator_schedule.h"
#include "ai_harness/core/coordinator_wake_schedule.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/sqlite/sqlite_database.h"

// The partition's coordinator work and its wake schedules.

namespace {

std::optional<CoordinatorWorkState> sqliteCoordinatorWorkStateIn(SqliteConnection& c,
                                                                 const WorkStoragePartition& p) {
    SqliteStatement s = SqliteWorkRepository::partitionStatement(
        c, p,
        "SELECT work_id, first_enabled_at, enabled FROM work_coordinator WHERE user_id = ? AND tenant_id = ? "
        "AND client_instance_id = ?");
    if (!s.step())
        return std::nullopt;
    return CoordinatorWorkState{s.text(0), SqliteWorkRepository::dateTime(s.integer(1)), s.integer(2) == 1};
}

void sqliteCoordinatorWorkRequireOwner(SqliteConnection& c, const WorkStoragePartition& p,
                                       const QString& workId) {
    const std::optional<CoordinatorWorkState> state = sqliteCoordinatorWorkStateIn(c, p);
    if (!state || state->workId != workId)
        throw StateError(QStringLiteral("Schedule belongs to the coordinator root Work"));
}

void sqliteCoordinatorWorkRunGuard(const std::function<void()>& guard) {
    if (guard)
        guard();
}

}  // namespace

QCoro::Task<std::optional<CoordinatorWorkState>> SqliteWorkRepository::loadCoordinatorWork() {
    auto job = [p = _partition](SqliteConnection& c) { return sqliteCoordinatorWorkStateIn(c, p); };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<std::optional<CoordinatorWorkState>> SqliteWorkRepository::setCoordinatorWorkEnabled(
    std::function<WorkAggregate()> workFactory, bool enabled, QDateTime at, std::function<void()> guard) {
    const qint64 atMs = at.toMSecsSinceEpoch();
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, workFactory = std::move(workFactory), enabled, atMs,
                guard = std::move(guard)](SqliteConnection& c) -> std::optional<CoordinatorWorkState> {
        sqliteCoordinatorWorkRunGuard(guard);
        const std::optional<CoordinatorWorkState> state = sqliteCoordinatorWorkStateIn(c, p);
        if (!state) {
            if (!enabled)
                return std::nullopt;
            const WorkAggregate work = workFactory();
            SqliteWorkRepository::createWorkIn(c, p, work, atMs);
            SqliteStatement insert = SqliteWorkRepository::partitionStatement(
                c, p,
                "INSERT INTO work_coordinator (user_id, tenant_id, client_instance_id, work_id, "
                "first_enabled_at, enabled) VALUES (?, ?, ?, ?, ?, 1)");
            insert.bind(4, work.id()).bind(5, atMs);
            insert.execute();
        } else if (state->enabled != enabled) {
            SqliteStatement update = SqliteWorkRepository::partitionStatement(
                c, p,
                "UPDATE work_coordinator SET enabled = ?4 WHERE user_id = ?1 AND tenant_id = ?2 AND "
                "client_instance_id = ?3");
            update.bind(4, qint64(enabled ? 1 : 0));
            update.execute();
        }
        std::optional<CoordinatorWorkState> result = sqliteCoordinatorWorkStateIn(c, p);
        sqliteCoordinatorWorkRunGuard(guard);
        return result;
    };
    std::optional<CoordinatorWorkState> result = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return result;
}

QCoro::Task<QStringList> SqliteWorkRepository::loadCoordinatorWakeSources(QString workId, QString turnId) {
    auto job = [p = _partition, workId, turnId](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT coordinator_sources FROM work_input_admission WHERE user_id = ? AND tenant_id = ? AND "
            "client_instance_id = ? AND work_id = ? AND turn_id = ? AND coordinator_sources IS NOT NULL");
        s.bind(4, workId).bind(5, turnId);
        QStringList sources;
        if (!s.step())
            return sources;
        const QString text = s.text(0);
        if (s.step())
            throw StateError(QStringLiteral("A turn has more than one coordinator wake"));
        const JsonValue decoded = JsonReader::parse(text);
        if (!decoded.isArray())
            throw FormatException(QStringLiteral("Invalid coordinator wake sources"));
        for (const JsonValue& source : decoded.toArray()) {
            if (!source.isString())
                throw FormatException(QStringLiteral("Invalid coordinator wake sources"));
            sources.append(source.toString());
        }
        return sources;
    };
    co_return co_await _database->execute(std::move(job));
}

QCoro::Task<bool> SqliteWorkRepository::saveCoordinatorSchedule(bool reschedule,
                                                                CoordinatorWakeSchedule schedule,
                                                                std::function<void()> guard, QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, reschedule, schedule = std::move(schedule), guard = std::move(guard),
                workId](SqliteConnection& c) {
        sqliteCoordinatorWorkRunGuard(guard);
        sqliteCoordinatorWorkRequireOwner(c, p, workId);
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            reschedule
                ? "UPDATE work_coordinator_schedule SET revision = revision + 1, cadence = ?4, starts_at = "
                  "?5, next_due_at = ?6, interval_minutes = ?7, topic = ?8, reason = ?9 WHERE user_id = "
                  "?1 AND tenant_id = ?2 AND client_instance_id = ?3 AND work_id = ?10 AND schedule_id = "
                  "?11"
                : "INSERT INTO work_coordinator_schedule (user_id, tenant_id, client_instance_id, "
                  "cadence, starts_at, next_due_at, interval_minutes, topic, reason, work_id, "
                  "schedule_id, revision) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
        s.bind(4, coordinatorScheduleCadences().name(schedule.cadence))
            .bind(5, schedule.startsAt.toMSecsSinceEpoch())
            .bind(6, schedule.nextDueAt.toMSecsSinceEpoch())
            .bind(7, schedule.intervalMinutes)
            .bind(8, schedule.topic)
            .bind(9, schedule.reason)
            .bind(10, workId)
            .bind(11, schedule.scheduleId);
        if (!reschedule)
            s.bind(12, schedule.revision);
        s.execute();
        const bool stored = c.changes() == 1;
        s = {};
        sqliteCoordinatorWorkRunGuard(guard);
        return stored;
    };
    const bool stored = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return stored;
}

QCoro::Task<bool> SqliteWorkRepository::cancelCoordinatorSchedule(QString scheduleId,
                                                                  std::function<void()> guard,
                                                                  QString workId) {
    SqliteTransaction transaction = co_await _database->begin();
    auto job = [p = _partition, scheduleId, guard = std::move(guard), workId](SqliteConnection& c) {
        sqliteCoordinatorWorkRunGuard(guard);
        sqliteCoordinatorWorkRequireOwner(c, p, workId);
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "DELETE FROM work_coordinator_schedule WHERE user_id = ? AND "
            "tenant_id = ? AND client_instance_id "
            "= ? AND work_id = ? AND schedule_id = ?");
        s.bind(4, workId).bind(5, scheduleId);
        s.execute();
        const bool deleted = c.changes() == 1;
        s = {};
        sqliteCoordinatorWorkRunGuard(guard);
        return deleted;
    };
    const bool deleted = co_await transaction.run(std::move(job));
    co_await transaction.commit();
    co_return deleted;
}

QCoro::Task<QList<CoordinatorWakeSchedule>> SqliteWorkRepository::loadCoordinatorSchedules(QString workId) {
    auto job = [p = _partition, workId](SqliteConnection& c) {
        SqliteStatement s = SqliteWorkRepository::partitionStatement(
            c, p,
            "SELECT schedule_id, revision, cadence, starts_at, next_due_at, interval_minutes, topic, reason "
            "FROM "
            "work_coordinator_schedule WHERE user_id = ? AND tenant_id = ? AND client_instance_id = ? AND "
            "work_id = ? ORDER BY next_due_at, schedule_id");
        s.bind(4, workId);
        QList<CoordinatorWakeSchedule> schedules;
        while (s.step()) {
            const std::optional<CoordinatorScheduleCadence> cadence =
                coordinatorScheduleCadences().fromName(s.text(2));
            if (!cadence)
                throw StateError(QStringLiteral("Stored coordinator schedule cadence is unknown: ") +
                                 s.text(2));
            CoordinatorWakeSchedule schedule;
            schedule.scheduleId = s.text(0);
            schedule.revision = s.integer(1);
            schedule.cadence = *cadence;
            schedule.startsAt = SqliteWorkRepository::dateTime(s.integer(3));
            schedule.nextDueAt = SqliteWorkRepository::dateTime(s.integer(4));
            if (!s.isNull(5))
                schedule.intervalMinutes = s.integer(5);
            schedule.topic = s.text(6);
            schedule.reason = s.text(7);
            schedules.append(std::move(schedule));
        }
        return schedules;
    };
    co_return co_await _database->execute(std::move(job));
}
