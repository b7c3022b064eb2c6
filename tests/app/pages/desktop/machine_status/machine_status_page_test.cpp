// The machine status page over the demo's large area: frame, rights, guards, toolbar and
// zoom, with screenshots of the production and the edit face.
#include "pages/desktop/machine_status/machine_status_page.h"
#include "app/components/common/machine_status/machine_board_fakes.h"
#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "components/common/machine_status/machine_floor_plan_canvas.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "demo_board_routes.h"
#include "pages/desktop/machine_status/machine_status_page_logic.h"
#include "pages/desktop/machine_status/views/desktop_machine_area_pane.h"
#include "pages/desktop/machine_status/views/desktop_machine_block.h"
#include "pages/desktop/machine_status/views/desktop_machine_board_toolbar.h"
#include "pages/desktop/machine_status/views/desktop_tag_reconciliation_tray.h"
#include "test_wait.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTest>

namespace {

class MachineStatusPageTest : public MachineStatusDaoFixture {
protected:
    void SetUp() override {
        MachineStatusDaoFixture::SetUp();
        installDemoBoardRoutes(
            server, QStringLiteral(TARNO_DEMO_STOCK_DATA),
            [](const QString&, const QString&, const JsonObject&) {}, &owner);
        rights = {u"biz_machine_status_board_r"_qs, u"biz_machine_status_task_r"_qs,
                  u"biz_machine_status_layout_w"_qs, u"biz_machine_status_event_r"_qs,
                  u"biz_machine_status_event_w"_qs};
        FactoryAreaVo large;
        large.id = u"T1xFa01"_qs;
        large.name = u"冲压区"_qs;
        large.orderby = 1;
        FactoryAreaVo other;
        other.id = u"T1xFa02"_qs;
        other.name = u"装配区"_qs;
        other.orderby = 2;
        areas = {other, large};
    }
    void TearDown() override {
        page.reset();
        // Requests the page left running end before the client and the server go.
        processEventsFor(std::chrono::milliseconds(50));
        dio.reset();
        processEventsFor(std::chrono::milliseconds(20));
        MachineStatusDaoFixture::TearDown();
    }

    MachineStatusPageEnvironment environment() {
        MachineStatusPageEnvironment env;
        env.hasResource = [this](const QString& code) { return rights.contains(code); };
        env.factoryAreas = [this] { return areas; };
        env.machineTypes = [] { return std::vector<MachineTypeVo>{}; };
        env.machineTypeName = [](const QString& id) {
            return id.isEmpty() ? QString() : u"类型 "_qs + id.right(2);
        };
        env.dictionaryEntry = [](const QString& type, const QString& value) {
            if (type == u"machine_health_status")
                return std::pair{value == u"fault" ? u"故障"_qs : u"正常"_qs,
                                 value == u"fault" ? u"sts-danger"_qs : u"sts-success"_qs};
            return std::pair{u"生产中"_qs, u"sts-blue"_qs};
        };
        env.dao = std::make_shared<const MachineStatusHttpDao>();
        env.events = events;
        env.clock = &clock;
        env.onUserDetailsChanged = [this](QObject* context, std::function<void()> listener) {
            QObject::connect(&userDetails, &QObject::objectNameChanged, context, std::move(listener));
        };
        env.isActiveRoot = [this](const QWidget*) { return activeRoot; };
        env.readShelfLayerPreference = [this] { return storedShelfLayer; };
        env.loadDictionaries = [this](const QStringList& types) { loadedDictionaries += types; };
        env.writeShelfLayerPreference = [this](bool v) { storedShelfLayer = v; };
        return env;
    }
    MachineStatusPage& open() {
        page = std::make_unique<MachineStatusPage>(environment());
        page->resize(1600, 1000);
        page->show();
        waitUntil([&] {
            return page->controller()->state().currentFactoryArea() &&
                   !page->controller()->state().isLoading();
        });
        return *page;
    }
    void rightsChanged() { userDetails.setObjectName(userDetails.objectName() + u'x'); }
    void save(QWidget& widget, const QString& name) {
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
    }
    QAbstractButton* button(const char* key) { return page->toolbar()->button(QString::fromLatin1(key)); }

    QObject owner;
    QObject userDetails;
    QSet<QString> rights;
    std::vector<FactoryAreaVo> areas;
    bool activeRoot = true;
    std::optional<bool> storedShelfLayer;
    QStringList loadedDictionaries;
    std::shared_ptr<FakeFactoryEventSource> events = std::make_shared<FakeFactoryEventSource>();
    std::unique_ptr<MachineStatusPage> page;
};

}  // namespace

TEST_F(MachineStatusPageTest, WithoutTheBoardRightOnlyThePlaceholderAndNoLiveUpdates) {
    rights.clear();
    page = std::make_unique<MachineStatusPage>(environment());
    page->resize(800, 500);
    page->show();
    processEventsFor(std::chrono::milliseconds(50));
    auto* text = page->findChild<QLabel*>(u"machineStatusNoBoardRight"_qs);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), u"暂无厂区读取权限"_qs);
    EXPECT_FALSE(page->findChild<QWidget*>(u"machineStatusFrame"_qs)->isVisible());
    EXPECT_FALSE(page->factoryStatusSseActive());
    EXPECT_EQ(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 0);

    // The right arrives: the frame shows and live updates go on; the board keeps its rights.
    rights.insert(u"biz_machine_status_board_r"_qs);
    rightsChanged();
    EXPECT_FALSE(text->isVisible());
    EXPECT_TRUE(page->factoryStatusSseActive());
    EXPECT_TRUE(page->controller()->state().machines().isEmpty());
}

TEST_F(MachineStatusPageTest, TheLargeAreaOpensFirstWithItsBlocksPaneAndToolbar) {
    open();
    const MachineStatusBoardState& s = page->controller()->state();
    EXPECT_EQ(s.currentFactoryArea()->id, u"T1xFa01"_qs);  // orderby 1 before 2
    EXPECT_EQ(s.machines().size(), 40);
    // The dialogs' and blocks' dictionaries are asked for when the page opens.
    for (const QString& type : {u"machine_health_status"_qs, u"machine_status_event_action"_qs,
                                u"machine_status_event_type"_qs, u"machine_status_event_result"_qs})
        EXPECT_TRUE(loadedDictionaries.contains(type)) << type.toStdString();
    auto* current = page->areaPane()->findChild<QPushButton*>(u"machineStatusArea:T1xFa01"_qs);
    ASSERT_TRUE(current);
    EXPECT_TRUE(current->isChecked());
    EXPECT_FALSE(page->areaPane()->findChild<QPushButton*>(u"machineStatusArea:T1xFa02"_qs)->isChecked());
    EXPECT_TRUE(button("machine-status-edit-layout-button")->isEnabled());
    EXPECT_FALSE(button("machine-status-event-button")->isEnabled());
    EXPECT_FALSE(button("machine-status-tag-reconciliation-button")->isVisible());
    EXPECT_EQ(page->toolbar()->zoomInput()->text(), u"100"_qs);

    // Selecting a machine through its block enables the event button.
    const MachineVo first = s.machines().items().front();
    page->controller()->selectMachine(first.id);
    EXPECT_TRUE(button("machine-status-event-button")->isEnabled());
    EXPECT_EQ(page->machineBlock().inputs().selectedMachineId, first.id);

    // A query greys the other blocks and lights the matches.
    page->toolbar()->queryInput()->setText(u"T1xMa0"_qs);
    EXPECT_EQ(s.globalQuery(), u"T1xMa0"_qs);
    page->setCanvasScale(0.5);
    EXPECT_EQ(page->toolbar()->zoomInput()->text(), u"50"_qs);
    page->toolbar()->queryInput()->clear();
    page->canvas()->fitToView();
    EXPECT_EQ(page->toolbar()->zoomInput()->text(), machineStatusZoomText(page->canvasScale()));
    save(*page, u"machine_status_page_production.png"_qs);

    // Edit face: no zoom input or full-screen button; canvas settings follow the layout.
    button("machine-status-edit-layout-button")->click();
    EXPECT_TRUE(page->controller()->state().isEditing());
    EXPECT_FALSE(page->toolbar()->zoomInput()->isVisible());
    EXPECT_FALSE(button("machine-status-fullscreen-button")->isVisible());
    EXPECT_TRUE(button("machine-status-save-layout-button")->isVisible());
    EXPECT_EQ(page->toolbar()->canvasWidthInput()->value(), s.areaLayout().canvasWidth);
    save(*page, u"machine_status_page_edit.png"_qs);
}

TEST_F(MachineStatusPageTest, AreaSwitchIsRefusedWhileEditingAndIgnoredForTheCurrentArea) {
    open();
    server.clearRequests();
    startDetached(page->selectArea(areas[1]));  // the current one
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 0);
    page->controller()->enterEditMode();
    startDetached(page->selectArea(areas[0]));
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_EQ(page->controller()->state().currentFactoryArea()->id, u"T1xFa01"_qs);
    page->controller()->exitEditMode();
    startDetached(page->selectArea(areas[0]));
    waitUntil([&] { return page->controller()->state().currentFactoryArea()->id == u"T1xFa02"_qs; });
}

TEST_F(MachineStatusPageTest, ForegroundActionRunsOnceUnderAPauseAndTheOverlay) {
    open();
    auto gate = std::make_shared<QPromise<QVariant>>();
    gate->start();
    auto action = [gate]() -> QCoro::Task<QVariant> {
        QFuture<QVariant> f = gate->future();
        co_return co_await std::move(f);
    };
    std::optional<std::optional<QVariant>> first, second;
    auto run = [](MachineStatusPage* p, std::function<QCoro::Task<QVariant>()> a,
                  std::optional<std::optional<QVariant>>* out) -> QCoro::Task<> {
        *out = co_await p->runWithForegroundActionLoading(std::move(a), u"正在出料..."_qs);
    };
    startDetached(run(page.get(), action, &first));
    waitUntil([&] { return page->foregroundActionLoading(); });
    EXPECT_TRUE(page->findChild<QWidget*>(u"machineStatusForegroundOverlay"_qs)->isVisible());
    EXPECT_TRUE(page->controller()->hasForegroundRefreshBlocker());
    save(*page, u"machine_status_page_foreground.png"_qs);
    startDetached(run(page.get(), action, &second));
    waitUntil([&] { return second.has_value(); });
    EXPECT_FALSE(second->has_value());  // the second did not run

    gate->addResult(QVariant(7));
    gate->finish();
    waitUntil([&] { return first.has_value(); });
    EXPECT_EQ(first->value().toInt(), 7);
    EXPECT_FALSE(page->foregroundActionLoading());
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
    EXPECT_FALSE(page->findChild<QWidget*>(u"machineStatusForegroundOverlay"_qs)->isVisible());
}

TEST_F(MachineStatusPageTest, CapturedRequestsDieWithTheGenerationTheAreaOrThePage) {
    open();
    const std::function<bool()> held = page->captureFactoryRequest();
    EXPECT_TRUE(held());
    rightsChanged();  // any update of the user's details raises the generation
    EXPECT_FALSE(held());
    const std::function<bool()> again = page->captureFactoryRequest();
    EXPECT_TRUE(again());
    // Leaving the branch stops live updates and voids the request.
    activeRoot = false;
    page->syncFactoryStatusSseWithNavigation();
    EXPECT_FALSE(page->factoryStatusSseActive());
    EXPECT_FALSE(again());
    activeRoot = true;
    page->syncFactoryStatusSseWithNavigation();
    EXPECT_TRUE(page->factoryStatusSseActive());

    const std::function<bool()> beforeSwitch = page->captureFactoryRequest();
    startDetached(page->selectArea(areas[0]));
    waitUntil([&] { return page->controller()->state().currentFactoryArea()->id == u"T1xFa02"_qs; });
    EXPECT_FALSE(beforeSwitch());
    const std::function<bool()> last = page->captureFactoryRequest();
    page.reset();
    EXPECT_FALSE(last());
}

TEST_F(MachineStatusPageTest, WithoutAreasThePaneAndCanvasSayNoAreaAndEscapeClearsTheSelection) {
    areas.clear();
    page = std::make_unique<MachineStatusPage>(environment());
    page->resize(1000, 600);
    page->show();
    processEventsFor(std::chrono::milliseconds(50));
    auto* paneText = page->areaPane()->findChild<QLabel*>(u"machineStatusNoAreaText"_qs);
    ASSERT_TRUE(paneText);
    EXPECT_EQ(paneText->text(), u"暂无厂区"_qs);
    auto* notice = page->findChild<QLabel*>(u"machineStatusCanvasNotice"_qs);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), u"暂无厂区"_qs);
    page.reset();

    areas = {[] {
        FactoryAreaVo a;
        a.id = u"T1xFa01"_qs;
        return a;
    }()};
    open();
    EXPECT_FALSE(page->findChild<QLabel*>(u"machineStatusCanvasNotice"_qs)->isVisible());
    page->controller()->selectMachine(page->controller()->state().machines().items().front().id);
    ASSERT_TRUE(page->controller()->state().selectedMachineId());
    QTest::keyClick(page.get(), Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(page->controller()->state().selectedMachineId());
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_FALSE(page->controller()->state().selectedMachineId());
}

TEST_F(MachineStatusPageTest, RefreshAsksBeforeDroppingLayoutEditsAndEndsItsPauseWhenTheDialogFails) {
    open();
    server.clearRequests();
    awaitTask(page->refreshBoard());  // clean: straight to the board
    EXPECT_EQ(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 1);

    page->controller()->enterEditMode();
    page->controller()->moveMachine(page->controller()->state().machines().items().front().id.value(),
                                    QPointF(0, 40));
    ASSERT_TRUE(page->controller()->state().isLayoutDirty());
    server.clearRequests();
    // No navigator to open the confirmation on: the failure passes, nothing is dropped and
    // the refresh pause the dialog took is over.
    EXPECT_ANY_THROW(awaitTask(page->refreshBoard()));
    EXPECT_EQ(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 0);
    EXPECT_TRUE(page->controller()->state().isLayoutDirty());
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
}

TEST_F(MachineStatusPageTest, ZoomEntryCommitsOnFocusLossAndRestoresBadText) {
    open();
    QLineEdit* zoom = page->toolbar()->zoomInput();
    zoom->setText(u"150"_qs);
    page->toolbar()->commitZoom();
    EXPECT_DOUBLE_EQ(page->canvasScale(), 1.5);
    EXPECT_EQ(zoom->text(), u"150"_qs);
    zoom->setText(u"0"_qs);
    page->toolbar()->commitZoom();
    EXPECT_EQ(zoom->text(), u"150"_qs);
    zoom->setText(u"500"_qs);
    page->toolbar()->commitZoom();
    EXPECT_DOUBLE_EQ(page->canvasScale(), 3.0);
    EXPECT_EQ(zoom->text(), u"300"_qs);
}

TEST_F(MachineStatusPageTest, TheShelfLayerFollowsTheStoredChoiceAndAsksBeforeDroppingEdits) {
    storedShelfLayer = false;
    open();
    EXPECT_FALSE(page->controller()->state().showShelfLayer());
    EXPECT_EQ(
        server.lastRequest(u"biz/machine-status/r/board.ajax"_qs)->json()[u"includeShelves"_qs].toBool(),
        false);
    server.clearRequests();
    awaitTask(page->toggleShelfLayer());
    EXPECT_EQ(storedShelfLayer, true);
    EXPECT_TRUE(page->controller()->state().showShelfLayer());
    EXPECT_FALSE(page->controller()->state().shelves().isEmpty());

    // With unsaved edits the toggle asks first; without a navigator to ask on nothing changes.
    page->controller()->enterEditMode();
    page->controller()->moveMachine(page->controller()->state().machines().items().front().id.value(),
                                    QPointF(0, 40));
    server.clearRequests();
    EXPECT_ANY_THROW(awaitTask(page->toggleShelfLayer()));
    EXPECT_EQ(storedShelfLayer, true);
    EXPECT_TRUE(page->controller()->state().showShelfLayer());
    EXPECT_TRUE(page->controller()->state().isLayoutDirty());
    EXPECT_EQ(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 0);

    // Unstored: shown.
    storedShelfLayer.reset();
    page = std::make_unique<MachineStatusPage>(environment());
    EXPECT_TRUE(page->controller()->state().showShelfLayer());
}

TEST_F(MachineStatusPageTest, ACompletedReconciliationShowsTheTrayWhichWorksOffGroups) {
    using namespace std::chrono_literals;
    rights.unite(QSet<QString>{u"biz_machine_status_tag_reconciliation_r"_qs,
                               u"biz_machine_status_tag_reconciliation_use"_qs,
                               u"biz_machine_status_tag_reconciliation_w"_qs});
    open();
    MachineStatusController* c = page->controller();
    auto* tray = page->reconciliationTray();
    ASSERT_TRUE(tray);
    EXPECT_FALSE(tray->isVisible());
    startDetached(c->startTagReconciliation({u"T1xMg01"_qs}));
    const qint64 processed[] = {30, 60, 120};
    for (int poll = 0; poll < 3; ++poll) {
        ASSERT_TRUE(waitUntil([&] { return c->state().reconciliationTask().has_value(); }));
        clock.advance(800ms);
        ASSERT_TRUE(waitUntil([&] {
            return c->state().reconciliationTask()->processedGroups == processed[poll];
        })) << poll;
    }
    ASSERT_TRUE(waitUntil([&] { return tray->isVisible() && !c->state().isLoadingReconciliation(); }));
    EXPECT_TRUE(loadedDictionaries.contains(u"biz_tag_reconciliation_anomaly_type"_qs));
    EXPECT_EQ(tray->inputs().groups.size(), c->state().reconciliationGroups().size());
    EXPECT_TRUE(tray->inputs().canWrite);

    // The ignored filter from the tray: the controller loads it and the tray follows.
    auto* ignored = tray->findChild<QPushButton*>(u"tag-reconciliation-filter-ignored"_qs);
    ASSERT_TRUE(ignored);
    ignored->click();
    ASSERT_TRUE(waitUntil([&] {
        return c->state().activeReconciliationFilter() == TagReconciliationFilter::ignored &&
               !c->state().isLoadingReconciliation();
    }));
    processEventsFor(20ms);
    auto* empty = tray->findChild<QLabel*>(u"tag-reconciliation-empty-text"_qs);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), u"暂无已忽略异常组"_qs);

    // An uncovered group of the other area: selected, the banner offers the switch.
    tray->findChild<QPushButton*>(u"tag-reconciliation-filter-uncovered"_qs)->click();
    ASSERT_TRUE(waitUntil([&] {
        return c->state().activeReconciliationFilter() == TagReconciliationFilter::uncovered &&
               !c->state().isLoadingReconciliation() && !c->state().reconciliationGroups().isEmpty();
    }));
    std::optional<TagReconciliationGroup> elsewhere;
    for (const TagReconciliationGroup& g : c->state().reconciliationGroups()) {
        if (!elsewhere && !g.locations.empty() && g.locations[0].factoryAreaId == u"T1xFa02")
            elsewhere = g;
    }
    ASSERT_TRUE(elsewhere);
    c->selectTagReconciliationGroup(elsewhere->key());
    processEventsFor(20ms);
    auto* banner = tray->findChild<QLabel*>(u"tag-reconciliation-selection-text"_qs);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->text().startsWith(u"当前厂区没有该异常标签，目标位置：装配区（"_qs))
        << banner->text().toStdString();
    EXPECT_TRUE(tray->findChild<QPushButton*>(u"tag-reconciliation-switch-factory-T1xFa02"_qs));
    save(*page, u"machine_status_page_reconciliation.png"_qs);

    // Ignoring from the card moves the group to the ignored count.
    auto* card = tray->findChild<QWidget*>(u"tag-reconciliation-group-"_qs + elsewhere->key());
    ASSERT_TRUE(card);
    card->findChild<QPushButton*>(u"tag-reconciliation-toggle-ignored"_qs)->click();
    ASSERT_TRUE(waitUntil([&] { return !c->hasPendingTagReconciliationGroupMutation(); }));
    EXPECT_TRUE(
        tray->findChild<QPushButton*>(u"tag-reconciliation-filter-ignored"_qs)->text().endsWith(u"（1）"));
}
