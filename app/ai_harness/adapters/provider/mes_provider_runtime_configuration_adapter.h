#pragma once

#include "ai_harness/adapters/provider/provider_runtime_configuration.h"
#include "dao/http_cancel_token.h"
#include "mes_transport/mes_response_classifier.h"
#include "utils/json_value.h"

#include <QCoroTask>
#include <QList>

class HttpClient;

// Reads the tenant's provider runtime configuration from the server on every load and checks
// it strictly: an unknown key anywhere, a wrong type or a half-valid configuration rejects the
// whole of it. Fails with ProviderRuntimeConfigurationFailure only.
class MesProviderRuntimeConfigurationAdapter {
public:
    MesProviderRuntimeConfigurationAdapter(HttpClient& http, MesResponseClassifier classifier);

    // "agent/provider/r/runtime_config.ajax"
    static QString path();

    QCoro::Task<ProviderRuntimeConfigurationSnapshot> load();
    // Closes the adapter for good and cancels every load in flight.
    void cancelPending();

    // ProviderRuntimeConfigurationFailure "provider_not_configured" on any defect.
    static ProviderRuntimeConfigurationSnapshot parse(const JsonValue& body);

private:
    HttpClient& _http;
    MesResponseClassifier _classifier;
    QList<HttpCancelToken> _pending;
    bool _closed = false;
};
