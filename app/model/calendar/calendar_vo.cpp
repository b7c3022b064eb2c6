#include "model/calendar/calendar_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<CalendarRuleVo> kCalendarRuleVoFields(QStringLiteral("CalendarRuleVo"), VoNulls::Omit,
                                                         {VO_FIELD(CalendarRuleVo, kind),
                                                          VO_FIELD(CalendarRuleVo, day),
                                                          VO_FIELD(CalendarRuleVo, startMinute),
                                                          VO_FIELD(CalendarRuleVo, endMinute)});
}  // namespace

CalendarRuleVo CalendarRuleVo::fromJson(const JsonValue& json) {
    return kCalendarRuleVoFields.read(json);
}

JsonValue CalendarRuleVo::toJson() const {
    return JsonValue(kCalendarRuleVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarVo> kCalendarVoFields(
    QStringLiteral("CalendarVo"), VoNulls::Omit,
    {VO_FIELD(CalendarVo, id), VO_FIELD(CalendarVo, name), VO_FIELD(CalendarVo, sts),
     VO_FIELD(CalendarVo, revision), VO_FIELD(CalendarVo, versionRevision), VO_FIELD(CalendarVo, periodDays),
     VO_FIELD(CalendarVo, rules), VO_FIELD(CalendarVo, requestKey), VO_FIELD(CalendarVo, expectedRevision),
     VO_FIELD(CalendarVo, enabled), VO_FIELD(CalendarVo, createDate), VO_FIELD(CalendarVo, modifyDate),
     VO_FIELD(CalendarVo, createUserId), VO_FIELD(CalendarVo, modifyUserId)});
}  // namespace

CalendarVo CalendarVo::fromJson(const JsonValue& json) {
    return kCalendarVoFields.read(json);
}

JsonValue CalendarVo::toJson() const {
    return JsonValue(kCalendarVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarVersionVo> kCalendarVersionVoFields(
    QStringLiteral("CalendarVersionVo"), VoNulls::Omit,
    {VO_FIELD(CalendarVersionVo, calendarId), VO_FIELD(CalendarVersionVo, revision),
     VO_FIELD(CalendarVersionVo, name), VO_FIELD(CalendarVersionVo, periodDays),
     VO_FIELD(CalendarVersionVo, rules)});
}  // namespace

CalendarVersionVo CalendarVersionVo::fromJson(const JsonValue& json) {
    return kCalendarVersionVoFields.read(json);
}

JsonValue CalendarVersionVo::toJson() const {
    return JsonValue(kCalendarVersionVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarSegmentVo> kCalendarSegmentVoFields(
    QStringLiteral("CalendarSegmentVo"), VoNulls::Omit,
    {VO_FIELD(CalendarSegmentVo, calendarId), VO_FIELD(CalendarSegmentVo, versionRevision),
     VO_FIELD(CalendarSegmentVo, anchorDate), VO_FIELD(CalendarSegmentVo, effectiveFrom),
     VO_FIELD(CalendarSegmentVo, effectiveTo)});
}  // namespace

CalendarSegmentVo CalendarSegmentVo::fromJson(const JsonValue& json) {
    return kCalendarSegmentVoFields.read(json);
}

JsonValue CalendarSegmentVo::toJson() const {
    return JsonValue(kCalendarSegmentVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarBindingVo> kCalendarBindingVoFields(
    QStringLiteral("CalendarBindingVo"), VoNulls::Omit,
    {VO_FIELD(CalendarBindingVo, id), VO_FIELD(CalendarBindingVo, scope),
     VO_FIELD(CalendarBindingVo, targetId), VO_FIELD(CalendarBindingVo, revision),
     VO_FIELD(CalendarBindingVo, expectedRevision), VO_FIELD(CalendarBindingVo, segments),
     VO_FIELD(CalendarBindingVo, modifyDate), VO_FIELD(CalendarBindingVo, modifyUserId)});
}  // namespace

CalendarBindingVo CalendarBindingVo::fromJson(const JsonValue& json) {
    return kCalendarBindingVoFields.read(json);
}

JsonValue CalendarBindingVo::toJson() const {
    return JsonValue(kCalendarBindingVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarExceptionVo> kCalendarExceptionVoFields(
    QStringLiteral("CalendarExceptionVo"), VoNulls::Omit,
    {VO_FIELD(CalendarExceptionVo, id), VO_FIELD(CalendarExceptionVo, scope),
     VO_FIELD(CalendarExceptionVo, targetId), VO_FIELD(CalendarExceptionVo, kind),
     VO_FIELD(CalendarExceptionVo, start), VO_FIELD(CalendarExceptionVo, end),
     VO_FIELD(CalendarExceptionVo, memo), VO_FIELD(CalendarExceptionVo, sts),
     VO_FIELD(CalendarExceptionVo, revision), VO_FIELD(CalendarExceptionVo, expectedRevision),
     VO_FIELD(CalendarExceptionVo, enabled), VO_FIELD(CalendarExceptionVo, requestKey),
     VO_FIELD(CalendarExceptionVo, createDate), VO_FIELD(CalendarExceptionVo, modifyDate),
     VO_FIELD(CalendarExceptionVo, createUserId), VO_FIELD(CalendarExceptionVo, modifyUserId)});
}  // namespace

CalendarExceptionVo CalendarExceptionVo::fromJson(const JsonValue& json) {
    return kCalendarExceptionVoFields.read(json);
}

JsonValue CalendarExceptionVo::toJson() const {
    return JsonValue(kCalendarExceptionVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarResourceVo> kCalendarResourceVoFields(
    QStringLiteral("CalendarResourceVo"), VoNulls::Omit,
    {VO_FIELD(CalendarResourceVo, kind), VO_FIELD(CalendarResourceVo, id), VO_FIELD(CalendarResourceVo, name),
     VO_FIELD(CalendarResourceVo, sts), VO_FIELD(CalendarResourceVo, teamId),
     VO_FIELD(CalendarResourceVo, teamName), VO_FIELD(CalendarResourceVo, teamSts),
     VO_FIELD(CalendarResourceVo, managedAreaId), VO_FIELD(CalendarResourceVo, healthStatus)});
}  // namespace

CalendarResourceVo CalendarResourceVo::fromJson(const JsonValue& json) {
    return kCalendarResourceVoFields.read(json);
}

JsonValue CalendarResourceVo::toJson() const {
    return JsonValue(kCalendarResourceVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarQueryVo> kCalendarQueryVoFields(QStringLiteral("CalendarQueryVo"), VoNulls::Omit,
                                                           {VO_FIELD(CalendarQueryVo, start),
                                                            VO_FIELD(CalendarQueryVo, end),
                                                            VO_FIELD(CalendarQueryVo, resources)});
}  // namespace

CalendarQueryVo CalendarQueryVo::fromJson(const JsonValue& json) {
    return kCalendarQueryVoFields.read(json);
}

JsonValue CalendarQueryVo::toJson() const {
    return JsonValue(kCalendarQueryVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarIntervalVo> kCalendarIntervalVoFields(
    QStringLiteral("CalendarIntervalVo"), VoNulls::Omit,
    {VO_FIELD(CalendarIntervalVo, start), VO_FIELD(CalendarIntervalVo, end),
     VO_FIELD(CalendarIntervalVo, state), VO_FIELD(CalendarIntervalVo, seconds),
     VO_FIELD(CalendarIntervalVo, reason), VO_FIELD(CalendarIntervalVo, bindingId),
     VO_FIELD(CalendarIntervalVo, bindingRevision), VO_FIELD(CalendarIntervalVo, scope),
     VO_FIELD(CalendarIntervalVo, calendarId), VO_FIELD(CalendarIntervalVo, versionRevision),
     VO_FIELD(CalendarIntervalVo, exceptionIds)});
}  // namespace

CalendarIntervalVo CalendarIntervalVo::fromJson(const JsonValue& json) {
    return kCalendarIntervalVoFields.read(json);
}

JsonValue CalendarIntervalVo::toJson() const {
    return JsonValue(kCalendarIntervalVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarConditionVo> kCalendarConditionVoFields(QStringLiteral("CalendarConditionVo"),
                                                                   VoNulls::Omit,
                                                                   {VO_FIELD(CalendarConditionVo, code),
                                                                    VO_FIELD(CalendarConditionVo, message)});
}  // namespace

CalendarConditionVo CalendarConditionVo::fromJson(const JsonValue& json) {
    return kCalendarConditionVoFields.read(json);
}

JsonValue CalendarConditionVo::toJson() const {
    return JsonValue(kCalendarConditionVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarResourceResultVo> kCalendarResourceResultVoFields(
    QStringLiteral("CalendarResourceResultVo"), VoNulls::Omit,
    {VO_FIELD(CalendarResourceResultVo, resource), VO_FIELD(CalendarResourceResultVo, bindings),
     VO_FIELD(CalendarResourceResultVo, versions), VO_FIELD(CalendarResourceResultVo, exceptions),
     VO_FIELD(CalendarResourceResultVo, intervals), VO_FIELD(CalendarResourceResultVo, conditions)});
}  // namespace

CalendarResourceResultVo CalendarResourceResultVo::fromJson(const JsonValue& json) {
    return kCalendarResourceResultVoFields.read(json);
}

JsonValue CalendarResourceResultVo::toJson() const {
    return JsonValue(kCalendarResourceResultVoFields.write(*this));
}

namespace {
const VoFieldTable<CalendarAvailabilityVo> kCalendarAvailabilityVoFields(
    QStringLiteral("CalendarAvailabilityVo"), VoNulls::Omit,
    {VO_FIELD(CalendarAvailabilityVo, start), VO_FIELD(CalendarAvailabilityVo, end),
     VO_FIELD(CalendarAvailabilityVo, readAt), VO_FIELD(CalendarAvailabilityVo, businessZone),
     VO_FIELD(CalendarAvailabilityVo, algorithmVersion), VO_FIELD(CalendarAvailabilityVo, sourceDigest),
     VO_FIELD(CalendarAvailabilityVo, conditionsClear), VO_FIELD(CalendarAvailabilityVo, resources),
     VO_FIELD(CalendarAvailabilityVo, commonIntervals)});
}  // namespace

CalendarAvailabilityVo CalendarAvailabilityVo::fromJson(const JsonValue& json) {
    return kCalendarAvailabilityVoFields.read(json);
}

JsonValue CalendarAvailabilityVo::toJson() const {
    return JsonValue(kCalendarAvailabilityVoFields.write(*this));
}
