#include "ai_harness/adapters/provider/provider_request_loop.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/openai_capability_adapter.h"
#include "ai_harness/core/work_model_selection.h"
#include "dao/http_exception.h"
#include "utils/json_writer.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

bool providerRequestLoopIn(const QString& code, std::initializer_list<const char*> codes) {
    for (const char* candidate : codes) {
        if (code == QLatin1String(candidate))
            return true;
    }
    return false;
}

QString providerRequestLoopTypeName(const ModelTurnFailure& failure) {
    if (dynamic_cast<const ProviderRequestFault*>(&failure))
        return QStringLiteral("ProviderRequestFault");
    if (dynamic_cast<const ProviderTimeout*>(&failure))
        return QStringLiteral("ProviderTimeout");
    return QStringLiteral("ModelTurnFailure");
}

}  // namespace

ProviderRequestLoop::Decision ProviderRequestLoop::recoverWith(const QString& code, const QString& phase,
                                                               ProviderRecoveryEvidence evidence,
                                                               std::optional<QString> responseId,
                                                               bool deterministic) const {
    Decision decision;
    decision.kind = Decision::Kind::recover;
    decision.recovery = ProviderRequestFailure{code, phase, evidence, std::move(responseId), deterministic};
    return decision;
}

ProviderRequestLoop::Decision ProviderRequestLoop::onFailure(
    std::exception_ptr failure, bool turnCancelled, bool recordHasRelayAttempt,
    const std::function<std::exception_ptr()>& relayNoStatusFailure) {
    const auto fail = [](std::exception_ptr error) {
        Decision decision;
        decision.failure = std::move(error);
        return decision;
    };
    const bool controller = _setup.hasController;
    try {
        std::rethrow_exception(failure);
    } catch (const AuthenticationRejectedBeforeSemantic&) {
        if (credentialRefreshed)
            return onRefreshRefused();
        credentialRefreshed = true;
        Decision decision;
        decision.kind = Decision::Kind::refreshCredential;
        return decision;
    } catch (const RetryableBeforeSemantic& signal) {
        Decision decision;
        if (_setup.relay && controller) {
            statusQueryRequired = true;
            decision = recoverWith(QStringLiteral("relay_status_required"), QStringLiteral("request"),
                                   ProviderRecoveryEvidence::acceptedAttempt);
        } else if (_setup.relay) {
            decision = fail(relayNoStatusFailure ? relayNoStatusFailure() : failure);
        } else if (controller) {
            decision = recoverWith(signal.code(), QStringLiteral("http"),
                                   ProviderRecoveryEvidence::isolatedResponse);
        } else if (automaticRetries >= maxAutomaticRetries) {
            decision = fail(std::make_exception_ptr(ModelTurnFailure(signal.code(), signal.message())));
        } else {
            ++automaticRetries;
            decision.kind = Decision::Kind::retryAfterJitter;
        }
        decision.retryDiagnosticCode = signal.code();
        return decision;
    } catch (const ModelTurnFailure&) {
        return onModelTurnFailure(failure, recordHasRelayAttempt);
    } catch (const HttpException& client) {
        if (turnCancelled)
            return fail(std::make_exception_ptr(ModelTurnFailure::cancelled()));
        const bool protocol = client.kind() == HttpErrorKind::unknown &&
                              client.transportCause() == HttpTransportCause::protocol;
        const bool socket =
            client.kind() == HttpErrorKind::unknown && client.transportCause() == HttpTransportCause::socket;
        if (controller) {
            const bool queryable = interruptedStream.has_value();
            return recoverWith(
                protocol ? QStringLiteral("provider_protocol_error")
                         : QStringLiteral("provider_network_error"),
                QStringLiteral("transport"),
                queryable ? ProviderRecoveryEvidence::queryableResponse
                          : ProviderRecoveryEvidence::acceptanceUnknown,
                queryable ? std::optional<QString>(interruptedStream->responseId) : std::nullopt);
        }
        if (protocol)
            return fail(std::make_exception_ptr(ModelTurnFailure(
                QStringLiteral("provider_protocol_error"), QStringLiteral("Provider HTTP 响应中断。"))));
        if (socket)
            return fail(std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_network_error"),
                                                                 QStringLiteral("Provider 连接中断。"))));
        if (automaticRetries >= maxAutomaticRetries)
            return fail(std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_network_error"),
                                                                 QStringLiteral("Provider 网络连接失败。"))));
        ++automaticRetries;
        Decision decision;
        decision.kind = Decision::Kind::retryNow;
        return decision;
    } catch (...) {
        return fail(failure);
    }
}

ProviderRequestLoop::Decision ProviderRequestLoop::onRefreshRefused(std::exception_ptr refreshFailure) {
    if (!_setup.hasController) {
        Decision decision;
        decision.failure =
            refreshFailure
                ? refreshFailure
                : std::make_exception_ptr(ModelTurnFailure(QStringLiteral("provider_auth_required"),
                                                           QStringLiteral("Provider 凭据已失效。")));
        return decision;
    }
    credentialRefreshed = false;
    return recoverWith(
        QStringLiteral("provider_auth_required"),
        refreshFailure ? QStringLiteral("credential_refresh") : QStringLiteral("authentication"),
        ProviderRecoveryEvidence::admissionRejected);
}

ProviderRequestLoop::Decision ProviderRequestLoop::onModelTurnFailure(std::exception_ptr failure,
                                                                      bool recordHasRelayAttempt) {
    const ModelTurnFailure* turnFailure = nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const ModelTurnFailure& caught) {
        // The exception object lives as long as `failure` holds it.
        turnFailure = &caught;
    }
    const QString& code = turnFailure->code();
    const auto* fault = dynamic_cast<const ProviderRequestFault*>(turnFailure);
    const auto* timeout = dynamic_cast<const ProviderTimeout*>(turnFailure);

    if (_setup.relay && code == QLatin1String("request_duplicate"))
        relayAttemptAdmitted = true;
    if (_setup.relay && _setup.hasController && recordHasRelayAttempt &&
        !providerRequestLoopIn(code, {"insufficient_balance", "provider_not_configured",
                                      "decision_not_configured", "mes_session_expired", "mes_access_denied"}))
        statusQueryRequired = true;
    if (!_setup.hasController || code == QLatin1String("cancelled") ||
        code == QLatin1String("context_changed")) {
        Decision decision;
        decision.failure = failure;
        return decision;
    }

    JsonObject capture;
    capture.appendUnique(QStringLiteral("stage"), QStringLiteral("request_recovery"));
    capture.appendUnique(QStringLiteral("code"), code);
    capture.appendUnique(QStringLiteral("message"), turnFailure->message());
    capture.appendUnique(QStringLiteral("provider_response_id"),
                         interruptedStream ? JsonValue(interruptedStream->responseId) : JsonValue(nullptr));
    capture.appendUnique(QStringLiteral("exception_type"), providerRequestLoopTypeName(*turnFailure));

    ProviderRecoveryEvidence evidence;
    if (fault) {
        evidence = fault->evidence();
    } else if (_setup.relay) {
        evidence =
            providerRequestLoopIn(code, {"mes_session_expired", "mes_access_denied", "insufficient_balance",
                                         "provider_not_configured", "decision_not_configured",
                                         "request_conflict", "provider_context_length_exceeded"})
                ? ProviderRecoveryEvidence::admissionRejected
                : ProviderRecoveryEvidence::acceptedAttempt;
    } else if (interruptedStream && _setup.profile == ProviderResponsesProfile::openai) {
        evidence = ProviderRecoveryEvidence::queryableResponse;
    } else {
        evidence = providerRequestLoopIn(code, {"provider_auth_required", "provider_quota_exceeded",
                                                "provider_config_changed", "provider_context_length_exceeded",
                                                "provider_client_error", "provider_request_rejected"})
                       ? ProviderRecoveryEvidence::admissionRejected
                       : ProviderRecoveryEvidence::acceptanceUnknown;
    }

    Decision decision;
    if (evidence == ProviderRecoveryEvidence::queryableResponse && fault && fault->responseId() &&
        !interruptedStream)
        interruptedStream = ProviderInterruptedStream{*fault->responseId(), {}, std::nullopt};
    if (evidence == ProviderRecoveryEvidence::isolatedResponse) {
        if (fault && fault->responseId())
            decision.chargeResponseId = fault->responseId();
        interruptedStream.reset();
        if (fault && fault->deterministic() && !correctionAdded) {
            decision.appendCorrection = true;
            correctionAdded = true;
        }
    }
    const QString phase = timeout
                              ? timeout->phase()
                              : (interruptedStream ? QStringLiteral("status") : QStringLiteral("response"));
    std::optional<QString> responseId = fault ? fault->responseId() : std::nullopt;
    if (!responseId && interruptedStream)
        responseId = interruptedStream->responseId;
    const bool deterministic =
        fault ? fault->deterministic()
              : providerRequestLoopIn(code, {"provider_protocol_error", "provider_response_incomplete"});

    Decision recovery = recoverWith(code, phase, evidence, std::move(responseId), deterministic);
    decision.kind = recovery.kind;
    decision.recovery = std::move(recovery.recovery);
    decision.capture = std::move(capture);
    return decision;
}

bool ProviderRequestLoop::adoptsRefreshed(const ProviderRuntimeConfigurationSnapshot& current,
                                          const ProviderRuntimeConfigurationSnapshot& refreshed,
                                          const WorkModelSelection& selection) {
    if (!refreshed.permits(selection))
        return false;
    const auto oldConnection = current.connection(selection.connectionId);
    const auto newConnection = refreshed.connection(selection.connectionId);
    const auto oldOffering = current.offering(selection.offeringId);
    const auto newOffering = refreshed.offering(selection.offeringId);
    if (!oldConnection || !newConnection || !oldOffering || !newOffering)
        return false;
    if (oldConnection->endpoint != newConnection->endpoint ||
        oldConnection->transport != newConnection->transport)
        return false;
    if (oldOffering->contextSubmissionStrategy != newOffering->contextSubmissionStrategy ||
        oldOffering->toolCalling != newOffering->toolCalling ||
        oldOffering->responsesProfile != newOffering->responsesProfile)
        return false;
    const QString oldToken = oldConnection->credential ? oldConnection->credential->token : QString();
    const QString newToken = newConnection->credential ? newConnection->credential->token : QString();
    return oldToken != newToken;
}

JsonObject ProviderRequestLoop::correctionMessage(ProviderResponsesProfile profile) {
    JsonObject part;
    part.appendUnique(QStringLiteral("type"), QStringLiteral("input_text"));
    part.appendUnique(
        QStringLiteral("text"),
        QStringLiteral("The previous response was incomplete or invalid and none of its tools were "
                       "executed. Return complete tool calls or a concise complete final answer; "
                       "split lengthy work into smaller responses."));
    JsonArray content;
    content.append(JsonValue(std::move(part)));
    JsonObject message;
    message.appendUnique(QStringLiteral("role"), profile == ProviderResponsesProfile::openai
                                                     ? QStringLiteral("developer")
                                                     : QStringLiteral("system"));
    message.appendUnique(QStringLiteral("content"), JsonValue(std::move(content)));
    return message;
}

QList<CompleteFunctionCall> ProviderRequestLoop::deduplicateFunctionCalls(
    const QList<CompleteFunctionCall>& calls) {
    QList<CompleteFunctionCall> unique;
    QHash<QString, qsizetype> positions;
    for (const CompleteFunctionCall& call : calls) {
        const auto found = positions.constFind(call.callId);
        if (found == positions.constEnd()) {
            positions.insert(call.callId, unique.size());
            unique.append(call);
            continue;
        }
        if (!unique.at(*found).sameCall(call))
            throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                   QStringLiteral("Provider 事件顺序无效。"));
        unique[*found] = call;
    }
    return unique;
}

QString ProviderRequestLoop::selectionFingerprint(const WorkModelSelection& selection) {
    JsonObject identity;
    identity.appendUnique(QStringLiteral("adapter"), selection.adapter);
    identity.appendUnique(QStringLiteral("connection"), selection.connectionId);
    identity.appendUnique(QStringLiteral("offering"), selection.offeringId);
    identity.appendUnique(QStringLiteral("model"), selection.model);
    identity.appendUnique(QStringLiteral("effort"), selection.effort);
    return ModelContextFingerprint::sha256Hex(JsonWriter::write(JsonValue(std::move(identity))));
}

ProviderRequestBoundary ProviderRequestLoop::boundary(const BoundaryInput& input,
                                                      const WorkModelSelection& selection, qint64& counter) {
    ProviderRequestBoundary boundary;
    const QString last = input.purpose == ModelTurnPurpose::compaction
                             ? QStringLiteral("compaction-") + QString::number(counter++)
                             : QString::number(input.sequence);
    boundary.requestId = input.turnId + QStringLiteral("/request/") + last;
    boundary.requestSequence = input.sequence;
    boundary.providerEpoch = input.providerEpoch;
    boundary.selectionFingerprint = selectionFingerprint(selection);
    boundary.profileFingerprint = OpenAiCapabilityAdapter::profileFingerprint(input.profile);
    boundary.catalogFingerprint = input.catalogFingerprint;
    boundary.purpose = input.purpose;
    return boundary;
}

QString ProviderRequestLoop::newProviderRequestId(const std::function<quint32()>& randomWord) {
    QString id;
    for (int i = 0; i < 4; ++i)
        id += QStringLiteral("%1").arg(randomWord() % 65536, 4, 16, QLatin1Char('0'));
    return id;
}

std::chrono::microseconds ProviderRequestLoop::retryJitter(double unit) {
    return std::chrono::microseconds(std::llround(std::clamp(unit, 0.0, 1.0) * 250000.0));
}

JsonObject ProviderRequestLoop::captureFields(const CaptureContext& context, const JsonObject& failureMap) {
    static const QSet<QString> relayKeys{QStringLiteral("stage"),
                                         QStringLiteral("code"),
                                         QStringLiteral("http_status"),
                                         QStringLiteral("provider_request_id"),
                                         QStringLiteral("elapsed_milliseconds"),
                                         QStringLiteral("upstream_request_id"),
                                         QStringLiteral("provider_response_id"),
                                         QStringLiteral("call_id"),
                                         QStringLiteral("exception_type"),
                                         QStringLiteral("upstream_error"),
                                         QStringLiteral("event"),
                                         QStringLiteral("created"),
                                         QStringLiteral("terminal")};
    JsonObject fields;
    fields.appendUnique(QStringLiteral("turn_id"), context.turnId);
    fields.appendUnique(QStringLiteral("model"), context.model);
    fields.appendUnique(QStringLiteral("responses_profile"),
                        providerResponsesProfiles().name(context.profile));
    fields.appendUnique(QStringLiteral("max_output_tokens"), context.maxOutputTokens);
    fields.appendUnique(QStringLiteral("reasoning_effort"), context.reasoningEffort.isEmpty()
                                                                ? JsonValue(nullptr)
                                                                : JsonValue(context.reasoningEffort));
    fields.appendUnique(QStringLiteral("provider_epoch"), context.providerEpoch);
    for (const auto& member : failureMap) {
        if (context.relay && !relayKeys.contains(member.first))
            continue;
        fields.insert(member.first, member.second);
    }
    return fields;
}
