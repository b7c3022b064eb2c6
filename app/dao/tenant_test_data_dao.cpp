#include "dao/tenant_test_data_dao.h"

#include "dao/http_client.h"
#include "model/sys/common_message.h"
#include "dao/rebuild_http.h"
#include "utils/errors.h"

namespace {

QCoro::Task<CommonMessage> tenantTestDataDaoGet(HttpClient& client, QString route, QString key, JsonValue value) {
    HttpRequestOptions options;
    options.queryParameters.append({std::move(key), std::move(value)});
    options.headers.set(QStringLiteral("data-tenant"), QString());
    auto sending = client.get(route, std::move(options));
    const HttpResponse reply = co_await std::move(sending);
    co_return CommonMessage::fromJson(reply.data);
}

}  // namespace

QCoro::Task<std::optional<TenantTestDataOptionsVo>> TenantTestDataDao::options(qint64 tenantId) {
    const QString targetRoute = QStringLiteral("application/g/tenant_test_data/target.ajax");
    auto readingTarget = tenantTestDataDaoGet(_client, targetRoute, QStringLiteral("tenantId"), tenantId);
    const CommonMessage target = co_await std::move(readingTarget);
    if (!target.success)
        throw RebuildHttpFailure(RebuildWriteState::failed, targetRoute,
                                 target.message.isEmpty() ? QStringLiteral("服务端未开放目标企业清理") : target.message);
    if (target.result.isNull())
        co_return std::nullopt;
    const QString* targetId = target.result.asString();
    if (!targetId || targetId->isEmpty())
        throw FormatException(QStringLiteral("服务端返回的目标企业身份无效，请更新服务端并刷新企业列表"));
    const QString targetTenantId = *targetId;

    const QString optionsRoute = QStringLiteral("application/g/tenant_test_data/options.ajax");
    auto readingOptions =
        tenantTestDataDaoGet(_client, optionsRoute, QStringLiteral("targetTenantId"), targetTenantId);
    const CommonMessage options = co_await std::move(readingOptions);
    if (!options.success)
        throw RebuildHttpFailure(RebuildWriteState::failed, optionsRoute,
                                 options.message.isEmpty() ? QStringLiteral("服务端未返回目标企业清理资格")
                                                           : options.message);
    TenantTestDataOptionsVo vo = TenantTestDataOptionsVo::fromJson(options.result);
    if (!vo.supportsAdmission() || (vo.eligible == true && vo.targetTenantId != targetTenantId))
        throw FormatException(
            QStringLiteral("服务端测试数据协议不兼容或目标企业身份不一致，请更新服务端并刷新企业列表"));
    co_return vo;
}
