#include "ai_harness/adapters/provider/completed_response_check.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_exception_log.h"
#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "ai_harness/adapters/provider/provider_request_dispatch.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_byte_stream.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "dao/http_response.h"
#include "utils/app_clock.h"
#include "utils/json_reader.h"

#include <QCoroFuture>
#include <exception>

namespace {

// Whether the body named the response and reported that it ended, one way or another.
bool completedCheckReportedTerminal(const QByteArray& body, const QString& responseId) {
    JsonValue decoded;
    try {
        decoded = JsonReader::parse(QString::fromUtf8(body));
    } catch (const std::exception&) {
        return false;
    }
    const JsonObject* object = decoded.asObject();
    if (!object || object->value(u"id") != JsonValue(responseId) || !object->value(u"status").isString())
        return false;
    const QString status = object->value(u"status").toString();
    return status == QLatin1StringView("completed") || status == QLatin1StringView("incomplete") ||
           status == QLatin1StringView("failed") || status == QLatin1StringView("cancelled");
}

// The phase of a time-out, none for any other failure.
std::optional<QString> completedCheckTimeoutPhase(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderTimeout& e) {
        return e.phase();
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

QCoro::Task<ReceivedProviderResponse> CompletedResponseCheck::run(Input input, Services services) {
    const QString responseId = input.setup.responseId;
    const qint64 startedMs = services.clock.elapsedMs();
    const auto elapsedMs = [&] { return services.clock.elapsedMs() - startedMs; };
    const auto record = [&](const QString& decision, std::optional<bool> retryable,
                            std::optional<int> status) {
        if (!services.recordOutcome)
            return;
        ProviderRequestOutcome outcome = input.outcome;
        outcome.decision = decision;
        outcome.retryable = retryable;
        outcome.httpStatus = status;
        outcome.durationMs = elapsedMs();
        outcome.providerResponseId = responseId;
        services.recordOutcome(outcome);
    };
    const auto capture = [&](JsonObject fields) -> QCoro::Task<> {
        if (services.captureException)
            co_await services.captureException(std::move(fields));
    };
    const auto timeoutFields = [&](const QString& phase) {
        return JsonObject{{QStringLiteral("stage"), "status_timeout"},
                          {QStringLiteral("phase"), phase},
                          {QStringLiteral("provider_request_id"), input.outcome.providerRequestId},
                          {QStringLiteral("provider_response_id"), responseId},
                          {QStringLiteral("elapsed_milliseconds"), elapsedMs()}};
    };

    // Admission.
    auto admitting = ProviderRequestDispatch::admit(services.governor, services.cancellation, input.partition,
                                                    input.workId, services.waitForAdmission);
    const std::optional<ProviderRequestAdmission> admission = co_await std::move(admitting);
    if (!admission) {
        record(QStringLiteral("status_check_cancelled"), false, std::nullopt);
        throw ModelTurnFailure::cancelled();
    }

    // The request, up to its headers.
    HttpResponse reply;
    std::exception_ptr failure;
    try {
        if (!input.setup.relay) {
            const QUrl address = ProviderStatusCheck::statusAddress(input.endpoint, responseId);
            HttpRequestOptions options;
            options.responseType = HttpResponseType::stream;
            options.headers.set(QStringLiteral("Authorization"),
                                QStringLiteral("Bearer ") + input.credentialToken);
            options.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
            options.followRedirects = false;
            options.validateStatus = [](int status) { return status < 600; };
            options.cancelToken = services.httpToken;
            auto get = services.http->get(address.toString(QUrl::FullyEncoded), std::move(options));
            auto headers = ProviderRequestDispatch::awaitReplyHeaders(
                std::move(get), services.clock, services.httpToken, ProviderStatusCheck::headersTimeout,
                QStringLiteral("Provider 状态核对响应头超时。"), QStringLiteral("status_headers"));
            reply = co_await std::move(headers);
        } else {
            if (!input.relayRequestId)
                throw ModelTurnFailure(QStringLiteral("provider_response_incomplete"),
                                       QStringLiteral("转发请求身份缺失，无法核对响应。"));
            auto get = services.relay->response(*input.relayRequestId, services.httpToken);
            auto headers = ProviderRequestDispatch::awaitReplyHeaders(
                std::move(get), services.clock, services.httpToken, ProviderStatusCheck::headersTimeout,
                QStringLiteral("Provider 状态核对响应头超时。"), QStringLiteral("status_headers"));
            reply = co_await std::move(headers);
        }
    } catch (const HttpException& e) {
        const auto outcome = ProviderStatusCheck::clientFailure(e, services.cancellation.isCancelled());
        record(outcome.decision, outcome.retryable, std::nullopt);
        if (outcome.timedOut)
            failure = outcome.failure;
        else
            std::rethrow_exception(outcome.failure);
    } catch (const ModelTurnFailure& e) {
        record(e.code(), std::nullopt, std::nullopt);
        if (!dynamic_cast<const ProviderTimeout*>(&e))
            throw;
        failure = std::current_exception();
    }
    if (failure) {
        if (const auto phase = completedCheckTimeoutPhase(failure)) {
            auto captured = capture(timeoutFields(*phase));
            co_await std::move(captured);
        }
        std::rethrow_exception(failure);
    }
    services.governor.observe(*admission, ProviderRequestDispatch::replyHeaders(reply.headers),
                              reply.statusCode);

    // Any other reply than a 200 with a body.
    const int status = reply.statusCode;
    if (status != 200 || !reply.stream) {
        QString body;
        if (reply.stream) {
            auto read = ProviderFailureClassification::readErrorBody(reply.stream, services.clock);
            body = co_await std::move(read);
        }
        JsonValue decodedBody;
        try {
            decodedBody = JsonReader::parse(body);
        } catch (const std::exception&) {
            decodedBody = JsonValue();
        }
        auto captured = capture(JsonObject{
            {QStringLiteral("stage"), "status_http_error"},
            {QStringLiteral("provider_request_id"), input.outcome.providerRequestId},
            {QStringLiteral("elapsed_milliseconds"), elapsedMs()},
            {QStringLiteral("provider_response_id"), responseId},
            {QStringLiteral("http_status"), status},
            {QStringLiteral("raw_body"), body},
            {QStringLiteral("upstream_error"),
             ProviderExceptionLog::upstreamError(body, input.setup.relay).value_or(JsonObject())}});
        co_await std::move(captured);
        if (status == 408 || status == 504) {
            record(QStringLiteral("provider_timeout"), std::nullopt, status);
            throw ProviderTimeout(QStringLiteral("Provider 状态核对上游超时。"),
                                  QStringLiteral("status_http"));
        }
        if (input.setup.relay) {
            const ModelTurnFailure relayFailure = services.relay->failure(status, decodedBody);
            record(relayFailure.code(), relayFailure.retryable(), status);
            throw relayFailure;
        }
        if (status == 401)
            throw AuthenticationRejectedBeforeSemantic();
        const ModelTurnFailure httpFailure = ProviderFailureClassification::httpFailure(status);
        record(httpFailure.code(), httpFailure.retryable(), status);
        throw httpFailure;
    }

    // A status body.
    QByteArray body;
    try {
        ProviderStatusCheck::refuseOversizedReply(reply.headers);
    } catch (const ModelTurnFailure& e) {
        ProviderFailureClassification::cancelResponseBody(reply.stream);
        record(e.code(), e.retryable(), status);
        throw;
    }
    JsonObject notCompleted;
    ProviderStatusCheck::Outcome outcome;
    try {
        auto read = ProviderStatusCheck::readBodyWithin(reply.stream, services.clock, services.httpToken);
        body = co_await std::move(read);
        outcome = ProviderStatusCheck::readStatusBody(body, input.setup, input.streamedItems, &notCompleted);
    } catch (const HttpException& e) {
        const auto client = ProviderStatusCheck::clientFailure(e, services.cancellation.isCancelled(), true);
        record(client.decision, client.retryable, status);
        if (client.timedOut)
            failure = client.failure;
        else
            throw;
    } catch (const ModelTurnFailure&) {
        failure = std::current_exception();
    }
    if (!notCompleted.isEmpty()) {
        auto captured = capture(std::move(notCompleted));
        co_await std::move(captured);
    }
    if (failure) {
        if (const auto phase = completedCheckTimeoutPhase(failure)) {
            auto captured = capture(timeoutFields(*phase));
            co_await std::move(captured);
        }
        try {
            std::rethrow_exception(failure);
        } catch (const ProviderRequestFault& e) {
            record(e.code(), e.retryable(), status);
            throw;
        } catch (const ModelTurnFailure& e) {
            // The stored response ended but cannot be used: the request is made again with a
            // correction instead of reading it back once more.
            if (input.setup.hasRecoveryHook && !input.setup.relay &&
                completedCheckReportedTerminal(body, responseId))
                throw ProviderRequestFault(e.code(), e.message(), ProviderRecoveryEvidence::isolatedResponse,
                                           responseId, true);
            record(e.code(), e.retryable(), status);
            throw;
        }
    }

    for (const ProviderReplayItem& item : outcome.toPublish)
        if (services.publishItem) {
            auto published = services.publishItem(item);
            co_await std::move(published);
        }
    record(QStringLiteral("statusCheck"), std::nullopt, status);
    co_return outcome.response;
}
