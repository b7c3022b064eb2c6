#include "utils/app_scope.h"

#include "utils/app_const.h"
#include "utils/app_global_keys.h"
#include "utils/app_preferences.h"
#include "utils/error_handler.h"
#include "utils/errors.h"
#include "utils/info_utils.h"
#include "utils/log_util.h"
#include "utils/theme_provider.h"

#include "test_wait.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Records its own end in a shared list, and may look another object up while it goes.
struct AppScopeTestTracer {
    QStringList* ends = nullptr;
    QString name;
    ~AppScopeTestTracer() {
        if (ends)
            ends->append(name);
    }
};

struct AppScopeTestFirst : AppScopeTestTracer {};
struct AppScopeTestSecond : AppScopeTestTracer {};
struct AppScopeTestThird : AppScopeTestTracer {};

struct AppScopeTestCounted {
    static std::atomic<int>* made;
    AppScopeTestCounted() { ++*made; }
};
std::atomic<int>* AppScopeTestCounted::made = nullptr;

TEST(AppScopeTest, ObjectsAreMadeOnceAndGoNewestFirst) {
    QStringList ends;
    {
        AppScope scope;
        scope.service<AppScopeTestSecond>().name = QStringLiteral("second");
        scope.service<AppScopeTestSecond>().ends = &ends;  // the same object again
        AppScopeTestFirst& first = scope.service<AppScopeTestFirst>();
        first.name = QStringLiteral("first");
        first.ends = &ends;
        scope.service<AppScopeTestThird>().ends = &ends;
        scope.service<AppScopeTestThird>().name = QStringLiteral("third");
        EXPECT_EQ(scope.find<AppScopeTestFirst>(), &first);
        EXPECT_EQ(AppScope().find<AppScopeTestFirst>(), nullptr);  // another scope has its own
    }
    EXPECT_EQ(ends,
              (QStringList{QStringLiteral("third"), QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(AppScopeTest, ThreadsRacingForAnObjectShareOne) {
    std::atomic<int> made{0};
    AppScopeTestCounted::made = &made;
    AppScope scope;
    std::vector<std::thread> threads;
    std::vector<AppScopeTestCounted*> seen(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = &scope.service<AppScopeTestCounted>(); });
    for (std::thread& t : threads)
        t.join();
    for (AppScopeTestCounted* object : seen)
        EXPECT_EQ(object, scope.find<AppScopeTestCounted>());
    // A loser's object may have been made, but only one is kept and handed out.
    EXPECT_GE(made.load(), 1);
}

TEST(AppScopeTest, InstallationsNestAndEndInAnyOrder) {
    AppScope* const outer = AppScope::current();  // the test's own
    ASSERT_NE(outer, nullptr);
    auto a = std::make_unique<AppScope>();
    auto b = std::make_unique<AppScope>();
    auto inA = std::make_unique<AppScope::Installation>(*a);
    auto inB = std::make_unique<AppScope::Installation>(*b);
    EXPECT_EQ(AppScope::current(), b.get());
    inA.reset();  // ended out of order: b stays current
    EXPECT_EQ(AppScope::current(), b.get());
    inB.reset();
    EXPECT_EQ(AppScope::current(), outer);

    // A scope destroyed while still installed stops being current.
    auto inA2 = std::make_unique<AppScope::Installation>(*a);
    EXPECT_EQ(AppScope::current(), a.get());
    a.reset();
    EXPECT_EQ(AppScope::current(), outer);
    inA2.reset();  // nothing left to remove
    EXPECT_EQ(AppScope::current(), outer);
}

// What one test (or one run of the app) sets stays in its scope: the next starts afresh.
TEST(AppScopeTest, ProcessWideSettingsBelongToTheirScope) {
    QStringList outerLines;
    LogUtil::setConsoleSink([&](const QString& line) { outerLines.append(line); });
    QStringList innerLines;
    QStringList notices;
    {
        AppScope scope;
        const AppScope::Installation installed(scope);
        EXPECT_THROW(AppSp::presf(), StateError);
        EXPECT_FALSE(AppSp::hasPresf());
        LogUtil::setConsoleSink([&](const QString& line) { innerLines.append(line); });
        EXPECT_FALSE(LogUtil::debuggable());
        LogUtil::setDebuggable(true);
        InfoUtils::setNoticePresenter([&](const QString& text, AdaptiveSeverity, InfoAlignment) {
            notices.append(text);
            return true;
        });
        AppTheme dark = AppTheme::light();
        dark.textPrimary = Qt::white;
        ThemeProvider::setTheme(dark);
        QObject screen;
        homeKey().bind(&screen);
        AppSp::setDocmentDir(QStringLiteral("/inner/Tarno"));
        const AppConst& settings = AppConst::initialize(AppConst::defaults());

        LogUtil::e(QStringLiteral("inner"));
        LogUtil::d(QStringLiteral("inner detail"));
        InfoUtils::info(QStringLiteral("inner notice"));
        EXPECT_EQ(ThemeProvider::theme().textPrimary, QColor(Qt::white));
        EXPECT_EQ(homeKey().current(), &screen);
        EXPECT_EQ(AppSp::docmentDir(), QStringLiteral("/inner/Tarno"));
        EXPECT_EQ(&AppConst::instance(), &settings);
    }
    LogUtil::e(QStringLiteral("outer"));
    LogUtil::d(QStringLiteral("outer detail"));
    EXPECT_FALSE(LogUtil::debuggable());
    EXPECT_EQ(innerLines, (QStringList{QStringLiteral("Log  #error#  inner"),
                                       QStringLiteral("Log  #debug#  inner detail")}));
    EXPECT_EQ(outerLines, QStringList{QStringLiteral("Log  #error#  outer")});
    EXPECT_EQ(notices, QStringList{QStringLiteral("inner notice")});
    EXPECT_EQ(ThemeProvider::theme().textPrimary, AppTheme::light().textPrimary);
    EXPECT_EQ(homeKey().current(), nullptr);
    EXPECT_TRUE(AppSp::docmentDir().isEmpty());
}

// A log made in a nested scope takes Qt's messages over and hands them back when it goes.
TEST(AppScopeTest, ANestedErrorLogHandsQtMessagesBack) {
    ErrorHandler::initializeNow();
    const std::optional<QString> outerLog = ErrorHandler::currentLogPath();
    ASSERT_TRUE(outerLog.has_value());
    const auto read = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    {
        AppScope scope;
        const AppScope::Installation installed(scope);
        ErrorHandler::initializeNow();
        ASSERT_EQ(ErrorHandler::currentLogPath(), outerLog);  // same folder, same file
        qWarning("while nested");
        ASSERT_TRUE(
            waitUntil([&] { return read(*outerLog).contains(QStringLiteral("QT_ERROR: while nested")); }));
    }
    qWarning("after nested");
    ASSERT_TRUE(
        waitUntil([&] { return read(*outerLog).contains(QStringLiteral("QT_ERROR: after nested")); }));
    // Once each: the nested log did not chain to itself.
    EXPECT_EQ(read(*outerLog).count(QStringLiteral("QT_ERROR: while nested")), 1);
    EXPECT_EQ(read(*outerLog).count(QStringLiteral("QT_ERROR: after nested")), 1);
}

}  // namespace
