#pragma once

#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "utils/json_value.h"

#include <QString>
#include <optional>

// The model's final answer: whether the work is done or needs the user, and the markdown shown.
struct ModelTurnResponseEnvelope {
    ModelTurnCompletion completion = ModelTurnCompletion::succeeded;
    QString markdown;

    // The envelope of a text, or none; never fails.
    static std::optional<ModelTurnResponseEnvelope> tryParse(const QString& text);
    // The text to show for a stored assistant text; never fails.
    static QString displayMarkdown(const QString& text);

    // The request's "text" member for a profile.
    static JsonObject answerFormat(ProviderResponsesProfile profile);
    // The system instruction the bailian profile is sent with its full context.
    static QString bailianInstruction();

    bool operator==(const ModelTurnResponseEnvelope& other) const = default;
};
