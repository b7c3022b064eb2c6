#include "ai_harness/adapters/provider/provider_response_receiver.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "ai_harness/adapters/provider/provider_request_dispatch.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_byte_stream.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "dao/http_response.h"
#include "utils/app_clock.h"

#include <QCoroFuture>
#include <exception>

namespace {

ProviderReplyHeaders providerResponseReceiverHeaders(const HttpHeaders& headers) {
    ProviderReplyHeaders converted;
    for (const QString& name : headers.names())
        converted.append({name, headers.values(name)});
    return converted;
}

}  // namespace

QCoro::Task<ReceivedProviderResponse> ProviderResponseReceiver::receive(Input input, Services services) {
    const qint64 startedMs = services.clock.elapsedMs();
    const auto record = [&](const QString& decision, std::optional<bool> retryable,
                            std::optional<int> status) {
        if (!services.recordOutcome)
            return;
        ProviderRequestOutcome outcome = input.outcome;
        outcome.decision = decision;
        outcome.retryable = retryable;
        outcome.httpStatus = status;
        outcome.durationMs = services.clock.elapsedMs() - startedMs;
        services.recordOutcome(outcome);
    };
    const auto capture = [&](JsonObject fields) -> QCoro::Task<> {
        if (input.callbacks.onException)
            co_await input.callbacks.onException(std::move(fields));
    };

    // Admission.
    std::optional<ProviderRequestAdmission> admission;
    try {
        std::function<QCoro::Task<ProviderRequestAdmission>()> acquire =
            [&]() -> QCoro::Task<ProviderRequestAdmission> {
            auto pending = services.governor.acquire(services.cancellation, input.partition, input.workId);
            co_return co_await pending;
        };
        if (services.waitForAdmission) {
            auto waiting = services.waitForAdmission(acquire);
            admission = co_await std::move(waiting);
        } else {
            auto waiting = acquire();
            admission = co_await std::move(waiting);
        }
    } catch (const ProviderRequestCancelled&) {
    }
    if (!admission) {
        record(QStringLiteral("cancelled_before_send"), false, std::nullopt);
        throw ModelTurnFailure::cancelled();
    }

    // The POST, up to its headers.
    HttpResponse reply;
    std::optional<QString> timeoutPhase;
    std::exception_ptr failure;
    try {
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
        auto post = services.http.post(input.endpoint.toString(QUrl::FullyEncoded), std::move(options));
        auto headers =
            ProviderRequestDispatch::awaitReplyHeaders(std::move(post), services.clock, services.httpToken);
        reply = co_await std::move(headers);
    } catch (const HttpException& e) {
        const auto outcome =
            ProviderRequestDispatch::clientFailureOutcome(e, services.cancellation.isCancelled());
        record(outcome.decision, outcome.retryable, std::nullopt);
        throw;
    } catch (const ModelTurnFailure& e) {
        record(e.code(), std::nullopt, std::nullopt);
        if (const auto* timeout = dynamic_cast<const ProviderTimeout*>(&e))
            timeoutPhase = timeout->phase();
        failure = std::current_exception();
    }
    if (failure) {
        if (timeoutPhase) {
            auto captured = capture(
                JsonObject{{QStringLiteral("stage"), "request_timeout"},
                           {QStringLiteral("phase"), *timeoutPhase},
                           {QStringLiteral("provider_request_id"), input.outcome.providerRequestId},
                           {QStringLiteral("elapsed_milliseconds"), services.clock.elapsedMs() - startedMs},
                           {QStringLiteral("code"), "provider_timeout"}});
            co_await std::move(captured);
        }
        std::rethrow_exception(failure);
    }

    const int status = reply.statusCode;
    record(input.phaseName, std::nullopt, status);
    services.governor.observe(*admission, providerResponseReceiverHeaders(reply.headers), status);

    if (ProviderRequestDispatch::declaresOversizedBody(reply.headers)) {
        ProviderFailureClassification::cancelResponseBody(reply.stream);
        throw ProviderRequestDispatch::oversizedFailure();
    }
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
            auto captured =
                capture(JsonObject{{QStringLiteral("stage"), "unexpected_content_type"},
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
    QString body;
    if (reply.stream) {
        auto read = ProviderFailureClassification::readErrorBody(reply.stream, services.clock);
        body = co_await std::move(read);
    }
    std::rethrow_exception(
        ProviderFailureClassification::errorReplyFailure(status, body, input.stream.hasRecoveryController));
}
