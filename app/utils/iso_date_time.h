#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// A date-time as the server's ISO-8601 texts carry it: a wall-clock time to the
// microsecond that is either UTC (the text had a zone) or local (it had none).
// Local values keep their wall-clock reading; nothing converts them through the
// machine's zone, so a text read and written back is unchanged.
class IsoDateTime {
public:
    IsoDateTime() = default;
    // Out-of-range parts roll over (month 13 is January of the next year).
    IsoDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                int millisecond = 0, int microsecond = 0, bool utc = false);

    // Accepts "2024-05-01", "2024-05-01 08:30:00", "20240501T083000", "2024-05-01T08:30:00.123456Z",
    // "2024-05-01T08:30:00+08:00" (a zone makes the value UTC). Throws FormatException otherwise.
    static IsoDateTime parse(QStringView text);
    static std::optional<IsoDateTime> tryParse(QStringView text);
    // A local QDateTime keeps its wall-clock reading; one with a zone or offset becomes UTC.
    static IsoDateTime fromDateTime(const QDateTime& time);

    // "2024-05-01T08:30:00.000", three more digits when the microseconds are not zero,
    // and "Z" only for UTC.
    QString toString() const;
    // Millisecond precision; Qt::UTC or Qt::LocalTime.
    QDateTime toDateTime() const;

    bool isUtc() const { return _utc; }
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    int millisecond() const;
    int microsecond() const;
    // Microseconds of the wall-clock reading since 1970-01-01T00:00.
    qint64 wallMicroseconds() const { return _micros; }

    friend bool operator==(const IsoDateTime& a, const IsoDateTime& b) {
        return a._micros == b._micros && a._utc == b._utc;
    }

private:
    IsoDateTime(qint64 micros, bool utc) : _micros(micros), _utc(utc) {}
    qint64 _micros = 0;
    bool _utc = false;
};
