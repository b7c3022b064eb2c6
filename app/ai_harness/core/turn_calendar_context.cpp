#include "ai_harness/core/turn_calendar_context.h"

#include "utils/anchored_regex.h"
#include "utils/errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

constexpr int kTurnCalendarMaxOffset = 840;

}  // namespace

TurnCalendarContext TurnCalendarContext::capture(const QDateTime& local) {
    TurnCalendarContext context;
    context.instant = local.toUTC().toString(Qt::ISODateWithMs);
    context.offset = local.offsetFromUtc() / 60;
    return context;
}

QDateTime TurnCalendarContext::instantUtc() const {
    static const QRegularExpression pattern = anchoredRegex(QStringLiteral(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]+))?)?"
        "(Z|z|[+-][0-9]{2}(?::?[0-9]{2})?)"));
    const auto match = pattern.match(instant);
    const auto fail = [] { return FormatException(QStringLiteral("invalid turn calendar instant")); };
    if (!match.hasMatch())
        throw fail();
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    const int millis =
        match.captured(7).isEmpty() ? 0 : match.captured(7).left(3).leftJustified(3, u'0').toInt();
    const QTime time(hour, minute, second, millis);
    if (!date.isValid() || !time.isValid())
        throw fail();
    QDateTime utc = QDateTime(date, time, QTimeZone::utc()).toUTC();
    const QString zone = match.captured(8);
    if (zone != u"Z" && zone != u"z") {
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        const QString digits = QString(zone.mid(1)).remove(u':');
        const int zoneMinutes = digits.left(2).toInt() * 60 + (digits.size() > 2 ? digits.mid(2).toInt() : 0);
        utc = utc.addSecs(-sign * zoneMinutes * 60);
    }
    if (offset < -kTurnCalendarMaxOffset || offset > kTurnCalendarMaxOffset)
        throw FormatException(QStringLiteral("invalid turn calendar time zone"));
    return utc;
}

QDateTime TurnCalendarContext::localCalendarInstant() const {
    return instantUtc().addSecs(qint64(offset) * 60);
}
