#include "demo_enterprise_routes.h"

#include "demo_session_routes.h"
#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

namespace {

JsonObject demoEnterpriseUser(const QString& dataFolder) {
    QFile file(QDir(dataFolder).filePath(QStringLiteral("demo_user.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const JsonValue user = JsonReader::parse(file.readAll());
    return user.isObject() ? user.toObject() : JsonObject();
}

// The demo user's enterprise of that id, or none.
std::optional<JsonValue> demoEnterpriseTenant(const JsonObject& user, const QString& idText) {
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const JsonValue& list = user.value(u"tenantList");
    for (const JsonValue& tenant : list.isArray() ? list.toArray() : JsonArray()) {
        if (tenant[u"id"].isNumber() && tenant[u"id"].toNumber().toInt() == id)
            return tenant;
    }
    return std::nullopt;
}

FakeReply demoEnterpriseSignedOut() {
    return FakeReply::json(
        JsonValue(JsonObject{{QStringLiteral("success"), false},
                             {QStringLiteral("message"), QStringLiteral("登录已失效，请重新登录")},
                             {QStringLiteral("errorCode"), 103}}));
}

}  // namespace

void installDemoEnterpriseRoutes(FakeMesServer& server, const QString& dataFolder) {
    auto user = std::make_shared<const JsonObject>(demoEnterpriseUser(dataFolder));

    server.route(
        QStringLiteral("application/g/load_user_force.ajax"), [user](const RecordedRequest& request) {
            if (!demoSessionActive(request))
                return demoEnterpriseSignedOut();
            const auto tenant = demoEnterpriseTenant(*user, QString::fromUtf8(request.header("data-tenant")));
            if (!tenant)
                return FakeReply::failure(QStringLiteral("您不是该企业的成员"));
            JsonObject body = *user;
            body.insert(QStringLiteral("tenantModel"), *tenant);
            body.insert(QStringLiteral("tenantId"), (*tenant)[u"id"]);
            body.insert(QStringLiteral("success"), true);
            return FakeReply::json(JsonValue(std::move(body)));
        });

    server.route(QStringLiteral("application/g/choose_tenant.ajax"), [user](const RecordedRequest& request) {
        if (!demoSessionActive(request))
            return demoEnterpriseSignedOut();
        const auto tenant = demoEnterpriseTenant(*user, request.queryValue(QStringLiteral("tenantId")));
        if (!tenant)
            return FakeReply::failure(QStringLiteral("您不是该企业的成员"));
        return FakeReply::success(JsonValue(JsonObject{{QStringLiteral("tenantId"), (*tenant)[u"id"]},
                                                       {QStringLiteral("tenantModel"), *tenant}}));
    });
}
