#pragma once

#include <QDateTime>
#include <QString>

// The calendar of one turn: the moment its input was submitted and the submitter's time-zone
// offset then. Relative dates of the turn are resolved against it, never against the clock.
struct TurnCalendarContext {
    QString instant;  // UTC, ISO-8601 ending in "Z" ("2025-03-01T00:30:00.000Z")
    int offset = 0;   // minutes east of UTC, -840..840

    // From a local date-time: its UTC instant and its offset in whole minutes (toward zero).
    static TurnCalendarContext capture(const QDateTime& local);

    // The instant parsed back. FormatException "invalid turn calendar instant" when the text does
    // not parse or names no zone, then "invalid turn calendar time zone" for an offset out of range.
    QDateTime instantUtc() const;
    // The submitter's wall-clock time held as a UTC value: its date and time fields read as local.
    QDateTime localCalendarInstant() const;

    bool operator==(const TurnCalendarContext& other) const = default;
};
