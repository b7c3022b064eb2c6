#pragma once

#include "utils/iso_date_time.h"

#include <gmpxx.h>
#include <QString>
#include <optional>

class AppClock;

// External cycles (the time a supplier or processor keeps goods) as exact whole seconds:
// entered as a decimal number of days, hours or seconds, never approximated, at most
// 2^63 - 1 seconds. Date-times are wall-clock readings in UTC+08:00.
namespace ExternalCycleValue {
// Whole-second digits, or none for an empty text that is not required. Throws
// FormatException with the message the user sees.
std::optional<QString> seconds(const QString& text, const QString& unit, bool required = true);
// "未知", "0秒", whole days "天", whole hours "小时", else seconds "秒".
QString display(const std::optional<QString>& seconds);
// The expected return of a hand-over; none when either is absent. Throws FormatException.
std::optional<IsoDateTime> expected(const std::optional<IsoDateTime>& start,
                                    const std::optional<QString>& seconds);
// The same wall-clock reading, to the second, as UTC.
IsoDateTime wall(const IsoDateTime& value);
// "yyyy-MM-dd HH:mm" / "yyyy-MM-dd HH:mm:ss", or "未知".
QString dateMinute(const std::optional<IsoDateTime>& value);
QString date(const std::optional<IsoDateTime>& value);
// Now in UTC+08:00, to the second, as a local date-time; the device zone plays no part.
IsoDateTime beijingNow(const AppClock& clock);
mpz_class maxSeconds();
}  // namespace ExternalCycleValue
