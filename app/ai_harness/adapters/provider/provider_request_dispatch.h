#pragma once

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_request_governor.h"
#include "ai_harness/adapters/provider/relay_records.h"
#include "dao/http_cancel_token.h"
#include "dao/http_response.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class AppClock;
class HttpException;
class HttpHeaders;
class RelayAttempt;
class TurnCancellationToken;

// The steps of sending one provider request and taking its reply up to the event stream or the
// failure: relay metadata, the wait for the headers, the size guard and the reply's routing.
class ProviderRequestDispatch {
public:
    static constexpr qint64 maxResponseBytes = 8388608;
    static constexpr std::chrono::milliseconds responseStartTimeout{60000};

    // Where a reply with headers goes next.
    enum class ReplyRoute {
        oversized,              // declared larger than maxResponseBytes, whatever the status
        eventStream,            // 200 with an event-stream body: read it
        unexpectedContentType,  // 200 with a body of another or no content type
        errorReply,             // any other status, also 200 without a body
    };
    static ReplyRoute routeReply(int status, const HttpHeaders& headers, bool hasBody);
    // A content-length of digits only, above maxResponseBytes (however many digits).
    static bool declaresOversizedBody(const HttpHeaders& headers);

    // "provider_protocol_error" "Provider 响应超过安全大小限制。"
    static ModelTurnFailure oversizedFailure();
    // "provider_protocol_error": the gateway text for an HTML page, else the invalid-stream text.
    static ModelTurnFailure unexpectedContentTypeFailure(const QString& contentType);

    // What the relay is told of one attempt.
    struct RelayMetadataSource {
        std::optional<QString> agentRole;
        std::optional<QString> workId;
        std::optional<QString> turnId;
        std::optional<QString> rootWorkId;
        std::optional<QString> parentWorkId;
    };
    struct RelayMetadataInput {
        QString attemptId;
        QString offeringId;
        QString connectionId;
        bool compaction = false;
        QString requestWorkId;
        std::optional<RelayMetadataSource> source;
        std::optional<QString> recordRetryOfAttemptId;  // from the request's recovery record
        bool automaticRetry = false;
        std::optional<QString> previousAttemptId;  // the turn's current relay attempt
    };
    static AiMetadata relayMetadata(const RelayMetadataInput& input);

    // The decision and retryable flag an HTTP client failure is recorded with.
    struct ClientFailureOutcome {
        QString decision;
        bool retryable = false;
    };
    static ClientFailureOutcome clientFailureOutcome(const HttpException& failure, bool turnCancelled);

    // Awaits a posted request's headers for at most `limit`. When the time runs out the request is
    // cancelled with "provider connection timeout" and the wait fails with ProviderTimeout
    // "Provider 等待响应头超时。" of phase "response_headers" (or the given text and phase);
    // other failures pass as they are.
    static QCoro::Task<HttpResponse> awaitReplyHeaders(
        QCoro::Task<HttpResponse> post, AppClock& clock, HttpCancelToken token,
        std::chrono::milliseconds limit = responseStartTimeout,
        QString timeoutMessage = QStringLiteral("Provider 等待响应头超时。"),
        QString timeoutPhase = QStringLiteral("response_headers"));

    // Admission through the recovery controller's wait (given the governor's own acquisition), or
    // the governor's own; none when the turn is cancelled first.
    using AdmissionWait = std::function<QCoro::Task<ProviderRequestAdmission>(
        std::function<QCoro::Task<ProviderRequestAdmission>()> acquire)>;
    static QCoro::Task<std::optional<ProviderRequestAdmission>> admit(
        AdaptiveProviderRequestGovernor& governor, const TurnCancellationToken& cancellation,
        ProviderRateLimitPartition partition, QString workId, AdmissionWait wait);

    // A reply's headers as the governor reads them.
    static ProviderReplyHeaders replyHeaders(const HttpHeaders& headers);

    // A relay attempt whose dispatch failed: without a recovery controller the relay is asked to
    // stop it; either way it is completed, so that it never stays open on this side.
    static void settleFailedRelayAttempt(RelayAttempt& attempt, bool hasRecoveryController);
};
