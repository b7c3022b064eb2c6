#include "login_test_fixture.h"

#include "components/desktop/navigation/router.h"
#include "demo_event_stream_routes.h"
#include "demo_routes.h"
#include "demo_session_routes.h"
#include "pages/desktop/home_page.h"
#include "pages/desktop/login_page.h"
#include "start_mes_app.h"
#include "utils/app_global_keys.h"
#include "utils/error_handler.h"
#include "utils/log_util.h"

#include "fake_clock.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

// What a newcomer does with `./dev run`: the app starts in its window against the demo
// server, the demo account signs in, picks an enterprise and reaches the home page.
class LoginStartToHomeTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        installDemoRoutes(server, QStringLiteral(TARNO_DEMO_DATA_DIR));
        eventStreamOwner = std::make_unique<QObject>();
        installDemoEventStreamRoutes(server, eventStreamOwner.get());
        window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setGeometry(10, 10, 1920, 1080);
    }
    void TearDown() override {
        // As the host does at exit: the window goes with its screens and the state holder,
        // which the screens read until they are gone.
        delete window.data();
        LogUtil::setDebugOutput({});
        LoginTest::TearDown();
        eventStreamOwner.reset();
    }
    template <class T = QWidget>
    T* visible(const QString& name) const {
        for (T* w : window->findChildren<T*>(name)) {
            if (w->isVisibleTo(window))
                return w;
        }
        return nullptr;
    }
    void click(const QString& name) {
        QWidget* w = visible(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    LoginPage* loginPage() const { return window->findChild<LoginPage*>(); }

    FakeClock clock;
    std::unique_ptr<QObject> eventStreamOwner;
    QPointer<QWidget> window;
};

TEST_F(LoginStartToHomeTest, TheDemoUserSignsInPicksAnEnterpriseAndReachesTheHomePage) {
    awaitTask(startMesApp(window, clock));
    processEventsFor(std::chrono::milliseconds(0));
    clock.advance(std::chrono::milliseconds(80));
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return loginPage() && loginPage()->face() == LoginPage::Face::signIn; }));
    EXPECT_EQ(router().location(), QStringLiteral("/"));

    QTest::keyClicks(visible<QLineEdit>(QStringLiteral("loginUsernameInput")),
                     QString::fromLatin1(demoSessionUsername));
    QTest::keyClicks(visible<QLineEdit>(QStringLiteral("loginPasswordInput")),
                     QString::fromLatin1(demoSessionPassword));
    click(QStringLiteral("loginSubmitButton"));
    ASSERT_TRUE(waitUntil([&] { return loginPage() && loginPage()->face() == LoginPage::Face::signedIn; }));

    click(QStringLiteral("loginEnterButton-1"));
    ASSERT_TRUE(waitUntil([&] { return homeKey().isMounted(); }));
    EXPECT_EQ(router().location(), QStringLiteral("/home"));
    EXPECT_NE(qobject_cast<HomePage*>(homeKey().current()), nullptr);
    // The login page has left with the route.
    ASSERT_TRUE(waitUntil([&] { return loginPage() == nullptr; }));
    BlocProvider& provider = *BlocProvider::instance();
    EXPECT_EQ(provider.localTenantBLoC().value(), 1);
    EXPECT_EQ(provider.userDetailBLoC().value().tenantModel->name, QStringLiteral("演示机械厂"));
    ASSERT_TRUE(waitUntil([&] { return provider.liveDataActive().value(); }));
}

}  // namespace
