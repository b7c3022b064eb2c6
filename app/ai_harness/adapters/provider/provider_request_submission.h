#pragma once

#include "ai_harness/adapters/provider/openai_capability_adapter.h"
#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "ai_harness/core/model_context_package.h"
#include "utils/json_value.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

class AppClock;
struct ModelTurnRequest;
struct ProviderTurnCheckpoint;

// What a repeated call is compared by: the capability definition it was made against.
struct CapabilityDefinitionSignature {
    QString id;
    int version = 0;
    int inputSchemaRevision = 0;
    int outputSchemaRevision = 0;

    bool operator==(const CapabilityDefinitionSignature& other) const = default;
};

// The per-request record later requests of the same turn read.
struct TurnSubmissionContext {
    ProviderContextSubmissionStrategy strategy = ProviderContextSubmissionStrategy::fullContext;
    JsonArray input;                // the full-context input
    QList<JsonObject> inTurnItems;  // provider items produced earlier in the turn, as given
    QList<JsonObject> normalizedInTurnItems;
    QList<std::pair<QString, CapabilityDefinitionSignature>> callSignatures;  // by call id
    qint64 providerEpoch = 0;
};

// The first provider request of a turn, ready for the request loop.
struct InitialProviderRequest {
    JsonObject body;
    TurnSubmissionContext submission;
    std::optional<OpenAiProjectedToolset> tools;
    QString catalogFingerprint;
    std::optional<QString> previousResponseId;
    qint64 requestSequence = 0;
};

// How a turn's context, tools and continuation become a Responses-style request body.
class ProviderRequestSubmission {
public:
    // "responses-sse-v1"
    static QString adapterRevision();

    // ModelTurnFailure "model_capability_unavailable" when tools are needed and the model has no
    // tool calling; the replay failures of responsesContextInputItem.
    static InitialProviderRequest prepareInitialRequest(
        const ModelTurnRequest& request, const ProviderRuntimeConfigurationSnapshot& snapshot,
        const WorkModelSelection& selection, const CapabilityToolset* toolset,
        const QList<ModelContextInputItem>& acceptedInputs = {});

    // The previous response to continue from, when the checkpoint still fits in every respect.
    // The continuation a finished turn leaves for the next one. FormatException
    // "provider_not_configured" without a permitted selection.
    static ProviderTurnCheckpoint checkpoint(const ModelTurnRequest& request,
                                             const ProviderRuntimeConfigurationSnapshot& snapshot,
                                             const QString& responseId, const QString& catalogFingerprint,
                                             qint64 providerEpoch, const AppClock& clock);
    static std::optional<QString> continuationId(const std::optional<ProviderTurnCheckpoint>& checkpoint,
                                                 const ModelTurnRequest& request,
                                                 const AllowedProviderModel& offering,
                                                 const WorkModelSelection& selection,
                                                 const QString& catalogFingerprint);
    static TurnSubmissionContext buildSubmission(
        ProviderResponsesProfile profile, qint64 providerEpoch, const ModelTurnRequest& request,
        ProviderContextSubmissionStrategy strategy, const QList<JsonObject>& inTurnItems = {},
        const QList<std::pair<QString, CapabilityDefinitionSignature>>& inTurnCallSignatures = {});

    static JsonObject responsesMessage(const ModelContextMessage& message, ProviderResponsesProfile profile);
    static JsonArray incrementalUserInput(const QString& text);
    // "provider_protocol_error" "Provider 重放上下文包含无效 item。" for an item that cannot be read.
    static JsonObject responsesContextInputItem(const ModelContextInputItem& item,
                                                ProviderResponsesProfile profile);
    // "provider_protocol_error" "Provider 原生推理内容无法安全切换到当前协议。" for reasoning the
    // profile cannot be sent; deepseek reasoning loses "encrypted_content" and "summary".
    static JsonObject normalizeProviderItem(JsonObject item, ProviderResponsesProfile profile,
                                            const QString& sourceFingerprint);
    // 32768 with a reasoning effort other than "none", else 8192.
    static int outputBudget(const WorkModelSelection& selection);
};
