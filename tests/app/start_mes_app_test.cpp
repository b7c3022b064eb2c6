#include "start_mes_app.h"
#include "pages/desktop/login_page.h"

#include "core_state_fixture.h"
#include "utils/error_handler.h"

#include "fake_clock.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <condition_variable>
#include <mutex>

namespace {

// The whole start-up against the fixture server, in a window like the host's.
class StartMesAppTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setGeometry(10, 10, 1920, 1080);
    }
    void TearDown() override {
        delete window.data();
        CoreStateTest::TearDown();
    }
    // The face of the login page at "/".
    std::optional<LoginPage::Face> currentFace() const {
        auto* page = window->findChild<LoginPage*>();
        return page ? std::optional<LoginPage::Face>(page->face()) : std::nullopt;
    }
    template <class T = QWidget>
    T* visible(const QString& name) const {
        for (T* w : window->findChildren<T*>(name)) {
            if (w->isVisibleTo(window))
                return w;
        }
        return nullptr;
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
    EXPECT_EQ(&BlocProvider::of(window->findChild<LoginPage*>()), BlocProvider::instance());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(currentFace(), LoginPage::Face::waiting);

    // The first frame comes with the first turn of the event loop; 80 ms later the
    // window is maximised and shown.
    processEventsFor(std::chrono::milliseconds(0));
    clock.advance(std::chrono::milliseconds(80));
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(currentFace(), LoginPage::Face::waiting);

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitUntil([&] { return currentFace() == LoginPage::Face::signedIn; }));
    EXPECT_NE(visible(QStringLiteral("loginTenantCard-101")), nullptr);
    EXPECT_NE(visible(QStringLiteral("loginTenantCard-102")), nullptr);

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
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(QStringLiteral("loginInitFailure")) != nullptr; }));
    EXPECT_EQ(currentFace(), LoginPage::Face::waiting);
    EXPECT_TRUE(visible<QLabel>(QStringLiteral("loginInitFailure"))
                    ->text()
                    .startsWith(QStringLiteral("初始化过程发生致命且无法自动恢复的错误: ")));

    QDir(preferences).removeRecursively();
    visible<QPushButton>(QStringLiteral("loginInitRetryButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return currentFace() == LoginPage::Face::signIn; }));
}

}  // namespace
