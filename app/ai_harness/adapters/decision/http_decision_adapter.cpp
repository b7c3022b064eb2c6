#include "ai_harness/adapters/decision/http_decision_adapter.h"

#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/relay_records.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_cancel_token.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"

#include <QCoroFuture>
#include <QFutureWatcher>
#include <QPromise>

namespace {

// One decision: whichever of result, budget, caller, invalidation or failure ends it first wins.
struct HttpDecisionRun {
    AppClock* clock = nullptr;
    qint64 startedMs = 0;
    qint64 budgetMs = 0;
    QPromise<DecisionResult> promise;
    bool done = false;
    TurnCancellationToken loadToken;  // abandons a configuration load
    HttpCancelToken httpToken;
    std::unique_ptr<AppTimer> timer;
    std::unique_ptr<HttpClient> direct;
    std::shared_ptr<RelayAttempt> attempt;
    qint64 generation = 0;
    std::unique_ptr<QFutureWatcher<void>> callerWatcher;
    std::unique_ptr<QFutureWatcher<void>> invalidationWatcher;

    qint64 elapsedMs() const { return clock->elapsedMs() - startedMs; }

    void fail(DecisionFailureKind kind, std::optional<DecisionFailure> failure = std::nullopt) {
        if (!done) {
            done = true;
            promise.setException(std::make_exception_ptr(failure.value_or(DecisionFailure(kind))));
            promise.finish();
        }
        loadToken.cancel();
        httpToken.cancel(QStringLiteral("decision ended"));
    }

    void succeed(const DecisionResult& result) {
        if (done)
            return;
        done = true;
        promise.addResult(result);
        promise.finish();
    }

    // The budget counts from the start of the call.
    void arm(const std::shared_ptr<HttpDecisionRun>& self, qint64 budget) {
        budgetMs = budget;
        timer.reset();
        const qint64 remainder = budget - elapsedMs();
        if (remainder <= 0) {
            fail(DecisionFailureKind::timeout);
            return;
        }
        std::weak_ptr<HttpDecisionRun> weak = self;
        timer = clock->singleShot(std::chrono::milliseconds(remainder), [weak] {
            if (auto run = weak.lock())
                run->fail(DecisionFailureKind::timeout);
        });
    }
};

bool httpDecisionCurrent(const DecisionConfigurationCachePort& cache, qint64 generation,
                         const DecisionConfiguration& loaded, const QDateTime& now) {
    const auto current = cache.current();
    return cache.active() && cache.generation() == generation && current &&
           current->revision() == loaded.revision() && loaded.usableAt(now);
}

QCoro::Task<> httpDecisionBody(std::shared_ptr<HttpDecisionRun> run, DecisionConfigurationCachePort& cache,
                               RelaySessionTransport* relay, HttpDecisionAdapter::ProtocolSelector selector,
                               DecisionRequest request) {
    std::optional<DecisionConfiguration> loaded;
    try {
        auto loading = cache.load(run->loadToken);
        DecisionConfiguration configuration = co_await std::move(loading);
        loaded = configuration;
        if (run->done)
            co_return;
        run->arm(run, loaded->routingPolicy().decisionTimeoutMs);
        if (run->done)
            co_return;
        if (!httpDecisionCurrent(cache, run->generation, *loaded, run->clock->now()))
            throw DecisionFailure(DecisionFailureKind::staleContext);
        const QString state = request.stateJsonFor(loaded->routingPolicy());
        if (run->elapsedMs() >= run->budgetMs) {
            run->fail(DecisionFailureKind::timeout);
            co_return;
        }
        if (request.clientInputId.trimmed().isEmpty() ||
            state.toUcs4().size() > loaded->routingPolicy().maxStateCharacters)
            throw DecisionFailure(DecisionFailureKind::invalidState);
        const bool relayed = loaded->transport() == ProviderTransport::sessionRelay;
        if (relayed) {
            if (!relay)
                throw DecisionFailure(DecisionFailureKind::unavailable);
            AiMetadata metadata;
            metadata.attemptId = RelaySessionTransport::newRelayAttemptId();
            metadata.connectionId = loaded->connectionId();
            metadata.purpose = QStringLiteral("decision");
            metadata.agentRole = QStringLiteral("root");
            metadata.workId = request.currentWorkId;
            metadata.turnId = request.currentTurnId;
            run->attempt = relay->begin(metadata, run->httpToken);
        }
        const DecisionProtocol& protocol = selector(*loaded);
        const JsonObject body = protocol.buildRequest(state, *loaded);
        HttpResponse reply;
        // Arguments are named before the co_await (g++ 12 destroys temporaries inside it twice).
        if (relayed) {
            QString path = loaded->endpoint().path();
            auto post = run->attempt->post(std::move(path), body, HttpResponseType::json);
            reply = co_await std::move(post);
        } else {
            HttpBaseOptions options;
            run->direct = std::make_unique<HttpClient>(options, *run->clock);
            HttpRequestOptions call;
            call.data = JsonValue(body);
            call.headers.set(QStringLiteral("Authorization"),
                             QStringLiteral("Bearer ") + loaded->credential()->token);
            call.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
            call.cancelToken = run->httpToken;
            call.followRedirects = false;
            call.responseType = HttpResponseType::json;
            call.validateStatus = [](int status) { return status == 200; };
            auto post = run->direct->post(loaded->endpoint().toString(), std::move(call));
            reply = co_await std::move(post);
        }
        if (run->done)
            co_return;
        if (relayed && reply.statusCode != 200)
            throw relay->failure(reply.statusCode, reply.data);
        if (relayed && !reply.header(QStringLiteral("X-QUM-Billing-Error")).isNull())
            relay->reportBillingFailure();
        if (!httpDecisionCurrent(cache, run->generation, *loaded, run->clock->now()))
            throw DecisionFailure(DecisionFailureKind::staleContext);
        DecisionReply decisionReply{reply.data, {}};
        for (const auto& [name, value] : reply.headers)
            decisionReply.headers.append({name, QStringList{value}});
        const DecisionResult result = protocol.parseResponse(decisionReply, request, *loaded);
        if (run->elapsedMs() < run->budgetMs)
            run->succeed(result);
        else
            run->fail(DecisionFailureKind::timeout);
    } catch (const DecisionFailure& failure) {
        run->fail(failure.kind(), failure);
    } catch (const ModelTurnFailure& failure) {
        if (failure.code() == QLatin1StringView("mes_session_expired"))
            run->fail(DecisionFailureKind::unauthorized);
        else if (failure.code() == QLatin1StringView("mes_access_denied"))
            run->fail(DecisionFailureKind::forbidden);
        else if (failure.code() == QLatin1StringView("cancelled"))
            run->fail(DecisionFailureKind::staleContext);
        else
            run->fail(DecisionFailureKind::unavailable);
    } catch (const HttpException& error) {
        // A refused credential: the next decision loads a fresh configuration.
        const auto status = error.statusCode();
        if ((status == 401 || status == 403) && loaded && cache.active() &&
            cache.generation() == run->generation && cache.current() &&
            cache.current()->revision() == loaded->revision())
            cache.invalidate();
        run->fail(DecisionFailureKind::unavailable);
    } catch (...) {
        run->fail(DecisionFailureKind::unavailable);
    }
}

}  // namespace

HttpDecisionAdapter::HttpDecisionAdapter(DecisionConfigurationCachePort& cache, RelaySessionTransport* relay,
                                         AppClock& clock, ProtocolSelector selector)
    : _cache(cache), _relay(relay), _clock(clock), _selector(std::move(selector)) {}

QCoro::Task<DecisionResult> HttpDecisionAdapter::decide(DecisionRequest request,
                                                        const TurnCancellationToken& token) {
    if (!_cache.matches(request))
        throw DecisionFailure(DecisionFailureKind::staleContext);
    if (token.isCancelled())
        throw DecisionFailure(DecisionFailureKind::cancelled);
    auto run = std::make_shared<HttpDecisionRun>();
    run->clock = &_clock;
    run->startedMs = _clock.elapsedMs();
    run->generation = _cache.generation();
    run->promise.start();
    const auto cached = _cache.current();
    run->arm(run, cached ? cached->routingPolicy().decisionTimeoutMs : unconfiguredBudgetMs);

    std::weak_ptr<HttpDecisionRun> weak = run;
    run->callerWatcher = std::make_unique<QFutureWatcher<void>>();
    QObject::connect(run->callerWatcher.get(), &QFutureWatcherBase::finished, run->callerWatcher.get(),
                     [weak] {
                         if (auto r = weak.lock())
                             r->fail(DecisionFailureKind::cancelled);
                     });
    run->callerWatcher->setFuture(token.cancelled());
    run->invalidationWatcher = std::make_unique<QFutureWatcher<void>>();
    QObject::connect(run->invalidationWatcher.get(), &QFutureWatcherBase::finished,
                     run->invalidationWatcher.get(), [weak] {
                         if (auto r = weak.lock())
                             r->fail(DecisionFailureKind::staleContext);
                     });
    run->invalidationWatcher->setFuture(_cache.whenInvalidated());

    QFuture<DecisionResult> pending = run->promise.future();
    startDetached(httpDecisionBody(run, _cache, _relay, _selector, std::move(request)));
    std::exception_ptr failure;
    std::optional<DecisionResult> result;
    try {
        result = co_await pending;
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever won, the attempt is over and nothing keeps running for it.
    if (run->attempt)
        run->attempt->complete();
    run->timer.reset();
    run->callerWatcher.reset();
    run->invalidationWatcher.reset();
    run->httpToken.cancel(QStringLiteral("decision ended"));
    run->loadToken.cancel();
    if (failure)
        std::rethrow_exception(failure);
    co_return *result;
}
