#include "utils/iso_date_time.h"

#include "utils/anchored_regex.h"
#include "utils/errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace {

constexpr qint64 isoDateTimeMicrosPerDay = qint64(86400) * 1000 * 1000;
// Years beyond six digits cannot be written back; refuse them on reading.
constexpr qint64 isoDateTimeMaxYear = 999999;

// Days since 1970-01-01 of a proleptic Gregorian date with astronomical years (year 0 exists).
qint64 isoDateTimeDaysFromCivil(qint64 y, qint64 m, qint64 d) {
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct IsoDateTimeCivil {
    qint64 year;
    int month;
    int day;
};

IsoDateTimeCivil isoDateTimeCivilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 y = yoe + era * 400;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {y + (m <= 2 ? 1 : 0), m, d};
}

qint64 isoDateTimeFloorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 isoDateTimeMicros(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second,
                         qint64 milli, qint64 micro) {
    // Months roll over into years, days and times into the following days.
    const qint64 monthIndex = month - 1;
    year += isoDateTimeFloorDiv(monthIndex, 12);
    const qint64 m = monthIndex - isoDateTimeFloorDiv(monthIndex, 12) * 12 + 1;
    const qint64 days = isoDateTimeDaysFromCivil(year, m, 1) + day - 1;
    const qint64 time = ((hour * 60 + minute) * 60 + second) * 1000000 + milli * 1000 + micro;
    return days * isoDateTimeMicrosPerDay + time;
}

QString isoDateTimeDigits(qint64 value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

}  // namespace

IsoDateTime::IsoDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond, bool utc)
    : _micros(isoDateTimeMicros(year, month, day, hour, minute, second, millisecond, microsecond))
    , _utc(utc) {}

std::optional<IsoDateTime> IsoDateTime::tryParse(QStringView text) {
    static const QRegularExpression format =
        anchoredRegex(QStringLiteral("([+-]?\\d{4,6})-?(\\d\\d)-?(\\d\\d)"
                                     "(?:[ T](\\d\\d)(?::?(\\d\\d)(?::?(\\d\\d)(?:[.,](\\d+))?)?)?"
                                     "( ?[zZ]| ?([-+])(\\d\\d)(?::?(\\d\\d))?)?)?"));
    const QRegularExpressionMatch m = format.match(text.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) -> qint64 {
        const QStringView part = m.capturedView(group);
        return part.isEmpty() ? 0 : part.toLongLong();
    };
    const qint64 year = number(1);
    if (year > isoDateTimeMaxYear || year < -isoDateTimeMaxYear)
        return std::nullopt;
    // Six fraction digits count (milliseconds and microseconds); more are cut off.
    qint64 fraction = 0;
    const QStringView digits = m.capturedView(7);
    for (int i = 0; i < 6; ++i)
        fraction = fraction * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    qint64 micros =
        isoDateTimeMicros(year, number(2), number(3), number(4), number(5), number(6), 0, fraction);
    const bool utc = m.capturedLength(8) > 0;
    if (m.capturedLength(9) > 0) {
        const qint64 offsetMinutes = number(10) * 60 + number(11);
        const qint64 offset = offsetMinutes * 60 * 1000000;
        micros += m.capturedView(9) == u"-" ? offset : -offset;
    }
    return IsoDateTime(micros, utc);
}

IsoDateTime IsoDateTime::parse(QStringView text) {
    if (auto value = tryParse(text))
        return *value;
    throw FormatException(QStringLiteral("Invalid date format: ") + text.toString());
}

IsoDateTime IsoDateTime::fromDateTime(const QDateTime& time) {
    // A time with a zone or an offset is a fixed instant: keep it as UTC.
    const bool utc = time.timeSpec() != Qt::LocalTime;
    const QDateTime wall = utc ? time.toUTC() : time;
    const QDate date = wall.date();
    const QTime clock = wall.time();
    return IsoDateTime(date.year(), date.month(), date.day(), clock.hour(), clock.minute(), clock.second(),
                       clock.msec(), 0, utc);
}

int IsoDateTime::year() const {
    return int(isoDateTimeCivilFromDays(isoDateTimeFloorDiv(_micros, isoDateTimeMicrosPerDay)).year);
}
int IsoDateTime::month() const {
    return isoDateTimeCivilFromDays(isoDateTimeFloorDiv(_micros, isoDateTimeMicrosPerDay)).month;
}
int IsoDateTime::day() const {
    return isoDateTimeCivilFromDays(isoDateTimeFloorDiv(_micros, isoDateTimeMicrosPerDay)).day;
}

namespace {
qint64 isoDateTimeMicrosOfDay(qint64 micros) {
    return micros - isoDateTimeFloorDiv(micros, isoDateTimeMicrosPerDay) * isoDateTimeMicrosPerDay;
}
}  // namespace

int IsoDateTime::hour() const {
    return int(isoDateTimeMicrosOfDay(_micros) / 3600000000LL);
}
int IsoDateTime::minute() const {
    return int(isoDateTimeMicrosOfDay(_micros) / 60000000LL % 60);
}
int IsoDateTime::second() const {
    return int(isoDateTimeMicrosOfDay(_micros) / 1000000 % 60);
}
int IsoDateTime::millisecond() const {
    return int(isoDateTimeMicrosOfDay(_micros) / 1000 % 1000);
}
int IsoDateTime::microsecond() const {
    return int(isoDateTimeMicrosOfDay(_micros) % 1000);
}

QString IsoDateTime::toString() const {
    const qint64 y = year();
    QString yearText;
    if (y >= -9999 && y <= 9999)
        yearText = (y < 0 ? QStringLiteral("-") : QString()) + isoDateTimeDigits(y < 0 ? -y : y, 4);
    else
        yearText = (y < 0 ? QStringLiteral("-") : QStringLiteral("+")) + isoDateTimeDigits(y < 0 ? -y : y, 6);
    QString out = yearText + QLatin1Char('-') + isoDateTimeDigits(month(), 2) + QLatin1Char('-') +
                  isoDateTimeDigits(day(), 2) + QLatin1Char('T') + isoDateTimeDigits(hour(), 2) +
                  QLatin1Char(':') + isoDateTimeDigits(minute(), 2) + QLatin1Char(':') +
                  isoDateTimeDigits(second(), 2) + QLatin1Char('.') + isoDateTimeDigits(millisecond(), 3);
    if (microsecond() != 0)
        out += isoDateTimeDigits(microsecond(), 3);
    if (_utc)
        out += QLatin1Char('Z');
    return out;
}

QDateTime IsoDateTime::toDateTime() const {
    const QDate date(year(), month(), day());
    const QTime time(hour(), minute(), second(), millisecond());
    return _utc ? QDateTime(date, time, QTimeZone::utc()) : QDateTime(date, time);
}
