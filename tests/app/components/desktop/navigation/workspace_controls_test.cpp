#include "components/desktop/navigation/workspace_controls.h"

#include "app/components/desktop/navigation/workspace_fixture.h"

#include <QAbstractItemView>
#include <QCoroFuture>
#include <QPromise>
#include "utils/detached_task.h"

namespace {

// A control like the desktop select box: it conceals its popup and captures its loads.
class ProbeControl : public QLineEdit {
public:
    explicit ProbeControl(QWidget* parent) : QLineEdit(parent) {
        state = new WorkspaceControlState(this, [this] { ++conceals; });
    }
    WorkspaceControlState* state;
    int conceals = 0;
};

// A request the test finishes by hand.
class ManualRequest {
public:
    ManualRequest() { _promise.start(); }
    std::function<QCoro::Task<int>()> request() {
        return [this]() -> QCoro::Task<int> {
            ++runs;
            co_return co_await _promise.future();
        };
    }
    void finish(int value) {
        _promise.addResult(value);
        _promise.finish();
    }
    int runs = 0;

private:
    QPromise<int> _promise;
};

struct RequestOutcome {
    bool done = false;
    std::optional<int> value;
    std::optional<WorkspaceDialogRejection> rejection;
};

QCoro::Task<> runRequest(QWidget* context, std::function<QCoro::Task<int>()> request,
                         std::shared_ptr<RequestOutcome> out) {
    try {
        out->value = co_await executeWorkspaceControlRequest<int>(context, std::move(request));
    } catch (const WorkspaceDialogUnavailable& e) {
        out->rejection = e.reason();
    }
    out->done = true;
}

}  // namespace

class WorkspaceControlsTest : public WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        for (int i = 0; i < 2; ++i) {
            controls[i] = DesktopWorkspaceControls::wrapPage(new QWidget(), pages[i]);
            pages[i]->layout()->addWidget(controls[i]);
            probes[i] = new ProbeControl(controls[i]);
            controls[i]->setChild(probes[i]);
        }
        settleEvents();
    }
    DesktopWorkspaceControls* controls[2]{};
    ProbeControl* probes[2]{};
};

TEST_F(WorkspaceControlsTest, AControlIsNotConcealedWhileItIsBuilt) {
    // Built where its controls are covered (a dialog is open over the branch, or a hidden
    // tab's controls are off): the conceal callback must not run from the state's
    // constructor, when the control's own members after the state are not set yet.
    QFuture<QVariant> dialog = openDialog(0);
    settleEvents();
    auto* covered = new ProbeControl(probes[0]->parentWidget());
    EXPECT_FALSE(covered->state->controlInteractive());
    EXPECT_EQ(covered->conceals, 0);
    auto* box = new WorkspaceComboBox(probes[0]->parentWidget());
    box->addItems({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_FALSE(box->listOpen());
    lastHandle->complete();
    settleEvents();
    EXPECT_TRUE(covered->state->controlInteractive());
}

TEST_F(WorkspaceControlsTest, CoveredControlConcealsButKeepsItsRequests) {
    ProbeControl* probe = probes[0];
    ASSERT_TRUE(probe->state->controlInteractive());
    ASSERT_TRUE(probe->state->controlSource());
    const std::function<bool()> before = probe->state->captureControlRequest();
    const int concealsBefore = probe->conceals;

    QFuture<QVariant> dialog = openDialog(0);
    settleEvents();
    EXPECT_FALSE(probe->state->controlInteractive());
    EXPECT_GT(probe->conceals, concealsBefore) << "its drop-down closes";
    EXPECT_FALSE(before()) << "a load ending while the dialog is open is dropped";

    lastHandle->complete();
    settleEvents();
    EXPECT_TRUE(probe->state->controlInteractive());
    EXPECT_TRUE(before()) << "a load ending after the dialog closed is applied";
}

TEST_F(WorkspaceControlsTest, HidingTheBranchVoidsCapturedRequests) {
    const std::function<bool()> check = probes[0]->state->captureControlRequest();
    activate(1);
    settleEvents();
    activate(0);
    settleEvents();
    EXPECT_TRUE(probes[0]->state->controlInteractive());
    EXPECT_FALSE(check()) << "a hidden branch loses its pending requests";
}

TEST_F(WorkspaceControlsTest, EqualSourceFromNewControlsKeepsRequests) {
    const std::function<bool()> check = probes[0]->state->captureControlRequest();
    controls[0]->setSource(std::make_shared<WorkspaceControlSource>(owner(0), nullptr, true));
    settleEvents();
    EXPECT_TRUE(check());

    controls[0]->setControlsEnabled(false);
    settleEvents();
    EXPECT_FALSE(probes[0]->state->controlInteractive());
    EXPECT_FALSE(check());
}

TEST_F(WorkspaceControlsTest, SwitchingAwayDuringARequestDropsItsResult) {
    ManualRequest request;
    auto out = std::make_shared<RequestOutcome>();
    startDetached(runRequest(probes[0], request.request(), out));
    EXPECT_EQ(request.runs, 1);
    activate(1);
    settleEvents();
    activate(0);  // back before the request ends
    settleEvents();
    request.finish(9);
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->rejection, WorkspaceDialogRejection::staleSource);
    EXPECT_FALSE(out->value);
}

TEST_F(WorkspaceControlsTest, RequestsRunOnlyForInteractiveControls) {
    // Disabled surroundings: refused before running.
    controls[0]->setControlsEnabled(false);
    ManualRequest refused;
    auto out = std::make_shared<RequestOutcome>();
    startDetached(runRequest(probes[0], refused.request(), out));
    ASSERT_TRUE(waitUntil([&] { return out->done; }));
    EXPECT_EQ(out->rejection, WorkspaceDialogRejection::inactive);
    EXPECT_EQ(refused.runs, 0);

    // Outside the workspace: it just runs.
    QWidget loose;
    ManualRequest free;
    auto freeOut = std::make_shared<RequestOutcome>();
    startDetached(runRequest(&loose, free.request(), freeOut));
    free.finish(4);
    ASSERT_TRUE(waitUntil([&] { return freeOut->done; }));
    EXPECT_EQ(freeOut->value, 4);

    // Interactive throughout: the result comes back.
    controls[0]->setControlsEnabled(true);
    ManualRequest kept;
    auto keptOut = std::make_shared<RequestOutcome>();
    startDetached(runRequest(probes[0], kept.request(), keptOut));
    kept.finish(8);
    ASSERT_TRUE(waitUntil([&] { return keptOut->done; }));
    EXPECT_EQ(keptOut->value, 8);
}

TEST_F(WorkspaceControlsTest, DisposedControlNeverAppliesItsRequest) {
    const std::function<bool()> check = probes[0]->state->captureControlRequest();
    delete probes[0];
    probes[0] = nullptr;
    EXPECT_FALSE(check());
}

TEST_F(WorkspaceControlsTest, ControlsInADialogFollowTheDialog) {
    openDialog(0);
    ASSERT_TRUE(lastDialogField);
    auto* inner = new ProbeControl(lastDialogField->parentWidget());
    WorkspaceControlSourcePtr source = inner->state->controlSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->dialog(), lastHandle.data());
    EXPECT_EQ(source->owner(), owner(0));
    EXPECT_TRUE(inner->state->controlInteractive());

    // A dialog above this dialog covers it.
    QFuture<QVariant> above = openDialog(0, true, lastDialogField);
    settleEvents();
    EXPECT_FALSE(inner->state->controlInteractive());
    EXPECT_TRUE(source->alive());
}

TEST_F(WorkspaceControlsTest, ComboBoxListStandsOnTheNavigatorAndClosesWithTheBranch) {
    auto* combo = new WorkspaceComboBox(controls[0]);
    combo->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
    controls[0]->setChild(combo);
    combo->show();
    settleEvents();

    combo->showPopup();
    EXPECT_TRUE(combo->listOpen());
    EXPECT_TRUE(owner(0)->branchBlocked()) << "the open list covers the page";
    settleEvents();
    EXPECT_TRUE(combo->listOpen()) << "being covered by its own list never closes it";

    activate(1);
    settleEvents();
    EXPECT_FALSE(combo->listOpen());
    EXPECT_FALSE(owner(0)->branchBlocked());

    combo->showPopup();
    EXPECT_FALSE(combo->listOpen()) << "a hidden branch's list does not open";
}
