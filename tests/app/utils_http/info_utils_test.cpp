#include "utils/info_utils.h"
#include "fake_clock.h"
#include "utils/app_global_keys.h"
#include "utils/log_util.h"
#include "widgets/info_bar.h"

#include <gtest/gtest.h>
#include <QScopeGuard>
#include <QToolButton>
#include <QWidget>

namespace {

QList<InfoBar*> infoUtilsVisibleBars(QWidget* window) {
    QList<InfoBar*> out;
    for (InfoBar* bar : window->findChildren<InfoBar*>()) {
        if (!bar->isHidden())
            out.append(bar);
    }
    return out;
}

}  // namespace

class InfoUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InfoUtils::setClock(&clock);
        window.resize(1200, 800);
        window.show();
    }
    void TearDown() override {
        homeKey().unbind(&window);
        loginNavigatorKey().unbind(&window);
        InfoUtils::setClock(nullptr);
        InfoUtils::setSignedOutPublisher({});
        InfoUtils::setLoginNavigator({});
    }
    FakeClock clock;
    QWidget window;
};

TEST_F(InfoUtilsTest, ShowsEachSeverityWithItsTitleForItsTime) {
    homeKey().bind(&window);
    struct Case {
        void (*show)(const QString&, InfoAlignment);
        AdaptiveSeverity severity;
        const char* title;
        int seconds;
    };
    const Case cases[] = {
        {&InfoUtils::info, AdaptiveSeverity::info, "信息", 6},
        {&InfoUtils::success, AdaptiveSeverity::success, "成功", 6},
        {&InfoUtils::warning, AdaptiveSeverity::warning, "警告", 8},
        {&InfoUtils::error, AdaptiveSeverity::error, "错误", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.show(QStringLiteral("保存完成"), InfoAlignment::top);
        auto bars = infoUtilsVisibleBars(&window);
        ASSERT_EQ(bars.size(), 1);
        EXPECT_EQ(bars[0]->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(bars[0]->text(), QStringLiteral("保存完成"));
        EXPECT_EQ(bars[0]->severity(), c.severity);
        clock.advance(std::chrono::milliseconds(c.seconds * 1000 - 1));
        EXPECT_EQ(infoUtilsVisibleBars(&window).size(), 1);
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_TRUE(infoUtilsVisibleBars(&window).isEmpty());
    }
}

TEST_F(InfoUtilsTest, PlacesNoticesByAlignmentAndLetsSeveralShowTogether) {
    homeKey().bind(&window);
    InfoUtils::error(QStringLiteral("a"));
    InfoUtils::error(QStringLiteral("b"));
    InfoUtils::warning(QStringLiteral("c"), InfoAlignment::bottom);
    InfoUtils::info(QStringLiteral("d"), InfoAlignment::center);
    const auto bars = infoUtilsVisibleBars(&window);
    ASSERT_EQ(bars.size(), 4);
    QMap<QString, InfoBar*> byText;
    for (InfoBar* bar : bars)
        byText.insert(bar->text(), bar);
    const int middle = window.width() / 2;
    for (InfoBar* bar : bars)
        EXPECT_NEAR(bar->geometry().center().x(), middle, 2);
    EXPECT_LT(byText["a"]->geometry().bottom(), byText["b"]->geometry().top());
    EXPECT_LT(byText["b"]->geometry().bottom(), byText["d"]->geometry().top());
    EXPECT_LT(byText["d"]->geometry().bottom(), byText["c"]->geometry().top());
    EXPECT_GT(byText["c"]->geometry().bottom(), window.height() - 60);
    EXPECT_NEAR(byText["d"]->geometry().center().y(), window.height() / 2, byText["d"]->height());

    // The close button removes its notice at once; the others stay.
    byText["a"]->findChild<QToolButton*>(QStringLiteral("infoBarClose"))->click();
    EXPECT_EQ(infoUtilsVisibleBars(&window).size(), 3);
    EXPECT_LT(byText["b"]->geometry().top(), 60);
}

TEST_F(InfoUtilsTest, FallsBackToTheLoginPageAndDropsNoticesWithoutAScreen) {
    QStringList debug;
    LogUtil::setDebugOutput([&](const QString& text) { debug.append(text); });
    const auto restore = qScopeGuard([] { LogUtil::setDebugOutput({}); });

    InfoUtils::error(QStringLiteral("无处显示"));
    EXPECT_EQ(debug, QStringList{QStringLiteral("桌面端 Context 为空，无法弹出 InfoBa")});
    EXPECT_TRUE(infoUtilsVisibleBars(&window).isEmpty());

    loginNavigatorKey().bind(&window);
    InfoUtils::error(QStringLiteral("登录页上"));
    EXPECT_EQ(infoUtilsVisibleBars(&window).size(), 1);

    QWidget home;
    home.resize(400, 300);
    home.show();
    homeKey().bind(&home);
    InfoUtils::error(QStringLiteral("首页上"));
    ASSERT_EQ(infoUtilsVisibleBars(&home).size(), 1);
    EXPECT_EQ(infoUtilsVisibleBars(&home)[0]->text(), QStringLiteral("首页上"));
    EXPECT_EQ(infoUtilsVisibleBars(&window).size(), 1);
    homeKey().unbind(&home);
}

TEST_F(InfoUtilsTest, NoLoginClearsTheUserAndNavigatesOnlyFromTheHomePage) {
    int cleared = 0;
    QList<QObject*> navigated;
    InfoUtils::setSignedOutPublisher([&] { ++cleared; });
    InfoUtils::setLoginNavigator([&](QObject* from) { navigated.append(from); });

    // The login page is showing: only the user details are cleared.
    loginNavigatorKey().bind(&window);
    InfoUtils::noLogin();
    EXPECT_EQ(cleared, 1);
    EXPECT_TRUE(navigated.isEmpty());

    homeKey().bind(&window);
    InfoUtils::noLogin();
    EXPECT_EQ(cleared, 2);
    EXPECT_EQ(navigated, QList<QObject*>{&window});
}
