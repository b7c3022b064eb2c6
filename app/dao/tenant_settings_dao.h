#pragma once

#include "dao/http_cancel_token.h"
#include "utils/json_value.h"

#include <QCoroTask>

class HttpClient;

// A tenant's switches, over a given client (the operations console passes the app's).
class TenantSettingsDao {
public:
    explicit TenantSettingsDao(HttpClient& dio) : _dio(dio) {}

    // The tenant's settings; StateError "tenant_settings_unavailable" unless the envelope
    // says success with an object result.
    QCoro::Task<JsonObject> load(qint64 tenantId, HttpCancelToken cancelToken);
    // StateError "tenant_settings_save_failed" unless the envelope says success.
    QCoro::Task<> save(qint64 tenantId, JsonObject settings, HttpCancelToken cancelToken);

private:
    HttpClient& _dio;
};
