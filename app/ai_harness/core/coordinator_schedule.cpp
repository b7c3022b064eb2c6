#include "ai_harness/core/coordinator_schedule.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

constexpr qint64 kCoordinatorBusinessOffsetSeconds = 8 * 3600;

}  // namespace

const EnumTable<CoordinatorScheduleCadence>& coordinatorScheduleCadences() {
    static const EnumTable<CoordinatorScheduleCadence> table{
        {CoordinatorScheduleCadence::once, QStringLiteral("once"), 0, {}},
        {CoordinatorScheduleCadence::daily, QStringLiteral("daily"), 1, {}},
        {CoordinatorScheduleCadence::weekly, QStringLiteral("weekly"), 2, {}},
        {CoordinatorScheduleCadence::interval, QStringLiteral("interval"), 3, {}},
    };
    return table;
}

std::optional<qint64> CoordinatorWakeSchedule::periodMilliseconds() const {
    switch (cadence) {
        case CoordinatorScheduleCadence::once:
            return std::nullopt;
        case CoordinatorScheduleCadence::daily:
            return qint64(86400) * 1000;
        case CoordinatorScheduleCadence::weekly:
            return qint64(604800) * 1000;
        case CoordinatorScheduleCadence::interval:
            break;
    }
    return intervalMinutes.value_or(0) * 60 * 1000;
}

std::optional<CoordinatorScheduleOccurrence> CoordinatorWakeSchedule::dueAt(const QDateTime& now) const {
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 dueMs = nextDueAt.toMSecsSinceEpoch();
    if (dueMs > nowMs)
        return std::nullopt;
    const auto period = periodMilliseconds();
    if (!period || *period <= 0)
        return CoordinatorScheduleOccurrence{*this, 1, nextDueAt.toUTC(), std::nullopt};
    const qint64 n = (nowMs - dueMs) / *period;
    const qint64 due = dueMs + n * *period;
    return CoordinatorScheduleOccurrence{*this, n + 1, QDateTime::fromMSecsSinceEpoch(due, QTimeZone::utc()),
                                         QDateTime::fromMSecsSinceEpoch(due + *period, QTimeZone::utc())};
}

QString formatCoordinatorBusinessTime(const QDateTime& instant) {
    const QString iso =
        instant.toUTC().addSecs(kCoordinatorBusinessOffsetSeconds).toString(Qt::ISODateWithMs);
    const qsizetype t = iso.indexOf(u'T');
    return iso.left(t) + u' ' + iso.mid(t + 1, 5);
}

std::optional<QDateTime> parseCoordinatorBusinessTime(const QString& text) {
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}")));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate date(text.mid(0, 4).toInt(), text.mid(5, 2).toInt(), text.mid(8, 2).toInt());
    const QTime time(text.mid(11, 2).toInt(), text.mid(14, 2).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime instant =
        QDateTime(date, time, QTimeZone::utc()).addSecs(-kCoordinatorBusinessOffsetSeconds);
    if (formatCoordinatorBusinessTime(instant) != text)
        return std::nullopt;
    return instant;
}

bool CoordinatorWorkSnapshot::canWake() const {
    if (!permitted || !state || !state->enabled || busy || !projection)
        return false;
    const WorkStatus s = projection->status();
    return s != WorkStatus::running && s != WorkStatus::completed && s != WorkStatus::cancelled &&
           s != WorkStatus::failed && !projection->archived();
}
