#include "model/dispatch/dispatch_source_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<DispatchSourceUnitLinkVo> kDispatchSourceUnitLinkVoFields(
    QStringLiteral("DispatchSourceUnitLinkVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceUnitLinkVo, id), VO_FIELD(DispatchSourceUnitLinkVo, name),
     VO_FIELD(DispatchSourceUnitLinkVo, referUnitId), VO_FIELD(DispatchSourceUnitLinkVo, quantity)});
}  // namespace

DispatchSourceUnitLinkVo DispatchSourceUnitLinkVo::fromJson(const JsonValue& json) {
    return kDispatchSourceUnitLinkVoFields.read(json);
}

JsonValue DispatchSourceUnitLinkVo::toJson() const {
    return JsonValue(kDispatchSourceUnitLinkVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSourceQuantityVo> kDispatchSourceQuantityVoFields(
    QStringLiteral("DispatchSourceQuantityVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceQuantityVo, baseAmount), VO_FIELD(DispatchSourceQuantityVo, baseUnitId),
     VO_FIELD(DispatchSourceQuantityVo, baseUnitName), VO_FIELD(DispatchSourceQuantityVo, displayUnitId),
     VO_FIELD(DispatchSourceQuantityVo, displayUnitName), VO_FIELD(DispatchSourceQuantityVo, displayFactor),
     VO_FIELD(DispatchSourceQuantityVo, displayAmount), VO_FIELD(DispatchSourceQuantityVo, rounded),
     VO_FIELD(DispatchSourceQuantityVo, meaning), VO_FIELD(DispatchSourceQuantityVo, unitChain)});
}  // namespace

DispatchSourceQuantityVo DispatchSourceQuantityVo::fromJson(const JsonValue& json) {
    return kDispatchSourceQuantityVoFields.read(json);
}

JsonValue DispatchSourceQuantityVo::toJson() const {
    return JsonValue(kDispatchSourceQuantityVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSourceResourceVo> kDispatchSourceResourceVoFields(
    QStringLiteral("DispatchSourceResourceVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceResourceVo, kind), VO_FIELD(DispatchSourceResourceVo, id),
     VO_FIELD(DispatchSourceResourceVo, name), VO_FIELD(DispatchSourceResourceVo, managedAreaId),
     VO_FIELD(DispatchSourceResourceVo, sts), VO_FIELD(DispatchSourceResourceVo, healthStatus),
     VO_FIELD(DispatchSourceResourceVo, teamId), VO_FIELD(DispatchSourceResourceVo, background),
     VO_FIELD(DispatchSourceResourceVo, historical)});
}  // namespace

DispatchSourceResourceVo DispatchSourceResourceVo::fromJson(const JsonValue& json) {
    return kDispatchSourceResourceVoFields.read(json);
}

JsonValue DispatchSourceResourceVo::toJson() const {
    return JsonValue(kDispatchSourceResourceVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSourceCoverageVo> kDispatchSourceCoverageVoFields(
    QStringLiteral("DispatchSourceCoverageVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceCoverageVo, family), VO_FIELD(DispatchSourceCoverageVo, resourceKey),
     VO_FIELD(DispatchSourceCoverageVo, status), VO_FIELD(DispatchSourceCoverageVo, reason),
     VO_FIELD(DispatchSourceCoverageVo, rows), VO_FIELD(DispatchSourceCoverageVo, digest),
     VO_FIELD(DispatchSourceCoverageVo, readAt)});
}  // namespace

DispatchSourceCoverageVo DispatchSourceCoverageVo::fromJson(const JsonValue& json) {
    return kDispatchSourceCoverageVoFields.read(json);
}

JsonValue DispatchSourceCoverageVo::toJson() const {
    return JsonValue(kDispatchSourceCoverageVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSourceEvidenceVo> kDispatchSourceEvidenceVoFields(
    QStringLiteral("DispatchSourceEvidenceVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceEvidenceVo, key),
     VO_FIELD(DispatchSourceEvidenceVo, family),
     VO_FIELD(DispatchSourceEvidenceVo, sourceKind),
     VO_FIELD(DispatchSourceEvidenceVo, sourceId),
     VO_FIELD(DispatchSourceEvidenceVo, nodeId),
     VO_FIELD(DispatchSourceEvidenceVo, taskId),
     VO_FIELD(DispatchSourceEvidenceVo, managedAreaId),
     VO_FIELD(DispatchSourceEvidenceVo, recordedAt),
     VO_FIELD(DispatchSourceEvidenceVo, digest),
     VO_FIELD(DispatchSourceEvidenceVo, status),
     VO_FIELD(DispatchSourceEvidenceVo, operation),
     VO_FIELD(DispatchSourceEvidenceVo, groupNo),
     VO_FIELD(DispatchSourceEvidenceVo, configurationRevision),
     VO_FIELD(DispatchSourceEvidenceVo, startAt),
     VO_FIELD(DispatchSourceEvidenceVo, planEnd),
     VO_FIELD(DispatchSourceEvidenceVo, resources),
     VO_FIELD(DispatchSourceEvidenceVo, toolingKnown),
     VO_FIELD(DispatchSourceEvidenceVo, toolingIds),
     VO_FIELD(DispatchSourceEvidenceVo, quantity),
     VO_FIELD(DispatchSourceEvidenceVo, badQuantity),
     VO_FIELD(DispatchSourceEvidenceVo, inputRatio),
     VO_FIELD(DispatchSourceEvidenceVo, targetRatio),
     VO_FIELD(DispatchSourceEvidenceVo, targetNodeId),
     VO_FIELD(DispatchSourceEvidenceVo, note),
     VO_FIELD(DispatchSourceEvidenceVo, preparation),
     VO_FIELD(DispatchSourceEvidenceVo, reportContext),
     VO_FIELD(DispatchSourceEvidenceVo, calendar),
     VO_FIELD(DispatchSourceEvidenceVo, oldToolingKnown),
     VO_FIELD(DispatchSourceEvidenceVo, oldResourceIds),
     VO_FIELD(DispatchSourceEvidenceVo, newResourceIds),
     VO_FIELD(DispatchSourceEvidenceVo, configurationNodeId),
     VO_FIELD(DispatchSourceEvidenceVo, unitId),
     VO_FIELD(DispatchSourceEvidenceVo, sourceName)});
}  // namespace

DispatchSourceEvidenceVo DispatchSourceEvidenceVo::fromJson(const JsonValue& json) {
    return kDispatchSourceEvidenceVoFields.read(json);
}

JsonValue DispatchSourceEvidenceVo::toJson() const {
    return JsonValue(kDispatchSourceEvidenceVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSourceEntryVo> kDispatchSourceEntryVoFields(
    QStringLiteral("DispatchSourceEntryVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceEntryVo, key),
     VO_FIELD(DispatchSourceEntryVo, kind),
     VO_FIELD(DispatchSourceEntryVo, taskId),
     VO_FIELD(DispatchSourceEntryVo, nodeId),
     VO_FIELD(DispatchSourceEntryVo, groupNo),
     VO_FIELD(DispatchSourceEntryVo, configurationRevision),
     VO_FIELD(DispatchSourceEntryVo, phase),
     VO_FIELD(DispatchSourceEntryVo, occupancy),
     VO_FIELD(DispatchSourceEntryVo, basisKind),
     VO_FIELD(DispatchSourceEntryVo, ruleId),
     VO_FIELD(DispatchSourceEntryVo, evidenceKeys),
     VO_FIELD(DispatchSourceEntryVo, assumptions),
     VO_FIELD(DispatchSourceEntryVo, issues),
     VO_FIELD(DispatchSourceEntryVo, workKeys),
     VO_FIELD(DispatchSourceEntryVo, resources),
     VO_FIELD(DispatchSourceEntryVo, toolingKnown),
     VO_FIELD(DispatchSourceEntryVo, toolingIds),
     VO_FIELD(DispatchSourceEntryVo, preparation),
     VO_FIELD(DispatchSourceEntryVo, targetQuantity),
     VO_FIELD(DispatchSourceEntryVo, reportedQuantity),
     VO_FIELD(DispatchSourceEntryVo, badQuantity),
     VO_FIELD(DispatchSourceEntryVo, materialSupport),
     VO_FIELD(DispatchSourceEntryVo, remainingQuantity),
     VO_FIELD(DispatchSourceEntryVo, anchorAt),
     VO_FIELD(DispatchSourceEntryVo, expectedEnd),
     VO_FIELD(DispatchSourceEntryVo, planEnd),
     VO_FIELD(DispatchSourceEntryVo, observedAt),
     VO_FIELD(DispatchSourceEntryVo, sourceType),
     VO_FIELD(DispatchSourceEntryVo, sourceNote),
     VO_FIELD(DispatchSourceEntryVo, originKey),
     VO_FIELD(DispatchSourceEntryVo, future),
     VO_FIELD(DispatchSourceEntryVo, endNeedsRevision),
     VO_FIELD(DispatchSourceEntryVo, configurationNodeId),
     VO_FIELD(DispatchSourceEntryVo, clueKeys)});
}  // namespace

DispatchSourceEntryVo DispatchSourceEntryVo::fromJson(const JsonValue& json) {
    return kDispatchSourceEntryVoFields.read(json);
}

JsonValue DispatchSourceEntryVo::toJson() const {
    return JsonValue(kDispatchSourceEntryVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSourceIssueVo> kDispatchSourceIssueVoFields(
    QStringLiteral("DispatchSourceIssueVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceIssueVo, key), VO_FIELD(DispatchSourceIssueVo, code),
     VO_FIELD(DispatchSourceIssueVo, entryKey), VO_FIELD(DispatchSourceIssueVo, evidenceKeys)});
}  // namespace

DispatchSourceIssueVo DispatchSourceIssueVo::fromJson(const JsonValue& json) {
    return kDispatchSourceIssueVoFields.read(json);
}

JsonValue DispatchSourceIssueVo::toJson() const {
    return JsonValue(kDispatchSourceIssueVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSourceDifferenceVo> kDispatchSourceDifferenceVoFields(
    QStringLiteral("DispatchSourceDifferenceVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceDifferenceVo, kind), VO_FIELD(DispatchSourceDifferenceVo, family),
     VO_FIELD(DispatchSourceDifferenceVo, before), VO_FIELD(DispatchSourceDifferenceVo, after),
     VO_FIELD(DispatchSourceDifferenceVo, affectedEntryKeys)});
}  // namespace

DispatchSourceDifferenceVo DispatchSourceDifferenceVo::fromJson(const JsonValue& json) {
    return kDispatchSourceDifferenceVoFields.read(json);
}

JsonValue DispatchSourceDifferenceVo::toJson() const {
    return JsonValue(kDispatchSourceDifferenceVoFields.write(*this));
}

namespace {
const VoFieldTable<DispatchSourceDocumentVo> kDispatchSourceDocumentVoFields(
    QStringLiteral("DispatchSourceDocumentVo"), VoNulls::Omit,
    {VO_FIELD(DispatchSourceDocumentVo, schemaVersion), VO_FIELD(DispatchSourceDocumentVo, resources),
     VO_FIELD(DispatchSourceDocumentVo, coverage), VO_FIELD(DispatchSourceDocumentVo, evidence),
     VO_FIELD(DispatchSourceDocumentVo, entries), VO_FIELD(DispatchSourceDocumentVo, issues)});
}  // namespace

DispatchSourceDocumentVo DispatchSourceDocumentVo::fromJson(const JsonValue& json) {
    return kDispatchSourceDocumentVoFields.read(json);
}

JsonValue DispatchSourceDocumentVo::toJson() const {
    return JsonValue(kDispatchSourceDocumentVoFields.write(*this));
}
