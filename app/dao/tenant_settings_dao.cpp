#include "dao/tenant_settings_dao.h"

#include "dao/http_client.h"
#include "model/sys/common_message.h"
#include "utils/errors.h"

QCoro::Task<JsonObject> TenantSettingsDao::load(qint64 tenantId, HttpCancelToken cancelToken) {
    HttpRequestOptions options;
    options.queryParameters = {{QStringLiteral("tenantId"), JsonValue(tenantId)}};
    options.cancelToken = std::move(cancelToken);
    const HttpResponse response =
        co_await _dio.get(QStringLiteral("support/s/tenant_setting.ajax"), std::move(options));
    const CommonMessage message = CommonMessage::fromJson(response.data);
    const JsonObject* settings = message.result.asObject();
    if (!message.success || !settings)
        throw StateError(QStringLiteral("tenant_settings_unavailable"));
    co_return *settings;
}

QCoro::Task<> TenantSettingsDao::save(qint64 tenantId, JsonObject settings, HttpCancelToken cancelToken) {
    HttpRequestOptions options;
    options.queryParameters = {{QStringLiteral("tenantId"), JsonValue(tenantId)}};
    options.data = JsonValue(std::move(settings));
    options.cancelToken = std::move(cancelToken);
    const HttpResponse response =
        co_await _dio.post(QStringLiteral("tenant/w/setting.ajax"), std::move(options));
    const CommonMessage message = CommonMessage::fromJson(response.data);
    if (!message.success)
        throw StateError(QStringLiteral("tenant_settings_save_failed"));
}
