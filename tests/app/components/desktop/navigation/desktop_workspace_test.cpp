#include "workspace_fixture.h"

#include <QMenu>
#include <QSignalSpy>

using DesktopWorkspaceSessionTest = WorkspaceFixture;

TEST_F(DesktopWorkspaceSessionTest, BindIdentityRetiresOnlyForAnotherIdentity) {
    QPointer<DesktopWorkspaceOwner> first = owner(0);
    const int generation = session.generation();

    session.bindIdentity(WorkspaceIdentity{QStringLiteral("u-1"), 101});
    EXPECT_EQ(session.generation(), generation);
    EXPECT_EQ(owner(0), first.data());
    EXPECT_FALSE(first->retired());

    session.bindIdentity(WorkspaceIdentity{QStringLiteral("u-1"), 102});
    EXPECT_EQ(session.generation(), generation + 1);
    EXPECT_TRUE(session.bound());
    DesktopWorkspaceOwner* second = owner(0);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(second->generation(), generation + 1);
    settleEvents();
    EXPECT_TRUE(first.isNull()) << "a retired owner without dialogs is disposed";

    session.bindIdentity(std::nullopt);
    EXPECT_FALSE(session.bound());
    EXPECT_EQ(session.generation(), generation + 2);
    EXPECT_TRUE(owner(0)->retired());
}

TEST_F(DesktopWorkspaceSessionTest, NothingIsInteractiveBetweenRetireAndTheNextBind) {
    ASSERT_TRUE(owner(0)->interactive());
    session.retire();
    activate(0);  // the shell rebuilds and makes new owners
    EXPECT_FALSE(owner(0)->interactive());
    EXPECT_FALSE(owner(1)->interactive());
    EXPECT_TRUE(owner(0)->retired());
    EXPECT_EQ(outcomeOf(openDialog(0)).rejection, WorkspaceDialogRejection::retired);

    session.bindIdentity(WorkspaceIdentity{QStringLiteral("u-1"), 101});
    activate(0);
    EXPECT_TRUE(owner(0)->interactive());
    EXPECT_FALSE(owner(1)->interactive()) << "the hidden branch";
}

TEST_F(DesktopWorkspaceSessionTest, ActiveChangesNotifyOncePerTurn) {
    DesktopWorkspaceOwner* o = owner(1);
    QSignalSpy ownerSpy(o, &DesktopWorkspaceOwner::changed);
    QSignalSpy sessionSpy(&session, &DesktopWorkspaceSession::changed);
    o->setActive(true);
    o->setActive(true);
    settleEvents();
    EXPECT_EQ(ownerSpy.count(), 1);
    EXPECT_EQ(sessionSpy.count(), 1);

    o->setActive(true);
    settleEvents();
    EXPECT_EQ(ownerSpy.count(), 1) << "the current value changes nothing";

    // Many changes in one turn still give one notification of each.
    o->setActive(false);
    o->setActive(true);
    o->setActive(false);
    settleEvents();
    EXPECT_EQ(ownerSpy.count(), 2);
    EXPECT_EQ(sessionSpy.count(), 2);
}

TEST_F(DesktopWorkspaceSessionTest, PopupOnTheRootBlocksEveryOwnerButAFlyoutDoesNot) {
    QMenu flyout(window.get());
    flyout.addAction(QStringLiteral("x"));
    flyout.popup(window->mapToGlobal(QPoint(10, 10)));
    EXPECT_FALSE(session.rootBlocked());
    flyout.close();

    NavigatorRoute* dialog = pushRootDialog();
    EXPECT_TRUE(session.rootBlocked());
    EXPECT_TRUE(owner(0)->rootBlocked());
    EXPECT_FALSE(owner(0)->interactive());
    EXPECT_FALSE(owner(0)->pageVisible());
    EXPECT_EQ(outcomeOf(openDialog(0)).rejection, WorkspaceDialogRejection::rootBlocked);

    root->removeRoute(dialog);
    EXPECT_FALSE(session.rootBlocked());
    EXPECT_TRUE(owner(0)->interactive());
    EXPECT_TRUE(owner(0)->pageVisible());
}

TEST_F(DesktopWorkspaceSessionTest, RequestBackClosesOnlyWorkspaceDialogs) {
    // The page on top: nothing to close.
    EXPECT_FALSE(owner(0)->requestBack());

    // A plain popup on the branch (not a workspace dialog).
    auto* popup =
        new PopupRoute(QStringLiteral("plain"), [](QWidget* parent) { return new QWidget(parent); });
    navigators[0]->push(popup);
    EXPECT_TRUE(owner(0)->branchBlocked());
    EXPECT_FALSE(owner(0)->pageVisible());
    EXPECT_FALSE(owner(0)->requestBack());
    navigators[0]->removeRoute(popup);

    // A saving workspace dialog: asked, answers true, stays open.
    QFuture<QVariant> future = openDialog(0);
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    handle->setSaving(true);
    EXPECT_TRUE(owner(0)->requestBack());
    settleEvents();
    EXPECT_FALSE(future.isFinished());
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->isAlive());

    handle->setSaving(false);
    EXPECT_TRUE(owner(0)->requestBack());
    settleEvents();
    const DialogOutcome outcome = outcomeOf(future);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.value.isValid()) << "dismissed without a result";

    // Not interactive: the hidden branch's owner answers false.
    EXPECT_FALSE(owner(1)->requestBack());
}

TEST_F(DesktopWorkspaceSessionTest, OneOwnerPerBranchKey) {
    NavigatorKey other(QStringLiteral("other"));
    EXPECT_EQ(session.owner(QStringLiteral("/a"), &other), owner(0));
    EXPECT_EQ(owner(0)->navigatorKey(), keys[0].get());
}

TEST(WorkspaceObserverTest, MirrorsTheStackAndStartsAfreshOnAFirstPush) {
    Navigator navigator;
    WorkspaceObserver observer;
    int calls = 0;
    observer.onChanged = [&](const WorkspaceRouteList&) { ++calls; };
    // A stale entry from an earlier navigator.
    auto stale = std::make_unique<PageRoute>(QStringLiteral("stale"), nullptr);
    observer.routes.append(stale.get());
    navigator.addObserver(&observer);

    auto* a = new PageRoute(QStringLiteral("a"), nullptr);
    navigator.push(a);
    ASSERT_EQ(observer.routes.size(), 1);
    EXPECT_EQ(observer.routes[0], a);

    auto* b = new PopupRoute(QStringLiteral("b"), nullptr);
    navigator.push(b);
    auto* c = new PageRoute(QStringLiteral("c"), nullptr);
    navigator.replace(b, c);
    ASSERT_EQ(observer.routes.size(), 2);
    EXPECT_EQ(observer.routes[1], c);

    navigator.pop();
    ASSERT_EQ(observer.routes.size(), 1);
    navigator.removeRoute(a);
    EXPECT_TRUE(observer.routes.isEmpty());
    EXPECT_EQ(calls, 5);
}

TEST_F(DesktopWorkspaceSessionTest, DetachShellForgetsTheBranchStacks) {
    session.detachShell();
    EXPECT_TRUE(session.branchObserver(QStringLiteral("/a"), keys[0].get())->routes.isEmpty());
    EXPECT_FALSE(session.bound());
    // An owner made afterwards starts from the (now empty) stack.
    EXPECT_TRUE(owner(0)->routes().isEmpty());
}
