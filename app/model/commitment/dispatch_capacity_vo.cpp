#include "model/commitment/dispatch_capacity_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<CapacityResourceVo> kCapacityResourceVoFields(
    QStringLiteral("CapacityResourceVo"), VoNulls::Omit,
    {VO_FIELD(CapacityResourceVo, resourceName), VO_FIELD(CapacityResourceVo, resourceKind),
     VO_FIELD(CapacityResourceVo, resourceId), VO_FIELD(CapacityResourceVo, resourceCount)});
}  // namespace

CapacityResourceVo CapacityResourceVo::fromJson(const JsonValue& json) {
    return kCapacityResourceVoFields.read(json);
}

JsonValue CapacityResourceVo::toJson() const {
    return JsonValue(kCapacityResourceVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCapacityVo> kDispatchCapacityVoFields(
    QStringLiteral("DispatchCapacityVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCapacityVo, groupNo),
     VO_FIELD(DispatchCapacityVo, templateId),
     VO_FIELD(DispatchCapacityVo, configurationRevision),
     VO_FIELD(DispatchCapacityVo, id),
     VO_FIELD(DispatchCapacityVo, nodeId),
     VO_FIELD(DispatchCapacityVo, productId),
     VO_FIELD(DispatchCapacityVo, productSeriesId),
     VO_FIELD(DispatchCapacityVo, calculationMode),
     VO_FIELD(DispatchCapacityVo, referenceNumber),
     VO_FIELD(DispatchCapacityVo, referenceUnitId),
     VO_FIELD(DispatchCapacityVo, referenceAmount),
     VO_FIELD(DispatchCapacityVo, baseUnitId),
     VO_FIELD(DispatchCapacityVo, recommendedTime),
     VO_FIELD(DispatchCapacityVo, timeUnit),
     VO_FIELD(DispatchCapacityVo, timeLower),
     VO_FIELD(DispatchCapacityVo, timeUpper),
     VO_FIELD(DispatchCapacityVo, minNumber),
     VO_FIELD(DispatchCapacityVo, maxNumber),
     VO_FIELD(DispatchCapacityVo, resourceScope),
     VO_FIELD(DispatchCapacityVo, sourceType),
     VO_FIELD(DispatchCapacityVo, sourceNote),
     VO_FIELD(DispatchCapacityVo, sourceObjectType),
     VO_FIELD(DispatchCapacityVo, sourceObjectId),
     VO_FIELD(DispatchCapacityVo, confidenceScore),
     VO_FIELD(DispatchCapacityVo, confidenceOrigin),
     VO_FIELD(DispatchCapacityVo, memo),
     VO_FIELD(DispatchCapacityVo, sts),
     VO_FIELD(DispatchCapacityVo, revision),
     VO_FIELD(DispatchCapacityVo, requestKey),
     VO_FIELD(DispatchCapacityVo, createUserId),
     VO_FIELD(DispatchCapacityVo, createDate),
     VO_FIELD(DispatchCapacityVo, modifyUserId),
     VO_FIELD(DispatchCapacityVo, modifyDate),
     VO_FIELD(DispatchCapacityVo, createByAi),
     VO_FIELD(DispatchCapacityVo, resources),
     VO_FIELD(DispatchCapacityVo, expectedRevision),
     VO_FIELD(DispatchCapacityVo, stockId),
     VO_FIELD(DispatchCapacityVo, enabled),
     VO_FIELD(DispatchCapacityVo, sourceVisible),
     VO_FIELD(DispatchCapacityVo, estimated)});
}  // namespace

DispatchCapacityVo DispatchCapacityVo::fromJson(const JsonValue& json) {
    return kDispatchCapacityVoFields.read(json);
}

JsonValue DispatchCapacityVo::toJson() const {
    return JsonValue(kDispatchCapacityVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCapacityEstimateSelectionVo> kDispatchCapacityEstimateSelectionVoFields(
    QStringLiteral("DispatchCapacityEstimateSelectionVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCapacityEstimateSelectionVo, capacityId),
     VO_FIELD(DispatchCapacityEstimateSelectionVo, expectedRevision)});
}  // namespace

DispatchCapacityEstimateSelectionVo DispatchCapacityEstimateSelectionVo::fromJson(const JsonValue& json) {
    return kDispatchCapacityEstimateSelectionVoFields.read(json);
}

JsonValue DispatchCapacityEstimateSelectionVo::toJson() const {
    return JsonValue(kDispatchCapacityEstimateSelectionVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchTimingSelectionVo> kDispatchTimingSelectionVoFields(
    QStringLiteral("DispatchTimingSelectionVo"), VoNulls::Omit,
    {VO_FIELD(DispatchTimingSelectionVo, taskId), VO_FIELD(DispatchTimingSelectionVo, sourceDigest),
     VO_FIELD(DispatchTimingSelectionVo, productId), VO_FIELD(DispatchTimingSelectionVo, processingSelection),
     VO_FIELD(DispatchTimingSelectionVo, processingProposal),
     VO_FIELD(DispatchTimingSelectionVo, dismantling), VO_FIELD(DispatchTimingSelectionVo, preparation),
     VO_FIELD(DispatchTimingSelectionVo, retainSetting)});
}  // namespace

DispatchTimingSelectionVo DispatchTimingSelectionVo::fromJson(const JsonValue& json) {
    return kDispatchTimingSelectionVoFields.read(json);
}

JsonValue DispatchTimingSelectionVo::toJson() const {
    return JsonValue(kDispatchTimingSelectionVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCommitmentPrepareRequestVo> kDispatchCommitmentPrepareRequestVoFields(
    QStringLiteral("DispatchCommitmentPrepareRequestVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCommitmentPrepareRequestVo, windowStart),
     VO_FIELD(DispatchCommitmentPrepareRequestVo, windowEnd),
     VO_FIELD(DispatchCommitmentPrepareRequestVo, timingSelections)});
}  // namespace

DispatchCommitmentPrepareRequestVo DispatchCommitmentPrepareRequestVo::fromJson(const JsonValue& json) {
    return kDispatchCommitmentPrepareRequestVoFields.read(json);
}

JsonValue DispatchCommitmentPrepareRequestVo::toJson() const {
    return JsonValue(kDispatchCommitmentPrepareRequestVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCommitmentValidationVo> kDispatchCommitmentValidationVoFields(
    QStringLiteral("DispatchCommitmentValidationVo"), VoNulls::Omit,
    {VO_FIELD_ALWAYS(DispatchCommitmentValidationVo, request),
     VO_FIELD_ALWAYS(DispatchCommitmentValidationVo, expectedFingerprint)});
}  // namespace

DispatchCommitmentValidationVo DispatchCommitmentValidationVo::fromJson(const JsonValue& json) {
    return kDispatchCommitmentValidationVoFields.read(json);
}

JsonValue DispatchCommitmentValidationVo::toJson() const {
    return JsonValue(kDispatchCommitmentValidationVoFields.write(*this));
}
