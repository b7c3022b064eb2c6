#include "desktop_window.h"
#include "dao/sys_dao.h"
#include "utils/app_device_idiom.h"
#include "utils/detached_task.h"

#include "fake_clock.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QWidget>
#include <QWindow>

namespace {

class DesktopWindowTest : public ::testing::Test {
protected:
    DesktopWindowTest() {
        window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(1920, 1080);
        manager = new WindowManager(window, window);
    }
    ~DesktopWindowTest() override { delete window.data(); }

    bool maximized() const { return window->windowState().testFlag(Qt::WindowMaximized); }

    FakeClock clock;
    QPointer<QWidget> window;
    WindowManager* manager = nullptr;
};

TEST_F(DesktopWindowTest, ReadyWindowTakesTheOptionsAndStaysHiddenWithTheCloseGuardOn) {
    window->setWindowState(Qt::WindowFullScreen);
    auto sequence = showDesktopWindowWhenReady(*manager, clock, QStringLiteral("Tarno"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarno"));
    EXPECT_EQ(window->minimumSize(), QSize(500, 600));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->windowType(), Qt::Window);  // a window in the taskbar
    EXPECT_FALSE(window->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_TRUE(manager->isPreventClose());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(maximized());
    clock.advance(std::chrono::seconds(3));
    awaitTask(std::move(sequence));
}

TEST_F(DesktopWindowTest, TheHostsNativeWindowKeepsItsHandleWhenTheOptionsApply) {
    const WId handle = window->winId();
    auto sequence = showDesktopWindowWhenReady(*manager, clock, QStringLiteral("Tarno"));
    EXPECT_EQ(window->winId(), handle);
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_TRUE(window->windowHandle()->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tarno"));
    clock.advance(std::chrono::seconds(3));
    awaitTask(std::move(sequence));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->winId(), handle);
}

TEST_F(DesktopWindowTest, WithoutAFirstFrameTheWindowIsMaximisedAfterTwoSecondsAndShown80msLater) {
    bool done = false;
    startDetached([](WindowManager* m, AppClock* c, bool* d) -> QCoro::Task<> {
        co_await showDesktopWindowWhenReady(*m, *c, QStringLiteral("Tarno"));
        *d = true;
    }(manager, &clock, &done));
    clock.advance(std::chrono::milliseconds(1999));
    EXPECT_FALSE(maximized());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(maximized());
    EXPECT_FALSE(window->isVisible());
    clock.advance(std::chrono::milliseconds(79));
    EXPECT_FALSE(window->isVisible());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(maximized());
}

TEST_F(DesktopWindowTest, TheFirstFrameEndsTheWaitEarly) {
    auto sequence = showDesktopWindowWhenReady(*manager, clock, QStringLiteral("Tarno"));
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_FALSE(maximized());
    manager->markFirstFrame();
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(maximized());
    clock.advance(std::chrono::milliseconds(80));
    awaitTask(std::move(sequence));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(clock.elapsedMs(), 380);
    // The first-frame timer is gone with the wait.
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST_F(DesktopWindowTest, ACloseRequestClosesTheWindowAtOnceThroughTheListener) {
    MyWindowListener listener(*manager);
    manager->addListener(&listener);
    auto sequence = showDesktopWindowWhenReady(*manager, clock, QStringLiteral("Tarno"));
    manager->markFirstFrame();
    clock.advance(std::chrono::milliseconds(80));
    awaitTask(std::move(sequence));
    ASSERT_TRUE(window->isVisible());

    // The system's close request is refused by the guard and handed to the listener,
    // which lifts the guard and closes the window.
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
}

TEST_F(DesktopWindowTest, WithTheGuardOnAndNoListenerTheWindowStays) {
    awaitTask(manager->setPreventClose(true));
    window->show();
    EXPECT_FALSE(window->close());
    processEventsFor(std::chrono::milliseconds(10));
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DesktopWindowTest, FullScreenSwitchesOnAndOff) {
    awaitTask(manager->setFullScreen(true));
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowFullScreen));
    awaitTask(manager->setFullScreen(false));
    EXPECT_FALSE(window->windowState().testFlag(Qt::WindowFullScreen));
}

TEST_F(DesktopWindowTest, AGoneWindowEndsTheSequenceWithAnError) {
    delete window.data();
    WindowManager orphan(nullptr);
    EXPECT_ANY_THROW(awaitTask(showDesktopWindowWhenReady(orphan, clock, QStringLiteral("Tarno"))));
}

TEST(AppDeviceIdiomTest, TheDesktopBuildReadsUnknownAndIsNoTablet) {
    awaitTask(SysDao::initDeviceIdiom());
    EXPECT_EQ(SysDao::deviceIdiom(), AppDeviceIdiom::unknown);
    EXPECT_EQ(appDeviceIdiomText(SysDao::deviceIdiom()), QStringLiteral("AppDeviceIdiom.unknown"));
    EXPECT_FALSE(SysDao::isTablet);
    EXPECT_TRUE(isDesktop());
}

}  // namespace
