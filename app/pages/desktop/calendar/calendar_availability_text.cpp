#include "pages/desktop/calendar/calendar_availability_text.h"

#include "model/calendar/calendar_validation.h"

#include <QHash>

namespace calendar_availability {

namespace {

QString availabilityOr(const std::optional<QString>& text, const QString& fallback = QString()) {
    return text.value_or(fallback);
}

QString availabilityDic(const CalendarDictionaryText& dic, const char* type, const std::optional<QString>& value) {
    return value && dic ? dic(QString::fromLatin1(type), *value) : QString();
}

QString availabilityVersionName(const CalendarResourceResultVo& result, const QString& calendarId, qint64 version) {
    QString name = QStringLiteral("日历来源缺失");
    if (result.versions) {
        for (const CalendarVersionVo& v : *result.versions) {
            if (v.calendarId == calendarId && v.revision == version) {
                name = v.name.value_or(QString());
                break;
            }
        }
    }
    return name + QStringLiteral(" · 版本 ") + QString::number(version);
}

QString availabilityEnd(const std::optional<QString>& end) {
    return end ? *end : QStringLiteral("结束未知");
}

}  // namespace

QString stateText(const std::optional<QString>& state) {
    if (state == QStringLiteral("AVAILABLE"))
        return QStringLiteral("可用");
    if (state == QStringLiteral("UNAVAILABLE"))
        return QStringLiteral("不可用");
    return QStringLiteral("未知");
}

QString reason(const std::optional<QString>& code) {
    static const QHash<QString, QString> texts{
        {QStringLiteral("REGULAR_WORK"), QStringLiteral("常规工作")},
        {QStringLiteral("REGULAR_REST"), QStringLiteral("常规休息")},
        {QStringLiteral("NO_CALENDAR"), QStringLiteral("缺少日历覆盖")},
        {QStringLiteral("MISSING_VERSION"), QStringLiteral("精确规则版本缺失")},
        {QStringLiteral("HOLIDAY"), QStringLiteral("节假日扣除")},
        {QStringLiteral("OVERTIME"), QStringLiteral("明确加班")},
        {QStringLiteral("UNKNOWN_END"), QStringLiteral("维护/停机结束未知")},
        {QStringLiteral("FINAL_BLOCK"), QStringLiteral("请假/维护/停机最终扣除")},
    };
    return texts.value(code.value_or(QString()), QStringLiteral("来源未明确"));
}

QString intervalLine(const CalendarIntervalVo& interval) {
    return stateText(interval.state) + QStringLiteral("：") + availabilityOr(interval.start) + QStringLiteral(" 至 ") +
           availabilityOr(interval.end) + QStringLiteral("（") +
           (interval.seconds ? QString::number(*interval.seconds) : QStringLiteral("未知")) + QStringLiteral("秒）");
}

CalendarAvailabilityText text(const CalendarAvailabilityVo& answer, bool showMemos, const CalendarDictionaryText& dic) {
    CalendarAvailabilityText out;
    out.header << QStringLiteral("共同窗口 · ") + availabilityOr(answer.start) + QStringLiteral(" 至 ") +
                      availabilityOr(answer.end);
    out.header << QStringLiteral("读取时间 ") + availabilityOr(answer.readAt) + QStringLiteral(" · 北京时间 ") +
                      availabilityOr(answer.businessZone) + QStringLiteral(" · 算法 ") +
                      availabilityOr(answer.algorithmVersion);
    out.header << QStringLiteral("来源摘要 ") + availabilityOr(answer.sourceDigest);
    if (answer.conditionsClear != true)
        out.header << QStringLiteral("使用条件尚未明确：请检查下方健康、停用或归属条件。");
    out.header << QStringLiteral("窗口不证明工序资格或没有任务占用；当前组织归属用于本次查询，不重建过去调组历史。");
    for (const CalendarIntervalVo& interval : answer.commonIntervals.value_or(std::vector<CalendarIntervalVo>()))
        out.header << intervalLine(interval);

    for (const CalendarResourceResultVo& result : answer.resources.value_or(std::vector<CalendarResourceResultVo>())) {
        const CalendarResourceVo resource = result.resource.value_or(CalendarResourceVo());
        const bool machine = resource.kind == QStringLiteral("MACHINE");
        CalendarAvailabilitySection section;
        section.title = (resource.name ? *resource.name : QStringLiteral("资源名称缺失")) + QStringLiteral(" · ") +
                        (machine ? QStringLiteral("设备") : QStringLiteral("员工"));
        QStringList& lines = section.lines;
        QString status = QStringLiteral("当前状态 ") +
                         (resource.sts ? availabilityDic(dic, "common_sts", resource.sts) : QStringLiteral("未知"));
        if (machine)
            status += QStringLiteral(" · 当前健康 ") +
                      (resource.healthStatus ? availabilityDic(dic, "machine_health_status", resource.healthStatus)
                                             : QStringLiteral("未知"));
        lines << status;
        if (resource.teamName)
            lines << QStringLiteral("本次读取的工作组：") + *resource.teamName;
        for (const CalendarConditionVo& c : result.conditions.value_or(std::vector<CalendarConditionVo>()))
            lines << QStringLiteral("使用条件：") + (c.message ? *c.message : c.code ? *c.code : QStringLiteral("未知"));
        const auto intervals = result.intervals.value_or(std::vector<CalendarIntervalVo>());
        if (intervals.empty())
            lines << QStringLiteral("成员窗口缺失，不能视为完整可用。");
        const auto exceptions = result.exceptions.value_or(std::vector<CalendarExceptionVo>());
        for (const CalendarIntervalVo& interval : intervals) {
            lines << intervalLine(interval);
            QString second = reason(interval.reason);
            if (interval.calendarId)
                second += QStringLiteral(" · ") +
                          availabilityVersionName(result, *interval.calendarId, interval.versionRevision.value_or(0));
            if (interval.bindingRevision)
                second += QStringLiteral(" · 时间线修订 ") + QString::number(*interval.bindingRevision);
            if (interval.scope)
                second += QStringLiteral(" · ") + availabilityDic(dic, "qum_calendar_scope", interval.scope);
            const QStringList ids = interval.exceptionIds.value_or(QStringList());
            for (const CalendarExceptionVo& e : exceptions) {
                if (!e.id || !ids.contains(*e.id))
                    continue;
                second += QStringLiteral(" · 适用例外") + availabilityDic(dic, "qum_calendar_exception_kind", e.kind) +
                          QLatin1Char(' ') + availabilityOr(e.start) + QStringLiteral(" 至 ") + availabilityEnd(e.end) +
                          QStringLiteral(" · 修订 ") + QString::number(e.revision.value_or(0));
            }
            lines << second;
        }
        lines << QStringLiteral("来源快照：");
        for (const CalendarVersionVo& v : result.versions.value_or(std::vector<CalendarVersionVo>())) {
            lines << availabilityOr(v.name) + QStringLiteral(" · 不可变版本 ") + QString::number(v.revision.value_or(0)) +
                         QStringLiteral(" · ") + QString::number(v.periodDays.value_or(0)) + QStringLiteral("天周期");
            for (const CalendarRuleVo& rule : v.rules.value_or(std::vector<CalendarRuleVo>()))
                lines << QStringLiteral("第") + QString::number(rule.day.value_or(0) + 1) + QStringLiteral("天 ") +
                             availabilityDic(dic, "qum_calendar_rule_kind", rule.kind) + QLatin1Char(' ') +
                             CalendarLocalTime::minute(rule.startMinute.value_or(0)) + QStringLiteral("–") +
                             CalendarLocalTime::minute(rule.endMinute.value_or(0));
        }
        for (const CalendarBindingVo& b : result.bindings.value_or(std::vector<CalendarBindingVo>())) {
            lines << availabilityDic(dic, "qum_calendar_scope", b.scope) + QStringLiteral(" 时间线修订 ") +
                         QString::number(b.revision.value_or(0));
            for (const CalendarSegmentVo& s : b.segments.value_or(std::vector<CalendarSegmentVo>()))
                lines << availabilityVersionName(result, s.calendarId.value_or(QString()), s.versionRevision.value_or(0)) +
                             QStringLiteral("；第1天 ") + availabilityOr(s.anchorDate) + QStringLiteral("；生效 ") +
                             availabilityOr(s.effectiveFrom) + QStringLiteral(" 至 ") +
                             (s.effectiveTo ? *s.effectiveTo : QStringLiteral("无结束日期"));
        }
        for (const CalendarExceptionVo& e : exceptions) {
            lines << availabilityDic(dic, "qum_calendar_scope", e.scope) + QLatin1Char(' ') +
                         availabilityDic(dic, "qum_calendar_exception_kind", e.kind) + QStringLiteral(" 修订 ") +
                         QString::number(e.revision.value_or(0)) + QStringLiteral(" · ") + availabilityOr(e.start) +
                         QStringLiteral(" 至 ") + availabilityEnd(e.end);
            if (showMemos && e.memo && !e.memo->isEmpty())
                lines << QStringLiteral("备注：") + *e.memo;
        }
        out.resources << section;
    }
    return out;
}

}  // namespace calendar_availability
