// The board toolbar's shelf-group commands open the group dialog over the page and a save
// reloads the board keeping unsaved layout edits.
#include "app/pages/desktop/machine_status/machine_status_page_fixture.h"
#include "model/basic/local/managed_area_vo.h"
#include "pages/desktop/machine_status/views/desktop_machine_board_toolbar.h"
#include "pages/desktop/machine_status/views/desktop_shelf_layout_group_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>

namespace {

class MachineStatusPageShelfGroupsTest : public MachineStatusPageFixture {
protected:
    void SetUp() override {
        MachineStatusPageFixture::SetUp();
        rights.insert(u"biz_machine_status_layout_w"_qs);
        adjust = [](MachineStatusPageEnvironment& env) {
            env.managedAreas = [] {
                auto area = std::make_shared<ManagedAreaVo>();
                area->id = u"T1xMa01"_qs;
                area->name = u"成品仓"_qs;
                area->sts = u"Y"_qs;
                return std::vector<BasicLocalVoPtr>{area};
            };
        };
    }
    // Edit mode with one machine moved and not saved.
    QString editWithAnUnsavedMove() {
        page->controller()->enterEditMode();
        const QString id = page->controller()->state().machines().items().front().id.value();
        page->controller()->moveMachine(id, QPointF(0, 40));
        EXPECT_TRUE(page->controller()->state().isLayoutDirty());
        return id;
    }
    double machineY(const QString& id) {
        for (const MachineVo& m : page->controller()->state().machines().items())
            if (m.id == id)
                return m.layoutY.value_or(-1);
        return -1;
    }
    void trigger(const QString& key) {
        if (QAbstractButton* button = page->toolbar()->button(key)) {
            button->click();
            return;
        }
        auto* action = page->toolbar()->findChild<QAction*>(key);
        ASSERT_TRUE(action) << key.toStdString();
        action->trigger();
    }
    QStringList choiceIds(DesktopShelfLayoutGroupDialog* dialog, const QString& name) {
        QStringList ids;
        auto* box = dialog->findChild<QComboBox*>(name);
        for (int i = 0; box && i < box->count(); ++i)
            ids << box->itemData(i).toString();
        return ids;
    }
    qsizetype groupCount() { return page->controller()->state().shelfLayoutGroups().size(); }
};

}  // namespace

TEST_F(MachineStatusPageShelfGroupsTest, AddOpensTheDialogWithThePageListsAndASaveReloadsKeepingEdits) {
    open();
    const QString moved = editWithAnUnsavedMove();
    const double movedY = machineY(moved);
    const qsizetype before = groupCount();
    server.clearRequests();

    trigger(u"shelf-group-command-add"_qs);
    auto* dialog = waitForDialog<DesktopShelfLayoutGroupDialog>(u"desktopShelfLayoutGroupDialog"_qs);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(page->controller()->hasForegroundRefreshBlocker());
    EXPECT_EQ(dialog->form().factoryAreaId, u"T1xFa01"_qs);
    EXPECT_EQ(choiceIds(dialog, u"shelfGroupFactoryArea"_qs), (QStringList{u"T1xFa01"_qs, u"T1xFa02"_qs}));
    EXPECT_EQ(choiceIds(dialog, u"shelfGroupManagedArea"_qs), (QStringList{QString(), u"T1xMa01"_qs}));
    // The persisted standalone shelves of the area reach the preview: none is taken by "D".
    EXPECT_TRUE(dialog->preview().canSave(dialog->form()));
    save(*window, u"machine_page_shelf_group_add.png"_qs);

    dialog->buttons()->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(u"保存成功"_qs); }));
    ASSERT_TRUE(waitUntil([&] { return groupCount() == before + 1; }));
    const JsonValue body = server.lastRequest(u"basic/shelf/w/insert_group.do"_qs)->json();
    EXPECT_EQ(body[u"factoryAreaId"_qs].toString(), u"T1xFa01"_qs);
    // A new third group sits at the third default position.
    EXPECT_EQ(body[u"layoutX"_qs].toNumber().toDouble(), 96 + 2 * 456);
    EXPECT_EQ(body[u"layoutY"_qs].toNumber().toDouble(), 96);
    EXPECT_GE(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 1);
    // The reload kept the unsaved move and edit mode, and the pause is over.
    EXPECT_TRUE(page->controller()->state().isEditing());
    EXPECT_TRUE(page->controller()->state().isLayoutDirty());
    EXPECT_EQ(machineY(moved), movedY);
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
    EXPECT_FALSE(toasts.contains(u"库位组已保存，但不属于当前厂区，未显示在当前布局"_qs));
}

TEST_F(MachineStatusPageShelfGroupsTest, EditSendsThePersistedPositionAndWarnsWhenSavedToAnotherArea) {
    open();
    page->controller()->enterEditMode();
    // Without a selected group the item is disabled and opens nothing.
    auto* edit = page->toolbar()->findChild<QAction*>(u"shelf-group-command-edit"_qs);
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isEnabled());
    trigger(u"shelf-group-command-edit"_qs);
    EXPECT_FALSE(dialog<DesktopShelfLayoutGroupDialog>(u"desktopShelfLayoutGroupDialog"_qs));

    // The demo keeps groups in their area; this server takes the move to another one.
    server.route(u"basic/shelf/w/update_group.do"_qs, [](const RecordedRequest&) {
        return FakeReply::success(JsonValue(JsonObject{{u"id"_qs, JsonValue(u"T1xSg01"_qs)}}), u"保存成功"_qs);
    });
    page->controller()->selectShelfLayoutGroup(u"T1xSg01"_qs);
    page->controller()->moveShelfLayoutGroup(u"T1xSg01"_qs, QPointF(40, 40));  // not saved
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->isEnabled());
    server.clearRequests();
    trigger(u"shelf-group-command-edit"_qs);
    auto* dialog = waitForDialog<DesktopShelfLayoutGroupDialog>(u"desktopShelfLayoutGroupDialog"_qs);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->form().prefix, u"A"_qs);
    // Its own six shelves stay in their cells.
    EXPECT_TRUE(dialog->preview().canSave(dialog->form()));
    EXPECT_EQ(dialog->preview().kept(), 6);
    auto* area = dialog->findChild<QComboBox*>(u"shelfGroupFactoryArea"_qs);
    ASSERT_TRUE(area);
    area->setCurrentIndex(area->findData(u"T1xFa02"_qs));
    dialog->buttons()->submitButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return toasts.contains(u"库位组已保存，但不属于当前厂区，未显示在当前布局"_qs);
    }));
    const JsonValue body = server.lastRequest(u"basic/shelf/w/update_group.do"_qs)->json();
    EXPECT_EQ(body[u"id"_qs].toString(), u"T1xSg01"_qs);
    EXPECT_EQ(body[u"factoryAreaId"_qs].toString(), u"T1xFa02"_qs);
    // The last saved position, not the unsaved move.
    EXPECT_EQ(body[u"layoutX"_qs].toNumber().toDouble(), 1480);
    EXPECT_EQ(body[u"layoutY"_qs].toNumber().toDouble(), 80);
    EXPECT_GE(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 1);
    EXPECT_EQ(toasts.indexOf(u"保存成功"_qs), 0);
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
}

TEST_F(MachineStatusPageShelfGroupsTest, WithoutTheLayoutRightOrWhenCancelledNothingIsSaved) {
    open();
    rights.remove(u"biz_machine_status_layout_w"_qs);
    awaitTask(page->showShelfLayoutGroupDialog(std::nullopt));
    EXPECT_EQ(toasts, QStringList{u"暂无库位布局编辑权限"_qs});
    ShelfLayoutGroupVo blank;
    blank.id = u" "_qs;
    rights.insert(u"biz_machine_status_layout_w"_qs);
    awaitTask(page->showShelfLayoutGroupDialog(blank));
    EXPECT_EQ(toasts.last(), u"请先选择库位组"_qs);

    server.clearRequests();
    bool done = false;
    auto run = [](MachineStatusPage* p, bool* out) -> QCoro::Task<> {
        co_await p->showShelfLayoutGroupDialog(std::nullopt);
        *out = true;
    };
    startDetached(run(page, &done));
    auto* dialog = waitForDialog<DesktopShelfLayoutGroupDialog>(u"desktopShelfLayoutGroupDialog"_qs);
    ASSERT_TRUE(dialog);
    dialog->buttons()->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(server.requestCount(u"basic/shelf/w/insert_group.do"_qs), 0);
    EXPECT_EQ(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 0);
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
}
