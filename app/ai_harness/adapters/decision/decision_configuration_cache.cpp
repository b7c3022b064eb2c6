#include "ai_harness/adapters/decision/decision_configuration_cache.h"

#include "ai_harness/core/turn_cancellation_token.h"
#include "utils/app_clock.h"

#include <QCoroFuture>
#include <QPromise>

// A load's own token: cancelled with the caller's, or by an invalidation.
struct DecisionConfigurationCache::InFlight {
    TurnCancellationToken token;
};

DecisionConfigurationCache::DecisionConfigurationCache(std::shared_ptr<DecisionConfigurationPort> port,
                                                       WorkStoragePartition partition, AppClock& clock)
    : _port(std::move(port))
    , _partition(std::move(partition))
    , _clock(clock)
    , _invalidated(std::make_shared<QPromise<void>>()) {
    _invalidated->start();
}

DecisionConfigurationCache::~DecisionConfigurationCache() {
    clear();
    *_alive = false;
}

bool DecisionConfigurationCache::matches(const WorkStoragePartition& partition) const {
    return _active && partition == _partition;
}

bool DecisionConfigurationCache::matches(const DecisionRequest& request) const {
    return matches(WorkStoragePartition{request.userId, request.tenantId, request.clientInstanceId});
}

QFuture<void> DecisionConfigurationCache::whenInvalidated() const {
    return _invalidated->future();
}

QCoro::Task<DecisionConfiguration> DecisionConfigurationCache::load(const TurnCancellationToken& token) {
    if (!_active)
        throw DecisionFailure(DecisionFailureKind::staleContext);
    if (token.isCancelled())
        throw DecisionFailure(DecisionFailureKind::cancelled);
    const qint64 nowMs = _clock.elapsedMs();
    if (_configuration && _loadedAtMs && nowMs - *_loadedAtMs < maxAgeMs &&
        _configuration->usableAt(_clock.now().addMSecs(usableAheadMs)))
        co_return DecisionConfiguration(*_configuration);

    _configuration.reset();
    _loadedAtMs.reset();
    const qint64 generation = _generation;
    const qint64 sequence = ++_loadSequence;
    auto inFlight = std::make_shared<InFlight>();
    std::weak_ptr<InFlight> weak = inFlight;
    const TurnCancellationToken::Subscription onCancel = token.onCancelled([weak] {
        if (const auto alive = weak.lock())
            alive->token.cancel();
    });
    _inFlight.append(inFlight);
    const std::shared_ptr<bool> alive = _alive;
    std::optional<DecisionConfiguration> loaded;
    std::exception_ptr failure;
    try {
        auto loading = _port->load(inFlight->token);
        loaded = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        throw DecisionFailure(DecisionFailureKind::staleContext);
    _inFlight.removeAll(inFlight);
    if (failure)
        std::rethrow_exception(failure);
    if (!_active || _generation != generation || _loadSequence != sequence)
        throw DecisionFailure(DecisionFailureKind::staleContext);
    if (token.isCancelled())
        throw DecisionFailure(DecisionFailureKind::cancelled);
    if (!loaded->usableAt(_clock.now()))
        throw DecisionFailure(DecisionFailureKind::unavailable);
    _configuration = loaded;
    _loadedAtMs = _clock.elapsedMs();
    co_return DecisionConfiguration(*loaded);
}

void DecisionConfigurationCache::invalidate() {
    ++_generation;
    const auto fired = _invalidated;
    _invalidated = std::make_shared<QPromise<void>>();
    _invalidated->start();
    fired->finish();
    _configuration.reset();
    _loadedAtMs.reset();
    const auto loads = _inFlight;
    _inFlight.clear();
    for (const auto& load : loads)
        load->token.cancel();
}

void DecisionConfigurationCache::clear() {
    if (!_active)
        return;
    invalidate();
    _active = false;
}
