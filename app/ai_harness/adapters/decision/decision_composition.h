#pragma once

#include "ai_harness/core/work_execution_record.h"

#include <QCoroTask>
#include <memory>

class AppClock;
class DecisionConfigurationCache;
class DecisionPort;
class DiagnosticDecisionConfigurationPort;
class HttpClient;
class RelaySessionTransport;

// The routing decisions of one storage partition: configuration loading and caching, the relay
// transport and the decision adapter, wired once and disposed once.
class DecisionComposition {
public:
    static constexpr qint64 configuredProbeMs = 1200;

    // `http` is the app's shared client.
    DecisionComposition(HttpClient& http, WorkStoragePartition partition, AppClock& clock);
    ~DecisionComposition();
    DecisionComposition(const DecisionComposition&) = delete;
    DecisionComposition& operator=(const DecisionComposition&) = delete;

    // The port to hand to the input routing; made on first use.
    DecisionPort& decision();
    // False only for the server's explicit not-configured reply within 1.2 s; a slow or failing
    // server leaves routing decisions on.
    QCoro::Task<bool> isConfigured();
    void dispose();
    bool disposed() const { return _disposed; }

    DecisionConfigurationCache& cache() const { return *_cache; }

private:
    AppClock& _clock;
    std::shared_ptr<DiagnosticDecisionConfigurationPort> _configurationPort;
    std::unique_ptr<DecisionConfigurationCache> _cache;
    std::unique_ptr<RelaySessionTransport> _relay;
    std::shared_ptr<DecisionPort> _decision;
    bool _disposed = false;
};
