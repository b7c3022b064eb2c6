#pragma once

#include "utils/app_clock.h"

#include <QDateTime>
#include <QString>

// Dates as the screens show them. An invalid (null) date-time stands for none and
// gives the empty text. Fields are read as the date-time carries them.
class DateFormatUtils {
public:
    // 2024-03-05 08:07
    static QString formatToDateTime(const QDateTime& time);
    // 2024-03-05
    static QString formatToDate(const QDateTime& time);
    // 03-05
    static QString formatToMD(const QDateTime& time);
    // Whole days followed by "天" when there is at least one, then whole hours and
    // "小时"; the sign is ignored and minutes are dropped.
    static QString formatDuration(qint64 seconds);
    // Whether the date-time's own year, month and day are today's local date.
    static bool isToday(const QDateTime& time, const AppClock& clock = AppClock::system());
};
