#include "model/commitment/dispatch_projection_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<DispatchConstraintVo> kDispatchConstraintVoFields(
    QStringLiteral("DispatchConstraintVo"), VoNulls::Omit,
    {VO_FIELD(DispatchConstraintVo, kind), VO_FIELD(DispatchConstraintVo, operand),
     VO_FIELD(DispatchConstraintVo, predecessor), VO_FIELD(DispatchConstraintVo, resource),
     VO_FIELD(DispatchConstraintVo, lowerBound), VO_FIELD(DispatchConstraintVo, conditions),
     VO_FIELD(DispatchConstraintVo, sourceKeys)});
}  // namespace

DispatchConstraintVo DispatchConstraintVo::fromJson(const JsonValue& json) {
    return kDispatchConstraintVoFields.read(json);
}

JsonValue DispatchConstraintVo::toJson() const {
    return JsonValue(kDispatchConstraintVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCapacityEstimateContextVo> kDispatchCapacityEstimateContextVoFields(
    QStringLiteral("DispatchCapacityEstimateContextVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCapacityEstimateContextVo, groupNo),
     VO_FIELD(DispatchCapacityEstimateContextVo, nodeId),
     VO_FIELD(DispatchCapacityEstimateContextVo, productId),
     VO_FIELD(DispatchCapacityEstimateContextVo, stockId)});
}  // namespace

DispatchCapacityEstimateContextVo DispatchCapacityEstimateContextVo::fromJson(const JsonValue& json) {
    return kDispatchCapacityEstimateContextVoFields.read(json);
}

JsonValue DispatchCapacityEstimateContextVo::toJson() const {
    return JsonValue(kDispatchCapacityEstimateContextVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCapacityActualResourceVo> kDispatchCapacityActualResourceVoFields(
    QStringLiteral("DispatchCapacityActualResourceVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCapacityActualResourceVo, resourceKind),
     VO_FIELD(DispatchCapacityActualResourceVo, resourceId)});
}  // namespace

DispatchCapacityActualResourceVo DispatchCapacityActualResourceVo::fromJson(const JsonValue& json) {
    return kDispatchCapacityActualResourceVoFields.read(json);
}

JsonValue DispatchCapacityActualResourceVo::toJson() const {
    return JsonValue(kDispatchCapacityActualResourceVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCapacityQuantityVo> kDispatchCapacityQuantityVoFields(
    QStringLiteral("DispatchCapacityQuantityVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCapacityQuantityVo, value), VO_FIELD(DispatchCapacityQuantityVo, unitId),
     VO_FIELD(DispatchCapacityQuantityVo, unitName), VO_FIELD(DispatchCapacityQuantityVo, unitType),
     VO_FIELD(DispatchCapacityQuantityVo, basis), VO_FIELD(DispatchCapacityQuantityVo, issue)});
}  // namespace

DispatchCapacityQuantityVo DispatchCapacityQuantityVo::fromJson(const JsonValue& json) {
    return kDispatchCapacityQuantityVoFields.read(json);
}

JsonValue DispatchCapacityQuantityVo::toJson() const {
    return JsonValue(kDispatchCapacityQuantityVoFields.write(*this));
}

namespace {
const VoFieldTable<CapacityUnitLinkVo> kCapacityUnitLinkVoFields(
    QStringLiteral("CapacityUnitLinkVo"), VoNulls::Omit,
    {VO_FIELD(CapacityUnitLinkVo, id), VO_FIELD(CapacityUnitLinkVo, name),
     VO_FIELD(CapacityUnitLinkVo, unitType), VO_FIELD(CapacityUnitLinkVo, referUnitId),
     VO_FIELD(CapacityUnitLinkVo, quantity), VO_FIELD(CapacityUnitLinkVo, sts)});
}  // namespace

CapacityUnitLinkVo CapacityUnitLinkVo::fromJson(const JsonValue& json) {
    return kCapacityUnitLinkVoFields.read(json);
}

JsonValue CapacityUnitLinkVo::toJson() const {
    return JsonValue(kCapacityUnitLinkVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCapacityUnitFactVo> kDispatchCapacityUnitFactVoFields(
    QStringLiteral("DispatchCapacityUnitFactVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCapacityUnitFactVo, unitId), VO_FIELD(DispatchCapacityUnitFactVo, baseUnitId),
     VO_FIELD(DispatchCapacityUnitFactVo, unitType), VO_FIELD(DispatchCapacityUnitFactVo, factor),
     VO_FIELD(DispatchCapacityUnitFactVo, chain), VO_FIELD(DispatchCapacityUnitFactVo, issue)});
}  // namespace

DispatchCapacityUnitFactVo DispatchCapacityUnitFactVo::fromJson(const JsonValue& json) {
    return kDispatchCapacityUnitFactVoFields.read(json);
}

JsonValue DispatchCapacityUnitFactVo::toJson() const {
    return JsonValue(kDispatchCapacityUnitFactVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchCapacityEstimateResultVo> kDispatchCapacityEstimateResultVoFields(
    QStringLiteral("DispatchCapacityEstimateResultVo"), VoNulls::Omit,
    {VO_FIELD(DispatchCapacityEstimateResultVo, key),
     VO_FIELD(DispatchCapacityEstimateResultVo, status),
     VO_FIELD(DispatchCapacityEstimateResultVo, actualResources),
     VO_FIELD(DispatchCapacityEstimateResultVo, issues),
     VO_FIELD(DispatchCapacityEstimateResultVo, context),
     VO_FIELD(DispatchCapacityEstimateResultVo, selection),
     VO_FIELD(DispatchCapacityEstimateResultVo, basis),
     VO_FIELD(DispatchCapacityEstimateResultVo, requestedQuantity),
     VO_FIELD(DispatchCapacityEstimateResultVo, baseQuantity),
     VO_FIELD(DispatchCapacityEstimateResultVo, requestUnit),
     VO_FIELD(DispatchCapacityEstimateResultVo, referenceUnit),
     VO_FIELD(DispatchCapacityEstimateResultVo, referenceSeconds),
     VO_FIELD(DispatchCapacityEstimateResultVo, lowerReferenceSeconds),
     VO_FIELD(DispatchCapacityEstimateResultVo, upperReferenceSeconds),
     VO_FIELD(DispatchCapacityEstimateResultVo, batchCount),
     VO_FIELD(DispatchCapacityEstimateResultVo, formula),
     VO_FIELD(DispatchCapacityEstimateResultVo, recommendedSeconds),
     VO_FIELD(DispatchCapacityEstimateResultVo, lowerSeconds),
     VO_FIELD(DispatchCapacityEstimateResultVo, upperSeconds),
     VO_FIELD(DispatchCapacityEstimateResultVo, timeUnit),
     VO_FIELD(DispatchCapacityEstimateResultVo, rounded),
     VO_FIELD(DispatchCapacityEstimateResultVo, lowerRounded),
     VO_FIELD(DispatchCapacityEstimateResultVo, upperRounded),
     VO_FIELD(DispatchCapacityEstimateResultVo, scale),
     VO_FIELD(DispatchCapacityEstimateResultVo, roundingMode),
     VO_FIELD(DispatchCapacityEstimateResultVo, resourceCheck),
     VO_FIELD(DispatchCapacityEstimateResultVo, resourcePlanValidated),
     VO_FIELD(DispatchCapacityEstimateResultVo, unverified)});
}  // namespace

DispatchCapacityEstimateResultVo DispatchCapacityEstimateResultVo::fromJson(const JsonValue& json) {
    return kDispatchCapacityEstimateResultVoFields.read(json);
}

JsonValue DispatchCapacityEstimateResultVo::toJson() const {
    return JsonValue(kDispatchCapacityEstimateResultVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchProjectionVo> kDispatchProjectionVoFields(
    QStringLiteral("DispatchProjectionVo"), VoNulls::Omit,
    {VO_FIELD(DispatchProjectionVo, operand),
     VO_FIELD(DispatchProjectionVo, taskId),
     VO_FIELD(DispatchProjectionVo, phase),
     VO_FIELD(DispatchProjectionVo, status),
     VO_FIELD(DispatchProjectionVo, originalStart),
     VO_FIELD(DispatchProjectionVo, originalPlanEnd),
     VO_FIELD(DispatchProjectionVo, exactStartSecond),
     VO_FIELD(DispatchProjectionVo, exactStartFraction),
     VO_FIELD(DispatchProjectionVo, exactEndSecond),
     VO_FIELD(DispatchProjectionVo, exactEndFraction),
     VO_FIELD(DispatchProjectionVo, displayStart),
     VO_FIELD(DispatchProjectionVo, displayEnd),
     VO_FIELD(DispatchProjectionVo, rounded),
     VO_FIELD(DispatchProjectionVo, effectiveSeconds),
     VO_FIELD(DispatchProjectionVo, resources),
     VO_FIELD(DispatchProjectionVo, conditions),
     VO_FIELD(DispatchProjectionVo, issues),
     VO_FIELD(DispatchProjectionVo, resourceIssues),
     VO_FIELD(DispatchProjectionVo, processingBasis),
     VO_FIELD(DispatchProjectionVo, transitionBasis),
     VO_FIELD(DispatchProjectionVo, resourceWarnings)});
}  // namespace

DispatchProjectionVo DispatchProjectionVo::fromJson(const JsonValue& json) {
    return kDispatchProjectionVoFields.read(json);
}

JsonValue DispatchProjectionVo::toJson() const {
    return JsonValue(kDispatchProjectionVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchGapCandidateVo> kDispatchGapCandidateVoFields(
    QStringLiteral("DispatchGapCandidateVo"), VoNulls::Omit,
    {VO_FIELD(DispatchGapCandidateVo, predecessor), VO_FIELD(DispatchGapCandidateVo, successor),
     VO_FIELD(DispatchGapCandidateVo, resources), VO_FIELD(DispatchGapCandidateVo, start),
     VO_FIELD(DispatchGapCandidateVo, end), VO_FIELD(DispatchGapCandidateVo, conditions)});
}  // namespace

DispatchGapCandidateVo DispatchGapCandidateVo::fromJson(const JsonValue& json) {
    return kDispatchGapCandidateVoFields.read(json);
}

JsonValue DispatchGapCandidateVo::toJson() const {
    return JsonValue(kDispatchGapCandidateVoFields.write(*this));
}
