#include "host_runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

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
    QRect geometry;
    bool visible = false;
    QTimer::singleShot(0, [&] {
        QWidget* window = findMainWindow();
        ASSERT_NE(window, nullptr);
        geometry = window->geometry();
        visible = window->isVisible();
        window->close();
    });
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    const int code = runTarnoHost(*app, {}, appDataFolder());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(geometry, QRect(10, 10, 1920, 1080));
    EXPECT_TRUE(visible);  // the app showed it
    EXPECT_EQ(findMainWindow(), nullptr);
}

TEST(HostRunnerTest, ExitsOneWhenTheAppCannotBeLoaded) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_EQ(runTarnoHost(*app, {}, QStringLiteral("/nonexistent-folder")), 1);
    EXPECT_EQ(findMainWindow(), nullptr);
}

}  // namespace
