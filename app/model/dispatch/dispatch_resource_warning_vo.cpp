#include "model/dispatch/dispatch_resource_warning_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<DispatchResourceIssueVo> kDispatchResourceIssueVoFields(
    QStringLiteral("DispatchResourceIssueVo"), VoNulls::Omit,
    {VO_FIELD(DispatchResourceIssueVo, code), VO_FIELD(DispatchResourceIssueVo, certainty),
     VO_FIELD(DispatchResourceIssueVo, sourceFamily), VO_FIELD(DispatchResourceIssueVo, timeBasis),
     VO_FIELD(DispatchResourceIssueVo, intervalStart), VO_FIELD(DispatchResourceIssueVo, intervalEnd)});
}  // namespace

DispatchResourceIssueVo DispatchResourceIssueVo::fromJson(const JsonValue& json) {
    return kDispatchResourceIssueVoFields.read(json);
}

JsonValue DispatchResourceIssueVo::toJson() const {
    return JsonValue(kDispatchResourceIssueVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchResourceWarningVo> kDispatchResourceWarningVoFields(
    QStringLiteral("DispatchResourceWarningVo"), VoNulls::Omit,
    {VO_FIELD(DispatchResourceWarningVo, kind), VO_FIELD(DispatchResourceWarningVo, resourceId),
     VO_FIELD(DispatchResourceWarningVo, name), VO_FIELD(DispatchResourceWarningVo, currentStatus),
     VO_FIELD(DispatchResourceWarningVo, healthStatus), VO_FIELD(DispatchResourceWarningVo, healthReadAt),
     VO_FIELD(DispatchResourceWarningVo, calendarCoverage),
     VO_FIELD(DispatchResourceWarningVo, coverageReason), VO_FIELD(DispatchResourceWarningVo, checkedStart),
     VO_FIELD(DispatchResourceWarningVo, checkedEnd), VO_FIELD(DispatchResourceWarningVo, issues)});
}  // namespace

DispatchResourceWarningVo DispatchResourceWarningVo::fromJson(const JsonValue& json) {
    return kDispatchResourceWarningVoFields.read(json);
}

JsonValue DispatchResourceWarningVo::toJson() const {
    return JsonValue(kDispatchResourceWarningVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchTaskResourceWarningVo> kDispatchTaskResourceWarningVoFields(
    QStringLiteral("DispatchTaskResourceWarningVo"), VoNulls::Omit,
    {VO_FIELD(DispatchTaskResourceWarningVo, taskId), VO_FIELD(DispatchTaskResourceWarningVo, lifecycle),
     VO_FIELD(DispatchTaskResourceWarningVo, originalStart),
     VO_FIELD(DispatchTaskResourceWarningVo, originalPlanEnd),
     VO_FIELD(DispatchTaskResourceWarningVo, active), VO_FIELD(DispatchTaskResourceWarningVo, resources),
     VO_FIELD(DispatchTaskResourceWarningVo, issues)});
}  // namespace

DispatchTaskResourceWarningVo DispatchTaskResourceWarningVo::fromJson(const JsonValue& json) {
    return kDispatchTaskResourceWarningVoFields.read(json);
}

JsonValue DispatchTaskResourceWarningVo::toJson() const {
    return JsonValue(kDispatchTaskResourceWarningVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchResourceWarningResultVo> kDispatchResourceWarningResultVoFields(
    QStringLiteral("DispatchResourceWarningResultVo"), VoNulls::Omit,
    {VO_FIELD(DispatchResourceWarningResultVo, readStartedAt),
     VO_FIELD(DispatchResourceWarningResultVo, readFinishedAt),
     VO_FIELD(DispatchResourceWarningResultVo, businessZone),
     VO_FIELD(DispatchResourceWarningResultVo, calendarChunkCount),
     VO_FIELD(DispatchResourceWarningResultVo, sourceDetailCount),
     VO_FIELD(DispatchResourceWarningResultVo, tasks)});
}  // namespace

DispatchResourceWarningResultVo DispatchResourceWarningResultVo::fromJson(const JsonValue& json) {
    return kDispatchResourceWarningResultVoFields.read(json);
}

JsonValue DispatchResourceWarningResultVo::toJson() const {
    return JsonValue(kDispatchResourceWarningResultVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchResourceWarningRequestVo> kDispatchResourceWarningRequestVoFields(
    QStringLiteral("DispatchResourceWarningRequestVo"), VoNulls::Omit,
    {VO_FIELD(DispatchResourceWarningRequestVo, taskIds)});
}  // namespace

DispatchResourceWarningRequestVo DispatchResourceWarningRequestVo::fromJson(const JsonValue& json) {
    return kDispatchResourceWarningRequestVoFields.read(json);
}

JsonValue DispatchResourceWarningRequestVo::toJson() const {
    return JsonValue(kDispatchResourceWarningRequestVoFields.write(*this));
}
