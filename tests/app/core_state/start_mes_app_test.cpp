#include "start_mes_app.h"
#include "app_dispatcher.h"

#include "core_state_fixture.h"
#include "utils/error_handler.h"

#include "fake_clock.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>
#include <condition_variable>
#include <mutex>

namespace {

// The whole start-up against the fixture server, in a window like the host's.
class StartMesAppTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        ErrorHandler::resetForTesting();
        window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setGeometry(10, 10, 1920, 1080);
    }
    void TearDown() override {
        delete window.data();
        ErrorHandler::resetForTesting();
        CoreStateTest::TearDown();
    }
    QString currentView() const {
        auto* stack = window->findChild<QStackedWidget*>();
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }
    static QString readLog() {
        QFile file(*ErrorHandler::currentLogPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    FakeClock clock;
    QPointer<QWidget> window;
};

TEST_F(StartMesAppTest, TheAppWaitsForTheUserDetailsThenShowsItsPageInTheMaximisedWindow) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    server.route(QStringLiteral("application/g/update_tenant_list.ajax"), [&](const RecordedRequest&) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        return FakeReply::json(JsonValue(signedInUser()));
    });
    awaitTask(startMesApp(window, clock));
    ASSERT_NE(BlocProvider::instance(), nullptr);
    EXPECT_EQ(&BlocProvider::of(window->findChild<StartupPage*>()), BlocProvider::instance());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(currentView(), QStringLiteral("startupWaitingView"));

    // The first frame comes with the first turn of the event loop; 80 ms later the
    // window is maximised and shown.
    processEventsFor(std::chrono::milliseconds(0));
    clock.advance(std::chrono::milliseconds(80));
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(currentView(), QStringLiteral("startupWaitingView"));

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitUntil([&] { return currentView() == u"startupMainView"; }));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("startupSignedInUser"))->text(),
              QStringLiteral("当前用户：张三"));

    // The log holds its start and the dispatcher's device check.
    ASSERT_TRUE(waitUntil([&] { return readLog().contains(QStringLiteral("uiTarget=desktop")); }));
    const QString log = readLog();
    EXPECT_TRUE(log.contains(QStringLiteral("] INIT: Handlers registered\n")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("] PRINT: AppDispatcher device check: platform=windows, isTablet=false, "
                                    "deviceIdiom=unknown, uiTarget=desktop\n")));
}

TEST_F(StartMesAppTest, AFatalStartUpFailureIsShownWithARetry) {
    const QString preferences = AppPreferences::defaultFilePath();
    QDir().mkpath(preferences + QStringLiteral("/blocked"));
    routeSignedOut();
    awaitTask(startMesApp(window, clock));
    ASSERT_TRUE(waitUntil([&] { return currentView() == u"startupFailureView"; }));
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("startupFailureMessage"))
                    ->text()
                    .startsWith(QStringLiteral("初始化过程发生致命且无法自动恢复的错误: ")));

    QDir(preferences).removeRecursively();
    window->findChild<QPushButton*>(QStringLiteral("startupRetryButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return currentView() == u"startupMainView"; }));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("startupSignedInUser"))->text(),
              QStringLiteral("未登录"));
}

}  // namespace
