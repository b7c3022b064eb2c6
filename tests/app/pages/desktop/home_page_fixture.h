#pragma once

#include "core_state_fixture.h"
#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/router.h"
#include "pages/desktop/enterprise_action_menu.h"
#include "pages/desktop/home_page.h"
#include "pages/desktop/my_app.h"
#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"

#include "app/components/desktop/navigation/workspace_fixture.h"

#include <QKeyEvent>
#include <QVBoxLayout>

// The home page in its shell, over the app-wide state holder with a signed-in user in
// tenant 101, at the design size.
class HomePageTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        MyApp::applyLightTheme();
        routeUser(signedInUser());
        start();
        provider->localTenantBLoC().update(101);
        router = std::make_unique<AppRouter>(session);
        router->setShellPageFactory(
            [this](AppRouter& r, DesktopWorkspaceContainer* container, QWidget* parent) {
                auto* page = new HomePage(*provider, r, container, parent);
                home = page;
                return page;
            });
        window = std::make_unique<QWidget>();
        window->resize(MyApp::designSize());
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->createRootNavigator(window.get()));
        window->show();
        router->go(QStringLiteral("/home"));
        settleEvents();
        ASSERT_TRUE(home);
    }
    void TearDown() override {
        window.reset();
        settleEvents();
        router.reset();
        CoreStateTest::TearDown();
    }

    // Publishes the user with these rights (same id).
    void publishRights(const QStringList& rights) {
        UserDetailVo detail = provider->userDetailBLoC().value();
        detail.resources = rights;
        provider->userDetailBLoC().update(detail);
        settleEvents();
    }
    QStringList entryTitles() const {
        QStringList titles;
        for (const HomeNavigationEntry& e : home->originalItems())
            titles << e.title;
        return titles;
    }
    DesktopWorkspaceOwner* branchOwner(const QString& rootPath) {
        return session.owner(rootPath, router->branchNavigatorKey(rootPath));
    }
    // Opens a workspace dialog on the current branch from its top page.
    QFuture<QVariant> openBranchDialog() {
        const QString rootPath = router->branchRootPath(router->currentBranchIndex());
        Navigator* navigator = router->branchContainer()->branchNavigator(router->currentBranchIndex());
        return showDesktopWorkspaceDialog(
            true,
            [](QWidget* parent, WorkspaceDialogHandle*) {
                auto* w = new QWidget(parent);
                w->setMinimumSize(240, 160);
                return w;
            },
            branchOwner(rootPath), navigator->topRoute()->widget());
    }
    void sendKey(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

    DesktopWorkspaceSession session;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    QPointer<HomePage> home;
};
