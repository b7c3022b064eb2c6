#include "ai_harness/core/context_compaction.h"

#include "ai_harness/core/agent_record_fields.h"
#include "utils/errors.h"

namespace {

constexpr QStringView kCompactionRecord = u"compaction record";

}  // namespace

JsonObject CompactionSourceAnchor::toJson() const {
    return {{QStringLiteral("turn_id"), turnId},
            {QStringLiteral("turn_number"), turnNumber},
            {QStringLiteral("replay_sequence"), replaySequence},
            {QStringLiteral("item_id"), AgentRecordFields::nullable(itemId)},
            {QStringLiteral("content_hash"), contentHash}};
}

CompactionSourceAnchor CompactionSourceAnchor::fromJson(const JsonValue& json) {
    using namespace AgentRecordFields;
    const JsonObject& o = object(json, kCompactionRecord);
    return {requiredString(o, u"turn_id", kCompactionRecord),
            requiredInteger(o, u"turn_number", kCompactionRecord),
            requiredInteger(o, u"replay_sequence", kCompactionRecord),
            optionalString(o, u"item_id", kCompactionRecord),
            requiredString(o, u"content_hash", kCompactionRecord)};
}

JsonArray compactionAnchorsToJson(const QList<CompactionSourceAnchor>& anchors) {
    JsonArray out;
    for (const auto& anchor : anchors)
        out.append(anchor.toJson());
    return out;
}

QList<CompactionSourceAnchor> compactionAnchorsFromJson(const JsonValue& json) {
    const JsonArray* array = json.asArray();
    if (!array)
        throw FormatException(QStringLiteral("Invalid compaction record: anchors must be a list"));
    QList<CompactionSourceAnchor> out;
    for (const JsonValue& element : *array)
        out << CompactionSourceAnchor::fromJson(element);
    return out;
}

JsonObject CompactionSourceSnapshot::toJson() const {
    return {{QStringLiteral("work_id"), workId},
            {QStringLiteral("turn_id"), turnId},
            {QStringLiteral("turn_number"), turnNumber},
            {QStringLiteral("replay_sequence"), replaySequence},
            {QStringLiteral("source_hash"), sourceHash},
            {QStringLiteral("anchors"), compactionAnchorsToJson(anchors)}};
}

CompactionSourceSnapshot CompactionSourceSnapshot::fromJson(const JsonValue& json) {
    using namespace AgentRecordFields;
    const JsonObject& o = object(json, kCompactionRecord);
    CompactionSourceSnapshot s;
    s.workId = requiredString(o, u"work_id", kCompactionRecord);
    s.turnId = requiredString(o, u"turn_id", kCompactionRecord);
    s.turnNumber = requiredInteger(o, u"turn_number", kCompactionRecord);
    s.replaySequence = requiredInteger(o, u"replay_sequence", kCompactionRecord);
    s.sourceHash = requiredString(o, u"source_hash", kCompactionRecord);
    s.anchors = compactionAnchorsFromJson(o.value(u"anchors"));
    return s;
}

CompactionConflict::CompactionConflict(QString reason)
    : _reason(std::move(reason)), _what(toString().toUtf8()) {}

QString CompactionConflict::toString() const {
    return QStringLiteral("CompactionConflict(") + _reason + u')';
}

std::optional<CompactionSkillResult> CompactionSkillResult::fromCall(const QString& capabilityId,
                                                                     bool succeeded,
                                                                     const JsonValue& result) {
    if (capabilityId != u"skill.load" || !succeeded)
        return std::nullopt;
    const auto fail = [] { return FormatException(QStringLiteral("Invalid skill result")); };
    const JsonObject* o = result.asObject();
    const QString* name = o ? o->value(u"name").asString() : nullptr;
    if (!name || name->isEmpty())
        throw fail();
    const JsonValue& status = o->value(u"status");
    if (status == JsonValue(QStringLiteral("loaded"))) {
        const QString* content = o->value(u"content").asString();
        if (!content || content->isEmpty())
            throw fail();
        return CompactionSkillResult{*name, CompactionSkillResultKind::loaded};
    }
    if (status == JsonValue(QStringLiteral("already_loaded")))
        return CompactionSkillResult{*name, CompactionSkillResultKind::alreadyLoaded};
    throw fail();
}
