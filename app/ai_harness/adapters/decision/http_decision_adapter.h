#pragma once

#include "ai_harness/adapters/decision/decision_ports.h"
#include "ai_harness/adapters/decision/decision_protocol.h"
#include "ai_harness/adapters/decision/decision_records.h"

#include <QCoroTask>
#include <QFuture>
#include <functional>

class AppClock;
class RelaySessionTransport;
class TurnCancellationToken;

// The runtime's cache of the decision configuration, as decisions use it.
class DecisionConfigurationCachePort {
public:
    virtual ~DecisionConfigurationCachePort() = default;
    // The cache belongs to the request's storage partition.
    virtual bool matches(const DecisionRequest& request) const = 0;
    virtual bool active() const = 0;
    virtual qint64 generation() const = 0;
    virtual std::optional<DecisionConfiguration> current() const = 0;
    // DecisionFailure on any failure; abandoned when the token fires.
    virtual QCoro::Task<DecisionConfiguration> load(const TurnCancellationToken& token) = 0;
    // Completes when the cache is invalidated or cleared.
    virtual QFuture<void> whenInvalidated() const = 0;
    virtual void invalidate() = 0;
};

// Asks the configured decision service whether an input continues the current Work, within the
// configuration's time budget counted from the call: directly over HTTPS or through the relay.
class HttpDecisionAdapter : public DecisionPort {
public:
    using ProtocolSelector = std::function<const DecisionProtocol&(const DecisionConfiguration&)>;

    // The relay transport may be null when no relayed configuration is expected.
    HttpDecisionAdapter(DecisionConfigurationCachePort& cache, RelaySessionTransport* relay, AppClock& clock,
                        ProtocolSelector selector = decisionProtocolFor);

    // DecisionFailure for every failure; exactly one of result, time-out, cancellation,
    // staleness or failure wins.
    QCoro::Task<DecisionResult> decide(DecisionRequest request, const TurnCancellationToken& token) override;

    // The budget until the configuration is known.
    static constexpr qint64 unconfiguredBudgetMs = 1200;

private:
    DecisionConfigurationCachePort& _cache;
    RelaySessionTransport* _relay;
    AppClock& _clock;
    ProtocolSelector _selector;
};
