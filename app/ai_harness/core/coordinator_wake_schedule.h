#pragma once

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
