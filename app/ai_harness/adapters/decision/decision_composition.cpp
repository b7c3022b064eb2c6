#include "ai_harness/adapters/decision/decision_composition.h"

#include "ai_harness/adapters/decision/decision_configuration_cache.h"
#include "ai_harness/adapters/decision/decision_diagnostics.h"
#include "ai_harness/adapters/decision/http_decision_adapter.h"
#include "ai_harness/adapters/decision/mes_decision_configuration_adapter.h"
#include "ai_harness/adapters/provider/relay_session_transport.h"
#include "ai_harness/core/turn_cancellation_token.h"
#include "dao/http_client.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/info_utils.h"

#include <QCoroFuture>
#include <QPromise>

DecisionComposition::DecisionComposition(HttpClient& http, WorkStoragePartition partition, AppClock& clock)
    : _clock(clock) {
    _configurationPort = std::make_shared<DiagnosticDecisionConfigurationPort>(
        std::make_shared<MesDecisionConfigurationAdapter>(http), clock);
    _cache = std::make_unique<DecisionConfigurationCache>(_configurationPort, partition, clock);
    DecisionConfigurationCache* cache = _cache.get();
    _relay = RelaySessionTransport::fromMesDio(
        http, [this, cache, partition] { return !_disposed && cache->matches(partition); },
        [] { InfoUtils::error(QStringLiteral("AI 请求已完成，费用结算待核对，请查看账单。")); });
}

DecisionComposition::~DecisionComposition() {
    dispose();
}

DecisionPort& DecisionComposition::decision() {
    if (!_decision)
        _decision = std::make_shared<DiagnosticDecisionPort>(
            std::make_shared<HttpDecisionAdapter>(*_cache, _relay.get(), _clock), _clock);
    return *_decision;
}

QCoro::Task<bool> DecisionComposition::isConfigured() {
    // The token and the outcome outlive this call: a load still running after 1.2 s is abandoned.
    auto token = std::make_shared<TurnCancellationToken>();
    auto outcome = std::make_shared<QPromise<bool>>();
    outcome->start();
    auto settled = std::make_shared<bool>(false);
    const auto settle = [outcome, settled](bool configured) {
        if (*settled)
            return;
        *settled = true;
        outcome->addResult(configured);
        outcome->finish();
    };
    const auto timer =
        _clock.singleShot(std::chrono::milliseconds(configuredProbeMs), [settle] { settle(true); });
    auto probe = [](DecisionConfigurationCache* cache, std::shared_ptr<TurnCancellationToken> probeToken,
                    std::function<void(bool)> done) -> QCoro::Task<> {
        try {
            auto loading = cache->load(*probeToken);
            co_await std::move(loading);
            done(true);
        } catch (const DecisionFailure& e) {
            done(e.kind() != DecisionFailureKind::notConfigured);
        } catch (...) {
            done(true);
        }
    };
    auto probing = probe(_cache.get(), token, settle);
    startDetached(std::move(probing));
    const QFuture<bool> answer = outcome->future();
    const bool configured = co_await answer;
    token->cancel();
    co_return configured;
}

void DecisionComposition::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    _cache->clear();
    _relay->dispose();
}
