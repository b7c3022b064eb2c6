#include "ai_harness/adapters/provider/provider_response_receiver.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_exception_log.h"
#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "ai_harness/core/harness_diagnostic_event.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_byte_stream.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "dao/http_response.h"
#include "utils/app_clock.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QCoroFuture>
#include <exception>
#include <memory>

namespace {

// An error body as JSON, or null when it is none.
JsonValue providerResponseReceiverDecoded(const QString& body) {
    try {
        return JsonReader::parse(body);
    } catch (const std::exception&) {
        return JsonValue(nullptr);
    }
}

}  // namespace

QCoro::Task<ReceivedProviderResponse> ProviderResponseReceiver::receive(Input input, Services services) {
    const bool relay = services.relay != nullptr && input.relayMetadata.has_value();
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
        services.recordOutcome(outcome);
    };
    const auto capture = [&](JsonObject fields) -> QCoro::Task<> {
        if (input.callbacks.onException)
            co_await input.callbacks.onException(std::move(fields));
    };

    // Admission.
    auto admitting = ProviderRequestDispatch::admit(services.governor, services.cancellation, input.partition,
                                                    input.workId, services.waitForAdmission);
    const std::optional<ProviderRequestAdmission> admission = co_await std::move(admitting);
    if (!admission) {
        record(QStringLiteral("cancelled_before_send"), false, std::nullopt);
        throw ModelTurnFailure::cancelled();
    }

    // A relay attempt, kept open on failure only for a recovery controller to look up.
    std::shared_ptr<RelayAttempt> attempt;
    std::exception_ptr failure;
    try {
        if (relay) {
            std::optional<ProviderRequestDispatch::RelayMetadataSource> source;
            if (services.relayMetadataSource) {
                auto asking = services.relayMetadataSource();
                source = co_await std::move(asking);
            }
            QString attemptId;
            if (services.relayAttemptId) {
                auto ensuring = services.relayAttemptId();
                attemptId = co_await std::move(ensuring);
            } else {
                attemptId = RelaySessionTransport::newRelayAttemptId();
            }
            ProviderRequestDispatch::RelayMetadataInput metadata = *input.relayMetadata;
            metadata.attemptId = attemptId;
            metadata.source = source;
            attempt =
                services.relay->begin(ProviderRequestDispatch::relayMetadata(metadata), services.httpToken);
            if (services.onRelayAttemptBegun)
                services.onRelayAttemptBegun(attemptId);
        }
    } catch (const ModelTurnFailure& e) {
        record(e.code(), std::nullopt, std::nullopt);
        throw;
    }

    try {
        auto dispatched = [&]() -> QCoro::Task<ReceivedProviderResponse> {
            // The POST, up to its headers.
            HttpResponse reply;
            std::optional<QString> timeoutPhase;
            std::exception_ptr headerFailure;
            try {
                const auto posting = [&]() -> QCoro::Task<HttpResponse> {
                    if (attempt) {
                        auto relayPost = attempt->post(input.endpoint.toString(QUrl::FullyEncoded),
                                                       JsonValue(input.body), HttpResponseType::stream);
                        co_return co_await std::move(relayPost);
                    }
                    HttpRequestOptions options;
                    options.method = QStringLiteral("POST");
                    options.data = JsonValue(input.body);
                    options.responseType = HttpResponseType::stream;
                    options.headers.set(QStringLiteral("Authorization"),
                                        QStringLiteral("Bearer ") + input.credentialToken);
                    options.headers.set(QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
                    options.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
                    options.followRedirects = false;
                    options.validateStatus = [](int status) { return status < 600; };
                    options.cancelToken = services.httpToken;
                    auto directPost =
                        services.http.post(input.endpoint.toString(QUrl::FullyEncoded), std::move(options));
                    co_return co_await std::move(directPost);
                };
                QCoro::Task<HttpResponse> post = posting();
                auto headers = ProviderRequestDispatch::awaitReplyHeaders(std::move(post), services.clock,
                                                                          services.httpToken);
                reply = co_await std::move(headers);
            } catch (const HttpException& e) {
                headerFailure = std::current_exception();
                const bool cancelled =
                    services.cancellation.isCancelled() || e.kind() == HttpErrorKind::cancel;
                if (cancelled) {
                    record(QStringLiteral("cancelled"), false, std::nullopt);
                    throw ModelTurnFailure::cancelled();
                }
            } catch (const ModelTurnFailure& e) {
                record(e.code(), std::nullopt, std::nullopt);
                if (const auto* timeout = dynamic_cast<const ProviderTimeout*>(&e))
                    timeoutPhase = timeout->phase();
                headerFailure = std::current_exception();
            }
            if (headerFailure) {
                // What to record and what to throw; captured outside the handler.
                std::optional<JsonObject> fields;
                std::exception_ptr raised = headerFailure;
                try {
                    std::rethrow_exception(headerFailure);
                } catch (const HttpException& e) {
                    const auto outcome = ProviderRequestDispatch::clientFailureOutcome(e, false);
                    record(outcome.decision, outcome.retryable, std::nullopt);
                    JsonObject transport{
                        {QStringLiteral("stage"), "request_transport_error"},
                        {QStringLiteral("elapsed_milliseconds"), elapsedMs()},
                        {QStringLiteral("provider_request_id"), input.outcome.providerRequestId},
                        {QStringLiteral("transport_type"), httpErrorKinds().name(e.kind())},
                        {QStringLiteral("raw_error"), e.message()}};
                    transport.appendUnique(QStringLiteral("cause"), e.cause()
                                                                        ? JsonValue(describeError(e.cause()))
                                                                        : JsonValue(nullptr));
                    fields = std::move(transport);
                    if (relay)
                        raised = std::make_exception_ptr(
                            services.relay->failure(std::nullopt, JsonValue(nullptr)));
                    else if (ProviderFailureClassification::isClientTimeout(e))
                        raised = std::make_exception_ptr(
                            ProviderTimeout(QStringLiteral("Provider 请求超时。"),
                                            ProviderFailureClassification::clientFailurePhase(e)));
                    else if (!ProviderFailureClassification::isTransportClientFailure(e))
                        raised = std::make_exception_ptr(
                            ModelTurnFailure(QStringLiteral("provider_client_error"),
                                             QStringLiteral("Provider 客户端未能安全构造请求。")));
                } catch (...) {
                    if (timeoutPhase)
                        fields = JsonObject{
                            {QStringLiteral("stage"), "request_timeout"},
                            {QStringLiteral("phase"), *timeoutPhase},
                            {QStringLiteral("provider_request_id"), input.outcome.providerRequestId},
                            {QStringLiteral("elapsed_milliseconds"), elapsedMs()},
                            {QStringLiteral("code"), "provider_timeout"}};
                }
                if (fields) {
                    auto captured = capture(std::move(*fields));
                    co_await std::move(captured);
                }
                std::rethrow_exception(raised);
            }

            const int status = reply.statusCode;
            if (relay) {
                const QString requestId = reply.header(QStringLiteral("X-QUM-Request-Id"));
                input.outcome.providerRequestId = requestId;
                input.stream.providerRequestId = requestId;
                if (services.onRelayRequestId)
                    services.onRelayRequestId(requestId);
            }
            record(input.phaseName, std::nullopt, status);
            services.governor.observe(*admission, ProviderRequestDispatch::replyHeaders(reply.headers),
                                      status);

            switch (ProviderRequestDispatch::routeReply(status, reply.headers, reply.stream != nullptr)) {
                case ProviderRequestDispatch::ReplyRoute::oversized:
                    ProviderFailureClassification::cancelResponseBody(reply.stream);
                    throw ProviderRequestDispatch::oversizedFailure();
                case ProviderRequestDispatch::ReplyRoute::eventStream: {
                    ResponseStreamContext context;
                    context.clock = &services.clock;
                    context.turnToken = &services.cancellation;
                    context.httpCancelToken = &services.httpToken;
                    context.requestStartedMs = startedMs;
                    context.controller = services.controller;
                    context.generation = services.generation;
                    auto read = readProviderResponse(reply.stream, input.stream, input.callbacks, context);
                    co_return co_await std::move(read);
                }
                case ProviderRequestDispatch::ReplyRoute::unexpectedContentType: {
                    const QString contentType = reply.header(QStringLiteral("content-type"));
                    auto read = ProviderFailureClassification::readErrorBody(reply.stream, services.clock);
                    const QString body = co_await std::move(read);
                    auto captured = capture(
                        JsonObject{{QStringLiteral("stage"), "unexpected_content_type"},
                                   {QStringLiteral("provider_request_id"), input.outcome.providerRequestId},
                                   {QStringLiteral("http_status"), status},
                                   {QStringLiteral("content_type"), contentType},
                                   {QStringLiteral("raw_body"), body}});
                    co_await std::move(captured);
                    throw ProviderRequestDispatch::unexpectedContentTypeFailure(contentType);
                }
                case ProviderRequestDispatch::ReplyRoute::errorReply:
                    break;
            }

            // An error reply: its body read within its bound, recorded, then classified.
            QString body;
            if (reply.stream) {
                const qint64 limit = status == 429 ? ProviderFailureClassification::rateLimitedErrorBodyBytes
                                                   : ProviderFailureClassification::defaultErrorBodyBytes;
                auto read = ProviderFailureClassification::readErrorBody(reply.stream, services.clock, limit);
                body = co_await std::move(read);
            }
            const auto upstream = ProviderExceptionLog::upstreamError(body, relay);
            auto captured = capture(JsonObject{
                {QStringLiteral("stage"), "http_error"},
                {QStringLiteral("elapsed_milliseconds"), elapsedMs()},
                {QStringLiteral("provider_request_id"), input.outcome.providerRequestId},
                {QStringLiteral("http_status"), status},
                {QStringLiteral("upstream_request_id"),
                 reply.headers.contains(QStringLiteral("x-request-id"))
                     ? JsonValue(reply.header(QStringLiteral("x-request-id")))
                     : JsonValue(nullptr)},
                {QStringLiteral("provider_epoch"), input.providerEpoch},
                {QStringLiteral("raw_body"), body},
                {QStringLiteral("upstream_error"), upstream ? JsonValue(*upstream) : JsonValue(nullptr)}});
            co_await std::move(captured);
            if (relay)
                throw services.relay->failure(status, providerResponseReceiverDecoded(body));
            bool quotaExceeded = false;
            std::exception_ptr classified = ProviderFailureClassification::errorReplyFailure(
                status, body, input.stream.hasRecoveryController || input.hasRecoveryHook, &quotaExceeded);
            if (quotaExceeded && services.diagnostics) {
                HarnessDiagnosticEvent event;
                event.kind = HarnessDiagnosticKind::retryDecision;
                event.decision = QStringLiteral("do_not_retry");
                event.workId = input.workId;
                event.turnId = input.turnId;
                event.code = QStringLiteral("provider_quota_exceeded");
                event.contextRevision = input.contextRevision;
                event.httpStatusClass = 4;
                event.retryable = false;
                services.diagnostics(event);
            }
            std::rethrow_exception(classified);
        };
        auto running = dispatched();
        ReceivedProviderResponse response = co_await std::move(running);
        if (attempt)
            attempt->complete();
        co_return response;
    } catch (...) {
        failure = std::current_exception();
    }
    if (attempt)
        ProviderRequestDispatch::settleFailedRelayAttempt(*attempt, services.controller != nullptr);
    std::rethrow_exception(failure);
}
