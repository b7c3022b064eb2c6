#include "model/solver/solver_plan_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<SolverMaterialVo> kSolverMaterialVoFields(
    QStringLiteral("SolverMaterialVo"), VoNulls::Omit,
    {VO_FIELD(SolverMaterialVo, sourceNodeName), VO_FIELD(SolverMaterialVo, sourceNodeId),
     VO_FIELD(SolverMaterialVo, batchId), VO_FIELD(SolverMaterialVo, unitId),
     VO_FIELD(SolverMaterialVo, unitName), VO_FIELD(SolverMaterialVo, quantity),
     VO_FIELD(SolverMaterialVo, availableQuantity), VO_FIELD(SolverMaterialVo, sourceKey),
     VO_FIELD(SolverMaterialVo, sourceKind), VO_FIELD(SolverMaterialVo, quantityNumerator),
     VO_FIELD(SolverMaterialVo, quantityDenominator), VO_FIELD(SolverMaterialVo, availableMillis),
     VO_FIELD(SolverMaterialVo, taskId), VO_FIELD(SolverMaterialVo, availableQuantityNumerator),
     VO_FIELD(SolverMaterialVo, availableQuantityDenominator)});
}  // namespace

SolverMaterialVo SolverMaterialVo::fromJson(const JsonValue& json) {
    return kSolverMaterialVoFields.read(json);
}

JsonValue SolverMaterialVo::toJson() const {
    return JsonValue(kSolverMaterialVoFields.write(*this));
}

namespace {
const VoFieldTable<SolverCoverageVo> kSolverCoverageVoFields(
    QStringLiteral("SolverCoverageVo"), VoNulls::Omit,
    {VO_FIELD(SolverCoverageVo, sourceId), VO_FIELD(SolverCoverageVo, kind),
     VO_FIELD(SolverCoverageVo, originNodeId), VO_FIELD(SolverCoverageVo, orderId),
     VO_FIELD(SolverCoverageVo, unitId), VO_FIELD(SolverCoverageVo, unitName),
     VO_FIELD(SolverCoverageVo, numerator), VO_FIELD(SolverCoverageVo, denominator),
     VO_FIELD(SolverCoverageVo, taskId)});
}  // namespace

SolverCoverageVo SolverCoverageVo::fromJson(const JsonValue& json) {
    return kSolverCoverageVoFields.read(json);
}

JsonValue SolverCoverageVo::toJson() const {
    return JsonValue(kSolverCoverageVoFields.write(*this));
}

namespace {
const VoFieldTable<SolverShareVo> kSolverShareVoFields(QStringLiteral("SolverShareVo"), VoNulls::Omit,
                                                       {VO_FIELD(SolverShareVo, stockName),
                                                        VO_FIELD(SolverShareVo, key),
                                                        VO_FIELD(SolverShareVo, stockId),
                                                        VO_FIELD(SolverShareVo, employeeId),
                                                        VO_FIELD(SolverShareVo, unitId),
                                                        VO_FIELD(SolverShareVo, unitName),
                                                        VO_FIELD(SolverShareVo, quantity),
                                                        VO_FIELD(SolverShareVo, groupNo),
                                                        VO_FIELD(SolverShareVo, configurationRevision),
                                                        VO_FIELD(SolverShareVo, startMillis),
                                                        VO_FIELD(SolverShareVo, endMillis),
                                                        VO_FIELD(SolverShareVo, durationMillis),
                                                        VO_FIELD(SolverShareVo, exactSecondsNumerator),
                                                        VO_FIELD(SolverShareVo, exactSecondsDenominator),
                                                        VO_FIELD(SolverShareVo, roundingDeltaMillisNumerator),
                                                        VO_FIELD(SolverShareVo,
                                                                 roundingDeltaMillisDenominator),
                                                        VO_FIELD(SolverShareVo, machineId),
                                                        VO_FIELD(SolverShareVo, preparationMillis),
                                                        VO_FIELD(SolverShareVo, dismantlingMillis),
                                                        VO_FIELD(SolverShareVo, windowStart),
                                                        VO_FIELD(SolverShareVo, materials),
                                                        VO_FIELD(SolverShareVo, coverage),
                                                        VO_FIELD(SolverShareVo, kind),
                                                        VO_FIELD(SolverShareVo, candidateKey),
                                                        VO_FIELD(SolverShareVo, parentSourceKey),
                                                        VO_FIELD(SolverShareVo, productId),
                                                        VO_FIELD(SolverShareVo, traderId),
                                                        VO_FIELD(SolverShareVo, traderType),
                                                        VO_FIELD(SolverShareVo, scheduleClass)});
}  // namespace

SolverShareVo SolverShareVo::fromJson(const JsonValue& json) {
    return kSolverShareVoFields.read(json);
}

JsonValue SolverShareVo::toJson() const {
    return JsonValue(kSolverShareVoFields.write(*this));
}

namespace {
const VoFieldTable<SolverPhaseVo> kSolverPhaseVoFields(
    QStringLiteral("SolverPhaseVo"), VoNulls::Omit,
    {VO_FIELD(SolverPhaseVo, releaseStageId),
     VO_FIELD(SolverPhaseVo, processingEmployeeConstrained),
     VO_FIELD(SolverPhaseVo, machineRequired),
     VO_FIELD(SolverPhaseVo, key),
     VO_FIELD(SolverPhaseVo, shareKey),
     VO_FIELD(SolverPhaseVo, sourceKind),
     VO_FIELD(SolverPhaseVo, phase),
     VO_FIELD(SolverPhaseVo, taskId),
     VO_FIELD(SolverPhaseVo, employeeId),
     VO_FIELD(SolverPhaseVo, machineId),
     VO_FIELD(SolverPhaseVo, startMillis),
     VO_FIELD(SolverPhaseVo, endMillis),
     VO_FIELD(SolverPhaseVo, effectiveMillis),
     VO_FIELD(SolverPhaseVo, reservationStartMillis),
     VO_FIELD(SolverPhaseVo, reservationEndMillis),
     VO_FIELD(SolverPhaseVo, originalAnchor),
     VO_FIELD(SolverPhaseVo, exactSecondsNumerator),
     VO_FIELD(SolverPhaseVo, exactSecondsDenominator),
     VO_FIELD(SolverPhaseVo, roundingDeltaMillisNumerator),
     VO_FIELD(SolverPhaseVo, roundingDeltaMillisDenominator),
     VO_FIELD(SolverPhaseVo, occupied),
     VO_FIELD(SolverPhaseVo, action),
     VO_FIELD(SolverPhaseVo, basisId),
     VO_FIELD(SolverPhaseVo, basisRevision),
     VO_FIELD(SolverPhaseVo, windowStart),
     VO_FIELD(SolverPhaseVo, originalAnchorMillis),
     VO_FIELD(SolverPhaseVo, anchorRoundingDeltaMillisNumerator),
     VO_FIELD(SolverPhaseVo, anchorRoundingDeltaMillisDenominator),
     VO_FIELD(SolverPhaseVo, dispatchEntryKey),
     VO_FIELD(SolverPhaseVo, basisKind),
     VO_FIELD(SolverPhaseVo, transitionKey),
     VO_FIELD(SolverPhaseVo, beforeSourceKey),
     VO_FIELD(SolverPhaseVo, targetSourceKey),
     VO_FIELD(SolverPhaseVo, beforeSetupKey),
     VO_FIELD(SolverPhaseVo, targetSetupKey),
     VO_FIELD(SolverPhaseVo, reason),
     VO_FIELD(SolverPhaseVo, releasedToolingIds),
     VO_FIELD(SolverPhaseVo, retainedToolingIds),
     VO_FIELD(SolverPhaseVo, addedToolingIds),
     VO_FIELD(SolverPhaseVo, basisFamily),
     VO_FIELD(SolverPhaseVo, machineReservationStartMillis),
     VO_FIELD(SolverPhaseVo, machineReservationEndMillis)});
}  // namespace

SolverPhaseVo SolverPhaseVo::fromJson(const JsonValue& json) {
    return kSolverPhaseVoFields.read(json);
}

JsonValue SolverPhaseVo::toJson() const {
    return JsonValue(kSolverPhaseVoFields.write(*this));
}
