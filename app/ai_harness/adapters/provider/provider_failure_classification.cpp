#include "ai_harness/adapters/provider/provider_failure_classification.h"

#include "ai_harness/core/harness_failure_taxonomy.h"
#include "dao/http_byte_stream.h"
#include "dao/http_exception.h"
#include "utils/app_clock.h"
#include "utils/bounded_json.h"
#include "utils/json_reader.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QStringDecoder>

namespace {

std::optional<JsonObject> providerFailureErrorObject(const QString& body) {
    if (!BoundedJson::hasSafeNesting(body))
        return std::nullopt;
    try {
        const JsonValue value = JsonReader::parse(QStringView(body));
        const JsonObject* object = value.asObject();
        if (!object)
            return std::nullopt;
        if (const JsonObject* error = object->value(QStringLiteral("error")).asObject())
            return *error;
    } catch (const std::exception&) {
        // Not JSON: no error object.
    }
    return std::nullopt;
}

bool providerFailureOneOf(const JsonValue& value, std::initializer_list<const char*> names) {
    const QString* text = value.asString();
    if (!text)
        return false;
    for (const char* name : names) {
        if (*text == QLatin1StringView(name))
            return true;
    }
    return false;
}

QString providerFailureCodeOfProviderCode(const QString& code) {
    static const std::pair<const char*, const char*> table[] = {
        {"invalid_api_key", "provider_auth_required"},
        {"authentication_error", "provider_auth_required"},
        {"unauthorized", "provider_auth_required"},
        {"rate_limit_exceeded", "provider_rate_limited"},
        {"rate_limit_error", "provider_rate_limited"},
        {"insufficient_quota", "provider_quota_exceeded"},
        {"quota_exceeded", "provider_quota_exceeded"},
        {"server_error", "provider_service_unavailable"},
        {"service_unavailable", "provider_service_unavailable"},
        {"internal_error", "provider_service_unavailable"},
        {"request_timeout", "provider_request_timeout"},
        {"timeout", "provider_request_timeout"},
        {"context_length_exceeded", "provider_context_length_exceeded"},
        {"maximum_context_length_exceeded", "provider_context_length_exceeded"},
        {"invalid_request_error", "provider_request_rejected"},
        {"invalid_prompt", "provider_request_rejected"},
        {"invalid_arguments", "provider_request_rejected"},
    };
    for (const auto& [provider, failure] : table) {
        if (code == QLatin1StringView(provider))
            return QString::fromLatin1(failure);
    }
    return QStringLiteral("provider_response_failed");
}

}  // namespace

ModelTurnFailure ProviderFailureClassification::failureForCode(const QString& code) {
    return ModelTurnFailure(code, HarnessFailureTaxonomy::providerMessageFor(code));
}

ModelTurnFailure ProviderFailureClassification::httpFailure(std::optional<int> status) {
    if (!status || *status < 300)
        return failureForCode(QStringLiteral("provider_protocol_error"));
    if (*status == 401)
        return failureForCode(QStringLiteral("provider_auth_required"));
    if (*status == 408)
        return failureForCode(QStringLiteral("provider_request_timeout"));
    if (*status == 429)
        return failureForCode(QStringLiteral("provider_rate_limited"));
    if (*status >= 500)
        return failureForCode(QStringLiteral("provider_service_unavailable"));
    return failureForCode(QStringLiteral("provider_request_rejected"));
}

RetryableBeforeSemantic ProviderFailureClassification::retryableHttpFailure(std::optional<int> status) {
    const ModelTurnFailure failure = httpFailure(status);
    return RetryableBeforeSemantic(failure.code(), failure.message());
}

bool ProviderFailureClassification::isQuotaErrorBody(const QString& body) {
    const auto error = providerFailureErrorObject(body);
    if (!error)
        return false;
    const auto names = {"insufficient_quota", "quota_exceeded", "billing_hard_limit_reached"};
    return providerFailureOneOf(error->value(QStringLiteral("type")), names) ||
           providerFailureOneOf(error->value(QStringLiteral("code")), names);
}

bool ProviderFailureClassification::isContextLengthErrorBody(const QString& body) {
    const auto error = providerFailureErrorObject(body);
    return error && providerFailureOneOf(error->value(QStringLiteral("code")),
                                         {"context_length_exceeded", "maximum_context_length_exceeded"});
}

std::exception_ptr ProviderFailureClassification::errorReplyFailure(int status, const QString& body,
                                                                    bool hasRequestRecovery,
                                                                    bool* quotaExceeded) {
    if (quotaExceeded)
        *quotaExceeded = false;
    if (status == 429 && isQuotaErrorBody(body)) {
        if (quotaExceeded)
            *quotaExceeded = true;
        return std::make_exception_ptr(
            ModelTurnFailure(QStringLiteral("provider_quota_exceeded"),
                             QStringLiteral("Provider 配额不足，请检查账户配额后重试。")));
    }
    if (status == 400 && isContextLengthErrorBody(body))
        return std::make_exception_ptr(
            ProviderRequestFault(QStringLiteral("provider_context_length_exceeded"),
                                 QStringLiteral("当前模型拒绝了完整上下文；等待有效容量或配置条件变化。"),
                                 ProviderRecoveryEvidence::admissionRejected, std::nullopt, false));
    if (status == 408 || status == 504) {
        if (!hasRequestRecovery)
            return std::make_exception_ptr(
                ProviderTimeout(QStringLiteral("Provider 上游请求超时。"), QStringLiteral("http")));
        return std::make_exception_ptr(ProviderRequestFault(
            QStringLiteral("provider_timeout"), QStringLiteral("Provider 上游响应超时。"),
            ProviderRecoveryEvidence::isolatedResponse, std::nullopt, false));
    }
    if (status == 429 || status >= 500)
        return std::make_exception_ptr(retryableHttpFailure(status));
    if (status == 401)
        return std::make_exception_ptr(AuthenticationRejectedBeforeSemantic());
    return std::make_exception_ptr(httpFailure(status));
}

QCoro::Task<std::optional<std::optional<QByteArray>>> nextBodyChunkWithin(HttpByteStream& stream,
                                                                          AppClock& clock,
                                                                          std::chrono::milliseconds limit) {
    using Result = std::optional<std::optional<QByteArray>>;
    if (!stream.hasChunk() && !stream.isFinished()) {
        if (limit.count() <= 0)
            co_return Result();
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        auto timedOut = std::make_shared<bool>(false);
        const auto settle = [promise] {
            if (!promise->future().isFinished())
                promise->finish();
        };
        const QMetaObject::Connection onData =
            QObject::connect(&stream, &HttpByteStream::dataAvailable, settle);
        const QMetaObject::Connection onEnd = QObject::connect(&stream, &HttpByteStream::finished, settle);
        const auto timer = clock.singleShot(limit, [settle, timedOut] {
            *timedOut = true;
            settle();
        });
        QFuture<void> woken = promise->future();
        co_await woken;
        QObject::disconnect(onData);
        QObject::disconnect(onEnd);
        if (*timedOut && !stream.hasChunk() && !stream.isFinished())
            co_return Result();
    }
    if (stream.hasChunk())
        co_return Result(std::optional<QByteArray>(stream.takeChunk()));
    if (stream.error())
        throw *stream.error();
    co_return Result(std::optional<QByteArray>());
}

QCoro::Task<QString> ProviderFailureClassification::readErrorBody(std::shared_ptr<HttpByteStream> stream,
                                                                  AppClock& clock, qint64 maxBytes) {
    if (!stream)
        co_return QString();
    QByteArray kept;
    bool truncated = false;
    std::optional<QString> failureType;
    const qint64 deadline = clock.elapsedMs() + errorBodyDeadline.count();
    try {
        for (;;) {
            const qint64 remaining = deadline - clock.elapsedMs();
            std::optional<std::optional<QByteArray>> next;
            if (remaining > 0)
                next = co_await nextBodyChunkWithin(*stream, clock, std::chrono::milliseconds(remaining));
            if (!next) {
                failureType = QStringLiteral("TimeoutException");
                break;
            }
            if (!*next)
                break;
            const QByteArray& chunk = **next;
            const qint64 room = maxBytes - kept.size();
            kept += chunk.left(room);
            if (chunk.size() >= room) {
                truncated = true;
                break;
            }
        }
    } catch (const HttpException&) {
        failureType = QStringLiteral("HttpException");
    } catch (const std::exception&) {
        failureType = QStringLiteral("Exception");
    }
    cancelResponseBody(stream);
    QString text = QString::fromUtf8(kept);
    if (truncated && !failureType)
        text += QStringLiteral("\n[TRUNCATED]");
    if (failureType)
        text += QStringLiteral("\n[BODY_READ_FAILED: ") + *failureType + QLatin1Char(']');
    co_return text;
}

QCoro::Task<QByteArray> ProviderFailureClassification::readBoundedStatusBody(
    std::shared_ptr<HttpByteStream> stream) {
    QByteArray kept;
    try {
        while (const auto chunk = co_await stream->next()) {
            if (kept.size() + chunk->size() > maxStatusBodyBytes)
                throw ModelTurnFailure(QStringLiteral("provider_protocol_error"),
                                       QStringLiteral("Provider 状态响应超过安全大小限制。"));
            kept += *chunk;
        }
    } catch (...) {
        cancelResponseBody(stream);
        throw;
    }
    cancelResponseBody(stream);
    co_return kept;
}

void ProviderFailureClassification::cancelResponseBody(const std::shared_ptr<HttpByteStream>& stream) {
    if (stream && !stream->isFinished())
        stream->close(QStringLiteral("response body discarded"));
}

bool ProviderFailureClassification::isClientTimeout(const HttpException& failure) {
    switch (failure.kind()) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
            return true;
        default:
            return failure.transportCause() == HttpTransportCause::timeout;
    }
}

bool ProviderFailureClassification::isTransportClientFailure(const HttpException& failure) {
    switch (failure.kind()) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
        case HttpErrorKind::badCertificate:
        case HttpErrorKind::connectionError:
            return true;
        case HttpErrorKind::unknown: {
            const HttpTransportCause cause = failure.transportCause();
            return cause == HttpTransportCause::socket || cause == HttpTransportCause::tls ||
                   cause == HttpTransportCause::timeout;
        }
        default:
            return false;
    }
}

QString ProviderFailureClassification::clientFailurePhase(const HttpException& failure) {
    return httpErrorKinds().name(failure.kind());
}

ModelTurnFailure ProviderFailureClassification::sseSemanticFailure(const JsonObject& event) {
    const JsonObject* response = event.value(QStringLiteral("response")).asObject();
    const JsonValue& error =
        response ? response->value(QStringLiteral("error")) : event.value(QStringLiteral("error"));
    const JsonValue& code = error.isObject() ? error.toObject().value(QStringLiteral("code"))
                                             : event.value(QStringLiteral("code"));
    const QString* text = code.asString();
    return failureForCode(providerFailureCodeOfProviderCode(text ? *text : QString()));
}
