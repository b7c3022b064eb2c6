#pragma once

#include "ai_harness/core/coordinator_wake_schedule.h"
#include "ai_harness/core/work_projection.h"
#include "utils/enum_table.h"

#include <QDateTime>
#include <QString>
#include <optional>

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
