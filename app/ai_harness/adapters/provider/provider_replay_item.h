#pragma once

#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/core/model_turn_purpose.h"
#include "ai_harness/core/provider_replay_item_type.h"
#include "utils/enum_table.h"
#include "utils/json_value.h"

#include <QString>
#include <chrono>
#include <optional>

const EnumTable<ProviderReplayItemType>& providerReplayItemTypes();

enum class ModelTurnCompletion { succeeded, waitingForUser };
// code: the envelope's wire value ("succeeded", "waiting_for_user").
const EnumTable<ModelTurnCompletion, QString>& modelTurnCompletions();

// One completed output item kept for later requests, exactly as the provider produced it.
class ProviderReplayItem {
public:
    ProviderReplayItem(QString id, ProviderReplayItemType type, QString itemJson,
                       std::optional<std::chrono::microseconds> reasoningDuration = std::nullopt);

    const QString& id() const { return _id; }
    ProviderReplayItemType type() const { return _type; }
    const QString& itemJson() const { return _itemJson; }
    const std::optional<std::chrono::microseconds>& reasoningDuration() const { return _reasoningDuration; }

    // FormatException "Provider replay item must be an object" when the text is no object.
    JsonObject item() const;
    std::optional<QString> phase() const;
    std::optional<ModelTurnCompletion> completion() const;
    // The joined output texts of an assistant message; none for other items or without text.
    std::optional<QString> assistantTextSource() const;

    // FormatException "Unsupported Provider replay item", "Provider replay item is not complete",
    // "Provider replay item has an invalid phase" or "Provider replay item has an invalid id".
    static ProviderReplayItem fromCompletedOutputItem(
        const JsonObject& item, bool allowNullReasoningStatus, const QString& fallbackId,
        std::optional<std::chrono::microseconds> reasoningDuration = std::nullopt);

    bool operator==(const ProviderReplayItem& other) const = default;

private:
    QString _id;
    ProviderReplayItemType _type;
    QString _itemJson;
    std::optional<std::chrono::microseconds> _reasoningDuration;
};

// Which provider profile may be sent a stored reasoning item.
class ProviderReasoningReplay {
public:
    // "responses-sse-v1" for openai, else "responses-sse-v1:" + the profile's name.
    static QString fingerprint(ProviderResponsesProfile profile);
    static bool canReplay(const JsonObject& item, ProviderResponsesProfile target,
                          const QString& sourceFingerprint);
};

// The replay item of one completed output item of a response; a refused item becomes
// "provider_protocol_error" "Provider 返回的完成条目格式无效。".
ProviderReplayItem completedProviderReplayItem(
    const JsonObject& item, qsizetype index, const std::optional<QString>& providerResponseId,
    ProviderResponsesProfile profile = ProviderResponsesProfile::openai,
    std::optional<std::chrono::microseconds> reasoningDuration = {});
