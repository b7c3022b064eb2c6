#include "model/calendar/calendar_validation.h"

#include "utils/errors.h"
#include "utils/iso_date_time.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

bool calendarLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int calendarMonthLength(int y, int m) {
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && calendarLeapYear(y) ? 29 : lengths[m - 1];
}

qint64 calendarSecondOf(const QList<int>& p) {
    return CalendarLocalTime::ordinal(p) * 86400 + p[3] * 3600 + p[4] * 60 + p[5];
}

}  // namespace

namespace CalendarLocalTime {

QList<int> parts(const QString& text, bool time) {
    static const QRegularExpression dateOnly(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    static const QRegularExpression dateTime(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
    if (!(time ? dateTime : dateOnly).match(text).hasMatch())
        throw FormatException(QStringLiteral("日期格式不正确"));
    QList<int> out;
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral("[- :]"))))
        out.append(piece.toInt());
    const int y = out[0], m = out[1], d = out[2];
    bool real = y >= 1000 && y <= 9998 && m >= 1 && m <= 12 && d >= 1 && d <= calendarMonthLength(y, m);
    if (real && time)
        real = out[3] <= 23 && out[4] <= 59 && out[5] <= 59;
    if (!real)
        throw FormatException(QStringLiteral("请填写真实有效的日期时间"));
    return out;
}

qint64 ordinal(const QList<int>& date) {
    const qint64 y = date[0] - 1;
    qint64 days = date[2] + 365 * y + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < date[1]; ++m)
        days += calendarMonthLength(date[0], m);
    return days;
}

qint64 secondsBetween(const QString& start, const QString& end) {
    const QList<int> e = parts(end, true);
    const QList<int> s = parts(start, true);
    return calendarSecondOf(e) - calendarSecondOf(s);
}

QString minute(qint64 minutes) {
    const qint64 inDay = minutes % 1440;
    return (minutes >= 1440 ? QStringLiteral("次日 ") : QString()) +
           QStringLiteral("%1:%2")
               .arg(inDay / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QString> error(const std::optional<QString>& text, bool allowEmpty, bool time) {
    if (!text || text->isEmpty())
        return allowEmpty ? std::nullopt : std::optional<QString>(QStringLiteral("此字段为必填项"));
    try {
        parts(*text, time);
    } catch (const FormatException& failure) {
        return failure.message();
    }
    return std::nullopt;
}

QString date(const IsoDateTime& value) {
    return QStringLiteral("%1-%2-%3")
        .arg(value.year(), 4, 10, QLatin1Char('0'))
        .arg(value.month(), 2, 10, QLatin1Char('0'))
        .arg(value.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace CalendarLocalTime

namespace CalendarValidation {

void require(bool condition, const QString& message) {
    if (!condition)
        throw FormatException(message);
}

QStringList bindingScopes() {
    return {QStringLiteral("EMPLOYEE_DEFAULT"), QStringLiteral("TEAM"), QStringLiteral("MACHINE_DEFAULT"),
            QStringLiteral("MACHINE")};
}

QStringList exceptionScopes() {
    return bindingScopes() << QStringLiteral("EMPLOYEE");
}

bool concrete(const std::optional<QString>& scope) {
    return scope == QStringLiteral("TEAM") || scope == QStringLiteral("EMPLOYEE") ||
           scope == QStringLiteral("MACHINE");
}

void scope(const std::optional<QString>& scope, const std::optional<QString>& targetId,
           const QStringList& allowed) {
    require(scope && allowed.contains(*scope), QStringLiteral("请选择作用范围"));
    if (concrete(scope))
        require(targetId && !targetId->isEmpty(), QStringLiteral("请选择作用对象"));
}

QStringList kinds(const std::optional<QString>& scope) {
    QStringList out{QStringLiteral("OVERTIME")};
    if (scope != QStringLiteral("EMPLOYEE"))
        out << QStringLiteral("HOLIDAY");
    if (scope == QStringLiteral("EMPLOYEE"))
        out << QStringLiteral("LEAVE");
    if (scope == QStringLiteral("MACHINE"))
        out << QStringLiteral("MAINTENANCE") << QStringLiteral("DOWNTIME");
    return out;
}

bool unknownEnd(const std::optional<QString>& scope, const std::optional<QString>& kind) {
    return scope == QStringLiteral("MACHINE") &&
           (kind == QStringLiteral("MAINTENANCE") || kind == QStringLiteral("DOWNTIME"));
}

void query(const CalendarQueryVo& query) {
    const qint64 seconds =
        CalendarLocalTime::secondsBetween(query.start.value_or(QString()), query.end.value_or(QString()));
    require(seconds > 0 && seconds <= 5356800, QStringLiteral("查询范围须大于0且不超过62天"));
    const std::vector<CalendarResourceVo> resources =
        query.resources.value_or(std::vector<CalendarResourceVo>());
    require(!resources.empty() && resources.size() <= 50, QStringLiteral("请选择1–50个具体员工/设备"));
    QSet<QString> seen;
    for (const CalendarResourceVo& resource : resources) {
        const QString kind = resource.kind.value_or(QString());
        require((kind == u"EMPLOYEE" || kind == u"MACHINE") && resource.id, QStringLiteral("资源无效或重复"));
        const QString identity = kind + QLatin1Char(':') + *resource.id;
        require(!seen.contains(identity), QStringLiteral("资源无效或重复"));
        seen.insert(identity);
    }
}

void templateVo(const CalendarVo& calendar) {
    require(calendar.name && !calendar.name->trimmed().isEmpty(), QStringLiteral("请填写日历名称"));
    require(calendar.periodDays && *calendar.periodDays >= 1 && *calendar.periodDays <= 56,
            QStringLiteral("周期须为1–56天"));
    const std::vector<CalendarRuleVo> rules = calendar.rules.value_or(std::vector<CalendarRuleVo>());
    require(!rules.empty() && rules.size() <= 224, QStringLiteral("请填写1–224条工作/休息区间"));
    require(std::any_of(rules.begin(), rules.end(),
                        [](const CalendarRuleVo& r) { return r.kind == QStringLiteral("WORK"); }),
            QStringLiteral("至少需要一个工作区间"));
    for (const CalendarRuleVo& rule : rules) {
        require((rule.kind == QStringLiteral("WORK") || rule.kind == QStringLiteral("BREAK")) && rule.day &&
                    *rule.day >= 0 && *rule.day <= *calendar.periodDays - 1,
                QStringLiteral("周期日必须在本周期内"));
        require(rule.startMinute && rule.endMinute && *rule.startMinute >= 0 && *rule.startMinute <= 1439 &&
                    *rule.endMinute > *rule.startMinute && *rule.endMinute <= *rule.startMinute + 1440,
                QStringLiteral("结束必须晚于开始，区间不超过24小时"));
    }
}

void binding(const CalendarBindingVo& binding) {
    scope(binding.scope, binding.targetId, bindingScopes());
    std::vector<CalendarSegmentVo> segments = binding.segments.value_or(std::vector<CalendarSegmentVo>());
    require(segments.size() <= 64, QStringLiteral("最多64个生效日期段"));
    for (const CalendarSegmentVo& segment : segments) {
        require(segment.calendarId && segment.versionRevision && *segment.versionRevision >= 1,
                QStringLiteral("请选择日历和精确版本"));
        CalendarLocalTime::parts(segment.anchorDate.value_or(QString()));
        CalendarLocalTime::parts(segment.effectiveFrom.value_or(QString()));
        if (segment.effectiveTo) {
            CalendarLocalTime::parts(*segment.effectiveTo);
            require(segment.effectiveFrom.value_or(QString()) < *segment.effectiveTo,
                    QStringLiteral("结束日期必须晚于生效日期"));
        }
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const CalendarSegmentVo& a, const CalendarSegmentVo& b) {
                         return a.effectiveFrom.value_or(QString()) < b.effectiveFrom.value_or(QString());
                     });
    for (size_t i = 1; i < segments.size(); ++i) {
        const CalendarSegmentVo& earlier = segments[i - 1];
        require(
            earlier.effectiveTo && !(*earlier.effectiveTo > segments[i].effectiveFrom.value_or(QString())),
            QStringLiteral("生效日期段不能重叠"));
    }
}

void exception(const CalendarExceptionVo& exception) {
    scope(exception.scope, exception.targetId, exceptionScopes());
    require(exception.kind && kinds(exception.scope).contains(*exception.kind),
            QStringLiteral("例外种类不适用于所选对象"));
    const QString start = exception.start.value_or(QString());
    CalendarLocalTime::parts(start, true);
    if (!exception.end)
        require(unknownEnd(exception.scope, exception.kind), QStringLiteral("只有设备维护/停机允许结束未知"));
    else
        require(CalendarLocalTime::secondsBetween(start, *exception.end) > 0,
                QStringLiteral("结束必须晚于开始"));
    require(exception.memo.value_or(QString()).size() <= 500, QStringLiteral("备注最多500字"));
}

}  // namespace CalendarValidation
