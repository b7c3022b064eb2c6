#include "login_test_fixture.h"

#include "demo_event_stream_routes.h"
#include "demo_routes.h"
#include "demo_session_routes.h"
#include "pages/desktop/login/login_controls.h"
#include "pages/desktop/login_page.h"
#include "state/local_bloc.h"

#include <QLineEdit>
#include <QTest>

namespace {

// The login page against the demo server's data, as `./dev run` serves it, with the
// app's real live data (local-cache sync): the demo account signs in, sees its two
// enterprises, enters one and signs out again.
class LoginDemoServerTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        eventStreamOwner = std::make_unique<QObject>();
        installDemoEventStreamRoutes(server, eventStreamOwner.get());
    }
    void TearDown() override {
        page.reset();
        LoginTest::TearDown();
        eventStreamOwner.reset();
    }
    template <class T = QWidget>
    T* find(const QString& name) const {
        for (T* w : page->findChildren<T*>(name)) {
            if (w->isVisibleTo(page.get()))
                return w;
        }
        return nullptr;
    }
    void click(const QString& name) {
        QWidget* w = find(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    void startWithAppLiveData() {
        provider = std::make_unique<BlocProvider>();
        awaitTask(awaitFuture(provider->initializationFuture()));
        settle();
    }

    std::unique_ptr<QObject> eventStreamOwner;
    std::unique_ptr<LoginPage> page;
    QStringList locations;
};

TEST_F(LoginDemoServerTest, TheDemoUserSignsInEntersAnEnterpriseAndSignsOut) {
    startWithAppLiveData();
    LoginPage::Options options;
    options.navigate = [this](const QString& location) { locations << location; };
    page = std::make_unique<LoginPage>(*provider, std::move(options));
    page->resize(1904, 1072);
    page->show();
    ASSERT_EQ(page->face(), LoginPage::Face::signIn);

    QTest::keyClicks(find<QLineEdit>(QStringLiteral("loginUsernameInput")),
                     QString::fromLatin1(demoSessionUsername));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("loginPasswordInput")),
                     QString::fromLatin1(demoSessionPassword));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signedIn; }));
    auto* first = find<LoginElidedLabel>(QStringLiteral("loginTenantName-1"));
    auto* second = find<LoginElidedLabel>(QStringLiteral("loginTenantName-2"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("演示机械厂"));
    EXPECT_EQ(second->text(), QStringLiteral("演示电子厂"));
    EXPECT_EQ(provider->localTenantBLoC().value(), 1);

    click(QStringLiteral("loginEnterButton-2"));
    ASSERT_TRUE(waitUntil([&] { return !locations.isEmpty(); }));
    EXPECT_EQ(locations, QStringList{QStringLiteral("/home")});
    EXPECT_EQ(provider->userDetailBLoC().value().tenantModel->name, QStringLiteral("演示电子厂"));
    EXPECT_EQ(provider->localTenantBLoC().value(), 2);
    // The enterprise's master data arrived through the local cache, and live data is on.
    EXPECT_FALSE(provider->local(QStringLiteral("user"))->map().isEmpty());
    settle();
    EXPECT_TRUE(provider->liveDataActive().value());
    EXPECT_EQ(provider->session().activeRealtimeTenantId(), 2);

    // A fresh start with the session still in the cookie jar shows the enterprises directly.
    page.reset();
    provider.reset();
    startWithAppLiveData();
    EXPECT_TRUE(provider->userDetailBLoC().value().id.has_value());
    EXPECT_EQ(provider->localTenantBLoC().value(), 2);

    page = std::make_unique<LoginPage>(*provider);
    page->show();
    ASSERT_EQ(page->face(), LoginPage::Face::signedIn);
    click(QStringLiteral("loginLogoutButton"));
    ASSERT_TRUE(waitUntil([&] { return page->face() == LoginPage::Face::signIn; }));
    EXPECT_EQ(server.requestCount(QStringLiteral("logout")), 1);

    // Signed out on the server: entering is refused.
    const auto refused =
        awaitTask(AppDio::instance().get(QStringLiteral("application/g/load_user_force.ajax")));
    EXPECT_EQ(refused.data[u"errorCode"], JsonValue(103));
}

}  // namespace
