// The page's shelf-lot handlers over the demo board, with the page inside a navigator so its
// dialogs really open: the shelf detail, reset, quantity, shelf moves, drag and drop from the
// unassigned-tag strip, and the one-foreground-action guard.
#include "app/pages/desktop/machine_status/machine_status_page_fixture.h"

#include "components/desktop/common/adaptive_confirm_dialog.h"
#include "model/biz/item_vo.h"
#include "utils/linked_hash_map.h"

namespace {

using namespace std::chrono_literals;

class MachineStatusPageShelfLotsTest : public MachineStatusPageFixture {};

}  // namespace

TEST_F(MachineStatusPageShelfLotsTest, ShelfDetailOpensOnlyForBoardShelvesAndALotRunsAfterItClosed) {
    open();
    MachineStatusController* c = page->controller();
    awaitTask(page->showShelfDetailById(u"T1xShNope"_qs));
    EXPECT_FALSE(c->state().selectedShelfId());
    EXPECT_FALSE(dialog<QWidget>(u"machineStatusShelfDetailDialog"_qs));

    startDetached(page->showShelfDetailById(u"T1xSh92"_qs));
    auto* detail = waitForDialog<DesktopShelfDetailDialog>(u"machineStatusShelfDetailDialog"_qs);
    ASSERT_TRUE(detail);
    EXPECT_EQ(c->state().selectedShelfId(), u"T1xSh92"_qs);
    EXPECT_TRUE(c->hasForegroundRefreshBlocker());
    EXPECT_EQ(detail->flyout()->lots().size(), 20u);
    save(*window, u"machine_status_shelf_detail_dialog.png"_qs);

    // A lot chosen in the detail runs on copies once the detail has closed.
    std::vector<BizTagVo> ran;
    bool detailOpenWhenRun = true;
    const std::vector<BizTagVo> lot = detail->flyout()->lots().front().tags;
    startDetached(page->closeShelfDetailAndRun(
        detail,
        [&](const std::vector<BizTagVo>& tags) {
            ran = tags;
            detailOpenWhenRun = navigator->hasPopup();
        },
        lot));
    ASSERT_TRUE(waitUntil([&] { return !ran.empty(); }));
    EXPECT_FALSE(detailOpenWhenRun);
    EXPECT_EQ(ran.front().id, lot.front().id);
    EXPECT_EQ(c->state().selectedShelfId(), u"T1xSh92"_qs) << "closing keeps the selection";
    ASSERT_TRUE(waitUntil([&] { return !c->hasForegroundRefreshBlocker(); }));

    // An area switch while the detail closes drops the action.
    startDetached(page->showShelfDetailById(u"T1xSh92"_qs));
    detail = waitForDialog<DesktopShelfDetailDialog>(u"machineStatusShelfDetailDialog"_qs);
    ASSERT_TRUE(detail);
    bool ranAgain = false;
    startDetached(page->closeShelfDetailAndRun(
        detail, [&](const std::vector<BizTagVo>&) { ranAgain = true; }, lot));
    startDetached(page->selectArea(areas[1]));
    ASSERT_TRUE(waitUntil([&] { return c->state().currentFactoryArea()->id == u"T1xFa02"_qs; }));
    processEventsFor(50ms);
    EXPECT_FALSE(ranAgain);
}

TEST_F(MachineStatusPageShelfLotsTest, ResetAsksForTheDistinctTagsAndRefreshesTheirShelves) {
    open();
    awaitTask(page->resetShelfLotTags({shelfLotsTag(u""_qs), shelfLotsTag(u"  "_qs)}));
    EXPECT_EQ(toasts, QStringList{u"标签无效，无法重置"_qs});
    EXPECT_FALSE(dialog<AdaptiveConfirmPostDialog>({}));

    struct Case {
        bool fails;
        int resets;
        const char* toast;
    };
    for (const Case& k : {Case{false, 2, "标签已批量重置"}, Case{true, 1, nullptr}}) {
        *resetFails = k.fails;
        toasts.clear();
        server.clearRequests();
        const std::vector<BizTagVo> tags{shelfLotsTag(u"T1xTg0001"_qs, u"T1xSh90"_qs),
                                         shelfLotsTag(u" T1xTg0001 "_qs, u"T1xSh90"_qs),
                                         shelfLotsTag(u"T1xTg0002"_qs, u"T1xSh91"_qs)};
        bool done = false;
        auto run = [](MachineStatusPage* p, std::vector<BizTagVo> t, bool* out) -> QCoro::Task<> {
            co_await p->resetShelfLotTags(std::move(t));
            *out = true;
        };
        startDetached(run(page, tags, &done));
        AdaptiveConfirmPostDialog* confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (confirm = dialog<AdaptiveConfirmPostDialog>({})) != nullptr; }));
        EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker()) << "the confirmation takes no pause";
        auto* text = confirm->findChild<QLabel*>(u"machineStatusResetTagsText"_qs);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), u"重置后将清空该批 2 张标签关联的业务信息，确定继续吗？"_qs);
        if (!k.fails)
            save(*window, u"machine_status_reset_tags.png"_qs);
        confirm->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return done; })) << k.fails;
        EXPECT_EQ(server.requestCount(u"biz/tag/w/reset.do"_qs), k.resets);
        // The shelves the tags lie on are read again either way.
        ASSERT_GE(server.requestCount(u"biz/machine-status/r/shelf_snapshots.ajax"_qs), 1) << k.fails;
        const QString asked = sent(u"biz/machine-status/r/shelf_snapshots.ajax"_qs);
        EXPECT_TRUE(asked.contains(u"T1xSh90"_qs) && asked.contains(u"T1xSh91"_qs)) << asked.toStdString();
        EXPECT_EQ(toasts.contains(u"标签已批量重置"_qs), k.toast != nullptr);
        processEventsFor(20ms);
    }
}

TEST_F(MachineStatusPageShelfLotsTest, QuantityChangeChoosesATagSendsExpectedValuesAndEndsItsPause) {
    open();
    MachineStatusController* c = page->controller();
    BizTagVo incomplete = shelfLotsTag(u"T1xTg0003"_qs);
    incomplete.realAmount.reset();
    awaitTask(page->showChangeTagQuantityDialog(incomplete));
    awaitTask(page->chooseAndChangeTagQuantity({shelfLotsTag(u""_qs)}));
    EXPECT_EQ(toasts, (QStringList{u"标签数量信息不完整，请刷新后重试"_qs, u"标签无效，无法更改数量"_qs}));

    // Two tags: the chooser first; the second is picked.
    BizTagVo second = shelfLotsTag(u"T1xTg0004"_qs, u"T1xSh90"_qs);
    second.tagNo = u"TN-4"_qs;
    second.number = Decimal::parse(u"7"_qs);
    bool done = false;
    auto run = [](MachineStatusPage* p, std::vector<BizTagVo> t, bool* out) -> QCoro::Task<> {
        co_await p->chooseAndChangeTagQuantity(std::move(t));
        *out = true;
    };
    toasts.clear();
    startDetached(run(page, {shelfLotsTag(u"T1xTg0003"_qs), second}, &done));
    auto* chooser = waitForDialog<DesktopTagQuantityChooser>(u"machineStatusTagQuantityChooser"_qs);
    ASSERT_TRUE(chooser);
    auto* pick = chooser->findChild<QPushButton*>(u"machineStatusTagQuantityChoice1"_qs);
    ASSERT_TRUE(pick);
    EXPECT_TRUE(pick->findChild<QLabel*>()->text() == u"TN-4"_qs);
    save(*window, u"machine_status_quantity_chooser.png"_qs);
    pick->click();
    auto* change = waitForDialog<DesktopChangeTagQuantityDialog>(u"desktopChangeTagQuantityDialog"_qs);
    ASSERT_TRUE(change);
    EXPECT_TRUE(c->hasForegroundRefreshBlocker());
    change->numberInput()->setText(u"-1"_qs);
    EXPECT_FALSE(change->confirmButton()->isEnabled());
    change->numberInput()->setText(u"0"_qs);  // zero is a quantity too
    change->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const JsonValue body = server.lastRequest(u"biz/tag/w/update_quantity.do"_qs)->json();
    EXPECT_EQ(body[u"tagId"_qs].toString(), u"T1xTg0004"_qs);
    EXPECT_EQ(body[u"number"_qs].toString(), u"0"_qs);
    EXPECT_EQ(body[u"expectedNumber"_qs].toString(), u"7"_qs);
    EXPECT_EQ(body[u"expectedUnitId"_qs].toString(), u"T1xUn01"_qs);
    EXPECT_EQ(toasts, QStringList{u"标签数量已更新"_qs});
    // The tag's shelf was read again, which waits for the dialog's pause to be over.
    EXPECT_TRUE(sent(u"biz/machine-status/r/shelf_snapshots.ajax"_qs).contains(u"T1xSh90"_qs));
    EXPECT_FALSE(c->hasForegroundRefreshBlocker());

    // Cancelled: nothing is sent and the pause ends.
    server.clearRequests();
    done = false;
    auto single = [](MachineStatusPage* p, BizTagVo t, bool* out) -> QCoro::Task<> {
        co_await p->showChangeTagQuantityDialog(std::move(t));
        *out = true;
    };
    startDetached(single(page, second, &done));
    change = waitForDialog<DesktopChangeTagQuantityDialog>(u"desktopChangeTagQuantityDialog"_qs);
    ASSERT_TRUE(change);
    change->findChild<QPushButton*>(u"changeQuantityCancel"_qs)->click();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(server.requestCount(u"biz/tag/w/update_quantity.do"_qs), 0);
    EXPECT_FALSE(c->hasForegroundRefreshBlocker());
}

TEST_F(MachineStatusPageShelfLotsTest, ChangeShelfWithoutAChoiceSendsEveryTagWithAnEmptyShelf) {
    open();
    awaitTask(page->showChangeShelfDialog({shelfLotsTag(u" "_qs)}));
    EXPECT_EQ(toasts, QStringList{u"标签无效，无法更改库位"_qs});
    // Tags on no shelf: the dialog offers none, and confirming moves them nowhere.
    const std::vector<BizTagVo> tags{shelfLotsTag(u"T1xTgU1"_qs), shelfLotsTag(u"T1xTgU2"_qs)};
    bool done = false;
    auto run = [](MachineStatusPage* p, std::vector<BizTagVo> t, bool* out) -> QCoro::Task<> {
        co_await p->showChangeShelfDialog(std::move(t));
        *out = true;
    };
    startDetached(run(page, tags, &done));
    auto* change = waitForDialog<DesktopChangeShelfDialog>(u"desktopChangeShelfDialog"_qs);
    ASSERT_TRUE(change);
    EXPECT_TRUE(page->controller()->hasForegroundRefreshBlocker());
    change->submit();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const JsonValue body = server.lastRequest(u"biz/tag/w/update_shelf.do"_qs)->json();
    const JsonArray* shelfIds = body[u"shelfIds"_qs].asArray();
    ASSERT_TRUE(shelfIds);
    EXPECT_EQ(shelfIds->size(), body[u"tagIds"_qs].asArray()->size());
    for (const JsonValue& id : *shelfIds)
        EXPECT_EQ(id.toString(), QString());
    EXPECT_EQ(toasts.last(), u"标签库位已更新"_qs);
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
}

TEST_F(MachineStatusPageShelfLotsTest, AStripLotDroppedOnAShelfAsksFirstAndHoldsOnePauseWhileDragged) {
    open();
    MachineStatusController* c = page->controller();
    awaitTask(c->toggleUnassignedShelfTags());
    ASSERT_TRUE(waitUntil(
        [&] { return page->unassignedShelfTagStrip() && c->state().unassignedShelfTags().size() == 2; }));
    processEventsFor(20ms);
    DesktopUnassignedShelfTagStrip* strip = page->unassignedShelfTagStrip();
    ASSERT_TRUE(strip->isVisible());
    ASSERT_EQ(strip->cards().size(), 1);  // one lot of two tags
    save(*window, u"machine_status_unassigned_tag_strip.png"_qs);

    struct Case {
        bool confirm;
        int moves;
    };
    for (const Case& k : {Case{false, 0}, Case{true, 1}}) {
        server.clearRequests();
        bool pausedDuringDrag = false;
        bool canvasKnewPayload = false;
        strip->setDragRunner([&](QDrag& drag) {
            pausedDuringDrag = c->hasForegroundRefreshBlocker();
            canvasKnewPayload = page->canvas()->inputs().shelfTagDragPayload.has_value();
            // The pointer crosses the canvas and lets go over a shelf.
            const QPoint at = shelfPoint(u"T1xSh90"_qs);
            QDragEnterEvent enter(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page->canvas(), &enter);
            QDragMoveEvent move(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page->canvas(), &move);
            EXPECT_TRUE(move.isAccepted());
            QDropEvent drop(QPointF(at), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page->canvas(), &drop);
        });
        strip->startDrag(strip->cards().front(), QPoint(4, 4));
        EXPECT_TRUE(pausedDuringDrag);
        EXPECT_TRUE(canvasKnewPayload);
        EXPECT_FALSE(page->shelfTagDragPayload());
        QWidget* confirm = waitForDialog<QWidget>(u"machineStatusShelfTagMoveConfirm"_qs);
        ASSERT_TRUE(confirm);
        EXPECT_EQ(confirm->findChild<QLabel*>(u"machineStatusShelfTagMoveText"_qs)->text(),
                  u"确定将该批 2 张标签移动到库位“暂存1”吗？"_qs);
        if (k.confirm)
            save(*window, u"machine_status_shelf_tag_drop_confirm.png"_qs);
        auto* buttons = confirm->findChild<CommonDialogButton*>();
        ASSERT_TRUE(buttons);
        QPushButton* answer = k.confirm ? buttons->submitButton() : buttons->cancelButton();
        EXPECT_EQ(answer->text().trimmed(), k.confirm ? u"确定"_qs : u"取消"_qs);
        answer->click();
        processEventsFor(100ms);
        if (k.moves) {
            ASSERT_TRUE(waitUntil([&] { return server.requestCount(u"biz/tag/w/update_shelf.do"_qs) == 1; }));
        }
        EXPECT_EQ(server.requestCount(u"biz/tag/w/update_shelf.do"_qs), k.moves);
        ASSERT_TRUE(waitUntil([&] { return !c->hasForegroundRefreshBlocker(); })) << k.confirm;
        if (k.moves) {
            const JsonValue body = server.lastRequest(u"biz/tag/w/update_shelf.do"_qs)->json();
            EXPECT_EQ(JsonWriter::write(body[u"tagIds"_qs]), u"[\"T1xTgU1\",\"T1xTgU2\"]"_qs);
        }
        strip = page->unassignedShelfTagStrip();
        ASSERT_TRUE(strip);
    }
}

TEST_F(MachineStatusPageShelfLotsTest, ASecondLotActionWhileOneLoadsEndsSilently) {
    open();
    *pathRelease = false;
    const std::vector<BizTagVo> tags{shelfLotsTag(u"T1xTg0001"_qs)};
    bool firstDone = false;
    bool secondDone = false;
    auto stockOut = [](MachineStatusPage* p, std::vector<BizTagVo> t, bool* out) -> QCoro::Task<> {
        co_await p->openShelfLotStockOut(std::move(t));
        *out = true;
    };
    auto dispatch = [](MachineStatusPage* p, std::vector<BizTagVo> t, bool* out) -> QCoro::Task<> {
        co_await p->openShelfLotDispatchTask(std::move(t));
        *out = true;
    };
    startDetached(stockOut(page, tags, &firstDone));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(u"biz/stock/r/load_stock_path.ajax"_qs) == 1; }));
    EXPECT_TRUE(page->foregroundActionLoading());
    auto* text = page->findChild<QWidget*>(u"machineStatusForegroundOverlay"_qs)->findChild<QLabel*>();
    EXPECT_EQ(text->text(), u"正在加载出料数据…"_qs);
    startDetached(dispatch(page, tags, &secondDone));
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_TRUE(toasts.isEmpty());
    *pathRelease = true;
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(server.requestCount(u"biz/stock/r/load_stock_path.ajax"_qs), 1);
    EXPECT_EQ(toasts, QStringList{u"加载标签节点路径失败：节点路径不可用"_qs});
    EXPECT_FALSE(page->foregroundActionLoading());
    EXPECT_FALSE(page->controller()->hasForegroundRefreshBlocker());
}

TEST_F(MachineStatusPageShelfLotsTest, FloorPlanLotsAreNamedFromTheLocalDictionaries) {
    auto items = std::make_shared<LinkedHashMap<BasicLocalVoPtr>>();
    auto gear = std::make_shared<ItemVo>();
    gear->name = u"齿轮箱"_qs;
    items->insert(u"i-gearbox"_qs, gear);
    adjust = [items](MachineStatusPageEnvironment& env) { env.items = [items] { return items.get(); }; };
    open();
    const MachineFloorPlanTextLookup& texts = page->canvas()->textLookup();
    ASSERT_TRUE(texts.itemName && texts.unitName) << "the floor plan would show every lot as unknown";
    EXPECT_EQ(texts.itemName(u"i-gearbox"_qs), u"齿轮箱"_qs);
    EXPECT_EQ(texts.itemName(u"i-missing"_qs), QString());
    EXPECT_EQ(texts.unitName(u"u-pcs"_qs), u"件"_qs);
}
