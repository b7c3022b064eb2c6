#include "pages/desktop/table/workspace_list_state.h"

#include "components/desktop/common/workspace_business_window.h"

#include "app/components/desktop/navigation/workspace_fixture.h"

#include <QLabel>
#include <QTimer>

using WorkspaceListStateTest = WorkspaceFixture;

TEST_F(WorkspaceListStateTest, APageDialogIsABranchDialogAndItsLateResultDrops) {
    WorkspaceListState state(fields[0]);
    state.didChangeDependencies();
    ASSERT_TRUE(state.workspaceSource());
    EXPECT_EQ(state.workspaceSource()->owner(), owner(0));
    EXPECT_TRUE(state.workspaceReadAlive());

    QPointer<QWidget> content;
    auto builder = [&](QWidget* parent) {
        content = new QLabel(QStringLiteral("dialog"), parent);
        return content.data();
    };
    auto task = state.showListBusinessDialog(builder);
    auto answered = [&]() -> QCoro::Task<std::optional<QVariant>> { co_return co_await std::move(task); };
    std::optional<std::optional<QVariant>> outcome;
    auto run = [&]() -> QCoro::Task<> { outcome = co_await answered(); };
    auto running = run();
    settleEvents();
    ASSERT_TRUE(content);
    EXPECT_TRUE(WorkspaceDialogScope::maybeOf(content));
    completeWorkspaceControl(content, QVariant(42));
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(*outcome);
    EXPECT_EQ((*outcome)->toInt(), 42);

    // Dismissed: nothing.
    std::optional<std::optional<QVariant>> dismissed;
    auto second = state.showListBusinessDialog(builder);
    auto run2 = [&]() -> QCoro::Task<> { dismissed = co_await std::move(second); };
    auto running2 = run2();
    settleEvents();
    ASSERT_TRUE(content);
    completeWorkspaceControl(content);
    ASSERT_TRUE(waitUntil([&] { return dismissed.has_value(); }));
    EXPECT_FALSE(*dismissed);

    // The workspace retires (logout) while the dialog is open: nothing, no failure.
    std::optional<std::optional<QVariant>> retired;
    auto third = state.showListBusinessDialog(builder);
    auto run3 = [&]() -> QCoro::Task<> { retired = co_await std::move(third); };
    auto running3 = run3();
    settleEvents();
    session.bindIdentity(WorkspaceIdentity{QStringLiteral("u-2"), 102});
    ASSERT_TRUE(waitUntil([&] { return retired.has_value(); }));
    EXPECT_FALSE(*retired);
    EXPECT_FALSE(state.workspaceReadAlive());
}

TEST_F(WorkspaceListStateTest, OutsideAWorkspaceThePageKeepsItsBody) {
    QWidget loose;
    WorkspaceListState state(&loose);
    state.didChangeDependencies();
    EXPECT_FALSE(state.workspaceSource());
    EXPECT_TRUE(state.workspaceReadAlive());
    auto* body = new QLabel(QStringLiteral("body"), &loose);
    EXPECT_EQ(state.workspaceListContent(body), body);
}
