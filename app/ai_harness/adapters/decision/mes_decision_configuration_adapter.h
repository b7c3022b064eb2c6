#pragma once

#include "ai_harness/adapters/decision/decision_ports.h"

class HttpClient;

// Reads the tenant's routing-decision configuration from the server on every load; the cache
// decides when to ask. Fails with DecisionFailure only.
class MesDecisionConfigurationAdapter final : public DecisionConfigurationPort {
public:
    explicit MesDecisionConfigurationAdapter(HttpClient& http) : _http(http) {}
    // "agent/provider/r/decision_config.ajax"
    static QString path();
    QCoro::Task<DecisionConfiguration> load(const TurnCancellationToken& token) override;

    // What a reply means: the configuration, or the failure kind.
    static DecisionConfiguration readReply(int status, const JsonValue& body);

private:
    HttpClient& _http;
};
