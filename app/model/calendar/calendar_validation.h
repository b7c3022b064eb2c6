#pragma once

#include "model/calendar/calendar_vo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class IsoDateTime;

// Strict local dates ("yyyy-MM-dd") and date-times ("yyyy-MM-dd HH:mm:ss") of the calendars,
// in pure calendar arithmetic: every day has 86400 seconds and no device zone is consulted.
namespace CalendarLocalTime {
// [year, month, day] or, with `time`, [year, month, day, hour, minute, second]. Throws
// FormatException "日期格式不正确" for another shape and "请填写真实有效的日期时间" for a
// date or time that does not exist (years 1000 to 9998).
QList<int> parts(const QString& text, bool time = false);
// End minus start in whole seconds; the end is parsed first.
qint64 secondsBetween(const QString& start, const QString& end);
// The day number of a date; 1 for 0001-01-01.
qint64 ordinal(const QList<int>& date);
// "HH:mm" of a cycle-day minute, with "次日 " from 1440 on.
QString minute(qint64 minutes);
// The message under a date or date-time field, or none.
std::optional<QString> error(const std::optional<QString>& text, bool allowEmpty, bool time);
QString date(const IsoDateTime& value);
}  // namespace CalendarLocalTime

// The checks run before a calendar record is written or an availability query is sent. Each
// throws FormatException with the message the user sees; the first failing rule decides.
namespace CalendarValidation {
void require(bool condition, const QString& message);
void query(const CalendarQueryVo& query);
void templateVo(const CalendarVo& calendar);
void binding(const CalendarBindingVo& binding);
void exception(const CalendarExceptionVo& exception);
void scope(const std::optional<QString>& scope, const std::optional<QString>& targetId,
           const QStringList& allowed);
bool concrete(const std::optional<QString>& scope);
QStringList kinds(const std::optional<QString>& scope);
bool unknownEnd(const std::optional<QString>& scope, const std::optional<QString>& kind);

QStringList bindingScopes();
QStringList exceptionScopes();
}  // namespace CalendarValidation
