#include "model/commitment/dispatch_commitment_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<DispatchCommitmentSourceVo> kDispatchCommitmentSourceVoFields(
    QStringLiteral("DispatchCommitmentSourceVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCommitmentSourceVo, actualStartTime),
     VO_FIELD(DispatchCommitmentSourceVo, toolingRequirement), VO_FIELD(DispatchCommitmentSourceVo, id),
     VO_FIELD(DispatchCommitmentSourceVo, nodeId), VO_FIELD(DispatchCommitmentSourceVo, unitId),
     VO_FIELD(DispatchCommitmentSourceVo, managedAreaId),
     VO_FIELD(DispatchCommitmentSourceVo, externalCycleSeconds),
     VO_FIELD(DispatchCommitmentSourceVo, nodeType), VO_FIELD(DispatchCommitmentSourceVo, status),
     VO_FIELD(DispatchCommitmentSourceVo, repairTask), VO_FIELD(DispatchCommitmentSourceVo, startAt),
     VO_FIELD(DispatchCommitmentSourceVo, planEnd), VO_FIELD(DispatchCommitmentSourceVo, modifiedAt)});
}  // namespace

DispatchCommitmentSourceVo DispatchCommitmentSourceVo::fromJson(const JsonValue& json) {
    return kDispatchCommitmentSourceVoFields.read(json);
}

JsonValue DispatchCommitmentSourceVo::toJson() const {
    return JsonValue(kDispatchCommitmentSourceVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchAllocationSourceVo> kDispatchAllocationSourceVoFields(
    QStringLiteral("DispatchAllocationSourceVo"), VoNulls::Omit,
    {VO_FIELD(DispatchAllocationSourceVo, managedAreaId), VO_FIELD(DispatchAllocationSourceVo, id),
     VO_FIELD(DispatchAllocationSourceVo, taskId), VO_FIELD(DispatchAllocationSourceVo, nodeId),
     VO_FIELD(DispatchAllocationSourceVo, unitId), VO_FIELD(DispatchAllocationSourceVo, secUnitId),
     VO_FIELD(DispatchAllocationSourceVo, operation), VO_FIELD(DispatchAllocationSourceVo, status),
     VO_FIELD(DispatchAllocationSourceVo, stockType), VO_FIELD(DispatchAllocationSourceVo, amount),
     VO_FIELD(DispatchAllocationSourceVo, secAmount)});
}  // namespace

DispatchAllocationSourceVo DispatchAllocationSourceVo::fromJson(const JsonValue& json) {
    return kDispatchAllocationSourceVoFields.read(json);
}

JsonValue DispatchAllocationSourceVo::toJson() const {
    return JsonValue(kDispatchAllocationSourceVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchGroupSourceVo> kDispatchGroupSourceVoFields(
    QStringLiteral("DispatchGroupSourceVo"), VoNulls::Omit,
    {VO_FIELD(DispatchGroupSourceVo, taskId), VO_FIELD(DispatchGroupSourceVo, baseProcessId),
     VO_FIELD(DispatchGroupSourceVo, parentProcessId), VO_FIELD(DispatchGroupSourceVo, processTemplateId),
     VO_FIELD(DispatchGroupSourceVo, employeTypeId), VO_FIELD(DispatchGroupSourceVo, machineTypeId),
     VO_FIELD(DispatchGroupSourceVo, resourceId), VO_FIELD(DispatchGroupSourceVo, groupNo),
     VO_FIELD(DispatchGroupSourceVo, orderby), VO_FIELD(DispatchGroupSourceVo, kind),
     VO_FIELD(DispatchGroupSourceVo, configurationRevision), VO_FIELD(DispatchGroupSourceVo, processName),
     VO_FIELD(DispatchGroupSourceVo, requiredFlag)});
}  // namespace

DispatchGroupSourceVo DispatchGroupSourceVo::fromJson(const JsonValue& json) {
    return kDispatchGroupSourceVoFields.read(json);
}

JsonValue DispatchGroupSourceVo::toJson() const {
    return JsonValue(kDispatchGroupSourceVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCommitmentVo> kDispatchCommitmentVoFields(
    QStringLiteral("DispatchCommitmentVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCommitmentVo, savedGroupRows),
     VO_FIELD(DispatchCommitmentVo, source),
     VO_FIELD(DispatchCommitmentVo, arrangement),
     VO_FIELD(DispatchCommitmentVo, lifecycle),
     VO_FIELD(DispatchCommitmentVo, quantityPath),
     VO_FIELD(DispatchCommitmentVo, sourceDigest),
     VO_FIELD(DispatchCommitmentVo, futureCommitment),
     VO_FIELD(DispatchCommitmentVo, target),
     VO_FIELD(DispatchCommitmentVo, qualified),
     VO_FIELD(DispatchCommitmentVo, bad),
     VO_FIELD(DispatchCommitmentVo, rawRegisteredRemainder),
     VO_FIELD(DispatchCommitmentVo, registeredRemaining),
     VO_FIELD(DispatchCommitmentVo, qualifiedGap),
     VO_FIELD(DispatchCommitmentVo, futureQuantity),
     VO_FIELD(DispatchCommitmentVo, executionLinks),
     VO_FIELD(DispatchCommitmentVo, allocations),
     VO_FIELD(DispatchCommitmentVo, externalExpectedReturn),
     VO_FIELD(DispatchCommitmentVo, previousPlanEnd),
     VO_FIELD(DispatchCommitmentVo, externalMaintenanceRequired),
     VO_FIELD(DispatchCommitmentVo, issues)});
}  // namespace

DispatchCommitmentVo DispatchCommitmentVo::fromJson(const JsonValue& json) {
    return kDispatchCommitmentVoFields.read(json);
}

JsonValue DispatchCommitmentVo::toJson() const {
    return JsonValue(kDispatchCommitmentVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchDemandCoverageVo> kDispatchDemandCoverageVoFields(
    QStringLiteral("DispatchDemandCoverageVo"), VoNulls::Omit,
    {VO_FIELD(DispatchDemandCoverageVo, nodeId), VO_FIELD(DispatchDemandCoverageVo, originalNetDemand),
     VO_FIELD(DispatchDemandCoverageVo, availableStock), VO_FIELD(DispatchDemandCoverageVo, fixedCoverage),
     VO_FIELD(DispatchDemandCoverageVo, uncommitted), VO_FIELD(DispatchDemandCoverageVo, excess),
     VO_FIELD(DispatchDemandCoverageVo, demandRevision), VO_FIELD(DispatchDemandCoverageVo, status),
     VO_FIELD(DispatchDemandCoverageVo, issues)});
}  // namespace

DispatchDemandCoverageVo DispatchDemandCoverageVo::fromJson(const JsonValue& json) {
    return kDispatchDemandCoverageVoFields.read(json);
}

JsonValue DispatchDemandCoverageVo::toJson() const {
    return JsonValue(kDispatchDemandCoverageVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCommitmentReadVo> kDispatchCommitmentReadVoFields(
    QStringLiteral("DispatchCommitmentReadVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCommitmentReadVo, referenceAt), VO_FIELD(DispatchCommitmentReadVo, readStartedAt),
     VO_FIELD(DispatchCommitmentReadVo, readFinishedAt), VO_FIELD(DispatchCommitmentReadVo, windowStart),
     VO_FIELD(DispatchCommitmentReadVo, windowEnd), VO_FIELD(DispatchCommitmentReadVo, businessZone),
     VO_FIELD(DispatchCommitmentReadVo, algorithmVersion), VO_FIELD(DispatchCommitmentReadVo, currentSources),
     VO_FIELD(DispatchCommitmentReadVo, commitments), VO_FIELD(DispatchCommitmentReadVo, demandCoverage),
     VO_FIELD(DispatchCommitmentReadVo, sourceDifferences), VO_FIELD(DispatchCommitmentReadVo, issues)});
}  // namespace

DispatchCommitmentReadVo DispatchCommitmentReadVo::fromJson(const JsonValue& json) {
    return kDispatchCommitmentReadVoFields.read(json);
}

JsonValue DispatchCommitmentReadVo::toJson() const {
    return JsonValue(kDispatchCommitmentReadVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCommitmentPrepareResultVo> kDispatchCommitmentPrepareResultVoFields(
    QStringLiteral("DispatchCommitmentPrepareResultVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCommitmentPrepareResultVo, observationFingerprint),
     VO_FIELD(DispatchCommitmentPrepareResultVo, evidence),
     VO_FIELD(DispatchCommitmentPrepareResultVo, constraints),
     VO_FIELD(DispatchCommitmentPrepareResultVo, projections),
     VO_FIELD(DispatchCommitmentPrepareResultVo, gapCandidates),
     VO_FIELD(DispatchCommitmentPrepareResultVo, issues),
     VO_FIELD(DispatchCommitmentPrepareResultVo, resourcePlanValidated),
     VO_FIELD(DispatchCommitmentPrepareResultVo, algorithmVersion),
     VO_FIELD(DispatchCommitmentPrepareResultVo, calendarSources)});
}  // namespace

DispatchCommitmentPrepareResultVo DispatchCommitmentPrepareResultVo::fromJson(const JsonValue& json) {
    return kDispatchCommitmentPrepareResultVoFields.read(json);
}

JsonValue DispatchCommitmentPrepareResultVo::toJson() const {
    return JsonValue(kDispatchCommitmentPrepareResultVoFields.write(*this));
}
