#include "model/release/schedule_release_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<ScheduleReleaseSourceVo> kScheduleReleaseSourceVoFields(
    QStringLiteral("ScheduleReleaseSourceVo"), VoNulls::Omit,
    {VO_FIELD(ScheduleReleaseSourceVo, runId), VO_FIELD(ScheduleReleaseSourceVo, preparationId),
     VO_FIELD(ScheduleReleaseSourceVo, version), VO_FIELD(ScheduleReleaseSourceVo, inputDigest),
     VO_FIELD(ScheduleReleaseSourceVo, shareKey), VO_FIELD(ScheduleReleaseSourceVo, taskId),
     VO_FIELD(ScheduleReleaseSourceVo, phaseKeys)});
}  // namespace

ScheduleReleaseSourceVo ScheduleReleaseSourceVo::fromJson(const JsonValue& json) {
    return kScheduleReleaseSourceVoFields.read(json);
}

JsonValue ScheduleReleaseSourceVo::toJson() const {
    return JsonValue(kScheduleReleaseSourceVoFields.write(*this));
}

namespace {
const VoFieldTable<ScheduleReleaseChangesVo> kScheduleReleaseChangesVoFields(
    QStringLiteral("ScheduleReleaseChangesVo"), VoNulls::Omit,
    {VO_FIELD(ScheduleReleaseChangesVo, assignedEmployeId),
     VO_FIELD(ScheduleReleaseChangesVo, assignedMachineId),
     VO_FIELD(ScheduleReleaseChangesVo, plannedStartTime), VO_FIELD(ScheduleReleaseChangesVo, planTime)});
}  // namespace

ScheduleReleaseChangesVo ScheduleReleaseChangesVo::fromJson(const JsonValue& json) {
    return kScheduleReleaseChangesVoFields.read(json);
}

JsonValue ScheduleReleaseChangesVo::toJson() const {
    return JsonValue(kScheduleReleaseChangesVoFields.write(*this));
}

namespace {
const VoFieldTable<ScheduleReleaseLotVo> kScheduleReleaseLotVoFields(
    QStringLiteral("ScheduleReleaseLotVo"), VoNulls::Omit,
    {VO_FIELD(ScheduleReleaseLotVo, allocationId), VO_FIELD(ScheduleReleaseLotVo, unitId),
     VO_FIELD(ScheduleReleaseLotVo, number)});
}  // namespace

ScheduleReleaseLotVo ScheduleReleaseLotVo::fromJson(const JsonValue& json) {
    return kScheduleReleaseLotVoFields.read(json);
}

JsonValue ScheduleReleaseLotVo::toJson() const {
    return JsonValue(kScheduleReleaseLotVoFields.write(*this));
}

namespace {
const VoFieldTable<ScheduleReleaseRequestVo> kScheduleReleaseRequestVoFields(
    QStringLiteral("ScheduleReleaseRequestVo"), VoNulls::Omit,
    {VO_FIELD(ScheduleReleaseRequestVo, requestKey), VO_FIELD(ScheduleReleaseRequestVo, source),
     VO_FIELD(ScheduleReleaseRequestVo, changes), VO_FIELD(ScheduleReleaseRequestVo, wholeLot)});
}  // namespace

ScheduleReleaseRequestVo ScheduleReleaseRequestVo::fromJson(const JsonValue& json) {
    return kScheduleReleaseRequestVoFields.read(json);
}

JsonValue ScheduleReleaseRequestVo::toJson() const {
    return JsonValue(kScheduleReleaseRequestVoFields.write(*this));
}

namespace {
const VoFieldTable<ScheduleReleaseTaskVo> kScheduleReleaseTaskVoFields(
    QStringLiteral("ScheduleReleaseTaskVo"), VoNulls::Omit,
    {VO_FIELD(ScheduleReleaseTaskVo, id),
     VO_FIELD(ScheduleReleaseTaskVo, nodeId),
     VO_FIELD(ScheduleReleaseTaskVo, belongItemId),
     VO_FIELD(ScheduleReleaseTaskVo, code),
     VO_FIELD(ScheduleReleaseTaskVo, sts),
     VO_FIELD(ScheduleReleaseTaskVo, unitId),
     VO_FIELD(ScheduleReleaseTaskVo, assignedEmployeId),
     VO_FIELD(ScheduleReleaseTaskVo, assignedMachineId),
     VO_FIELD(ScheduleReleaseTaskVo, supplierId),
     VO_FIELD(ScheduleReleaseTaskVo, partnerId),
     VO_FIELD(ScheduleReleaseTaskVo, plannedStartTime),
     VO_FIELD(ScheduleReleaseTaskVo, actualStartTime),
     VO_FIELD(ScheduleReleaseTaskVo, planTime),
     VO_FIELD(ScheduleReleaseTaskVo, finishTime),
     VO_FIELD(ScheduleReleaseTaskVo, baseUnitId),
     VO_FIELD(ScheduleReleaseTaskVo, number),
     VO_FIELD(ScheduleReleaseTaskVo, realAmount),
     VO_FIELD(ScheduleReleaseTaskVo, finishAmount),
     VO_FIELD(ScheduleReleaseTaskVo, badAmount),
     VO_FIELD(ScheduleReleaseTaskVo, registeredRemaining),
     VO_FIELD(ScheduleReleaseTaskVo, externalCycleSeconds),
     VO_FIELD(ScheduleReleaseTaskVo, groupNo),
     VO_FIELD(ScheduleReleaseTaskVo, assignedToolingKnown),
     VO_FIELD(ScheduleReleaseTaskVo, assignedToolingIds)});
}  // namespace

ScheduleReleaseTaskVo ScheduleReleaseTaskVo::fromJson(const JsonValue& json) {
    return kScheduleReleaseTaskVoFields.read(json);
}

JsonValue ScheduleReleaseTaskVo::toJson() const {
    return JsonValue(kScheduleReleaseTaskVoFields.write(*this));
}

namespace {
const VoFieldTable<ScheduleReleaseStageVo> kScheduleReleaseStageVoFields(
    QStringLiteral("ScheduleReleaseStageVo"), VoNulls::Omit,
    {VO_FIELD(ScheduleReleaseStageVo, id),
     VO_FIELD(ScheduleReleaseStageVo, runId),
     VO_FIELD(ScheduleReleaseStageVo, associationId),
     VO_FIELD(ScheduleReleaseStageVo, taskId),
     VO_FIELD(ScheduleReleaseStageVo, phaseKey),
     VO_FIELD(ScheduleReleaseStageVo, phase),
     VO_FIELD(ScheduleReleaseStageVo, employeeId),
     VO_FIELD(ScheduleReleaseStageVo, machineId),
     VO_FIELD(ScheduleReleaseStageVo, plannedStartTime),
     VO_FIELD(ScheduleReleaseStageVo, planTime),
     VO_FIELD(ScheduleReleaseStageVo, createDate),
     VO_FIELD(ScheduleReleaseStageVo, endedAt),
     VO_FIELD(ScheduleReleaseStageVo, endReason),
     VO_FIELD(ScheduleReleaseStageVo, executionId),
     VO_FIELD(ScheduleReleaseStageVo, physicalConfigurationRevision),
     VO_FIELD(ScheduleReleaseStageVo, lifecycle),
     VO_FIELD(ScheduleReleaseStageVo, applicabilityReason),
     VO_FIELD(ScheduleReleaseStageVo, observedAt),
     VO_FIELD(ScheduleReleaseStageVo, completedAt),
     VO_FIELD(ScheduleReleaseStageVo, revision),
     VO_FIELD(ScheduleReleaseStageVo, applicable),
     VO_FIELD(ScheduleReleaseStageVo, plannedPhase),
     VO_FIELD(ScheduleReleaseStageVo, execution),
     VO_FIELD(ScheduleReleaseStageVo, executions),
     VO_FIELD(ScheduleReleaseStageVo, currentTask)});
}  // namespace

ScheduleReleaseStageVo ScheduleReleaseStageVo::fromJson(const JsonValue& json) {
    return kScheduleReleaseStageVoFields.read(json);
}

JsonValue ScheduleReleaseStageVo::toJson() const {
    return JsonValue(kScheduleReleaseStageVoFields.write(*this));
}

namespace {
const VoFieldTable<ScheduleReleaseViewVo> kScheduleReleaseViewVoFields(
    QStringLiteral("ScheduleReleaseViewVo"), VoNulls::Omit,
    {VO_FIELD(ScheduleReleaseViewVo, requestKey), VO_FIELD(ScheduleReleaseViewVo, associationId),
     VO_FIELD(ScheduleReleaseViewVo, baseUnitId), VO_FIELD(ScheduleReleaseViewVo, savedAt),
     VO_FIELD(ScheduleReleaseViewVo, source), VO_FIELD(ScheduleReleaseViewVo, plannedShare),
     VO_FIELD(ScheduleReleaseViewVo, plannedPhases), VO_FIELD(ScheduleReleaseViewVo, task),
     VO_FIELD(ScheduleReleaseViewVo, savedTask), VO_FIELD(ScheduleReleaseViewVo, plannedAmount),
     VO_FIELD(ScheduleReleaseViewVo, actualAmount), VO_FIELD(ScheduleReleaseViewVo, wholeLot),
     VO_FIELD(ScheduleReleaseViewVo, stages)});
}  // namespace

ScheduleReleaseViewVo ScheduleReleaseViewVo::fromJson(const JsonValue& json) {
    return kScheduleReleaseViewVoFields.read(json);
}

JsonValue ScheduleReleaseViewVo::toJson() const {
    return JsonValue(kScheduleReleaseViewVoFields.write(*this));
}

namespace {
const VoFieldTable<ScheduleReleaseStageUpdateVo> kScheduleReleaseStageUpdateVoFields(
    QStringLiteral("ScheduleReleaseStageUpdateVo"), VoNulls::Omit,
    {VO_FIELD(ScheduleReleaseStageUpdateVo, id), VO_FIELD(ScheduleReleaseStageUpdateVo, employeeId),
     VO_FIELD(ScheduleReleaseStageUpdateVo, plannedStartTime),
     VO_FIELD(ScheduleReleaseStageUpdateVo, planTime), VO_FIELD(ScheduleReleaseStageUpdateVo, memo),
     VO_FIELD(ScheduleReleaseStageUpdateVo, revision), VO_FIELD(ScheduleReleaseStageUpdateVo, end)});
}  // namespace

ScheduleReleaseStageUpdateVo ScheduleReleaseStageUpdateVo::fromJson(const JsonValue& json) {
    return kScheduleReleaseStageUpdateVoFields.read(json);
}

JsonValue ScheduleReleaseStageUpdateVo::toJson() const {
    return JsonValue(kScheduleReleaseStageUpdateVoFields.write(*this));
}
