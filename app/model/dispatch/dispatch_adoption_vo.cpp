#include "model/dispatch/dispatch_adoption_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<DispatchOccupationVo> kDispatchOccupationVoFields(
    QStringLiteral("DispatchOccupationVo"), VoNulls::Omit,
    {VO_FIELD(DispatchOccupationVo, kind), VO_FIELD(DispatchOccupationVo, start),
     VO_FIELD(DispatchOccupationVo, expectedEnd)});
}  // namespace

DispatchOccupationVo DispatchOccupationVo::fromJson(const JsonValue& json) {
    return kDispatchOccupationVoFields.read(json);
}

JsonValue DispatchOccupationVo::toJson() const {
    return JsonValue(kDispatchOccupationVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchWorkVo> kDispatchWorkVoFields(
    QStringLiteral("DispatchWorkVo"), VoNulls::Omit,
    {VO_FIELD(DispatchWorkVo, taskName),
     VO_FIELD(DispatchWorkVo, nodeName),
     VO_FIELD(DispatchWorkVo, nodeType),
     VO_FIELD(DispatchWorkVo, repairTask),
     VO_FIELD(DispatchWorkVo, taskId),
     VO_FIELD(DispatchWorkVo, nodeId),
     VO_FIELD(DispatchWorkVo, configurationNodeId),
     VO_FIELD(DispatchWorkVo, groupNo),
     VO_FIELD(DispatchWorkVo, physicalConfigurationRevision),
     VO_FIELD(DispatchWorkVo, lifecycle),
     VO_FIELD(DispatchWorkVo, adoption),
     VO_FIELD(DispatchWorkVo, basisKind),
     VO_FIELD(DispatchWorkVo, ruleId),
     VO_FIELD(DispatchWorkVo, processingEmployeeConstrained),
     VO_FIELD(DispatchWorkVo, machineRequired),
     VO_FIELD(DispatchWorkVo, external),
     VO_FIELD(DispatchWorkVo, background),
     VO_FIELD(DispatchWorkVo, toolingKnown),
     VO_FIELD(DispatchWorkVo, toolingIds),
     VO_FIELD(DispatchWorkVo, plannedStartTime),
     VO_FIELD(DispatchWorkVo, actualStartTime),
     VO_FIELD(DispatchWorkVo, planTime),
     VO_FIELD(DispatchWorkVo, externalExpectedReturn),
     VO_FIELD(DispatchWorkVo, target),
     VO_FIELD(DispatchWorkVo, qualified),
     VO_FIELD(DispatchWorkVo, bad),
     VO_FIELD(DispatchWorkVo, registeredRemaining),
     VO_FIELD(DispatchWorkVo, expectedSupply),
     VO_FIELD(DispatchWorkVo, occupation),
     VO_FIELD(DispatchWorkVo, resources),
     VO_FIELD(DispatchWorkVo, sourceKeys),
     VO_FIELD(DispatchWorkVo, issues)});
}  // namespace

DispatchWorkVo DispatchWorkVo::fromJson(const JsonValue& json) {
    return kDispatchWorkVoFields.read(json);
}

JsonValue DispatchWorkVo::toJson() const {
    return JsonValue(kDispatchWorkVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSetupVo> kDispatchSetupVoFields(QStringLiteral("DispatchSetupVo"), VoNulls::Omit,
                                                           {VO_FIELD(DispatchSetupVo, phaseEmployeeId),
                                                            VO_FIELD(DispatchSetupVo, phaseEmployeeName),
                                                            VO_FIELD(DispatchSetupVo, machineName),
                                                            VO_FIELD(DispatchSetupVo, machineId),
                                                            VO_FIELD(DispatchSetupVo, taskId),
                                                            VO_FIELD(DispatchSetupVo, executionId),
                                                            VO_FIELD(DispatchSetupVo, executionRevisionId),
                                                            VO_FIELD(DispatchSetupVo, executionRevision),
                                                            VO_FIELD(DispatchSetupVo, sourceNodeId),
                                                            VO_FIELD(DispatchSetupVo, groupNo),
                                                            VO_FIELD(DispatchSetupVo,
                                                                     physicalConfigurationRevision),
                                                            VO_FIELD(DispatchSetupVo, basisKind),
                                                            VO_FIELD(DispatchSetupVo, ruleId),
                                                            VO_FIELD(DispatchSetupVo, effectiveAt),
                                                            VO_FIELD(DispatchSetupVo, processingFact),
                                                            VO_FIELD(DispatchSetupVo, ready),
                                                            VO_FIELD(DispatchSetupVo, toolingKnown),
                                                            VO_FIELD(DispatchSetupVo, retainedToolingIds),
                                                            VO_FIELD(DispatchSetupVo, sourceKeys),
                                                            VO_FIELD(DispatchSetupVo, issues)});
}  // namespace

DispatchSetupVo DispatchSetupVo::fromJson(const JsonValue& json) {
    return kDispatchSetupVoFields.read(json);
}

JsonValue DispatchSetupVo::toJson() const {
    return JsonValue(kDispatchSetupVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchMaterialClueVo> kDispatchMaterialClueVoFields(
    QStringLiteral("DispatchMaterialClueVo"), VoNulls::Omit,
    {VO_FIELD(DispatchMaterialClueVo, nodeName), VO_FIELD(DispatchMaterialClueVo, nodeId),
     VO_FIELD(DispatchMaterialClueVo, materialSupport), VO_FIELD(DispatchMaterialClueVo, existingCoverage),
     VO_FIELD(DispatchMaterialClueVo, uncovered), VO_FIELD(DispatchMaterialClueVo, sourceKeys),
     VO_FIELD(DispatchMaterialClueVo, issues)});
}  // namespace

DispatchMaterialClueVo DispatchMaterialClueVo::fromJson(const JsonValue& json) {
    return kDispatchMaterialClueVoFields.read(json);
}

JsonValue DispatchMaterialClueVo::toJson() const {
    return JsonValue(kDispatchMaterialClueVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchAdoptionVo> kDispatchAdoptionVoFields(
    QStringLiteral("DispatchAdoptionVo"), VoNulls::Omit,
    {VO_FIELD(DispatchAdoptionVo, releasedStages), VO_FIELD(DispatchAdoptionVo, ruleVersion),
     VO_FIELD(DispatchAdoptionVo, capturedAt), VO_FIELD(DispatchAdoptionVo, works),
     VO_FIELD(DispatchAdoptionVo, setups), VO_FIELD(DispatchAdoptionVo, materialClues),
     VO_FIELD(DispatchAdoptionVo, executionHistory)});
}  // namespace

DispatchAdoptionVo DispatchAdoptionVo::fromJson(const JsonValue& json) {
    return kDispatchAdoptionVoFields.read(json);
}

JsonValue DispatchAdoptionVo::toJson() const {
    return JsonValue(kDispatchAdoptionVoFields.write(*this));
}
