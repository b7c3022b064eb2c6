// The board toolbar's shelf commands open the master-data shelf dialog over the page and a save
// reloads the board keeping unsaved layout edits.
#include "app/pages/desktop/machine_status/machine_status_page_fixture.h"
#include "components/desktop/basic/local/equipment_dialogs.h"
#include "components/desktop/common/simple_inputs.h"
#include "live_data_fakes.h"
#include "pages/desktop/machine_status/views/desktop_machine_board_toolbar.h"
#include "state/bloc_provider.h"
#include "state/local_bloc.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoroFuture>

namespace {

class MachineStatusPageShelfDialogTest : public MachineStatusPageFixture {
protected:
    void SetUp() override {
        MachineStatusPageFixture::SetUp();
        rights.insert(u"biz_machine_status_layout_w"_qs);
        // The shelf dialog's pickers read the app's dictionaries.
        server.route(u"application/g/update_tenant_list.ajax"_qs, [](const RecordedRequest&) {
            return FakeReply::json(JsonValue(JsonObject{{u"id"_qs, JsonValue(u"u-1"_qs)},
                                                        {u"name"_qs, JsonValue(u"张三"_qs)},
                                                        {u"resources"_qs, JsonValue(JsonArray())},
                                                        {u"tenantList"_qs, JsonValue(JsonArray())}}));
        });
        BlocProvider::Options options;
        options.liveData = &liveData;
        provider = std::make_unique<BlocProvider>(std::move(options));
        awaitTask([](QFuture<void> init) -> QCoro::Task<> { co_await init; }(provider->initializationFuture()));
        for (const FactoryAreaVo& area : areas) {
            auto record = std::make_shared<FactoryAreaVo>(area);
            record->sts = u"Y"_qs;
            provider->local(u"factoryArea"_qs)->add(record);
        }
    }
    void TearDown() override {
        window.reset();
        processEventsFor(std::chrono::milliseconds(50));
        provider.reset();
        MachineStatusPageFixture::TearDown();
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
    const ShelfVo* boardShelf(const QString& id) {
        for (const ShelfVo& shelf : page->controller()->state().shelves().items())
            if (shelf.id == id)
                return &shelf;
        return nullptr;
    }
    double machineY(const QString& id) {
        for (const MachineVo& m : page->controller()->state().machines().items())
            if (m.id == id)
                return m.layoutY.value_or(-1);
        return -1;
    }
    static void typeInto(QWidget* root, const QString& objectName, const QString& text) {
        auto* input = root->findChild<TextInput*>(objectName);
        ASSERT_TRUE(input) << objectName.toStdString();
        input->lineEdit()->selectAll();
        input->lineEdit()->insert(text);
    }

    FakeLiveDataFactory liveData;
    std::unique_ptr<BlocProvider> provider;
};

}  // namespace

TEST_F(MachineStatusPageShelfDialogTest, AddOpensTheShelfDialogInTheAreaAndASaveReloadsKeepingEdits) {
    open();
    page->controller()->enterEditMode();
    const QString moved = page->controller()->state().machines().items().front().id.value();
    page->controller()->moveMachine(moved, QPointF(0, 40));
    const double movedY = machineY(moved);
    ASSERT_TRUE(page->controller()->state().isLayoutDirty());
    server.clearRequests();

    trigger(u"shelf-command-add"_qs);
    auto* dialog = waitForDialog<AddShelfDialog>(u"addShelfDialog"_qs);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(page->controller()->hasForegroundRefreshBlocker());
    EXPECT_FALSE(dialog->editing());
    EXPECT_EQ(dialog->working().value(u"factoryAreaId"_qs).toString(), u"T1xFa01"_qs);
    typeInto(dialog, u"masterDataField-name"_qs, u"暂存9"_qs);
    // The dialog host shows it whole: its set minimum width is not cut off.
    ASSERT_TRUE(waitUntil([&] { return dialog->parentWidget()->width() >= dialog->minimumWidth(); }))
        << dialog->parentWidget()->width();
    save(*window, u"machine_page_shelf_add.png"_qs);

    dialog->saveButton()->click();
    // The reload brings the new shelf.
    ASSERT_TRUE(waitUntil([&] {
        const auto& shelves = page->controller()->state().shelves().items();
        return std::any_of(shelves.begin(), shelves.end(), [](const ShelfVo& s) { return s.name == u"暂存9"_qs; });
    }));
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
    EXPECT_EQ(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 1);
    const JsonValue body = server.lastRequest(u"basic/shelf/w/insert.do"_qs)->json();
    EXPECT_EQ(body[u"factoryAreaId"_qs].toString(), u"T1xFa01"_qs);
    EXPECT_EQ(body[u"name"_qs].toString(), u"暂存9"_qs);
    // The unsaved move and edit mode survived the reload.
    EXPECT_TRUE(page->controller()->state().isEditing());
    EXPECT_TRUE(page->controller()->state().isLayoutDirty());
    EXPECT_EQ(machineY(moved), movedY);
    EXPECT_FALSE(toasts.contains(u"库位已保存，但不属于当前厂区，未摆放到当前布局"_qs));
}

TEST_F(MachineStatusPageShelfDialogTest, EditOpensTheSelectedShelfSendsItsSavedPlaceAndWarnsForAnotherArea) {
    open();
    page->controller()->enterEditMode();
    auto* edit = page->toolbar()->findChild<QAction*>(u"shelf-command-edit"_qs);
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isEnabled());
    trigger(u"shelf-command-edit"_qs);
    EXPECT_FALSE(dialog<AddShelfDialog>(u"addShelfDialog"_qs));

    const QString id = u"T1xSh90"_qs;
    ASSERT_TRUE(boardShelf(id));
    const double savedX = boardShelf(id)->layoutX.value_or(-1);
    page->controller()->selectShelf(id);
    page->controller()->moveStandaloneShelf(id, QPointF(40, 0));  // not saved
    QCoreApplication::processEvents();
    ASSERT_TRUE(edit->isEnabled());
    server.clearRequests();
    trigger(u"shelf-command-edit"_qs);
    auto* dialog = waitForDialog<AddShelfDialog>(u"addShelfDialog"_qs);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return !dialog->loading(); }));
    EXPECT_TRUE(dialog->editing());
    EXPECT_EQ(server.lastRequest(u"basic/shelf/r/load.ajax"_qs)->queryValue(u"id"_qs), id);
    EXPECT_EQ(dialog->working().value(u"name"_qs).toString(), u"暂存1"_qs);
    save(*window, u"machine_page_shelf_edit.png"_qs);

    // This server stores the shelf under the other area: the page says it left this board.
    typeInto(dialog, u"masterDataField-name"_qs, u"暂存一"_qs);
    server.route(u"basic/shelf/w/update.do"_qs, [](const RecordedRequest& r) {
        JsonObject stored = r.json().toObject();
        stored.insert(u"factoryAreaId"_qs, JsonValue(u"T1xFa02"_qs));
        return FakeReply::success(JsonValue(stored), u"保存成功"_qs);
    });
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        return toasts.contains(u"库位已保存，但不属于当前厂区，未摆放到当前布局"_qs);
    }));
    const JsonValue body = server.lastRequest(u"basic/shelf/w/update.do"_qs)->json();
    EXPECT_EQ(body[u"id"_qs].toString(), id);
    EXPECT_EQ(body[u"name"_qs].toString(), u"暂存一"_qs);
    // The last saved position, not the unsaved move.
    EXPECT_EQ(body[u"layoutX"_qs].toNumber().toDouble(), savedX);
    EXPECT_GE(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 1);
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
}

TEST_F(MachineStatusPageShelfDialogTest, WithoutTheLayoutRightOrWhenCancelledNothingIsSaved) {
    open();
    rights.remove(u"biz_machine_status_layout_w"_qs);
    awaitTask(page->showShelfDialog(std::nullopt));
    EXPECT_EQ(toasts, QStringList{u"暂无库位布局编辑权限"_qs});
    rights.insert(u"biz_machine_status_layout_w"_qs);

    server.clearRequests();
    bool done = false;
    auto run = [](MachineStatusPage* p, bool* out) -> QCoro::Task<> {
        co_await p->showShelfDialog(std::nullopt);
        *out = true;
    };
    startDetached(run(page, &done));
    auto* dialog = waitForDialog<AddShelfDialog>(u"addShelfDialog"_qs);
    ASSERT_TRUE(dialog);
    dialog->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(server.requestCount(u"basic/shelf/w/insert.do"_qs), 0);
    EXPECT_EQ(server.requestCount(u"biz/machine-status/r/board.ajax"_qs), 0);
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
}
