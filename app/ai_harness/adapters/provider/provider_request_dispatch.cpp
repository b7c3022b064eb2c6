#include "ai_harness/adapters/provider/provider_request_dispatch.h"

#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "utils/app_clock.h"

#include <QCoroFuture>

#include <memory>

bool ProviderRequestDispatch::declaresOversizedBody(const HttpHeaders& headers) {
    const QString text = headers.value(QStringLiteral("content-length")).trimmed();
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    const qint64 length = text.toLongLong(&ok);
    // Too many digits for 64 bits is still a length, and far above the limit.
    return !ok || length > maxResponseBytes;
}

ProviderRequestDispatch::ReplyRoute ProviderRequestDispatch::routeReply(int status,
                                                                        const HttpHeaders& headers,
                                                                        bool hasBody) {
    if (declaresOversizedBody(headers))
        return ReplyRoute::oversized;
    if (status != 200 || !hasBody)
        return ReplyRoute::errorReply;
    if (headers.value(QStringLiteral("content-type"))
            .contains(QLatin1String("text/event-stream"), Qt::CaseInsensitive))
        return ReplyRoute::eventStream;
    return ReplyRoute::unexpectedContentType;
}

ModelTurnFailure ProviderRequestDispatch::oversizedFailure() {
    return ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                            QStringLiteral("Provider 响应超过安全大小限制。"));
}

ModelTurnFailure ProviderRequestDispatch::unexpectedContentTypeFailure(const QString& contentType) {
    if (contentType.contains(QLatin1String("text/html"), Qt::CaseInsensitive))
        return ModelTurnFailure(
            QStringLiteral("provider_protocol_error"),
            QStringLiteral("Provider 返回了网页而非模型响应，请检查模型服务地址和网关配置。"));
    return ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                            QStringLiteral("Provider 返回了无效的流式响应。"));
}

AiMetadata ProviderRequestDispatch::relayMetadata(const RelayMetadataInput& input) {
    AiMetadata metadata;
    metadata.attemptId = input.attemptId;
    metadata.offeringId = input.offeringId;
    metadata.connectionId = input.connectionId;
    metadata.purpose = input.compaction ? QStringLiteral("compaction") : QStringLiteral("chat");
    const RelayMetadataSource source = input.source.value_or(RelayMetadataSource{});
    metadata.agentRole = source.agentRole.value_or(QStringLiteral("root"));
    metadata.workId = source.workId.value_or(input.requestWorkId);
    metadata.turnId = source.turnId;
    metadata.rootWorkId = source.rootWorkId;
    metadata.parentWorkId = source.parentWorkId;
    if (input.recordRetryOfAttemptId)
        metadata.retryOfAttemptId = input.recordRetryOfAttemptId;
    else if (input.automaticRetry)
        metadata.retryOfAttemptId = input.previousAttemptId;
    return metadata;
}

ProviderRequestDispatch::ClientFailureOutcome ProviderRequestDispatch::clientFailureOutcome(
    const HttpException& failure, bool turnCancelled) {
    if (turnCancelled)
        return {QStringLiteral("cancelled"), false};
    if (ProviderFailureClassification::isTransportClientFailure(failure))
        return {QStringLiteral("network_error"), true};
    return {QStringLiteral("client_error"), false};
}

QCoro::Task<HttpResponse> ProviderRequestDispatch::awaitReplyHeaders(QCoro::Task<HttpResponse> post,
                                                                     AppClock& clock, HttpCancelToken token,
                                                                     std::chrono::milliseconds limit,
                                                                     QString timeoutMessage,
                                                                     QString timeoutPhase) {
    auto timedOut = std::make_shared<bool>(false);
    const auto timer = clock.singleShot(limit, [timedOut, token]() mutable {
        if (token.isCancelled())
            return;
        *timedOut = true;
        token.cancel(QStringLiteral("provider connection timeout"));
    });
    try {
        HttpResponse response = co_await std::move(post);
        co_return response;
    } catch (const HttpException&) {
        if (*timedOut)
            throw ProviderTimeout(timeoutMessage, timeoutPhase);
        throw;
    }
}

void ProviderRequestDispatch::settleFailedRelayAttempt(RelayAttempt& attempt, bool hasRecoveryController) {
    if (!hasRecoveryController)
        attempt.cancel();
    attempt.complete();
}

QCoro::Task<std::optional<ProviderRequestAdmission>> ProviderRequestDispatch::admit(
    AdaptiveProviderRequestGovernor& governor, const TurnCancellationToken& cancellation,
    ProviderRateLimitPartition partition, QString workId, AdmissionWait wait) {
    std::function<QCoro::Task<ProviderRequestAdmission>()> acquire =
        [&]() -> QCoro::Task<ProviderRequestAdmission> {
        auto pending = governor.acquire(cancellation, partition, workId);
        co_return co_await pending;
    };
    try {
        if (wait) {
            auto waiting = wait(acquire);
            co_return co_await std::move(waiting);
        }
        auto waiting = acquire();
        co_return co_await std::move(waiting);
    } catch (const ProviderRequestCancelled&) {
    }
    co_return std::nullopt;
}

ProviderReplyHeaders ProviderRequestDispatch::replyHeaders(const HttpHeaders& headers) {
    ProviderReplyHeaders converted;
    for (const QString& name : headers.names())
        converted.append({name, headers.values(name)});
    return converted;
}
