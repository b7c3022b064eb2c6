#pragma once

#include "ai_harness/core/coordinator_schedule.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <optional>

enum class CoordinatorWakeSource {
    firstInspection,
    scheduledInspection,
    scheduledFollowup,
    mesEvent,
    humanReply
};
// Names and the labels used as section headers.
const EnumTable<CoordinatorWakeSource>& coordinatorWakeSources();

struct CoordinatorWakeReason {
    CoordinatorWakeSource source = CoordinatorWakeSource::firstInspection;
    QString text;

    // The reason of a due schedule: a follow-up for a once schedule, else an inspection.
    static CoordinatorWakeReason forOccurrence(const CoordinatorScheduleOccurrence& occurrence);
};

// The claimed MES event batch the collector hands to the runtime.
struct CoordinatorWakeBatch {
    QString batchId;
    QList<CoordinatorWakeReason> reasons;
};

// "【" + label + "】" + text per reason, joined by two line breaks.
QString coordinatorWakeText(const QList<CoordinatorWakeReason>& reasons);

// One MES event of a recorded page.
struct CoordinatorWakeEvent {
    QString eventId;
    QString objectType;
    QString objectLabel;
    QString objectId;
    QString actionLabel;
    QString enqueuedAtMes;
    QString operatorUserId;
    QString source;
    std::optional<QString> summary = {};
    std::optional<QString> sourceWorkId = {};
    bool carriedAlong = false;  // "delivery" is "随带"

    // None unless every required key holds a text.
    static std::optional<CoordinatorWakeEvent> fromRecorded(const JsonObject& json);
};

struct CoordinatorWakeEventPage {
    static constexpr qsizetype kMaxEvents = 30;

    QString batchId;
    QString claimedAtMes;
    qint64 total = 1;
    QList<CoordinatorWakeEvent> events;
    std::optional<std::pair<QString, QString>> nextCursor = {};  // before_time, before_id

    // None when the object is not a valid page; a malformed cursor is only left out.
    static std::optional<CoordinatorWakeEventPage> fromRecorded(const JsonObject& json);
};

// One part of a parsed wake.
struct CoordinatorWakeSection {
    std::optional<CoordinatorWakeSource> source = {};
    QString displayText;
    std::optional<QString> scheduledTime = {};
    std::optional<QString> timeZone = {};
    std::optional<CoordinatorWakeEventPage> eventPage = {};
};

// A recorded wake shown as sections, one per recorded source. Never raises for bad text.
struct CoordinatorWakeDetails {
    QList<CoordinatorWakeSection> sections;

    static CoordinatorWakeDetails fromAdmission(const QStringList& sourceNames, const QString& text);
    // Distinct section texts in first-seen order, joined by " · ".
    QString summary() const;
};
