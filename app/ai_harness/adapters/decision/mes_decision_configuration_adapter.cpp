#include "ai_harness/adapters/decision/mes_decision_configuration_adapter.h"

#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_cancel_token.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "dao/http_response.h"
#include "mes_transport/mes_response_classifier.h"

#include <memory>

QString MesDecisionConfigurationAdapter::path() {
    return QStringLiteral("agent/provider/r/decision_config.ajax");
}

DecisionConfiguration MesDecisionConfigurationAdapter::readReply(int status, const JsonValue& body) {
    if (status == 401)
        throw DecisionFailure(DecisionFailureKind::unauthorized);
    if (status == 403)
        throw DecisionFailure(DecisionFailureKind::forbidden);
    const auto failure = MesResponseClassifier::withoutAction().classify(body, status);
    if (failure && failure->kind == MesResponseFailureKind::sessionExpired)
        throw DecisionFailure(DecisionFailureKind::unauthorized);
    if (failure && failure->kind == MesResponseFailureKind::accessDenied)
        throw DecisionFailure(DecisionFailureKind::forbidden);
    if (status == 503 && body.isObject() && body[u"code"] == JsonValue("decision_not_configured") &&
        body[u"configured"] == JsonValue(false))
        throw DecisionFailure(DecisionFailureKind::notConfigured);
    if (failure || status != 200 || !body.isObject())
        throw DecisionFailure(DecisionFailureKind::unavailable);
    return DecisionConfiguration::fromJson(body.toObject());
}

QCoro::Task<DecisionConfiguration> MesDecisionConfigurationAdapter::load(const TurnCancellationToken& token) {
    HttpCancelToken cancel;
    auto finished = std::make_shared<bool>(false);
    const TurnCancellationToken::Subscription onCancel = token.onCancelled([cancel, finished]() mutable {
        if (!*finished)
            cancel.cancel(QStringLiteral("decision configuration load cancelled"));
    });
    if (token.isCancelled())
        throw DecisionFailure(DecisionFailureKind::cancelled);
    HttpRequestOptions options;
    options.cancelToken = cancel;
    options.validateStatus = [](int status) { return status < 600; };
    options.extra.insert(QStringLiteral("silentError"), true);
    options.extra.insert(QStringLiteral("sensitiveLog"), true);
    std::optional<DecisionFailure> failed;
    try {
        auto getting = _http.get(path(), std::move(options));
        const HttpResponse reply = co_await std::move(getting);
        *finished = true;
        co_return readReply(reply.statusCode, reply.data);
    } catch (const DecisionFailure& e) {
        failed = e;
    } catch (const HttpException& e) {
        const std::optional<int> status =
            e.response() ? std::optional<int>(e.response()->statusCode) : std::nullopt;
        if (status == 401 || status == 298)
            failed = DecisionFailure(DecisionFailureKind::unauthorized);
        else if (status == 403 || status == 297)
            failed = DecisionFailure(DecisionFailureKind::forbidden);
        else
            failed = DecisionFailure(token.isCancelled() ? DecisionFailureKind::cancelled
                                                         : DecisionFailureKind::unavailable);
    } catch (...) {
        failed = DecisionFailure(DecisionFailureKind::unavailable);
    }
    *finished = true;
    throw *failed;
}
