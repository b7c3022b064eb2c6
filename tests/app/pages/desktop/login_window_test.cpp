#include "login_test_fixture.h"

#include "components/desktop/common/window_buttons.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "desktop_window.h"
#include "pages/desktop/login_page.h"
#include "widgets/window_manager.h"

#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The login page in the app's frameless window: its header carries the window's own
// caption buttons, whose close goes through the close guard and the app's listener.
class LoginWindowTest : public LoginTest {
protected:
    void TearDown() override {
        delete window.data();
        LoginTest::TearDown();
    }
    QWidget* routedLoginPage() {
        RoutePageContext context;
        context.location = QStringLiteral("/");
        context.path = QStringLiteral("/");
        context.screen = QStringLiteral("LoginPage");
        return screens.build(context, window);
    }

    QPointer<QWidget> window;
    RoutePageRegistry screens;
};

TEST_F(LoginWindowTest, TheRoutedPageClosesTheGuardedWindowOnlyThroughTheAppsListener) {
    routeSignedOut();
    start();
    window = new QWidget(nullptr, Qt::Window);
    window->resize(1280, 800);
    LoginPage::registerRoute(screens);
    QWidget* routed = routedLoginPage();
    auto* page = qobject_cast<LoginPage*>(routed);
    ASSERT_NE(page, nullptr);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    WindowManager manager(window);
    awaitTask(manager.setPreventClose(true));
    window->show();
    auto* close = page->findChild<QToolButton*>(QStringLiteral("windowCloseButton"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("loginHeader"))->isAncestorOf(close));

    // The guard keeps the window open while nobody listens.
    QTest::mouseClick(close, Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(window->isVisible());

    MyWindowListener listener(manager);
    manager.addListener(&listener);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_FALSE(manager.isPreventClose());
    manager.removeListener(&listener);
}

}  // namespace
