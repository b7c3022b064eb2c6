#include "demo_sys_routes.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <memory>
#include <mutex>
#include <set>

namespace {

// The demo account's sessions. Handlers run on the server's thread, hence the lock.
class DemoSysState {
  public:
    explicit DemoSysState(JsonObject data) : _data(std::move(data)) {}

    const JsonObject& account() const { return _data.value(u"account").toObject(); }
    const JsonArray& tenants() const { return _data.value(u"tenants").toArray(); }

    QString openSession() {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        std::lock_guard lock(_mutex);
        _sessions.insert(id);
        return id;
    }
    bool hasSession(const RecordedRequest& request) {
        const QString id = sessionId(request);
        std::lock_guard lock(_mutex);
        return !id.isEmpty() && _sessions.count(id) > 0;
    }
    void closeSession(const RecordedRequest& request) {
        const QString id = sessionId(request);
        std::lock_guard lock(_mutex);
        _sessions.erase(id);
    }

    // The user's details; the tenant named by the request's "data-tenant" header is the
    // current one when the user belongs to it.
    JsonObject userDetail(const RecordedRequest& request) const {
        JsonObject user = _data.value(u"user").toObject();
        user.insert(QStringLiteral("tenantList"), JsonValue(tenants()));
        bool ok = false;
        const qint64 tenantId = QString::fromUtf8(request.header("data-tenant")).toLongLong(&ok);
        for (const JsonValue& tenant : tenants()) {
            if (ok && tenant[u"id"].isNumber() && tenant[u"id"].toNumber().toInt() == tenantId) {
                user.insert(QStringLiteral("tenantModel"), tenant);
                user.insert(QStringLiteral("tenantId"), tenantId);
            }
        }
        return user;
    }

    JsonValue dictionary(const QString& key) const {
        const JsonValue& entries = _data.value(u"dictionaries")[key];
        return entries.isObject() ? entries : JsonValue(JsonObject());
    }

    JsonArray versions(const QString& platform, qint64 currentVersionId) const {
        JsonArray out;
        for (const JsonValue& v : _data.value(u"platformVersions").toArray()) {
            if (v[u"platform"] == JsonValue(platform) && v[u"id"].isNumber() &&
                v[u"id"].toNumber().toInt() >= currentVersionId)
                out.append(v);
        }
        return out;
    }

  private:
    static QString sessionId(const RecordedRequest& request) {
        const QList<QByteArray> cookies = request.header("cookie").split(';');
        for (const QByteArray& cookie : cookies) {
            const QByteArray trimmed = cookie.trimmed();
            if (trimmed.startsWith("JSESSIONID="))
                return QString::fromUtf8(trimmed.mid(11));
        }
        return {};
    }

    JsonObject _data;
    std::mutex _mutex;
    std::set<QString> _sessions;
};

FakeReply demoSysNotSignedIn() {
    JsonObject body;
    body.insert(QStringLiteral("success"), false);
    body.insert(QStringLiteral("message"), QStringLiteral("登录已失效，请重新登录"));
    body.insert(QStringLiteral("errorCode"), 103);
    return FakeReply::json(JsonValue(std::move(body)));
}

}  // namespace

void installDemoSysRoutes(FakeMesServer& server, const QString& dataFolder) {
    QFile file(QDir(dataFolder).filePath(QStringLiteral("sys.json")));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const JsonValue data = JsonReader::parse(file.readAll());
    if (!data.isObject())
        return;
    auto state = std::make_shared<DemoSysState>(data.toObject());

    server.route(
        QStringLiteral("POST"), QStringLiteral("login_check"), [state](const RecordedRequest& request) {
            const JsonValue body = request.json();
            const JsonObject& account = state->account();
            const bool userOk = body[u"username"] == account.value(u"username");
            const bool passwordOk =
                body[u"password"].isString() && body[u"password"] == account.value(u"password");
            const bool smsOk = body[u"smscode"].isString() && body[u"smscode"] == account.value(u"smscode");
            if (!userOk || !(passwordOk || smsOk))
                return FakeReply::failure(QStringLiteral("用户名或密码错误"));
            const QString session = state->openSession();
            return FakeReply::success(JsonValue(state->userDetail(request)), QStringLiteral("登录成功"))
                .withHeader("Set-Cookie", "JSESSIONID=" + session.toUtf8() + "; Path=/; HttpOnly");
        });

    server.route(QStringLiteral("logout"), [state](const RecordedRequest& request) {
        state->closeSession(request);
        return FakeReply::success({}, QStringLiteral("已退出"))
            .withHeader("Set-Cookie", "JSESSIONID=; Path=/; Max-Age=0");
    });

    server.route(QStringLiteral("application/anon/generate_smscode.ajax"),
                 [state](const RecordedRequest& request) {
                     if (request.queryValue(QStringLiteral("username")) !=
                         state->account().value(u"username").toString())
                         return FakeReply::failure(QStringLiteral("该手机号未注册"));
                     return FakeReply::success({}, QStringLiteral("验证码已发送"));
                 });

    server.route(QStringLiteral("application/g/update_tenant_list.ajax"),
                 [state](const RecordedRequest& request) {
                     if (!state->hasSession(request))
                         return demoSysNotSignedIn();
                     JsonObject body = state->userDetail(request);
                     body.insert(QStringLiteral("success"), true);
                     return FakeReply::json(JsonValue(std::move(body)));
                 });

    server.route(QStringLiteral("application/g/load_dictionary.ajax"),
                 [state](const RecordedRequest& request) {
                     return FakeReply::json(state->dictionary(request.queryValue(QStringLiteral("dickey"))));
                 });

    server.route(QStringLiteral("application/anon/check_platform_versions.ajax"),
                 [state](const RecordedRequest& request) {
                     const qint64 current = request.queryValue(QStringLiteral("curVersionId")).toLongLong();
                     return FakeReply::success(
                         JsonValue(state->versions(request.queryValue(QStringLiteral("platform")), current)));
                 });
}
