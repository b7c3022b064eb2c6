#include "demo_session_routes.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <mutex>
#include <set>

namespace {

struct DemoSessionStore {
    std::mutex mutex;
    std::set<QByteArray> active;
};

DemoSessionStore& demoSessionStore() {
    static DemoSessionStore store;
    return store;
}

QByteArray demoSessionCookie(const RecordedRequest& request, const QByteArray& name) {
    for (const QByteArray& part : request.header("Cookie").split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.startsWith(QByteArray(name + '=')))
            return trimmed.mid(name.size() + 1);
    }
    return {};
}

JsonValue demoSessionUser(const QString& dataFolder) {
    QFile file(QDir(dataFolder).filePath(QStringLiteral("demo_user.json")));
    if (!file.open(QIODevice::ReadOnly))
        return JsonValue(
            JsonObject{{"id", "demo-user"}, {"name", "演示用户"}, {"username", demoSessionUsername}});
    return JsonReader::parse(file.readAll());
}

}  // namespace

bool demoSessionActive(const RecordedRequest& request) {
    const QByteArray session = demoSessionCookie(request, "JSESSIONID");
    auto& store = demoSessionStore();
    std::lock_guard lock(store.mutex);
    return !session.isEmpty() && store.active.count(session) > 0;
}

void installDemoSessionRoutes(FakeMesServer& server, const QString& dataFolder) {
    const JsonValue user = demoSessionUser(dataFolder);
    server.route(
        QStringLiteral("POST"), QStringLiteral("login_check"), [user](const RecordedRequest& request) {
            JsonValue body;
            try {
                body = request.json();
            } catch (const std::exception&) {
            }
            const QString* username = body[u"username"].asString();
            const QString* password = body[u"password"].asString();
            // Reset (mode 1) and registration (mode 2) prove the number with the SMS code the
            // demo "sends": the password itself.
            const bool bySmscode = body[u"mode"] == JsonValue(1) || body[u"mode"] == JsonValue(2);
            const QString* smscode = body[u"smscode"].asString();
            const bool valid = username && password && *username == QLatin1String(demoSessionUsername) &&
                               (bySmscode ? smscode && *smscode == QLatin1String(demoSessionPassword)
                                          : *password == QLatin1String(demoSessionPassword));
            if (!valid)
                return FakeReply::failure(bySmscode ? QStringLiteral("验证码错误")
                                                    : QStringLiteral("用户名或密码错误"));
            const QByteArray session = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
            {
                auto& store = demoSessionStore();
                std::lock_guard lock(store.mutex);
                store.active.insert(session);
            }
            FakeReply reply = FakeReply::success(user, QStringLiteral("登录成功"));
            reply.withHeader("Set-Cookie", "JSESSIONID=" + session + "; Path=/kyv-qum-webapi; HttpOnly");
            if (request.queryValue(QStringLiteral("remember-me")) == u"true")
                reply.withHeader("Set-Cookie",
                                 "remember-me=" + QUuid::createUuid().toString(QUuid::Id128).toLatin1() +
                                     "; Max-Age=1209600; Path=/kyv-qum-webapi; HttpOnly");
            return reply;
        });
    server.route(QStringLiteral("logout"), [](const RecordedRequest& request) {
        const QByteArray session = demoSessionCookie(request, "JSESSIONID");
        {
            auto& store = demoSessionStore();
            std::lock_guard lock(store.mutex);
            store.active.erase(session);
        }
        return FakeReply::success()
            .withHeader("Set-Cookie", "JSESSIONID=; Max-Age=0; Path=/kyv-qum-webapi")
            .withHeader("Set-Cookie", "remember-me=; Max-Age=0; Path=/kyv-qum-webapi");
    });
}
