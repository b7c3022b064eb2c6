#include "dao/common_dao.h"
#include "dao/persistent_cookie_jar.h"
#include "demo_routes.h"
#include "demo_session_routes.h"
#include "http_test_fixture.h"

// The demo server speaks sign-in and sign-out as the manufacturing server does, so that
// the client can be tried against it.
class DemoSignInTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        server.routeSuccess(QStringLiteral("application/g/session_probe.ajax"));
        dio->setCookieDir(cookieFolder());
    }

    bool sessionActive() {
        awaitTask(dio->get(QStringLiteral("application/g/session_probe.ajax")));
        const auto probe = server.lastRequest(QStringLiteral("application/g/session_probe.ajax"));
        return probe && demoSessionActive(*probe);
    }

    CommonMessage signIn(const QString& password) {
        const JsonObject body{{"username", demoSessionUsername},
                              {"password", password},
                              {"smscode", JsonValue()},
                              {"viewname", JsonValue()},
                              {"mode", 0}};
        const HttpResponse reply =
            awaitTask(dio->post(QStringLiteral("login_check?remember-me=true"), JsonValue(body)));
        return CommonMessage::fromJson(reply.data);
    }
};

TEST_F(DemoSignInTest, SignsInWithASessionCookieAndOutAgain) {
    const CommonMessage refused = signIn(QStringLiteral("wrong"));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(notices, QStringList{QStringLiteral("用户名或密码错误")});
    EXPECT_TRUE(dio->cookieJar().storedCookies().isEmpty());
    EXPECT_FALSE(sessionActive());

    const CommonMessage accepted = signIn(QString::fromLatin1(demoSessionPassword));
    ASSERT_TRUE(accepted.success);
    EXPECT_EQ(accepted.result[u"username"], JsonValue(QString::fromLatin1(demoSessionUsername)));
    EXPECT_EQ(accepted.result[u"tenantModel"][u"id"], JsonValue(1));
    EXPECT_EQ(dio->cookieJar().storedCookies().size(), 2);
    EXPECT_TRUE(sessionActive());

    // The next run resumes the session from the jar.
    auto next = makeDio();
    next->setCookieDir(cookieFolder());
    AppDio::setInstanceForTesting(next.get());
    dio.swap(next);
    EXPECT_TRUE(sessionActive());

    awaitTask(dio->get(QStringLiteral("logout")));
    EXPECT_TRUE(dio->cookieJar().storedCookies().isEmpty());
    EXPECT_FALSE(sessionActive());
}
