#pragma once

#include "model/calendar/calendar_vo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The text of an availability answer, without a screen: the lines above the resources and,
// per resource, its heading and body lines. Dictionary texts come from `dic(type, value)`.
struct CalendarAvailabilitySection {
    QString title;
    QStringList lines;
};

struct CalendarAvailabilityText {
    QStringList header;
    QList<CalendarAvailabilitySection> resources;
};

using CalendarDictionaryText = std::function<QString(const QString& type, const QString& value)>;

namespace calendar_availability {

// "可用", "不可用" or "未知".
QString stateText(const std::optional<QString>& state);
// The text of a reason code; "来源未明确" for any other.
QString reason(const std::optional<QString>& code);
// "<state>：<start> 至 <end>（<seconds or 未知>秒）".
QString intervalLine(const CalendarIntervalVo& interval);
CalendarAvailabilityText text(const CalendarAvailabilityVo& answer, bool showMemos, const CalendarDictionaryText& dic);

}  // namespace calendar_availability
