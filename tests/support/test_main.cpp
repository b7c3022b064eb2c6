// Shared main of every test executable: an offscreen QApplication, and for every
// test its own temporary home, config, data and documents folders and its own app scope
// (settings, logs, hooks, HTTP client), so nothing one test sets reaches the next.
#include "utils/app_scope.h"
#include "widgets/info_bar.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

class TestHomeListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        _home = std::make_unique<QTemporaryDir>();
        const QString home = _home->path();
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
        qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toLocal8Bit());
        QDir(home).mkpath(QStringLiteral("Documents"));
        QDir(home).mkpath(QStringLiteral(".config"));
        QDir(home).mkpath(QStringLiteral(".runtime"));
        QFile::setPermissions(home + QStringLiteral("/.runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/.runtime")).toLocal8Bit());

        _scope = std::make_unique<AppScope>();
        _installation = std::make_unique<AppScope::Installation>(*_scope);
        // As the app does at start-up: notices appear as bars over the mounted screen.
        InfoBar::presentNotices();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // What the test left for the event loop to delete still sees its scope.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _installation.reset();
        _scope.reset();
        _home.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> _home;
    std::unique_ptr<AppScope> _scope;
    std::unique_ptr<AppScope::Installation> _installation;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Locale-independent number and date output, as on a Chinese desktop.
    qputenv("LC_ALL", "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TarnoTests"));
    QApplication::setApplicationName(QStringLiteral("TarnoTests"));
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestHomeListener);
    return RUN_ALL_TESTS();
}
