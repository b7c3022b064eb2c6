#include "ai_harness/adapters/provider/provider_replay_item.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/model_turn_response_envelope.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

const EnumTable<ProviderReplayItemType>& providerReplayItemTypes() {
    static const EnumTable<ProviderReplayItemType> table{
        {ProviderReplayItemType::reasoning, QStringLiteral("reasoning"), 0, QString()},
        {ProviderReplayItemType::assistantMessage, QStringLiteral("assistantMessage"), 1, QString()},
        {ProviderReplayItemType::functionCall, QStringLiteral("functionCall"), 2, QString()},
    };
    return table;
}

const EnumTable<ModelTurnCompletion, QString>& modelTurnCompletions() {
    static const EnumTable<ModelTurnCompletion, QString> table{
        {ModelTurnCompletion::succeeded, QStringLiteral("succeeded"), QStringLiteral("succeeded"), QString()},
        {ModelTurnCompletion::waitingForUser, QStringLiteral("waitingForUser"),
         QStringLiteral("waiting_for_user"), QString()},
    };
    return table;
}

ProviderReplayItem::ProviderReplayItem(QString id, ProviderReplayItemType type, QString itemJson,
                                       std::optional<std::chrono::microseconds> reasoningDuration)
    : _id(std::move(id))
    , _type(type)
    , _itemJson(std::move(itemJson))
    , _reasoningDuration(reasoningDuration) {}

JsonObject ProviderReplayItem::item() const {
    const JsonValue value = JsonReader::parse(QStringView(_itemJson));
    if (!value.isObject())
        throw FormatException(QStringLiteral("Provider replay item must be an object"));
    return value.toObject();
}

std::optional<QString> ProviderReplayItem::phase() const {
    const JsonValue& phase = item().value(QStringLiteral("phase"));
    if (const QString* text = phase.asString())
        return *text;
    return std::nullopt;
}

std::optional<QString> ProviderReplayItem::assistantTextSource() const {
    if (_type != ProviderReplayItemType::assistantMessage)
        return std::nullopt;
    const JsonObject object = item();
    const JsonArray* content = object.value(QStringLiteral("content")).asArray();
    if (!content)
        return std::nullopt;
    QString text;
    for (const JsonValue& part : *content) {
        const JsonObject* partObject = part.asObject();
        if (!partObject || partObject->value(QStringLiteral("type")) != JsonValue("output_text"))
            continue;
        if (const QString* partText = partObject->value(QStringLiteral("text")).asString())
            text += *partText;
    }
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<ModelTurnCompletion> ProviderReplayItem::completion() const {
    const auto text = assistantTextSource();
    if (!text)
        return std::nullopt;
    const auto envelope = ModelTurnResponseEnvelope::tryParse(*text);
    if (!envelope)
        return std::nullopt;
    return envelope->completion;
}

ProviderReplayItem ProviderReplayItem::fromCompletedOutputItem(
    const JsonObject& item, bool allowNullReasoningStatus, const QString& fallbackId,
    std::optional<std::chrono::microseconds> reasoningDuration) {
    const JsonValue& type = item.value(QStringLiteral("type"));
    ProviderReplayItemType kind;
    if (type == JsonValue("reasoning"))
        kind = ProviderReplayItemType::reasoning;
    else if (type == JsonValue("message") && item.value(QStringLiteral("role")) == JsonValue("assistant"))
        kind = ProviderReplayItemType::assistantMessage;
    else if (type == JsonValue("function_call"))
        kind = ProviderReplayItemType::functionCall;
    else
        throw FormatException(QStringLiteral("Unsupported Provider replay item"));

    const JsonValue* status = item.find(QStringLiteral("status"));
    const bool complete = (status && *status == JsonValue("completed")) ||
                          (kind == ProviderReplayItemType::reasoning &&
                           (!status || (status->isNull() && allowNullReasoningStatus)));
    if (!complete)
        throw FormatException(QStringLiteral("Provider replay item is not complete"));

    const JsonValue& phase = item.value(QStringLiteral("phase"));
    if (!phase.isNull() && !phase.isString())
        throw FormatException(QStringLiteral("Provider replay item has an invalid phase"));

    const JsonValue& id = item.value(QStringLiteral("id"));
    QString keptId = fallbackId;
    if (!id.isNull()) {
        if (!id.isString() || id.toString().trimmed().isEmpty())
            throw FormatException(QStringLiteral("Provider replay item has an invalid id"));
        keptId = id.toString();
    }
    return ProviderReplayItem(keptId, kind, JsonWriter::write(item), reasoningDuration);
}

QString ProviderReasoningReplay::fingerprint(ProviderResponsesProfile profile) {
    if (profile == ProviderResponsesProfile::openai)
        return QStringLiteral("responses-sse-v1");
    return QStringLiteral("responses-sse-v1:") + providerResponsesProfiles().name(profile);
}

bool ProviderReasoningReplay::canReplay(const JsonObject& item, ProviderResponsesProfile target,
                                        const QString& sourceFingerprint) {
    if (item.value(QStringLiteral("type")) != JsonValue("reasoning"))
        return true;
    if (sourceFingerprint != fingerprint(target))
        return false;
    if (target != ProviderResponsesProfile::deepseek)
        return true;
    const JsonValue& content = item.value(QStringLiteral("content"));
    if (const QString* text = content.asString())
        return !text->trimmed().isEmpty();
    const JsonArray* parts = content.asArray();
    if (!parts || parts->isEmpty())
        return false;
    bool readable = false;
    for (const JsonValue& part : *parts) {
        const JsonObject* object = part.asObject();
        if (!object || object->value(QStringLiteral("type")) != JsonValue("reasoning_text"))
            return false;
        const QString* text = object->value(QStringLiteral("text")).asString();
        if (!text)
            return false;
        readable = readable || !text->trimmed().isEmpty();
    }
    return readable;
}

ProviderReplayItem completedProviderReplayItem(const JsonObject& item, qsizetype index,
                                               const std::optional<QString>& providerResponseId,
                                               ProviderResponsesProfile profile,
                                               std::optional<std::chrono::microseconds> reasoningDuration) {
    QString fallback;
    const QString* callId = item.value(QStringLiteral("call_id")).asString();
    if (callId && !callId->isEmpty())
        fallback = QStringLiteral("function-call:") + *callId;
    else
        fallback = QStringLiteral("provider-item:") + providerResponseId.value_or(QStringLiteral("pending")) +
                   QLatin1Char(':') + QString::number(index);
    try {
        return ProviderReplayItem::fromCompletedOutputItem(item, profile == ProviderResponsesProfile::bailian,
                                                           fallback, reasoningDuration);
    } catch (const FormatException&) {
        throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                               QStringLiteral("Provider 返回的完成条目格式无效。"));
    }
}
