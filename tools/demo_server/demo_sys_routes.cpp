#include "demo_sys_routes.h"

#include "demo_session_routes.h"
#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace {

JsonValue demoSysReadJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return JsonReader::parse(file.readAll());
}

// The demo user (data/demo_user.json, the account that signs in) and the system data
// (data/sys.json: dictionaries, published versions). Read-only once installed.
class DemoSysData {
public:
    DemoSysData(JsonValue user, JsonValue sys) : _user(std::move(user)), _sys(std::move(sys)) {}

    // The user's details; the enterprise named by the request's "data-tenant" header
    // becomes the current one when the user belongs to it.
    JsonObject userDetail(const RecordedRequest& request) const {
        JsonObject user = _user.isObject() ? _user.toObject() : JsonObject();
        bool ok = false;
        const qint64 tenantId = QString::fromUtf8(request.header("data-tenant")).toLongLong(&ok);
        if (!ok)
            return user;
        for (const JsonValue& tenant :
             user.value(u"tenantList").isArray() ? user.value(u"tenantList").toArray() : JsonArray()) {
            if (tenant[u"id"].isNumber() && tenant[u"id"].toNumber().toInt() == tenantId) {
                user.insert(QStringLiteral("tenantModel"), tenant);
                user.insert(QStringLiteral("tenantId"), tenantId);
            }
        }
        return user;
    }

    JsonValue dictionary(const QString& key) const {
        const JsonValue& entries = _sys[u"dictionaries"][key];
        return entries.isObject() ? entries : JsonValue(JsonObject());
    }

    JsonArray versions(const QString& platform, qint64 currentVersionId) const {
        JsonArray out;
        const JsonValue& all = _sys[u"platformVersions"];
        for (const JsonValue& v : all.isArray() ? all.toArray() : JsonArray()) {
            if (v[u"platform"] == JsonValue(platform) && v[u"id"].isNumber() &&
                v[u"id"].toNumber().toInt() >= currentVersionId)
                out.append(v);
        }
        return out;
    }

private:
    JsonValue _user;
    JsonValue _sys;
};

}  // namespace

void installDemoSysRoutes(FakeMesServer& server, const QString& dataFolder) {
    const QDir folder(dataFolder);
    auto data = std::make_shared<const DemoSysData>(
        demoSysReadJson(folder.filePath(QStringLiteral("demo_user.json"))),
        demoSysReadJson(folder.filePath(QStringLiteral("sys.json"))));

    server.route(QStringLiteral("application/anon/generate_smscode.ajax"),
                 [](const RecordedRequest& request) {
                     if (request.queryValue(QStringLiteral("username")) != QLatin1String(demoSessionUsername))
                         return FakeReply::failure(QStringLiteral("该手机号未注册"));
                     return FakeReply::success({}, QStringLiteral("验证码已发送"));
                 });

    server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                 [data](const RecordedRequest& request) {
                     if (!demoSessionActive(request)) {
                         JsonObject body;
                         body.insert(QStringLiteral("success"), false);
                         body.insert(QStringLiteral("message"), QStringLiteral("登录已失效，请重新登录"));
                         body.insert(QStringLiteral("errorCode"), 103);
                         return FakeReply::json(JsonValue(std::move(body)));
                     }
                     JsonObject body = data->userDetail(request);
                     body.insert(QStringLiteral("success"), true);
                     return FakeReply::json(JsonValue(std::move(body)));
                 });

    server.route(QStringLiteral("application/g/load_dictionary.ajax"),
                 [data](const RecordedRequest& request) {
                     return FakeReply::json(data->dictionary(request.queryValue(QStringLiteral("dickey"))));
                 });

    server.route(QStringLiteral("application/anon/check_platform_versions.ajax"),
                 [data](const RecordedRequest& request) {
                     const qint64 current = request.queryValue(QStringLiteral("curVersionId")).toLongLong();
                     return FakeReply::success(
                         JsonValue(data->versions(request.queryValue(QStringLiteral("platform")), current)));
                 });
}
