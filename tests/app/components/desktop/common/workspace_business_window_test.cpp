#include "components/desktop/common/workspace_business_window.h"

#include "app/components/desktop/navigation/workspace_fixture.h"

#include <QPushButton>
#include "utils/detached_task.h"

namespace {

struct ControlDialogOutcome {
    bool done = false;
    QVariant value;
    std::optional<WorkspaceDialogRejection> rejection;
};

QCoro::Task<> runControlDialog(QWidget* context, WorkspaceContentBuilder builder,
                               std::shared_ptr<ControlDialogOutcome> out) {
    try {
        out->value = co_await showWorkspaceControlDialog(std::move(builder), context);
    } catch (const WorkspaceDialogUnavailable& e) {
        out->rejection = e.reason();
    }
    out->done = true;
}

}  // namespace

class WorkspaceBusinessWindowTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        for (int i = 0; i < 2; ++i) {
            controls[i] = DesktopWorkspaceControls::wrapPage(new QWidget(), pages[i]);
            pages[i]->layout()->addWidget(controls[i]);
            buttons[i] = new QPushButton(QStringLiteral("打开"), controls[i]);
            controls[i]->setChild(buttons[i]);
        }
        settleEvents();
    }

    WorkspaceContentBuilder content() {
        return [this](QWidget* parent) {
            auto* w = new QLineEdit(parent);
            w->setObjectName(QStringLiteral("businessContent"));
            lastContent = w;
            return w;
        };
    }

    DesktopWorkspaceControls* controls[2]{};
    QPushButton* buttons[2]{};
    QPointer<QLineEdit> lastContent;
};

TEST_F(WorkspaceBusinessWindowTest, RefusalsOfBusinessDialogs) {
    // From a page whose branch is hidden: the workspace dialog refuses.
    EXPECT_EQ(outcomeOf(showWorkspaceBusinessDialog(buttons[1], content())).rejection,
              WorkspaceDialogRejection::inactive);
    // From a disabled tab: the source refuses.
    controls[0]->setControlsEnabled(false);
    EXPECT_EQ(outcomeOf(showWorkspaceBusinessDialog(buttons[0], content())).rejection,
              WorkspaceDialogRejection::inactive);
    controls[0]->setControlsEnabled(true);
    // From a context that went away.
    auto* gone = new QWidget(controls[0]);
    QPointer<QWidget> guard(gone);
    delete gone;
    EXPECT_EQ(outcomeOf(showWorkspaceBusinessDialog(guard.data(), content())).rejection,
              WorkspaceDialogRejection::staleSource);
    EXPECT_FALSE(navigators[0]->hasPopup()) << "nothing opened";
}

TEST_F(WorkspaceBusinessWindowTest, InsideTheWorkspaceItIsABranchDialog) {
    QFuture<QVariant> future = showWorkspaceBusinessDialogOrPage(buttons[0], content());
    ASSERT_TRUE(lastContent);
    EXPECT_TRUE(navigators[0]->hasPopup());
    EXPECT_FALSE(root->hasPopup());
    WorkspaceDialogHandle* handle = WorkspaceDialogScope::maybeOf(lastContent);
    ASSERT_TRUE(handle);

    completeWorkspaceControl(lastContent, 1);
    completeWorkspaceControl(lastContent, 2);
    settleEvents();
    EXPECT_EQ(outcomeOf(future).value, QVariant(1)) << "the first result is delivered";
}

TEST_F(WorkspaceBusinessWindowTest, OutsideTheWorkspaceItIsAnOrdinaryDialog) {
    // A page above the shell: on the root navigator, outside every branch.
    QPushButton* loose = nullptr;
    root->push(new PageRoute(QStringLiteral("plain"), [&loose](QWidget* parent) {
        loose = new QPushButton(QStringLiteral("x"), parent);
        return loose;
    }));
    ASSERT_TRUE(loose);
    QFuture<QVariant> future = showWorkspaceBusinessDialogOrPage(loose, content());
    ASSERT_TRUE(lastContent);
    EXPECT_TRUE(root->hasPopup());
    EXPECT_EQ(WorkspaceDialogScope::maybeOf(lastContent), nullptr);
    completeWorkspaceControl(lastContent, QStringLiteral("ok"));
    EXPECT_EQ(outcomeOf(future).value, QVariant(QStringLiteral("ok")));
}

TEST_F(WorkspaceBusinessWindowTest, ControlDialogDeliversOnlyToAControlStillInPlace) {
    auto out = std::make_shared<ControlDialogOutcome>();
    startDetached(runControlDialog(buttons[0], content(), out));
    ASSERT_TRUE(lastContent);
    activate(1);
    settleEvents();
    activate(0);
    settleEvents();
    completeWorkspaceControl(lastContent, 11);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->value, QVariant(11)) << "interactive again when the dialog ends";

    auto lost = std::make_shared<ControlDialogOutcome>();
    startDetached(runControlDialog(buttons[0], content(), lost));
    QPointer<QLineEdit> content2 = lastContent;
    delete buttons[0];
    buttons[0] = nullptr;
    completeWorkspaceControl(content2, 12);
    ASSERT_TRUE(waitUntil([&] { return lost->done; }));
    EXPECT_EQ(lost->rejection, WorkspaceDialogRejection::staleSource);

    // A hidden control is refused before anything opens.
    auto hidden = std::make_shared<ControlDialogOutcome>();
    startDetached(runControlDialog(buttons[1], content(), hidden));
    ASSERT_TRUE(waitUntil([&] { return hidden->done; }));
    EXPECT_EQ(hidden->rejection, WorkspaceDialogRejection::inactive);
}
