#include "home_page_fixture.h"

#include "components/common/sse_connection_health_indicator.h"
#include "components/desktop/common/app_bar_leading.h"
#include "components/desktop/common/async_node_button.h"
#include "components/desktop/common/desktop_title_bar.h"
#include "pages/desktop/desktop_navigation_scope.h"
#include "pages/desktop/enterprise_action_menu.h"
#include "state/immersive_mode_bloc.h"
#include "utils/app_const.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

TEST(HomeNavigationTest, EntriesSelectionAndFocusRules) {
    const auto without = HomeNavigation::configure({}, QSet<QString>{QStringLiteral("basic_node_r")});
    ASSERT_EQ(without.size(), 10u);
    EXPECT_EQ(without[2].title, QStringLiteral("厂区状态"));
    const auto with =
        HomeNavigation::configure(without, QSet<QString>{QStringLiteral("ai_billing_tenant_r")});
    ASSERT_EQ(with.size(), 11u);
    EXPECT_EQ(with[2], HomeNavigation::agentEntry());
    EXPECT_EQ(HomeNavigation::configure(with, std::nullopt).size(), 10u);

    struct Case {
        QString path;
        QString root;
    };
    for (const Case& c : std::vector<Case>{{QStringLiteral("/config/ai_funds"), QStringLiteral("/config")},
                                           {QStringLiteral("/item/edit"), QStringLiteral("/home")},
                                           {QStringLiteral("/stock/FG"), QStringLiteral("/stock")},
                                           {QStringLiteral("/"), QStringLiteral("/home")}}) {
        const int index = HomeNavigation::selectedPaneIndex(with, c.path);
        EXPECT_EQ(with[index].rootPath, c.root) << c.path.toStdString();
    }
    EXPECT_FALSE(HomeNavigation::activeRootPath(with, QStringLiteral("/item/add")));
    EXPECT_FALSE(HomeNavigation::matches(QStringLiteral("/stock"), QStringLiteral("/stockx")));

    EXPECT_EQ(HomeNavigation::focusNeighbour(11, 10, 1), 0);
    EXPECT_EQ(HomeNavigation::focusNeighbour(11, 0, -1), 10);
    EXPECT_EQ(HomeNavigation::focusNeighbour(11, 4, 1), 5);
}

TEST_F(HomePageTest, AgentEntryFollowsTheRights) {
    EXPECT_EQ(entryTitles().size(), 10);
    EXPECT_EQ(entryTitles().at(2), QStringLiteral("厂区状态"));
    EXPECT_EQ(home->entryButton(QStringLiteral("/agent")), nullptr);

    publishRights({QStringLiteral("basic_node_r"), QStringLiteral("ai_agent_workspace_r")});
    ASSERT_EQ(entryTitles().size(), 11);
    EXPECT_EQ(entryTitles().at(2), QStringLiteral("AI 工作台"));
    HomeNavigationEntryButton* agent = home->entryButton(QStringLiteral("/agent"));
    ASSERT_TRUE(agent);
    EXPECT_TRUE(agent->isVisibleTo(window.get()));
    EXPECT_EQ(agent->objectName(), QStringLiteral("main-menu:/agent"));

    publishRights({QStringLiteral("basic_node_r")});
    EXPECT_EQ(entryTitles().size(), 10);
    EXPECT_FALSE(agent->isVisibleTo(window.get()));
}

TEST_F(HomePageTest, HighlightFollowsTheLocation) {
    router->go(QStringLiteral("/config/ai_funds"));
    EXPECT_EQ(home->originalItems()[home->selectedPaneIndex()].title, QStringLiteral("系统配置"));
    EXPECT_TRUE(home->entryButton(QStringLiteral("/config"))->isSelected());
    EXPECT_FALSE(home->entryButton(QStringLiteral("/home"))->isSelected());
    EXPECT_EQ(home->navigationScope()->activeRootPath(), QStringLiteral("/config"));

    router->go(QStringLiteral("/item/edit"));
    EXPECT_EQ(home->selectedPaneIndex(), 0);
    EXPECT_TRUE(home->entryButton(QStringLiteral("/home"))->isSelected());
    EXPECT_FALSE(home->navigationScope()->activeRootPath()) << "no entry has /item as its root";
}

TEST_F(HomePageTest, ClickingAnEntrySwitchesBranchAndRemembersLocations) {
    QTest::mouseClick(home->entryButton(QStringLiteral("/stock")), Qt::LeftButton);
    EXPECT_EQ(router->location(), QStringLiteral("/stock/FG"));
    router->go(QStringLiteral("/stock/RM"));
    QTest::mouseClick(home->entryButton(QStringLiteral("/orders")), Qt::LeftButton);
    EXPECT_EQ(router->location(), QStringLiteral("/orders"));
    QTest::mouseClick(home->entryButton(QStringLiteral("/stock")), Qt::LeftButton);
    EXPECT_EQ(router->location(), QStringLiteral("/stock/RM"));
    EXPECT_TRUE(home->entryButton(QStringLiteral("/stock"))->isSelected());
}

TEST_F(HomePageTest, ArrowKeysWrapAroundThePane) {
    HomeNavigationEntryButton* config = home->entryButton(QStringLiteral("/config"));
    HomeNavigationEntryButton* first = home->entryButton(QStringLiteral("/home"));
    window->activateWindow();
    config->setFocus();
    sendKey(config, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), first);
    sendKey(first, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), config);
    sendKey(config, Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), home->entryButton(QStringLiteral("/basic_local")));

    // Enter selects the focused entry.
    sendKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(router->location(), QStringLiteral("/basic_local"));

    // F6 brings the focus back to the active entry.
    router->goBranch(7);
    home->setFocus();
    sendKey(home, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), home->entryButton(QStringLiteral("/orders")));
}

TEST_F(HomePageTest, AModalDialogOverTheAppFreezesTheShell) {
    QFuture<QVariant> dialog = showDialogOrPage(home, [](QWidget* parent) {
        auto* w = new QWidget(parent);
        w->setMinimumSize(100, 100);
        return w;
    });
    settleEvents();
    ASSERT_TRUE(session.rootBlocked());
    home->selectEntry(QStringLiteral("/orders"));
    EXPECT_EQ(router->location(), QStringLiteral("/home"));

    QFuture<QVariant> workspaceDialog = openBranchDialog();
    EXPECT_EQ(outcomeOf(workspaceDialog).rejection, WorkspaceDialogRejection::rootBlocked);

    home->entryButton(QStringLiteral("/home"))->clearFocus();
    sendKey(home, Qt::Key_F6);
    EXPECT_NE(QApplication::focusWidget(), home->entryButton(QStringLiteral("/home")));
    EXPECT_FALSE(home->titleBar()->backButton()->isEnabled());
    router->rootNavigator()->maybePop();
    EXPECT_TRUE(dialog.isFinished());
}

TEST_F(HomePageTest, EscapeClosesTheCurrentBranchDialogOnly) {
    QKeyEvent nothing(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    nothing.setAccepted(false);
    QCoreApplication::sendEvent(home, &nothing);
    EXPECT_FALSE(nothing.isAccepted()) << "nothing open: Escape is left alone";

    QFuture<QVariant> dialog = openBranchDialog();
    settleEvents();
    ASSERT_FALSE(dialog.isFinished());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(home, &escape);
    EXPECT_TRUE(escape.isAccepted());
    settleEvents();
    EXPECT_TRUE(outcomeOf(dialog).finished);
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
}

TEST_F(HomePageTest, ImmersiveModeShowsOnlyTheBranchAndEscapeLeavesIt) {
    awaitTask(provider->immersiveModeBLoC().setEnabled(true));
    settleEvents();
    EXPECT_TRUE(home->immersive());
    EXPECT_FALSE(home->titleBar()->isVisibleTo(window.get()));
    EXPECT_FALSE(home->navigationPane()->isVisibleTo(window.get()));

    sendKey(home, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !provider->immersiveModeBLoC().value(); }));
    settleEvents();
    EXPECT_FALSE(home->immersive());
    EXPECT_TRUE(home->titleBar()->isVisibleTo(window.get()));
    EXPECT_TRUE(home->navigationPane()->isVisibleTo(window.get()));
}

TEST_F(HomePageTest, SyncEntryBadgeShowsPendingChanges) {
    provider->nodeChangeCountBLoC().update(0);
    EXPECT_FALSE(home->syncEntry()->badge()->isVisibleTo(window.get()));
    provider->nodeChangeCountBLoC().update(3);
    EXPECT_TRUE(home->syncEntry()->badge()->isVisibleTo(window.get()));
    EXPECT_EQ(home->syncEntry()->badge()->text(), QStringLiteral("3"));
}

TEST_F(HomePageTest, WorkspaceFollowsTheSignedInIdentity) {
    ASSERT_TRUE(session.bound());
    EXPECT_EQ(session.identity(), (WorkspaceIdentity{QStringLiteral("u-1"), 101}));
    const int generation = session.generation();
    provider->localTenantBLoC().update(101);
    EXPECT_EQ(session.generation(), generation) << "the same identity retires nothing";
    provider->localTenantBLoC().update(102);
    EXPECT_EQ(session.generation(), generation + 1);
    EXPECT_EQ(session.identity(), (WorkspaceIdentity{QStringLiteral("u-1"), 102}));

    // Leaving the shell detaches the workspace.
    router->go(QStringLiteral("/"));
    settleEvents();
    EXPECT_TRUE(home.isNull());
    EXPECT_FALSE(session.bound());
}

TEST_F(HomePageTest, BackButtonClosesDialogsThenGoesBack) {
    AppBarLeading* back = home->titleBar()->backButton();
    EXPECT_EQ(back->text(), QStringLiteral("返回"));
    EXPECT_FALSE(back->isEnabled()) << "nothing to close and no page to go back from";

    QFuture<QVariant> dialog = openBranchDialog();
    settleEvents();
    EXPECT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    settleEvents();
    EXPECT_TRUE(outcomeOf(dialog).finished);
    EXPECT_EQ(router->location(), QStringLiteral("/home")) << "a press closes the dialog only";
    EXPECT_FALSE(back->isEnabled());

    router->push(QStringLiteral("/item/add"));
    settleEvents();
    EXPECT_TRUE(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    settleEvents();
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
    EXPECT_FALSE(back->isEnabled());
}

TEST_F(HomePageTest, HealthDotOnlyWhileLiveDataIsActive) {
    SseConnectionHealthVisibility* health = home->titleBar()->health();
    provider->liveDataActive().setValue(false);
    EXPECT_FALSE(health->isShown());
    provider->liveDataActive().setValue(true);
    EXPECT_TRUE(health->isShown());
    EXPECT_EQ(DesktopTitleBar::publisherCaption(), AppConst::instance().company());
}

TEST_F(HomePageTest, GrabsThePageForReview) {
    publishRights({QStringLiteral("basic_node_r"), QStringLiteral("ai_agent_workspace_r")});
    UserDetailVo detail = provider->userDetailBLoC().value();
    TenantVo tenant;
    tenant.name = QStringLiteral("澈岭示范工厂");
    detail.tenantModel = tenant;
    provider->userDetailBLoC().update(detail);
    provider->nodeChangeCountBLoC().update(3);
    provider->liveDataActive().setValue(true);
    router->go(QStringLiteral("/stock/FG"));
    settleEvents();
    EXPECT_EQ(home->enterpriseCapsule()->shownName(), QStringLiteral("澈岭示范工厂"));
    const QImage image = window->grab().toImage();
    EXPECT_EQ(image.size() / image.devicePixelRatio(), MyApp::designSize());
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("home_page.png"));
    EXPECT_TRUE(image.save(path));
    // The title bar's background colour is the theme's.
    const QColor titleBar = image.pixelColor(QPoint(300, 5) * image.devicePixelRatio());
    EXPECT_EQ(titleBar, QColor(246, 248, 251));
}
