#include "ai_harness/core/work_projection.h"

#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

std::optional<QString> workProjectionEnvelopeMarkdown(const QString& text) {
    JsonValue json;
    try {
        json = JsonReader::parse(text.trimmed());
    } catch (const FormatException&) {
        return std::nullopt;
    }
    const JsonObject* o = json.asObject();
    if (!o || !o->contains(u"completion"))
        return std::nullopt;
    if (const QString* markdown = o->value(u"markdown").asString())
        return *markdown;
    return std::nullopt;
}

std::optional<QString> workProjectionJoinedParts(const JsonValue& value, QStringView partType,
                                                 const QString& joiner) {
    const JsonArray* parts = value.asArray();
    if (!parts)
        return std::nullopt;
    QStringList texts;
    for (const JsonValue& part : *parts) {
        const JsonObject* p = part.asObject();
        if (!p || p->value(u"type") != JsonValue(partType.toString()))
            continue;
        if (const QString* text = p->value(u"text").asString())
            texts << *text;
    }
    const QString joined = texts.join(joiner);
    if (joined.trimmed().isEmpty())
        return std::nullopt;
    return joined;
}

}  // namespace

QString modelTurnResponseDisplayMarkdown(const QString& text) {
    if (const auto markdown = workProjectionEnvelopeMarkdown(text))
        return *markdown;
    static const QRegularExpression fenced(QStringLiteral("```(?:json)?\\s*\\n([\\s\\S]*?)\\n?```"));
    const auto match = fenced.match(text);
    if (match.hasMatch()) {
        if (const auto markdown = workProjectionEnvelopeMarkdown(match.captured(1)))
            return *markdown;
    }
    return text;
}

WorkTurnItemProjection::WorkTurnItemProjection(QString id, qint64 replaySequence, const QString& itemJson,
                                               QDateTime completedAt,
                                               QList<MemoryDocumentReference> memoryDocumentReferences,
                                               std::optional<std::chrono::milliseconds> reasoningDuration)
    : _id(std::move(id))
    , _replaySequence(replaySequence)
    , _itemJson(itemJson)
    , _completedAt(std::move(completedAt))
    , _memoryDocumentReferences(std::move(memoryDocumentReferences))
    , _reasoningDuration(reasoningDuration) {
    JsonValue json;
    try {
        json = JsonReader::parse(itemJson);
    } catch (const FormatException&) {
        throw FormatException(QStringLiteral("Turn item must declare its type"));
    }
    const QString* type = json.asObject() ? json.toObject().value(u"type").asString() : nullptr;
    if (!type)
        throw FormatException(QStringLiteral("Turn item must declare its type"));
    _type = *type;
}

WorkTurnItemProjection WorkTurnItemProjection::withoutPayload(QString id, qint64 replaySequence, QString type,
                                                              QDateTime completedAt) {
    WorkTurnItemProjection item;
    item._id = std::move(id);
    item._replaySequence = replaySequence;
    item._type = std::move(type);
    item._completedAt = std::move(completedAt);
    return item;
}

const QString& WorkTurnItemProjection::itemJson() const {
    if (!_itemJson)
        throw StateError(QStringLiteral("Turn item payload must be loaded from its owner"));
    return *_itemJson;
}

JsonObject WorkTurnItemProjection::item() const {
    const JsonValue json = JsonReader::parse(itemJson());
    if (!json.isObject())
        throw FormatException(QStringLiteral("Turn item must be a JSON object"));
    return json.toObject();
}

std::optional<ProviderReplayItemType> WorkTurnItemProjection::providerReplayType() const {
    if (_type == u"reasoning")
        return ProviderReplayItemType::reasoning;
    if (_type == u"function_call")
        return ProviderReplayItemType::functionCall;
    if (_type == u"message" && item().value(u"role") == JsonValue(QStringLiteral("assistant")))
        return ProviderReplayItemType::assistantMessage;
    return std::nullopt;
}

std::optional<QString> WorkTurnItemProjection::reasoningText() const {
    if (_type != u"reasoning")
        return std::nullopt;
    const JsonObject o = item();
    if (const auto summary =
            workProjectionJoinedParts(o.value(u"summary"), u"summary_text", QStringLiteral("\n\n")))
        return summary;
    const JsonValue& content = o.value(u"content");
    if (const QString* text = content.asString(); text && !text->trimmed().isEmpty())
        return *text;
    return workProjectionJoinedParts(content, u"reasoning_text", QStringLiteral("\n\n"));
}

std::optional<QString> WorkTurnItemProjection::assistantText() const {
    if (_type != u"message")
        return std::nullopt;
    const JsonObject o = item();
    if (o.value(u"role") != JsonValue(QStringLiteral("assistant")))
        return std::nullopt;
    const JsonValue& content = o.value(u"content");
    if (const QString* text = content.asString())
        return *text;
    const JsonArray* parts = content.asArray();
    if (!parts)
        return std::nullopt;
    QString joined;
    bool any = false;
    for (const JsonValue& part : *parts) {
        const JsonObject* p = part.asObject();
        if (!p)
            continue;
        const JsonValue& type = p->value(u"type");
        if (type != JsonValue(QStringLiteral("output_text")) && type != JsonValue(QStringLiteral("text")))
            continue;
        if (const QString* text = p->value(u"text").asString()) {
            joined += *text;
            any = true;
        }
    }
    if (!any)
        return std::nullopt;
    return modelTurnResponseDisplayMarkdown(joined);
}

const EnumTable<WorkCapabilityCallStatus>& workCapabilityCallStatuses() {
    static const EnumTable<WorkCapabilityCallStatus> table{
        {WorkCapabilityCallStatus::calling, QStringLiteral("calling"), 0, {}},
        {WorkCapabilityCallStatus::succeeded, QStringLiteral("succeeded"), 1, {}},
        {WorkCapabilityCallStatus::failed, QStringLiteral("failed"), 2, {}},
        {WorkCapabilityCallStatus::cancelled, QStringLiteral("cancelled"), 3, {}},
        {WorkCapabilityCallStatus::outcomeUnknown, QStringLiteral("outcomeUnknown"), 4, {}},
    };
    return table;
}

WorkUsageProjection WorkUsageProjection::fromProviderResponses(
    const QList<ProviderResponseUsageProjection>& records) {
    WorkUsageProjection usage;
    usage.responseCount = records.size();
    qint64 input = 0;
    qint64 output = 0;
    for (const auto& record : records) {
        if (!record.known())
            return usage;
        input += *record.inputTokens;
        output += *record.outputTokens;
    }
    usage.inputTokens = input;
    usage.outputTokens = output;
    return usage;
}

WorkTurnProjection WorkTurnProjection::withSessionTrace(
    std::optional<WorkTurnSessionTraceProjection> trace) const {
    Fields f = _f;
    f.sessionTrace = std::move(trace);
    return WorkTurnProjection(std::move(f));
}

std::optional<WorkTurnItemProjection> WorkTurnProjection::finalResponse() const {
    if (!_f.finalItemId)
        return std::nullopt;
    for (const auto& item : _f.items) {
        if (item.id() == *_f.finalItemId)
            return item;
    }
    return std::nullopt;
}

std::optional<QString> WorkTurnProjection::sourcePolicyFingerprint() const {
    const std::optional<QString> checkpoint =
        _f.providerCheckpoint ? std::optional<QString>(_f.providerCheckpoint->policyFingerprint)
                              : std::nullopt;
    QList<std::optional<QString>> fingerprints;
    for (const auto& usage : _f.responseUsage) {
        if (usage.requestPurpose == ModelTurnPurpose::business &&
            !fingerprints.contains(usage.policyFingerprint))
            fingerprints << usage.policyFingerprint;
    }
    if (fingerprints.isEmpty())
        return checkpoint;
    if (fingerprints.contains(std::nullopt)) {
        const bool allMatch =
            std::all_of(fingerprints.begin(), fingerprints.end(),
                        [&](const std::optional<QString>& f) { return !f || f == checkpoint; });
        return checkpoint && allMatch ? checkpoint : std::nullopt;
    }
    if (fingerprints.size() == 1 && (!checkpoint || checkpoint == fingerprints.front()))
        return fingerprints.front();
    return std::nullopt;
}

const QHash<QString, AssistantItemDisplayRole>& WorkTurnProjection::assistantDisplayRoles() const {
    if (_roles)
        return *_roles;
    QList<const WorkTurnItemProjection*> sorted;
    for (const auto& item : _f.items)
        sorted << &item;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->replaySequence() < b->replaySequence(); });
    const bool finished =
        _f.status == WorkTurnStatus::succeeded || _f.status == WorkTurnStatus::waitingForUser;
    QHash<QString, AssistantItemDisplayRole> roles;
    bool laterActivity = false;
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        const WorkTurnItemProjection& item = **it;
        const auto replayType = item.providerReplayType();
        if (replayType == ProviderReplayItemType::assistantMessage) {
            const JsonObject decoded = item.item();
            const JsonValue& phase = decoded.value(u"phase");
            if (!phase.isNull() && !phase.isString())
                throw FormatException(QStringLiteral("Provider phase must be a string"));
            AssistantItemDisplayRole role = AssistantItemDisplayRole::progress;
            if (phase == JsonValue(QStringLiteral("final_answer")))
                role = AssistantItemDisplayRole::finalResponse;
            else if (phase != JsonValue(QStringLiteral("commentary")) && !laterActivity && finished &&
                     _f.finalItemId == item.id())
                role = AssistantItemDisplayRole::finalResponse;
            roles.insert(item.id(), role);
        }
        if (replayType == ProviderReplayItemType::assistantMessage ||
            replayType == ProviderReplayItemType::functionCall || item.type() == u"function_call_output")
            laterActivity = true;
    }
    _roles = std::make_shared<const QHash<QString, AssistantItemDisplayRole>>(std::move(roles));
    return *_roles;
}

const EnumTable<WorkTransportPhase>& workTransportPhases() {
    static const EnumTable<WorkTransportPhase> table{
        {WorkTransportPhase::waitingForBudget, QStringLiteral("waitingForBudget"), 0, {}},
        {WorkTransportPhase::compactingContext, QStringLiteral("compactingContext"), 1, {}},
        {WorkTransportPhase::recoveringRequest, QStringLiteral("recoveringRequest"), 2, {}},
        {WorkTransportPhase::waitingForRecovery, QStringLiteral("waitingForRecovery"), 3, {}},
    };
    return table;
}

WorkProjectionCorruption::WorkProjectionCorruption(QString workId)
    : _workId(std::move(workId)), _what(toString().toUtf8()) {}

QString WorkProjectionCorruption::toString() const {
    return QStringLiteral("WorkProjectionCorruption(") + _workId + u')';
}

WorkProjection WorkProjection::fromTurns(Metadata metadata, QList<WorkTurnProjection> turns) {
    auto state = std::make_shared<State>();
    state->objective = turns.isEmpty() ? metadata.objective : turns.front().fields().userMessage;
    if (!turns.isEmpty() && turns.back().fields().errorCode)
        state->errorCode = turns.back().fields().errorCode;
    else
        state->errorCode = metadata.workErrorCode;
    if (!turns.isEmpty() && turns.back().fields().errorMessage)
        state->errorMessage = turns.back().fields().errorMessage;
    else
        state->errorMessage = metadata.workErrorMessage;
    state->m = std::move(metadata);
    state->turns = std::move(turns);
    return WorkProjection(std::move(state));
}

WorkProjection WorkProjection::withRuntimeState(std::optional<QDateTime> nextAttemptAt,
                                                std::optional<WorkTransportPhase> phase,
                                                std::optional<QString> reason) const {
    Metadata m = _s->m;
    m.transportNextAttemptAt = std::move(nextAttemptAt);
    m.transportPhase = phase;
    m.transportReason = std::move(reason);
    return fromTurns(std::move(m), _s->turns);
}

WorkProjection WorkProjection::withWorkMetadata(const WorkAggregate& work) const {
    if (work.id() != _s->m.id)
        throw ArgumentError(QStringLiteral("Work metadata must keep the same identity"));
    Metadata m = _s->m;
    m.objective = work.objective();
    m.title = work.title();
    m.status = work.status();
    m.archived = work.archived();
    m.revision = work.revision();
    m.modelSelection = work.modelSelection();
    m.providerEpoch = work.providerEpoch();
    m.workErrorCode = work.errorCode();
    m.workErrorMessage = work.errorMessage();
    return fromTurns(std::move(m), _s->turns);
}

WorkProjection WorkProjection::withTurnSessionTraces(
    const QHash<QString, WorkTurnSessionTraceProjection>& traces) const {
    if (_s->turns.isEmpty() || traces.isEmpty())
        return *this;
    QList<WorkTurnProjection> turns;
    for (const auto& turn : _s->turns) {
        const auto found = traces.constFind(turn.id());
        turns << (found == traces.cend() ? turn : turn.withSessionTrace(*found));
    }
    return fromTurns(_s->m, std::move(turns));
}

const std::optional<ProviderResponseUsageProjection>& WorkProjection::providerContextObservation() const {
    if (_s->contextObservation)
        return *_s->contextObservation;
    std::optional<ProviderResponseUsageProjection> found;
    if (const auto& selection = _s->m.modelSelection) {
        for (auto turn = _s->turns.rbegin(); turn != _s->turns.rend(); ++turn) {
            const auto& f = turn->fields();
            const bool unknownUsage = f.usage && (!f.usage->inputTokens || !f.usage->outputTokens);
            if (f.status != WorkTurnStatus::running && unknownUsage && !f.responseUsage.isEmpty())
                break;
            bool matched = false;
            for (auto usage = f.responseUsage.rbegin(); usage != f.responseUsage.rend(); ++usage) {
                if (usage->offeringId == selection->offeringId &&
                    usage->connectionId == selection->connectionId && usage->adapter == selection->adapter &&
                    usage->model == selection->model && usage->requestPurpose == ModelTurnPurpose::business &&
                    usage->contextGeneration == _s->m.contextGeneration) {
                    if (usage->known())
                        found = *usage;
                    matched = true;
                    break;
                }
            }
            if (matched)
                break;
        }
    }
    _s->contextObservation =
        std::make_shared<const std::optional<ProviderResponseUsageProjection>>(std::move(found));
    return *_s->contextObservation;
}

WorkProjection WorkAggregate::toProjection() const {
    WorkProjection::Metadata m;
    m.archived = _f.archived;
    m.id = _f.id;
    m.modelSelection = _f.modelSelection;
    m.objective = _f.objective;
    m.providerEpoch = _f.providerEpoch;
    m.revision = _f.revision;
    m.status = _f.status;
    m.title = _f.title;
    m.workErrorCode = _f.errorCode;
    m.workErrorMessage = _f.errorMessage;
    return WorkProjection::fromTurns(std::move(m), {});
}
