#pragma once

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "utils/json_value.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

class AppClock;
class HttpByteStream;
class HttpException;

// How provider trouble becomes one of the agent's failure codes.
class ProviderFailureClassification {
public:
    static constexpr qint64 defaultErrorBodyBytes = 16384;
    static constexpr qint64 rateLimitedErrorBodyBytes = 8388608;
    static constexpr qint64 maxStatusBodyBytes = 8388608;
    static constexpr std::chrono::milliseconds errorBodyDeadline{3000};

    // By status: 401, 408, 429, 500 and above, other 300..499, below 300 or none.
    static ModelTurnFailure httpFailure(std::optional<int> status);
    // The code with the failure taxonomy's provider message.
    static ModelTurnFailure failureForCode(const QString& code);
    static RetryableBeforeSemantic retryableHttpFailure(std::optional<int> status);
    static bool isQuotaErrorBody(const QString& body);
    static bool isContextLengthErrorBody(const QString& body);

    // What an error reply (any status but 200, or a 200 without a body) of a direct request
    // fails with; `quotaExceeded` is set when the caller must record the do-not-retry decision.
    static std::exception_ptr errorReplyFailure(int status, const QString& body, bool hasRequestRecovery,
                                                bool* quotaExceeded = nullptr);

    // Up to `maxBytes` of an error body within 3 seconds, with its truncation and read-failure
    // marks. Never fails.
    static QCoro::Task<QString> readErrorBody(std::shared_ptr<HttpByteStream> stream, AppClock& clock,
                                              qint64 maxBytes = defaultErrorBodyBytes);
    // Every byte of a status body; "Provider 状态响应超过安全大小限制。" above 8 MiB.
    static QCoro::Task<QByteArray> readBoundedStatusBody(std::shared_ptr<HttpByteStream> stream);
    // Discards a body unread.
    static void cancelResponseBody(const std::shared_ptr<HttpByteStream>& stream);

    // Connect, send and receive time-outs, any failure caused by a time-out.
    static bool isClientTimeout(const HttpException& failure);
    // The network kind: time-outs, certificates, connection errors, and unknown failures caused
    // by a socket, TLS or time-out failure. Not: error statuses, cancellation, other causes.
    static bool isTransportClientFailure(const HttpException& failure);
    // The time-out kind's name, or the failure kind's own name when only its cause was a time-out.
    static QString clientFailurePhase(const HttpException& failure);

    // The failure of a "response.failed" or "error" event.
    static ModelTurnFailure sseSemanticFailure(const JsonObject& event);
};

// The next chunk of a body within a limit on the injected clock: a chunk, the end of the body
// (an empty optional inside), or no value at all when the limit passed first. Throws the
// transfer's failure.
QCoro::Task<std::optional<std::optional<QByteArray>>> nextBodyChunkWithin(HttpByteStream& stream,
                                                                          AppClock& clock,
                                                                          std::chrono::milliseconds limit);
