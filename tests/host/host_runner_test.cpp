#include "host_runner.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTcpServer>
#include <QTimer>
#include <QWidget>

namespace {

QString appDataFolder() {
    // The app library is built into bin/data beside the test executables.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
}

QWidget* findMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"TarnoMainWindow")
            return w;
    }
    return nullptr;
}

TEST(HostRunnerTest, RunsTheAppAndExitsZeroWhenTheWindowCloses) {
    // The app's first calls go to a closed port on this machine and fail at once.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    qputenv("TARNO_BASE_URL", QStringLiteral("http://127.0.0.1:%1/kyv-qum-webapi/").arg(closedPort).toUtf8());
    bool hiddenAtFirst = false;
    QRect geometry;
    bool visible = false;
    bool maximized = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = findMainWindow();
        ASSERT_NE(window, nullptr);
        hiddenAtFirst = !window->isVisible();
    });
    // The app shows the window itself once its first screen is ready; then a close
    // request from the system ends the run.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* window = findMainWindow();
        if (!window || !window->isVisible() || visible)
            return;
        visible = true;
        geometry = window->normalGeometry();
        maximized = window->isMaximized();
        window->close();
    });
    poll.start(5);
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const int code = runTarnoHost(*app, {}, appDataFolder());
    poll.stop();
    qunsetenv("TARNO_BASE_URL");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(hiddenAtFirst);
    EXPECT_EQ(geometry, QRect(10, 10, 1920, 1080));
    EXPECT_TRUE(visible);  // the app showed it
    EXPECT_TRUE(maximized);
    EXPECT_EQ(findMainWindow(), nullptr);
}

TEST(HostRunnerTest, ExitsOneWhenTheAppCannotBeLoaded) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_EQ(runTarnoHost(*app, {}, QStringLiteral("/nonexistent-folder")), 1);
    EXPECT_EQ(findMainWindow(), nullptr);
}

}  // namespace
