#include "components/desktop/navigation/route_page_registry.h"
#include "pages/desktop/app_style_sheet.h"
#include "pages/desktop/shell_extensions.h"

#include "home_page_fixture.h"

#include <QApplication>
#include <QStyle>

TEST(MyAppTest, CardsAreReadOnlyInsideAnEnterprise) {
    struct Case {
        qint64 tenant;
        QString path;
        bool enabled;
    };
    for (const Case& c : std::vector<Case>{{0, QStringLiteral("/"), false},
                                           {0, QStringLiteral("/home"), false},
                                           {101, QStringLiteral("/"), false},
                                           {101, QStringLiteral("/stock/FG"), true}})
        EXPECT_EQ(MyApp::cardListenerEnabled(c.tenant, c.path), c.enabled)
            << c.tenant << c.path.toStdString();
}

TEST(MyAppTest, LightThemeAndStyleSheetComeFromOnePlace) {
    const AppTheme theme = MyApp::applyLightTheme();
    EXPECT_EQ(ThemeProvider::theme().accent.normal, QColor::fromRgba(0xFF0078D4));
    EXPECT_EQ(ThemeProvider::theme().accent.darkest, QColor::fromRgba(0xFF004A83));
    EXPECT_EQ(theme.fontFamilies.first(), QStringLiteral("Microsoft YaHei"));
    const QString css = qApp->styleSheet();
    EXPECT_EQ(css, AppStyleSheet::build(theme));
    EXPECT_TRUE(css.contains(QStringLiteral("rgba(55, 128, 244, 255)"))) << "filled buttons 0xFF3780F4";
    EXPECT_TRUE(css.contains(QStringLiteral("rgba(92, 154, 255, 255)"))) << "hovered 0xFF5C9AFF";
    EXPECT_TRUE(css.contains(QStringLiteral("rgba(0, 0, 0, 55)"))) << "disabled 0x37000000";
    // 14 design units are 14 logical pixels on any screen.
    EXPECT_EQ(QApplication::font().pixelSize(), 14);
    EXPECT_EQ(qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 100);
}

class MyAppShellTest : public HomePageTest {
protected:
    void TearDown() override {
        app.reset();
        ShellExtensions::instance().installCardListener = {};
        appRouter.reset();
        HomePageTest::TearDown();
    }
    std::unique_ptr<AppRouter> appRouter;
    std::unique_ptr<QWidget> app;
};

TEST_F(MyAppShellTest, RootStartsOnLoginAndEntersTheShell) {
    std::function<bool()> cardsEnabled;
    ShellExtensions::instance().installCardListener = [&](QWidget*, std::function<bool()> enabled) {
        cardsEnabled = std::move(enabled);
    };
    DesktopWorkspaceSession appSession;
    appRouter = std::make_unique<AppRouter>(appSession);
    app = std::make_unique<QWidget>();
    app->setProperty("blocProvider", QVariant::fromValue<QObject*>(provider.get()));
    auto* layout = new QVBoxLayout(app.get());
    auto* root = new MyApp(*appRouter, app.get());
    layout->addWidget(root);
    app->resize(MyApp::designSize());
    app->show();
    settleEvents();

    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(AppThemeNotifier::instance().locale()->name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(appRouter->location(), QStringLiteral("/"));
    EXPECT_EQ(root->rootNavigator()->topRoute()->widget()->objectName(), QStringLiteral("loginPage"));
    ASSERT_TRUE(cardsEnabled);
    EXPECT_FALSE(cardsEnabled()) << "never on the login page";

    appRouter->go(QStringLiteral("/home"));
    settleEvents();
    EXPECT_TRUE(qobject_cast<HomePage*>(root->rootNavigator()->topRoute()->widget()));
    EXPECT_TRUE(cardsEnabled());
    provider->localTenantBLoC().update(0);
    EXPECT_FALSE(cardsEnabled()) << "not before an enterprise has been entered";

    // The session's end returns to the login page through the notices' hook.
    InfoUtils::noLogin();
    settleEvents();
    EXPECT_EQ(appRouter->location(), QStringLiteral("/"));
    app.reset();
    settleEvents();
}
