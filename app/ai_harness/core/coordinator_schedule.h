#pragma once

#include "ai_harness/core/work_projection.h"
#include "utils/enum_table.h"

#include <QDateTime>
#include <QString>
#include <optional>

enum class CoordinatorScheduleCadence { once, daily, weekly, interval };
const EnumTable<CoordinatorScheduleCadence>& coordinatorScheduleCadences();

struct CoordinatorScheduleOccurrence;

// One stored wake schedule of the coordinator work. Instants are UTC.
struct CoordinatorWakeSchedule {
    QString scheduleId;
    qint64 revision = 1;
    CoordinatorScheduleCadence cadence = CoordinatorScheduleCadence::once;
    QDateTime startsAt;
    QDateTime nextDueAt;
    std::optional<qint64> intervalMinutes = {};  // only for interval
    QString topic;
    QString reason;

    // Milliseconds of one period; none for once.
    std::optional<qint64> periodMilliseconds() const;
    // The occurrence due at `now` (missed due times merged into one), or none before next_due_at.
    std::optional<CoordinatorScheduleOccurrence> dueAt(const QDateTime& now) const;

    bool operator==(const CoordinatorWakeSchedule& other) const = default;
};

struct CoordinatorScheduleOccurrence {
    CoordinatorWakeSchedule schedule;
    qint64 count = 1;
    QDateTime dueTime;
    std::optional<QDateTime> nextTime = {};
};

// "2025-03-01 08:30" in the fixed business zone UTC+08:00; seconds dropped, not rounded.
QString formatCoordinatorBusinessTime(const QDateTime& instant);
// The UTC instant of an exact business-time text, or none.
std::optional<QDateTime> parseCoordinatorBusinessTime(const QString& text);

// The partition's coordinator record.
struct CoordinatorWorkState {
    QString workId;
    QDateTime firstEnabledAt;
    bool enabled = false;
};

// What the runtime shows about the coordinator.
struct CoordinatorWorkSnapshot {
    std::optional<CoordinatorWorkState> state = {};
    std::optional<WorkProjection> projection = {};
    bool permitted = false;
    bool busy = false;
    std::optional<QString> statusMessage = {};
    std::optional<CoordinatorWakeSchedule> nextSchedule = {};
    bool schedulesReadable = true;

    // Permitted, enabled, not busy, and the work is loaded, between turns and not archived.
    bool canWake() const;
};
