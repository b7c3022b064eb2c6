#include "model/external/external_cycle_vo.h"

#include "model/dispatch/vo_field_table.h"

namespace {
const VoFieldTable<ExternalCycleVo> kExternalCycleVoFields(
    QStringLiteral("ExternalCycleVo"), VoNulls::Write,
    {VO_FIELD(ExternalCycleVo, id), VO_FIELD(ExternalCycleVo, nodeId), VO_FIELD(ExternalCycleVo, traderType),
     VO_FIELD(ExternalCycleVo, traderId), VO_FIELD(ExternalCycleVo, traderName),
     VO_FIELD(ExternalCycleVo, durationSeconds), VO_FIELD(ExternalCycleVo, available),
     VO_FIELD(ExternalCycleVo, revision), VO_FIELD(ExternalCycleVo, expectedRevision),
     VO_FIELD(ExternalCycleVo, initializationResult), VO_FIELD(ExternalCycleVo, createDate),
     VO_FIELD(ExternalCycleVo, modifyDate), VO_FIELD(ExternalCycleVo, createUserId),
     VO_FIELD(ExternalCycleVo, modifyUserId)});
}  // namespace

ExternalCycleVo ExternalCycleVo::fromJson(const JsonValue& json) {
    return kExternalCycleVoFields.read(json);
}

JsonValue ExternalCycleVo::toJson() const {
    return JsonValue(kExternalCycleVoFields.write(*this));
}

namespace {
const VoFieldTable<ExternalCycleContextVo> kExternalCycleContextVoFields(
    QStringLiteral("ExternalCycleContextVo"), VoNulls::Write,
    {VO_FIELD(ExternalCycleContextVo, nodeId), VO_FIELD(ExternalCycleContextVo, status),
     VO_FIELD(ExternalCycleContextVo, scopeComplete), VO_FIELD(ExternalCycleContextVo, registeredCount),
     VO_FIELD(ExternalCycleContextVo, availableCount), VO_FIELD(ExternalCycleContextVo, unique),
     VO_FIELD(ExternalCycleContextVo, selected)});
}  // namespace

ExternalCycleContextVo ExternalCycleContextVo::fromJson(const JsonValue& json) {
    return kExternalCycleContextVoFields.read(json);
}

JsonValue ExternalCycleContextVo::toJson() const {
    return JsonValue(kExternalCycleContextVoFields.write(*this));
}
