#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace date_picker {

// A typed date: an ISO 8601 date or date-time ("2024-03-05", "20240305", "2024-03-05 08:30",
// "2024-03-05T08:30:00Z"), keeping the time it carries.
std::optional<QDateTime> parseTypedDate(const QString& text);

// How dates show in the fields and travel as text: yyyy-MM-dd, whatever the time.
QString formatDate(const QDateTime& value);

// The calendar's top relative to the control's top: 40 below when at least 300 of room is
// left under the control (the window less its bottom edge less 40), else 310 above.
int calendarOffsetY(int windowHeight, int controlTop, int controlHeight);

inline constexpr int kCalendarWidth = 360;
inline constexpr int kCalendarHeight = 300;

}  // namespace date_picker
