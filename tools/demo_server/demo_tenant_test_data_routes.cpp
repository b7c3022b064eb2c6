#include "demo_tenant_test_data_routes.h"

#include "demo_session_routes.h"
#include "fake_mes_server.h"

namespace {

const QString& demoTestDataTarget() {
    static const QString target = QStringLiteral("demo-tenant-1");
    return target;
}

const QString& demoTestDataInventory() {
    static const QString version = QStringLiteral("tenant-test-data-v1-release-20261111");
    return version;
}

FakeReply demoTestDataSignedOut() {
    return FakeReply::failure(QStringLiteral("登录已失效，请重新登录"), 103);
}

// The mode asked for, when it is one of the two.
QString demoTestDataMode(const RecordedRequest& request) {
    const QString mode = request.queryValue(QStringLiteral("mode"));
    return mode == QLatin1String("BUSINESS") || mode == QLatin1String("ALL") ? mode : QString();
}

}  // namespace

void installDemoTenantTestDataRoutes(FakeMesServer& server) {
    server.route(QStringLiteral("application/g/tenant_test_data/target.ajax"), [](const RecordedRequest& request) {
        if (!demoSessionActive(request))
            return demoTestDataSignedOut();
        if (request.queryValue(QStringLiteral("tenantId")) != QLatin1String("1"))
            return FakeReply::success();
        return FakeReply::success(demoTestDataTarget());
    });
    server.route(QStringLiteral("application/g/tenant_test_data/options.ajax"), [](const RecordedRequest& request) {
        if (!demoSessionActive(request))
            return demoTestDataSignedOut();
        if (request.queryValue(QStringLiteral("targetTenantId")) != demoTestDataTarget())
            return FakeReply::failure(QStringLiteral("目标企业不在测试数据白名单"));
        return FakeReply::success(JsonObject{
            {QStringLiteral("targetTenantId"), demoTestDataTarget()},
            {QStringLiteral("protocolVersion"), 1},
            {QStringLiteral("eligible"), true},
            {QStringLiteral("allowBusinessClear"), true},
            {QStringLiteral("allowAllClear"), true},
            {QStringLiteral("allowRebuild"), false},
            {QStringLiteral("disabledReason"), JsonValue()},
            {QStringLiteral("capabilities"),
             JsonArray{QStringLiteral("target-admission-v1"), QStringLiteral("native-tenant-rbac-v1"),
                       QStringLiteral("scoped-clear-v1"), QStringLiteral("local-cache-reset-v1")}},
        });
    });
    server.route(QStringLiteral("tenant/w/test_data/preflight.ajax"), [](const RecordedRequest& request) {
        if (!demoSessionActive(request))
            return demoTestDataSignedOut();
        const QString mode = demoTestDataMode(request);
        const bool ready = request.header("data-tenant") == "1" &&
                           request.queryValue(QStringLiteral("targetTenantId")) == demoTestDataTarget() &&
                           !mode.isEmpty();
        return FakeReply::success(JsonObject{{QStringLiteral("protocolVersion"), 1},
                                             {QStringLiteral("targetTenantId"), demoTestDataTarget()},
                                             {QStringLiteral("mode"), mode},
                                             {QStringLiteral("ready"), ready},
                                             {QStringLiteral("inventoryVersion"), demoTestDataInventory()}});
    });
    server.route(QStringLiteral("tenant/w/test_data/clear.ajax"), [](const RecordedRequest& request) {
        if (!demoSessionActive(request))
            return demoTestDataSignedOut();
        const QString mode = demoTestDataMode(request);
        if (request.method != QLatin1String("POST") || request.header("data-tenant") != "1" || mode.isEmpty() ||
            request.queryValue(QStringLiteral("targetTenantId")) != demoTestDataTarget() ||
            request.queryValue(QStringLiteral("inventoryVersion")) != demoTestDataInventory())
            return FakeReply::failure(QStringLiteral("清理请求不符合协议")).withHeader("X-MES-Write-Outcome", "not_written");
        return FakeReply::success(JsonObject{
            {QStringLiteral("protocolVersion"), 1},
            {QStringLiteral("targetTenantId"), demoTestDataTarget()},
            {QStringLiteral("mode"), mode},
            {QStringLiteral("inventoryVersion"), demoTestDataInventory()},
            {QStringLiteral("automaticReplayAllowed"), false},
            {QStringLiteral("complete"), true},
            {QStringLiteral("outcome"), QStringLiteral("COMPLETED")},
            {QStringLiteral("stages"), JsonObject{{QStringLiteral("database"), QStringLiteral("COMMITTED")},
                                                  {QStringLiteral("databaseCache"), QStringLiteral("COMPLETED")},
                                                  {QStringLiteral("cache"), QStringLiteral("COMPLETED")}}},
        });
    });
}
