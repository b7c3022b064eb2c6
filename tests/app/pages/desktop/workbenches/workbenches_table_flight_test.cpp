#include "pages/desktop/workbenches/workbenches_table.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "app/components/desktop/navigation/workspace_fixture.h"
#include "components/desktop/common/workspace_business_window.h"
#include "components/desktop/navigation/route_page_registry.h"
#include "components/desktop/navigation/router.h"
#include "components/desktop/product/tag/global_tag_action_forms.h"
#include "model/biz/stock_vo.h"
#include "components/desktop/navigation/workspace_controls.h"
#include "pages/desktop/workbenches/workbenches_card.h"
#include "utils/detached_task.h"

#include <QPushButton>

// The pending table on a branch page beside its grid: a form that returns true flies into the
// grid when the grid is on screen, and fades otherwise.
class WorkbenchesTableFlightTest : public CoreStateTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser({}));
        start();
        // One branch of the shell, bound as the shell binds it.
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        root = new Navigator(window.get(), &rootKey);
        root->addObserver(session.rootObserver());
        layout->addWidget(root);
        root->push(new PageRoute(QStringLiteral("shell"), [this](QWidget* parent) {
            scope = new DesktopWorkspaceScope(parent);
            navigator = new Navigator(scope, &branchKey);
            navigator->addObserver(session.branchObserver(QStringLiteral("/a"), &branchKey));
            scope->setChild(navigator);
            return scope;
        }));
        navigator->push(new PageRoute(QStringLiteral("/a"), [this](QWidget* parent) {
            page = new QWidget(parent);
            new QVBoxLayout(page);
            return page;
        }));
        session.bindIdentity(WorkspaceIdentity{QStringLiteral("u-1"), 101});
        DesktopWorkspaceOwner* owner = session.owner(QStringLiteral("/a"), &branchKey);
        owner->setActive(true);
        scope->setOwner(owner);
        navigator->setTickersEnabled(true);
        window->show();
        settleEvents();
        auto* controls = new DesktopWorkspaceControls(std::make_shared<WorkspaceControlSource>(owner, nullptr, true), true,
                                                      page);
        auto* box = new QWidget(controls);
        auto* column = new QVBoxLayout(box);
        WorkbenchesCardOptions options;
        options.deferFirstLoad = true;
        WorkbenchesCardPorts ports;
        ports.provider = provider.get();
        ports.card = WorkOrderCardPorts::app();
        ports.warnings = [this] {
            DispatchWarningScopePorts w;
            w.provider = provider.get();
            w.dio = dio.get();
            return w;
        };
        grid = new WorkbenchesCard(options, ports, box);
        column->addWidget(grid);
        WorkbenchesTableConfig config;
        config.card = grid;
        config.provider = provider.get();
        table = new WorkbenchesTable(std::move(config), box);
        column->addWidget(table);
        controls->setChild(box);
        page->layout()->addWidget(controls);
        settleEvents();
    }
    void TearDown() override {
        window.reset();
        settleEvents();
        CoreStateTest::TearDown();
    }
    // Opens a form with a button completing it with `result`, presses it and lets the exit run.
    QString closeWith(const QVariant& result) {
        startDetached(table->showTaskDialog([result](QWidget* parent) -> QWidget* {
            auto* form = new QWidget(parent);
            form->setMinimumSize(300, 200);
            auto* done = new QPushButton(QStringLiteral("完成"), form);
            done->setObjectName(QStringLiteral("flight-done"));
            QObject::connect(done, &QPushButton::clicked, form, [form, result] { completeWorkspaceControl(form, result); });
            return form;
        }));
        settleEvents();
        processEventsFor(std::chrono::milliseconds(600));
        auto* done = window->findChild<QPushButton*>(QStringLiteral("flight-done"));
        if (!done)
            return QStringLiteral("not opened");
        done->click();
        processEventsFor(std::chrono::milliseconds(700));
        settleEvents();
        return table->lastClosing();
    }

    DesktopWorkspaceSession session;
    NavigatorKey rootKey{QStringLiteral("root")};
    NavigatorKey branchKey{QStringLiteral("/a")};
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    Navigator* navigator = nullptr;
    DesktopWorkspaceScope* scope = nullptr;
    QWidget* page = nullptr;
    QPointer<WorkbenchesCard> grid;
    QPointer<WorkbenchesTable> table;
};

TEST_F(WorkbenchesTableFlightTest, ASaveFliesIntoTheVisibleGrid) {
    EXPECT_EQ(closeWith(true), QStringLiteral("fly"));
}

TEST_F(WorkbenchesTableFlightTest, ACancelledDialogFades) {
    EXPECT_EQ(closeWith(QVariant()), QStringLiteral("fade"));
}

TEST_F(WorkbenchesTableFlightTest, ASaveFadesWhenTheGridIsOffScreen) {
    grid->hide();
    EXPECT_EQ(closeWith(true), QStringLiteral("fade"));
}

TEST_F(WorkbenchesTableFlightTest, ARowDispatchOpensTheTaskFormByNameForItsNode) {
    std::optional<GlobalTagActionFormRequest> asked;
    router().screens().registerScreen(QStringLiteral("AddTaskForm"), [&asked](const RoutePageContext& context, QWidget* parent) {
        asked = context.extra.value<GlobalTagActionFormRequest>();
        auto* form = new QWidget(parent);
        form->setObjectName(QStringLiteral("add-task-form-stand-in"));
        form->setMinimumSize(200, 100);
        return form;
    });
    StockVo node;
    node.id = QStringLiteral("r-rough");
    node.type = QStringLiteral("Production");
    table->dispatch(node);
    settleEvents();
    processEventsFor(std::chrono::milliseconds(100));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->screen, QStringLiteral("AddTaskForm"));
    ASSERT_TRUE(asked->node);
    EXPECT_EQ(asked->node->id, QStringLiteral("r-rough"));
    EXPECT_FALSE(asked->splitEnabled);
    EXPECT_TRUE(asked->presetTags.empty());
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("add-task-form-stand-in")), nullptr);
    router().screens().unregisterScreen(QStringLiteral("AddTaskForm"));
}
