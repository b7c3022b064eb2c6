#include "components/desktop/navigation/router.h"
#include "components/desktop/navigation/desktop_workspace.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/workspace_controls.h"

#include "workspace_fixture.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// The router on its own: no home page around the branch container.
class RouterTest : public ::testing::Test {
protected:
    void SetUp() override {
        router = std::make_unique<AppRouter>(session);
        router->screens().registerScreen(
            QStringLiteral("AddOrderPage"),
            [this](const RoutePageContext& context, QWidget* parent) -> QWidget* {
                auto* page = new QLineEdit(parent);
                page->setObjectName(QStringLiteral("orderField"));
                lastContext = context;
                return page;
            });
        router->screens().registerScreen(
            QStringLiteral("AddItemPage"),
            [this](const RoutePageContext& context, QWidget* parent) -> QWidget* {
                lastContext = context;
                auto* page = new QLabel(parent);
                page->setObjectName(QStringLiteral("addItemPage"));
                return page;
            });
        router->setRedirectContextProvider([this] { return RouteRedirectContext{true, rights}; });
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(router->createRootNavigator(window.get()));
        window->show();
        session.bindIdentity(WorkspaceIdentity{QStringLiteral("u-1"), 1});
    }
    void TearDown() override {
        window.reset();
        settleEvents();
    }

    // The top page widget of the current branch (inside its frame when there is one).
    QWidget* topPage() {
        Navigator* navigator = router->branchContainer()->branchNavigator(router->currentBranchIndex());
        NavigatorRoute* top = navigator->topRoute();
        auto* controls = top ? qobject_cast<DesktopWorkspaceControls*>(top->widget()) : nullptr;
        return controls ? controls->child() : nullptr;
    }

    DesktopWorkspaceSession session;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    std::optional<QSet<QString>> rights;
    RoutePageContext lastContext;
};

}  // namespace

TEST_F(RouterTest, StartsOnTheLoginRouteWithoutAShell) {
    EXPECT_EQ(router->location(), QStringLiteral("/"));
    EXPECT_FALSE(router->shellBuilt());
    ASSERT_EQ(router->rootNavigator()->routes().size(), 1);
    EXPECT_EQ(router->rootNavigator()->topRoute()->widget()->objectName(),
              QStringLiteral("routePlaceholder:LoginPage"));
}

TEST_F(RouterTest, FirstVisitOfAFrameBranchShowsItsDefaultLocation) {
    router->go(QStringLiteral("/home"));
    router->goBranch(4);
    EXPECT_EQ(router->location(), QStringLiteral("/stock/FG"));
    EXPECT_EQ(router->currentBranchIndex(), 4);

    // The frame page stays while the inner page changes.
    QPointer<QWidget> frame = topPage();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->objectName(), QStringLiteral("routePlaceholder:StockPage"));
    router->go(QStringLiteral("/stock/RM"));
    settleEvents();
    EXPECT_EQ(topPage(), frame.data());
    EXPECT_EQ(router->branchLocation(4), QStringLiteral("/stock/RM"));
    router->go(QStringLiteral("/stock"));
    EXPECT_EQ(router->location(), QStringLiteral("/stock"));
}

TEST_F(RouterTest, SwitchingBackReturnsToTheBranchWithItsState) {
    router->go(QStringLiteral("/orders"));
    router->push(QStringLiteral("/orders/add"));
    auto* field = qobject_cast<QLineEdit*>(topPage());
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("订单 A"));

    router->goBranch(0);
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
    router->goBranch(7);
    EXPECT_EQ(router->location(), QStringLiteral("/orders/add"));
    EXPECT_EQ(topPage(), field);
    EXPECT_EQ(field->text(), QStringLiteral("订单 A"));
    EXPECT_TRUE(field->isVisibleTo(window.get()));
}

TEST_F(RouterTest, OneBranchShownAndOwnersFollow) {
    router->go(QStringLiteral("/home"));
    settleEvents();
    const auto owners = session.owners();
    ASSERT_EQ(owners.size(), 11);
    EXPECT_TRUE(session.owner(QStringLiteral("/home"), router->branchNavigatorKey(QStringLiteral("/home")))
                    ->active());
    router->goBranch(3);
    settleEvents();
    EXPECT_FALSE(session.owner(QStringLiteral("/home"), router->branchNavigatorKey(QStringLiteral("/home")))
                     ->active());
    EXPECT_TRUE(session
                    .owner(QStringLiteral("/machine_status"),
                           router->branchNavigatorKey(QStringLiteral("/machine_status")))
                    ->interactive());
    EXPECT_EQ(router->branchContainer()->currentIndex(), 3);
}

TEST_F(RouterTest, WorkbenchRedirectsAndAgentGuard) {
    router->go(QStringLiteral("/workbenches/card"));
    EXPECT_EQ(router->location(), QStringLiteral("/workbenches"));
    EXPECT_EQ(topPage()->objectName(), QStringLiteral("routePlaceholder:WorkbenchesPage"));

    rights = QSet<QString>{QStringLiteral("basic_node_r")};
    router->go(QStringLiteral("/agent"));
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
    rights = QSet<QString>{QStringLiteral("ai_billing_self_r")};
    router->go(QStringLiteral("/agent"));
    EXPECT_EQ(router->location(), QStringLiteral("/agent"));
    EXPECT_EQ(topPage()->objectName(), QStringLiteral("routePlaceholder:AgentWorkspaceEntry"));
}

TEST_F(RouterTest, PushAndPopWithinABranch) {
    router->go(QStringLiteral("/home"));
    EXPECT_FALSE(router->canPop());
    const QVariant item = QStringLiteral("item-7");
    QFuture<QVariant> popped = router->push(QStringLiteral("/item/edit"), item);
    EXPECT_EQ(router->location(), QStringLiteral("/item/edit"));
    EXPECT_EQ(lastContext.extra, item) << "the extra value reaches the screen";
    EXPECT_EQ(lastContext.screen, QStringLiteral("AddItemPage"));
    EXPECT_TRUE(router->canPop());

    router->pop(QStringLiteral("done"));
    EXPECT_EQ(router->location(), QStringLiteral("/home"));
    EXPECT_FALSE(router->canPop());
    ASSERT_TRUE(popped.isFinished());
    EXPECT_EQ(popped.result(), QVariant(QStringLiteral("done")));
}

TEST_F(RouterTest, GoingToLoginDisposesTheShell) {
    router->go(QStringLiteral("/orders"));
    NavigatorKey* key = router->branchNavigatorKey(QStringLiteral("/orders"));
    EXPECT_TRUE(key->isMounted());
    QSignalSpy spy(router.get(), &AppRouter::locationChanged);
    router->go(QStringLiteral("/"));
    EXPECT_EQ(spy.count(), 1);
    settleEvents();
    EXPECT_FALSE(router->shellBuilt());
    EXPECT_FALSE(key->isMounted());
    EXPECT_EQ(router->location(), QStringLiteral("/"));

    // Going to a branch path again builds it anew.
    router->go(QStringLiteral("/orders/add"));
    EXPECT_TRUE(router->shellBuilt());
    EXPECT_TRUE(key->isMounted());
    EXPECT_EQ(router->location(), QStringLiteral("/orders/add"));
}

TEST_F(RouterTest, UnknownLocationShowsTheErrorPage) {
    router->go(QStringLiteral("/nowhere"));
    EXPECT_EQ(router->location(), QStringLiteral("/nowhere"));
    EXPECT_EQ(router->rootNavigator()->topRoute()->widget()->objectName(), QStringLiteral("routerErrorPage"));
}

TEST_F(RouterTest, RootPagesAboveTheShellCountForGoingBack) {
    router->go(QStringLiteral("/home"));
    QWidget* context = topPage();
    QFuture<QVariant> page = pushMaterialPage(context, [](QWidget* parent) { return new QWidget(parent); });
    EXPECT_TRUE(router->canPop());
    router->pop(3);
    ASSERT_TRUE(page.isFinished());
    EXPECT_EQ(page.result(), QVariant(3));

    QFuture<QVariant> dialog = showDialogOrPage(context, [](QWidget* parent) {
        auto* w = new QWidget(parent);
        w->setMinimumSize(50, 50);
        return w;
    });
    EXPECT_TRUE(session.rootBlocked());
    EXPECT_FALSE(router->canPop()) << "a dialog is no page";
    router->rootNavigator()->maybePop();
    EXPECT_TRUE(dialog.isFinished());
    EXPECT_FALSE(session.rootBlocked());
}

TEST_F(RouterTest, BranchPagesHandTheirOwnerToTheirControls) {
    router->go(QStringLiteral("/orders/add"));
    settleEvents();
    QWidget* page = topPage();
    WorkspaceControlSourcePtr source = DesktopWorkspaceControls::maybeOf(page);
    ASSERT_TRUE(source);
    NavigatorKey* key = router->branchNavigatorKey(QStringLiteral("/orders"));
    EXPECT_EQ(source->owner(), session.owner(QStringLiteral("/orders"), key));
    EXPECT_TRUE(source->interactive());

    // Another tenant retires the owners; the page's controls follow the new one.
    session.bindIdentity(WorkspaceIdentity{QStringLiteral("u-1"), 2});
    settleEvents();
    WorkspaceControlSourcePtr after = DesktopWorkspaceControls::maybeOf(page);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->owner(), session.owner(QStringLiteral("/orders"), key));
    EXPECT_FALSE(source->alive()) << "the old owner is retired";
    EXPECT_TRUE(after->interactive());
}
