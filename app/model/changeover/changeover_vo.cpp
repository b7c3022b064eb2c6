#include "model/changeover/changeover_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<ChangeoverScopeVo> kChangeoverScopeVoFields(
    QStringLiteral("ChangeoverScopeVo"), VoNulls::Omit,
    {VO_FIELD(ChangeoverScopeVo, side), VO_FIELD(ChangeoverScopeVo, kind),
     VO_FIELD(ChangeoverScopeVo, productId), VO_FIELD(ChangeoverScopeVo, nodeId),
     VO_FIELD(ChangeoverScopeVo, groupNo), VO_FIELD(ChangeoverScopeVo, configurationRevision),
     VO_FIELD(ChangeoverScopeVo, templateId), VO_FIELD(ChangeoverScopeVo, tooling)});
}  // namespace

ChangeoverScopeVo ChangeoverScopeVo::fromJson(const JsonValue& json) {
    return kChangeoverScopeVoFields.read(json);
}

JsonValue ChangeoverScopeVo::toJson() const {
    return JsonValue(kChangeoverScopeVoFields.write(*this));
}

namespace {
const VoFieldTable<ChangeoverBasisVo> kChangeoverBasisVoFields(QStringLiteral("ChangeoverBasisVo"),
                                                               VoNulls::Omit,
                                                               {VO_FIELD(ChangeoverBasisVo, id),
                                                                VO_FIELD(ChangeoverBasisVo, experienceId),
                                                                VO_FIELD(ChangeoverBasisVo,
                                                                         experienceSpecified),
                                                                VO_FIELD(ChangeoverBasisVo, stage),
                                                                VO_FIELD(ChangeoverBasisVo, machineScope),
                                                                VO_FIELD(ChangeoverBasisVo, machineTypeId),
                                                                VO_FIELD(ChangeoverBasisVo, machineId),
                                                                VO_FIELD(ChangeoverBasisVo, employeeScope),
                                                                VO_FIELD(ChangeoverBasisVo, employeeId),
                                                                VO_FIELD(ChangeoverBasisVo, timeValue),
                                                                VO_FIELD(ChangeoverBasisVo, timeUnit),
                                                                VO_FIELD(ChangeoverBasisVo, seconds),
                                                                VO_FIELD(ChangeoverBasisVo, sourceType),
                                                                VO_FIELD(ChangeoverBasisVo, sourceNote),
                                                                VO_FIELD(ChangeoverBasisVo, sourceObjectType),
                                                                VO_FIELD(ChangeoverBasisVo, sourceObjectId),
                                                                VO_FIELD(ChangeoverBasisVo, sourceVisible),
                                                                VO_FIELD(ChangeoverBasisVo, enabled),
                                                                VO_FIELD(ChangeoverBasisVo, requestKey),
                                                                VO_FIELD(ChangeoverBasisVo, createByAi),
                                                                VO_FIELD(ChangeoverBasisVo, scopes),
                                                                VO_FIELD(ChangeoverBasisVo, revision),
                                                                VO_FIELD(ChangeoverBasisVo, expectedRevision),
                                                                VO_FIELD(ChangeoverBasisVo, createUserId),
                                                                VO_FIELD(ChangeoverBasisVo, createDate),
                                                                VO_FIELD(ChangeoverBasisVo, modifyUserId),
                                                                VO_FIELD(ChangeoverBasisVo, modifyDate)});
}  // namespace

ChangeoverBasisVo ChangeoverBasisVo::fromJson(const JsonValue& json) {
    return kChangeoverBasisVoFields.read(json);
}

JsonValue ChangeoverBasisVo::toJson() const {
    return JsonValue(kChangeoverBasisVoFields.write(*this));
}

namespace {
const VoFieldTable<ChangeoverQualificationVo> kChangeoverQualificationVoFields(
    QStringLiteral("ChangeoverQualificationVo"), VoNulls::Omit,
    {VO_FIELD(ChangeoverQualificationVo, id), VO_FIELD(ChangeoverQualificationVo, machineTypeId),
     VO_FIELD(ChangeoverQualificationVo, prepareEmployeeTypeId),
     VO_FIELD(ChangeoverQualificationVo, dismantleEmployeeTypeId),
     VO_FIELD(ChangeoverQualificationVo, revision), VO_FIELD(ChangeoverQualificationVo, expectedRevision),
     VO_FIELD(ChangeoverQualificationVo, createUserId), VO_FIELD(ChangeoverQualificationVo, createDate),
     VO_FIELD(ChangeoverQualificationVo, modifyUserId), VO_FIELD(ChangeoverQualificationVo, modifyDate)});
}  // namespace

ChangeoverQualificationVo ChangeoverQualificationVo::fromJson(const JsonValue& json) {
    return kChangeoverQualificationVoFields.read(json);
}

JsonValue ChangeoverQualificationVo::toJson() const {
    return JsonValue(kChangeoverQualificationVoFields.write(*this));
}

namespace {
const VoFieldTable<MachinePreparationContextVo> kMachinePreparationContextVoFields(
    QStringLiteral("MachinePreparationContextVo"), VoNulls::Omit,
    {VO_FIELD(MachinePreparationContextVo, productId), VO_FIELD(MachinePreparationContextVo, nodeId),
     VO_FIELD(MachinePreparationContextVo, groupNo),
     VO_FIELD(MachinePreparationContextVo, configurationRevision),
     VO_FIELD(MachinePreparationContextVo, templateId)});
}  // namespace

MachinePreparationContextVo MachinePreparationContextVo::fromJson(const JsonValue& json) {
    return kMachinePreparationContextVoFields.read(json);
}

JsonValue MachinePreparationContextVo::toJson() const {
    return JsonValue(kMachinePreparationContextVoFields.write(*this));
}

namespace {
const VoFieldTable<MachinePreparationStateVo> kMachinePreparationStateVoFields(
    QStringLiteral("MachinePreparationStateVo"), VoNulls::Omit,
    {VO_FIELD(MachinePreparationStateVo, id),
     VO_FIELD(MachinePreparationStateVo, machineId),
     VO_FIELD(MachinePreparationStateVo, kind),
     VO_FIELD(MachinePreparationStateVo, toolingKnown),
     VO_FIELD(MachinePreparationStateVo, installedToolingIds),
     VO_FIELD(MachinePreparationStateVo, context),
     VO_FIELD(MachinePreparationStateVo, sourceType),
     VO_FIELD(MachinePreparationStateVo, sourceNote),
     VO_FIELD(MachinePreparationStateVo, sourceObjectType),
     VO_FIELD(MachinePreparationStateVo, sourceObjectId),
     VO_FIELD(MachinePreparationStateVo, sourceVisible),
     VO_FIELD(MachinePreparationStateVo, observedAt),
     VO_FIELD(MachinePreparationStateVo, confirmedAt),
     VO_FIELD(MachinePreparationStateVo, confirmedBy),
     VO_FIELD(MachinePreparationStateVo, revision),
     VO_FIELD(MachinePreparationStateVo, expectedRevision),
     VO_FIELD(MachinePreparationStateVo, contextVisible),
     VO_FIELD(MachinePreparationStateVo, configurationCurrent),
     VO_FIELD(MachinePreparationStateVo, toolingConflict),
     VO_FIELD(MachinePreparationStateVo, conflictingMachineIds),
     VO_FIELD(MachinePreparationStateVo, hiddenConflict),
     VO_FIELD(MachinePreparationStateVo, businessZone),
     VO_FIELD(MachinePreparationStateVo, resourcePlanValidated)});
}  // namespace

MachinePreparationStateVo MachinePreparationStateVo::fromJson(const JsonValue& json) {
    return kMachinePreparationStateVoFields.read(json);
}

JsonValue MachinePreparationStateVo::toJson() const {
    return JsonValue(kMachinePreparationStateVoFields.write(*this));
}

namespace {
const VoFieldTable<ChangeoverContextVo> kChangeoverContextVoFields(
    QStringLiteral("ChangeoverContextVo"), VoNulls::Omit,
    {VO_FIELD(ChangeoverContextVo, productId), VO_FIELD(ChangeoverContextVo, nodeId),
     VO_FIELD(ChangeoverContextVo, stockId), VO_FIELD(ChangeoverContextVo, groupNo),
     VO_FIELD(ChangeoverContextVo, configurationRevision), VO_FIELD(ChangeoverContextVo, machineId),
     VO_FIELD(ChangeoverContextVo, selectedToolingIds), VO_FIELD(ChangeoverContextVo, templateId),
     VO_FIELD(ChangeoverContextVo, machineTypeId), VO_FIELD(ChangeoverContextVo, machineRequired),
     VO_FIELD(ChangeoverContextVo, processIds), VO_FIELD(ChangeoverContextVo, candidateToolingIds),
     VO_FIELD(ChangeoverContextVo, toolingCount), VO_FIELD(ChangeoverContextVo, issues),
     VO_FIELD(ChangeoverContextVo, qualification)});
}  // namespace

ChangeoverContextVo ChangeoverContextVo::fromJson(const JsonValue& json) {
    return kChangeoverContextVoFields.read(json);
}

JsonValue ChangeoverContextVo::toJson() const {
    return JsonValue(kChangeoverContextVoFields.write(*this));
}

namespace {
const VoFieldTable<ChangeoverStageResultVo> kChangeoverStageResultVoFields(
    QStringLiteral("ChangeoverStageResultVo"), VoNulls::Omit,
    {VO_FIELD(ChangeoverStageResultVo, stage), VO_FIELD(ChangeoverStageResultVo, status),
     VO_FIELD(ChangeoverStageResultVo, seconds), VO_FIELD(ChangeoverStageResultVo, unit),
     VO_FIELD(ChangeoverStageResultVo, action), VO_FIELD(ChangeoverStageResultVo, reason),
     VO_FIELD(ChangeoverStageResultVo, basis), VO_FIELD(ChangeoverStageResultVo, employeeId),
     VO_FIELD(ChangeoverStageResultVo, machineId), VO_FIELD(ChangeoverStageResultVo, qualificationRevision),
     VO_FIELD(ChangeoverStageResultVo, requiredEmployeeTypeId),
     VO_FIELD(ChangeoverStageResultVo, positiveDurationOccupancy),
     VO_FIELD(ChangeoverStageResultVo, issues)});
}  // namespace

ChangeoverStageResultVo ChangeoverStageResultVo::fromJson(const JsonValue& json) {
    return kChangeoverStageResultVoFields.read(json);
}

JsonValue ChangeoverStageResultVo::toJson() const {
    return JsonValue(kChangeoverStageResultVoFields.write(*this));
}

namespace {
const VoFieldTable<ChangeoverToolingPolicyVo> kChangeoverToolingPolicyVoFields(
    QStringLiteral("ChangeoverToolingPolicyVo"), VoNulls::Omit,
    {VO_FIELD(ChangeoverToolingPolicyVo, toolingId), VO_FIELD(ChangeoverToolingPolicyVo, disassemblyRequired),
     VO_FIELD(ChangeoverToolingPolicyVo, afterProcessing)});
}  // namespace

ChangeoverToolingPolicyVo ChangeoverToolingPolicyVo::fromJson(const JsonValue& json) {
    return kChangeoverToolingPolicyVoFields.read(json);
}

JsonValue ChangeoverToolingPolicyVo::toJson() const {
    return JsonValue(kChangeoverToolingPolicyVoFields.write(*this));
}

namespace {
const VoFieldTable<ChangeoverEstimateResultVo> kChangeoverEstimateResultVoFields(
    QStringLiteral("ChangeoverEstimateResultVo"), VoNulls::Omit,
    {VO_FIELD(ChangeoverEstimateResultVo, toolingPolicies),
     VO_FIELD(ChangeoverEstimateResultVo, requestedReleaseToolingIds),
     VO_FIELD(ChangeoverEstimateResultVo, key),
     VO_FIELD(ChangeoverEstimateResultVo, status),
     VO_FIELD(ChangeoverEstimateResultVo, machineId),
     VO_FIELD(ChangeoverEstimateResultVo, beforeMode),
     VO_FIELD(ChangeoverEstimateResultVo, before),
     VO_FIELD(ChangeoverEstimateResultVo, target),
     VO_FIELD(ChangeoverEstimateResultVo, targetKind),
     VO_FIELD(ChangeoverEstimateResultVo, dismantling),
     VO_FIELD(ChangeoverEstimateResultVo, preparation),
     VO_FIELD(ChangeoverEstimateResultVo, releasedToolingIds),
     VO_FIELD(ChangeoverEstimateResultVo, retainedToolingIds),
     VO_FIELD(ChangeoverEstimateResultVo, addedToolingIds),
     VO_FIELD(ChangeoverEstimateResultVo, remainingToolingIds),
     VO_FIELD(ChangeoverEstimateResultVo, toolingSetsKnown),
     VO_FIELD(ChangeoverEstimateResultVo, afterProcessingPolicy),
     VO_FIELD(ChangeoverEstimateResultVo, constraints),
     VO_FIELD(ChangeoverEstimateResultVo, issues),
     VO_FIELD(ChangeoverEstimateResultVo, unverified),
     VO_FIELD(ChangeoverEstimateResultVo, resourcePlanValidated)});
}  // namespace

ChangeoverEstimateResultVo ChangeoverEstimateResultVo::fromJson(const JsonValue& json) {
    return kChangeoverEstimateResultVoFields.read(json);
}

JsonValue ChangeoverEstimateResultVo::toJson() const {
    return JsonValue(kChangeoverEstimateResultVoFields.write(*this));
}

namespace {
const VoFieldTable<ChangeoverStageInputVo> kChangeoverStageInputVoFields(
    QStringLiteral("ChangeoverStageInputVo"), VoNulls::Omit,
    {VO_FIELD(ChangeoverStageInputVo, mode), VO_FIELD(ChangeoverStageInputVo, basisId),
     VO_FIELD(ChangeoverStageInputVo, expectedRevision), VO_FIELD(ChangeoverStageInputVo, proposal),
     VO_FIELD(ChangeoverStageInputVo, employeeId), VO_FIELD(ChangeoverStageInputVo, reason)});
}  // namespace

ChangeoverStageInputVo ChangeoverStageInputVo::fromJson(const JsonValue& json) {
    return kChangeoverStageInputVoFields.read(json);
}

JsonValue ChangeoverStageInputVo::toJson() const {
    return JsonValue(kChangeoverStageInputVoFields.write(*this));
}
