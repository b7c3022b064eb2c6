#include "workspace_fixture.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using WorkspaceDialogTest = WorkspaceFixture;

namespace {

WorkspaceDialogRoute* routeOf(WorkspaceDialogHandle* handle) {
    return handle ? handle->route() : nullptr;
}

bool onStack(Navigator* navigator, NavigatorRoute* route) {
    return navigator->routes().contains(route);
}

}  // namespace

TEST(WorkspaceDialogUnavailableTest, TextNamesTheRejection) {
    EXPECT_EQ(WorkspaceDialogUnavailable(WorkspaceDialogRejection::retired).message(),
              QStringLiteral("WorkspaceDialogUnavailable(WorkspaceDialogRejection.retired)"));
    EXPECT_STREQ(WorkspaceDialogUnavailable(WorkspaceDialogRejection::staleSource).what(),
                 "WorkspaceDialogUnavailable(WorkspaceDialogRejection.staleSource)");
    EXPECT_EQ(workspaceDialogRejections().values().size(), 7u);
}

TEST_F(WorkspaceDialogTest, RefusedOpeningsNameTheirReason) {
    // A branch that is not shown.
    EXPECT_EQ(outcomeOf(openDialog(1)).rejection, WorkspaceDialogRejection::inactive);

    // A context that is gone from the screen.
    auto* gone = new QWidget(pages[0]);
    QPointer<QWidget> goneGuard(gone);
    delete gone;
    EXPECT_EQ(outcomeOf(showDesktopWorkspaceDialog(true, {}, owner(0), goneGuard.data())).rejection,
              WorkspaceDialogRejection::staleSource);

    // A context inside another branch's scope.
    EXPECT_EQ(outcomeOf(openDialog(0, true, fields[1])).rejection, WorkspaceDialogRejection::staleSource);

    // An opener that is finishing; it wins over the context of another owner.
    QFuture<QVariant> first = openDialog(0);
    QPointer<WorkspaceDialogHandle> opener = lastHandle;
    QPointer<QLineEdit> inside = lastDialogField;
    auto* blocker = new PopupRoute(QStringLiteral("list"), nullptr, true, Qt::transparent);
    navigators[0]->push(blocker);  // keeps the opener from closing at once
    ASSERT_TRUE(opener->complete(42));
    EXPECT_EQ(outcomeOf(openDialog(0, true, inside)).rejection, WorkspaceDialogRejection::finishing);
    EXPECT_EQ(outcomeOf(openDialog(0, true, fields[1], opener)).rejection,
              WorkspaceDialogRejection::finishing);

    navigators[0]->removeRoute(blocker);
    settleEvents();
    EXPECT_EQ(outcomeOf(first).value, QVariant(42));
}

TEST_F(WorkspaceDialogTest, CompleteDeliversTheValueAndRemovesTheRouteAtOnce) {
    QFuture<QVariant> future = openDialog(0);
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    ASSERT_TRUE(handle);
    EXPECT_TRUE(handle->visible());
    EXPECT_TRUE(handle->canSubmit());
    EXPECT_FALSE(owner(0)->pageVisible()) << "the dialog covers its page";
    QPointer<WorkspaceDialogRoute> route = routeOf(handle);

    EXPECT_TRUE(handle->complete(QStringLiteral("saved")));
    EXPECT_FALSE(onStack(navigators[0], route));
    EXPECT_EQ(outcomeOf(future).value, QVariant(QStringLiteral("saved")));
    EXPECT_FALSE(handle->complete(QStringLiteral("again"))) << "a settled dialog ignores complete";
    settleEvents();
    EXPECT_TRUE(handle.isNull()) << "released once its route is disposed";
    EXPECT_TRUE(owner(0)->dialogs().isEmpty());
    EXPECT_TRUE(owner(0)->pageVisible());
}

TEST_F(WorkspaceDialogTest, CustomTransitionPopsWithItsExitOnTheActiveBranch) {
    QFuture<QVariant> future = openDialog(0, true, nullptr, nullptr, std::chrono::milliseconds(40));
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    QPointer<WorkspaceDialogRoute> route = routeOf(handle);
    ASSERT_TRUE(route);
    ASSERT_TRUE(waitUntil([&] { return route->transitionProgress() >= 1.0; }, std::chrono::seconds(5)));
    ASSERT_TRUE(handle->complete(7));
    EXPECT_EQ(outcomeOf(future).value, QVariant(7));
    EXPECT_FALSE(onStack(navigators[0], route));
    EXPECT_TRUE(route->isExiting()) << "the exit transition runs";
    EXPECT_TRUE(route->completingWithTransition());
    ASSERT_TRUE(waitUntil([&] { return route.isNull(); }, std::chrono::seconds(5)));
    settleEvents();
    EXPECT_TRUE(handle.isNull());
}

TEST_F(WorkspaceDialogTest, CompleteWhileTheBranchIsHiddenRemovesAtOnce) {
    QFuture<QVariant> future = openDialog(0, true, nullptr, nullptr, std::chrono::milliseconds(5000));
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    QPointer<WorkspaceDialogRoute> route = routeOf(handle);
    activate(1);
    EXPECT_FALSE(handle->visible());
    EXPECT_FALSE(handle->canSubmit());
    EXPECT_TRUE(handle->isAlive()) << "a hidden branch keeps its dialogs";
    ASSERT_TRUE(handle->complete(QStringLiteral("x")));
    EXPECT_FALSE(onStack(navigators[0], route));
    EXPECT_FALSE(route && route->isExiting()) << "no exit animation on a hidden branch";
    EXPECT_EQ(outcomeOf(future).value, QVariant(QStringLiteral("x")));
    settleEvents();
    EXPECT_TRUE(route.isNull());
}

TEST_F(WorkspaceDialogTest, HiddenBranchReappearsWithItsDialog) {
    QFuture<QVariant> future = openDialog(0);
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    activate(1);
    settleEvents();
    EXPECT_FALSE(handle->visible());
    EXPECT_FALSE(handle->dismiss());
    EXPECT_TRUE(owner(1)->pageVisible()) << "the other branch is usable";
    activate(0);
    settleEvents();
    EXPECT_TRUE(handle->visible());
    EXPECT_TRUE(onStack(navigators[0], handle->route()));
    EXPECT_FALSE(future.isFinished());
}

TEST_F(WorkspaceDialogTest, CompleteUnderAListWaitsForTheListToClose) {
    QFuture<QVariant> future = openDialog(0);
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    auto* list = new PopupRoute(QStringLiteral("comboBoxList"), nullptr, true, Qt::transparent);
    navigators[0]->push(list);
    EXPECT_FALSE(handle->visible());
    ASSERT_TRUE(handle->complete(5));
    EXPECT_FALSE(handle->canClose());
    EXPECT_FALSE(handle->canSubmit());
    EXPECT_FALSE(handle->complete(6)) << "already finishing";
    settleEvents();
    EXPECT_FALSE(future.isFinished());
    EXPECT_TRUE(onStack(navigators[0], handle->route()));

    navigators[0]->removeRoute(list);
    settleEvents();
    EXPECT_EQ(outcomeOf(future).value, QVariant(5));
}

TEST_F(WorkspaceDialogTest, BarrierAndEscapeRespectSaving) {
    QFuture<QVariant> future = openDialog(0);
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    QWidget* surface = handle->route()->widget();
    ASSERT_TRUE(surface);
    handle->setSaving(true);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(3, 3));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &escape);
    EXPECT_TRUE(escape.isAccepted()) << "consumed although nothing closes";
    settleEvents();
    EXPECT_FALSE(future.isFinished());

    handle->setSaving(false);
    QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(3, 3));
    settleEvents();
    const DialogOutcome outcome = outcomeOf(future);
    EXPECT_TRUE(outcome.finished);
    EXPECT_FALSE(outcome.value.isValid());
}

TEST_F(WorkspaceDialogTest, EscapeRules) {
    QFuture<QVariant> future = openDialog(0);
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    QWidget* surface = handle->route()->widget();

    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(surface, &repeat);
    EXPECT_TRUE(repeat.isAccepted()) << "a key repeat is consumed";
    settleEvents();
    EXPECT_FALSE(future.isFinished()) << "a key repeat never closes";

    activate(1);
    EXPECT_FALSE(handle->route()->escapePressed(false)) << "a hidden branch leaves Escape to others";
    settleEvents();
    EXPECT_FALSE(future.isFinished());

    activate(0);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &escape);
    settleEvents();
    EXPECT_TRUE(outcomeOf(future).finished);
}

TEST_F(WorkspaceDialogTest, RetireFailsEveryDialogNewestFirstAndDisposesTheOwnerAfterwards) {
    QFuture<QVariant> older = openDialog(0);
    QPointer<WorkspaceDialogHandle> olderHandle = lastHandle;
    QFuture<QVariant> newer = openDialog(0, true, lastDialogField, olderHandle);
    QPointer<WorkspaceDialogHandle> newerHandle = lastHandle;
    ASSERT_TRUE(newerHandle);
    ASSERT_EQ(owner(0)->dialogs().size(), 2);
    QPointer<DesktopWorkspaceOwner> retiredOwner = owner(0);

    QStringList order;
    older.then([&](const QVariant&) { order << QStringLiteral("older:value"); }).onFailed([&] {
        order << QStringLiteral("older");
    });
    newer.then([&](const QVariant&) { order << QStringLiteral("newer:value"); }).onFailed([&] {
        order << QStringLiteral("newer");
    });

    session.retire();
    EXPECT_EQ(outcomeOf(older).rejection, WorkspaceDialogRejection::retired);
    EXPECT_EQ(outcomeOf(newer).rejection, WorkspaceDialogRejection::retired);
    EXPECT_EQ(order, (QStringList{QStringLiteral("newer"), QStringLiteral("older")}));
    EXPECT_FALSE(navigators[0]->hasPopup()) << "both routes removed at once";
    ASSERT_TRUE(retiredOwner);
    settleEvents();
    EXPECT_TRUE(retiredOwner.isNull()) << "disposed after both routes are gone";
    EXPECT_TRUE(olderHandle.isNull());
    EXPECT_TRUE(newerHandle.isNull());
}

TEST_F(WorkspaceDialogTest, PopFromTheContentDeliversItsValueOnlyWhenVisible) {
    QFuture<QVariant> future = openDialog(0);
    QPointer<WorkspaceDialogHandle> handle = lastHandle;
    activate(1);
    EXPECT_FALSE(navigators[0]->pop(QStringLiteral("hidden")));
    settleEvents();
    EXPECT_FALSE(future.isFinished());
    EXPECT_TRUE(onStack(navigators[0], handle->route()));

    activate(0);
    EXPECT_TRUE(navigators[0]->pop(QStringLiteral("shown")));
    EXPECT_EQ(outcomeOf(future).value, QVariant(QStringLiteral("shown")));
}

TEST_F(WorkspaceDialogTest, ControlsInsideFindTheirDialogAndOwner) {
    openDialog(0);
    ASSERT_TRUE(lastDialogField);
    EXPECT_EQ(WorkspaceDialogScope::maybeOf(lastDialogField), lastHandle.data());
    EXPECT_EQ(DesktopWorkspaceScope::maybeOf(lastDialogField), owner(0));
    EXPECT_EQ(WorkspaceDialogScope::maybeOf(fields[0]), nullptr);
}
