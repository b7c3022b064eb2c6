#include "ai_harness/adapters/provider/provider_request_submission.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/model_turn_request.h"
#include "ai_harness/adapters/provider/model_turn_response_envelope.h"
#include "ai_harness/adapters/provider/provider_replay_item.h"
#include "ai_harness/core/provider_usage.h"
#include "utils/app_clock.h"
#include "utils/errors.h"

#include <variant>

namespace {

ModelTurnFailure submissionReplayFailure() {
    return ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                            QStringLiteral("Provider 重放上下文包含无效 item。"));
}

}  // namespace

QString ProviderRequestSubmission::adapterRevision() {
    return QStringLiteral("responses-sse-v1");
}

int ProviderRequestSubmission::outputBudget(const WorkModelSelection& selection) {
    return selection.hasReasoningEffort() && selection.effort != QLatin1StringView("none") ? 32768 : 8192;
}

JsonObject ProviderRequestSubmission::responsesMessage(const ModelContextMessage& message,
                                                       ProviderResponsesProfile profile) {
    QString role;
    switch (message.role) {
        case ModelContextRole::instruction:
            role = profile == ProviderResponsesProfile::openai ? QStringLiteral("developer")
                                                               : QStringLiteral("system");
            break;
        case ModelContextRole::system:
            role = QStringLiteral("system");
            break;
        case ModelContextRole::user:
            role = QStringLiteral("user");
            break;
        case ModelContextRole::assistant:
            role = QStringLiteral("assistant");
            break;
    }
    const QString kind = message.role == ModelContextRole::assistant ? QStringLiteral("output_text")
                                                                     : QStringLiteral("input_text");
    return JsonObject{
        {QStringLiteral("role"), role},
        {QStringLiteral("content"),
         JsonArray{JsonObject{{QStringLiteral("type"), kind}, {QStringLiteral("text"), message.text}}}}};
}

JsonArray ProviderRequestSubmission::incrementalUserInput(const QString& text) {
    return JsonArray{responsesMessage(ModelContextMessage{ModelContextRole::user, text},
                                      ProviderResponsesProfile::openai)};
}

JsonObject ProviderRequestSubmission::normalizeProviderItem(JsonObject item, ProviderResponsesProfile profile,
                                                            const QString& sourceFingerprint) {
    const bool reasoning = item.value(u"type") == JsonValue(QStringLiteral("reasoning"));
    if (reasoning && !ProviderReasoningReplay::canReplay(item, profile, sourceFingerprint))
        throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                               QStringLiteral("Provider 原生推理内容无法安全切换到当前协议。"));
    if (reasoning && profile == ProviderResponsesProfile::deepseek) {
        item.remove(u"encrypted_content");
        item.remove(u"summary");
    }
    return item;
}

JsonObject ProviderRequestSubmission::responsesContextInputItem(const ModelContextInputItem& item,
                                                                ProviderResponsesProfile profile) {
    if (const auto* message = std::get_if<ModelContextMessage>(&item))
        return responsesMessage(*message, profile);
    try {
        const auto& replay = std::get<ModelContextReplayItem>(item);
        return normalizeProviderItem(replay.item, profile, replay.sourcePolicyFingerprint);
    } catch (const ModelTurnFailure&) {
        throw;
    } catch (...) {
        throw submissionReplayFailure();
    }
}

ProviderTurnCheckpoint ProviderRequestSubmission::checkpoint(
    const ModelTurnRequest& request, const ProviderRuntimeConfigurationSnapshot& snapshot,
    const QString& responseId, const QString& catalogFingerprint, qint64 providerEpoch,
    const AppClock& clock) {
    if (!request.modelSelection)
        throw FormatException(QStringLiteral("provider_not_configured"));
    const WorkModelSelection& selection = *request.modelSelection;
    const auto offering = snapshot.offering(selection.offeringId);
    if (!offering || !snapshot.permits(selection))
        throw FormatException(QStringLiteral("provider_not_configured"));
    ProviderTurnCheckpoint c;
    c.epochId = request.workId + QStringLiteral("-epoch-") + QString::number(providerEpoch);
    c.offeringId = selection.offeringId;
    c.connectionId = selection.connectionId;
    c.adapter = selection.adapter;
    c.model = selection.model;
    c.effort = selection.effort;
    c.policyFingerprint = ProviderReasoningReplay::fingerprint(offering->responsesProfile);
    c.catalogFingerprint = catalogFingerprint;
    c.previousResponseId = responseId;
    c.adapterRevision = adapterRevision();
    c.completedAt = clock.now().toMSecsSinceEpoch();
    return c;
}

std::optional<QString> ProviderRequestSubmission::continuationId(
    const std::optional<ProviderTurnCheckpoint>& checkpoint, const ModelTurnRequest& request,
    const AllowedProviderModel& offering, const WorkModelSelection& selection,
    const QString& catalogFingerprint) {
    if (offering.contextSubmissionStrategy != ProviderContextSubmissionStrategy::previousResponseId ||
        !checkpoint)
        return std::nullopt;
    const ProviderTurnCheckpoint& c = *checkpoint;
    const bool fits =
        c.epochId == request.workId + QStringLiteral("-epoch-") + QString::number(request.providerEpoch) &&
        c.adapter == selection.adapter &&
        c.connectionId.value_or(QStringLiteral("default")) == selection.connectionId &&
        c.offeringId.value_or(c.model) == selection.offeringId && c.model == selection.model &&
        c.adapterRevision == adapterRevision() &&
        c.policyFingerprint == ProviderReasoningReplay::fingerprint(offering.responsesProfile) &&
        c.catalogFingerprint == catalogFingerprint &&
        !c.previousResponseId.startsWith(QStringLiteral("local-request:"));
    if (!fits)
        return std::nullopt;
    return c.previousResponseId;
}

TurnSubmissionContext ProviderRequestSubmission::buildSubmission(
    ProviderResponsesProfile profile, qint64 providerEpoch, const ModelTurnRequest& request,
    ProviderContextSubmissionStrategy strategy, const QList<JsonObject>& inTurnItems,
    const QList<std::pair<QString, CapabilityDefinitionSignature>>& inTurnCallSignatures) {
    TurnSubmissionContext submission;
    submission.strategy = strategy;
    submission.providerEpoch = providerEpoch;
    submission.inTurnItems = inTurnItems;
    submission.callSignatures = inTurnCallSignatures;
    if (!request.contextPackage.items.isEmpty()) {
        for (const auto& item : request.contextPackage.items)
            submission.input.append(responsesContextInputItem(item, profile));
    } else if (request.contextMessages.isEmpty()) {
        submission.input = incrementalUserInput(request.inputText);
    } else {
        for (const auto& message : request.contextMessages)
            submission.input.append(responsesMessage(message, profile));
    }
    if (profile == ProviderResponsesProfile::bailian) {
        JsonArray input{
            JsonObject{{QStringLiteral("role"), "system"},
                       {QStringLiteral("content"),
                        JsonArray{JsonObject{
                            {QStringLiteral("type"), "input_text"},
                            {QStringLiteral("text"), ModelTurnResponseEnvelope::bailianInstruction()}}}}}};
        for (const auto& item : submission.input)
            input.append(item);
        submission.input = std::move(input);
    }
    const QString fingerprint = ProviderReasoningReplay::fingerprint(profile);
    for (const auto& item : inTurnItems)
        submission.normalizedInTurnItems << normalizeProviderItem(item, profile, fingerprint);
    return submission;
}

InitialProviderRequest ProviderRequestSubmission::prepareInitialRequest(
    const ModelTurnRequest& request, const ProviderRuntimeConfigurationSnapshot& snapshot,
    const WorkModelSelection& selection, const CapabilityToolset* toolset,
    const QList<ModelContextInputItem>& acceptedInputs) {
    InitialProviderRequest prepared;
    const OpenAiCapabilityAdapter adapter;
    if (toolset)
        prepared.tools = adapter.project(*toolset);
    prepared.catalogFingerprint = adapter.catalogFingerprint(toolset);
    const auto offering = snapshot.offering(selection.offeringId);
    if (!offering)
        throw FormatException(QStringLiteral("provider_not_configured"));
    const bool needsTools = prepared.tools && !prepared.tools->tools().isEmpty();
    if (needsTools && !offering->toolCalling)
        throw ModelTurnFailure(QStringLiteral("model_capability_unavailable"),
                               QStringLiteral("所选模型不具备当前 Work 所需的可靠工具调用能力。"));
    const ProviderContextSubmissionStrategy strategy = offering->contextSubmissionStrategy;
    const ProviderResponsesProfile profile = offering->responsesProfile;
    const bool business = request.purpose == ModelTurnPurpose::business;
    if (business)
        prepared.previousResponseId =
            continuationId(request.resumption ? std::nullopt : request.checkpoint, request, *offering,
                           selection, prepared.catalogFingerprint);
    // A checkpoint that no longer continues starts a new provider epoch.
    const bool newEpoch = !request.resumption &&
                          strategy == ProviderContextSubmissionStrategy::previousResponseId &&
                          request.checkpoint && !prepared.previousResponseId;
    const qint64 epoch = request.resumption && request.resumption->record.providerEpoch
                             ? *request.resumption->record.providerEpoch
                             : request.providerEpoch + (newEpoch ? 1 : 0);
    prepared.submission = buildSubmission(profile, epoch, request, strategy);
    prepared.requestSequence =
        request.resumption ? request.resumption->record.sequence : request.requestSequence;

    JsonArray input;
    if (prepared.previousResponseId) {
        input = incrementalUserInput(request.inputText);
        for (const auto& accepted : acceptedInputs)
            input.append(responsesContextInputItem(accepted, profile));
    } else {
        input = prepared.submission.input;
    }

    JsonObject& body = prepared.body;
    body.appendUnique(QStringLiteral("model"), selection.model);
    if (selection.hasReasoningEffort())
        body.appendUnique(QStringLiteral("reasoning"),
                          JsonObject{{QStringLiteral("effort"), selection.effort}});
    body.appendUnique(QStringLiteral("max_output_tokens"), outputBudget(selection));
    body.appendUnique(QStringLiteral("input"), std::move(input));
    body.appendUnique(QStringLiteral("text"), ModelTurnResponseEnvelope::answerFormat(profile));
    if (profile == ProviderResponsesProfile::openai)
        body.appendUnique(QStringLiteral("store"), true);
    body.appendUnique(QStringLiteral("stream"), true);
    if (prepared.previousResponseId)
        body.appendUnique(QStringLiteral("previous_response_id"), *prepared.previousResponseId);
    if (needsTools) {
        JsonArray tools;
        for (const auto& tool : prepared.tools->tools())
            tools.append(tool);
        body.appendUnique(QStringLiteral("tools"), std::move(tools));
    }
    if (!business)
        body.appendUnique(QStringLiteral("tool_choice"), "none");
    else if (needsTools)
        body.appendUnique(QStringLiteral("tool_choice"), "auto");
    return prepared;
}
