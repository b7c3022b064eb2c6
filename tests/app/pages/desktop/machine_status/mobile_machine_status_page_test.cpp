// The mobile machine status page over the demo board: the shelf sheet and its action sheet,
// the change-shelf sheet, the reset, the one-action-at-a-time guard, and the form plans the
// desktop and mobile lot actions share.
#include "app/pages/desktop/machine_status/machine_status_page_fixture.h"

#include "components/common/machine_status/shelf_tag_move.h"
#include "components/mobile/common/my_modal_bottom_sheet.h"
#include "model/basic/local/shelf_vo.h"
#include "model/biz/stock_vo.h"
#include "pages/desktop/machine_status/mobile/mobile_change_shelf_sheet.h"
#include "pages/desktop/machine_status/mobile/mobile_machine_status_page.h"
#include "pages/desktop/machine_status/mobile/mobile_shelf_detail_sheet.h"
#include "pages/desktop/machine_status/shelf_lot_actions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// A shelf picker that offers two shelves and "none".
QWidget* mobilePageTestPicker(QWidget* parent, const std::optional<QString>&,
                              const std::optional<QString>& shelfId,
                              std::function<void(const std::optional<QString>&)> onChanged) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("testShelfPicker"));
    box->addItem(QStringLiteral("（无）"), QString());
    box->addItem(QStringLiteral("暂存1"), QStringLiteral("T1xSh90"));
    box->addItem(QStringLiteral("暂存2"), QStringLiteral("T1xSh91"));
    box->setCurrentIndex(std::max(0, box->findData(shelfId.value_or(QString()))));
    QObject::connect(box, &QComboBox::activated, box, [box, onChanged](int index) {
        const QString id = box->itemData(index).toString();
        onChanged(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    return box;
}

class MobileMachineStatusPageTest : public MachineStatusPageFixture {
protected:
    MobileMachineStatusPage& openMobile() {
        window = std::make_unique<QWidget>();
        window->resize(390, 844);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(window.get(), &navigatorKey);
        layout->addWidget(navigator);
        MachineStatusPageEnvironment env = environment();
        env.mobileShelfPicker = mobilePageTestPicker;
        env.buildDispatchTaskPage = [this](QWidget* parent, const ShelfLotFormRequest& request) {
            formRequests.push_back(request);
            return new QLabel(u"派工"_qs, parent);
        };
        navigator->push(new PageRoute(u"/mobile_machine_status"_qs, [this, env](QWidget* parent) {
            mobile = new MobileMachineStatusPage(env, parent);
            return mobile.data();
        }));
        window->show();
        waitUntil([&] {
            return mobile && mobile->controller()->state().currentFactoryArea() &&
                   !mobile->controller()->state().isLoading();
        });
        return *mobile;
    }
    // The topmost bottom sheet once it stands fully open.
    ModalBottomSheetRoute* openSheet() {
        ModalBottomSheetRoute* top = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            const auto routes = window->findChildren<ModalBottomSheetRoute*>();
            top = nullptr;
            for (ModalBottomSheetRoute* route : routes)
                if (!route->isPopped())
                    top = route;
            return top && top->progress() == 1.0;
        }));
        return top;
    }
    bool sheetsGone() {
        return waitUntil([&] { return window->findChildren<ModalBottomSheetRoute*>().isEmpty(); });
    }
    // The demo shelf with its twenty lots, as the board holds it.
    ShelfVo boardShelf(const QString& id) {
        for (const ShelfVo& shelf : mobile->controller()->state().shelves())
            if (shelf.id == id)
                return shelf;
        return {};
    }

    QPointer<MobileMachineStatusPage> mobile;
    std::vector<ShelfLotFormRequest> formRequests;
};

}  // namespace

TEST_F(MobileMachineStatusPageTest, TheSheetShowsTheLotsAndItsActionSheetClosesBeforeAnEntryActs) {
    openMobile();
    // A shelf the board does not hold still opens, empty.
    ModalBottomSheetRoute* route = mobile->showShelfDetailById(u"T1xShNope"_qs);
    EXPECT_FALSE(mobile->controller()->state().selectedShelfId());
    ASSERT_EQ(openSheet(), route);
    EXPECT_FALSE(mobile->controller()->hasForegroundRefreshBlocker()) << "the detail takes no pause";
    auto* empty = qobject_cast<MobileShelfDetailSheet*>(route->content());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->lots().empty());
    const auto metric = [](QWidget* sheet, const QString& name) {
        return sheet->findChild<QWidget*>(name)->findChild<QLabel*>(u"heroMetricValue"_qs)->text();
    };
    EXPECT_EQ(metric(empty, u"heroLotCount"_qs), u"0"_qs);
    EXPECT_EQ(metric(empty, u"heroTagCount"_qs), u"0"_qs);
    EXPECT_EQ(empty->findChild<QLabel*>(u"sectionLotCount"_qs)->text(), u"0 批"_qs);
    EXPECT_EQ(empty->findChild<QLabel*>(u"shelfTitle"_qs)->toolTip(), u"T1xShNope"_qs);
    EXPECT_TRUE(empty->findChild<QWidget*>(u"mobileEmptyTagState"_qs));
    save(*window, u"mobile_machine_status_empty_shelf_sheet.png"_qs);
    route->pop();
    ASSERT_TRUE(sheetsGone());

    // The demo shelf: lots one below the other, the first marked, tag lines only for lots of several.
    route = mobile->showShelfDetailById(u"T1xSh92"_qs);
    EXPECT_EQ(mobile->controller()->state().selectedShelfId(), u"T1xSh92"_qs);
    ASSERT_EQ(openSheet(), route);
    auto* sheet = qobject_cast<MobileShelfDetailSheet*>(route->content());
    ASSERT_TRUE(sheet);
    const QList<MobileShelfTagLotDetailCard*> cards = sheet->cards();
    ASSERT_EQ(cards.size(), qsizetype(sheet->lots().size()));
    ASSERT_GE(cards.size(), 2);
    EXPECT_EQ(cards[0]->accentColor(), QColor(0x2D, 0x7F, 0x83));
    EXPECT_NE(cards[1]->accentColor(), cards[0]->accentColor());
    for (MobileShelfTagLotDetailCard* card : cards) {
        EXPECT_FALSE(card->matched()) << "nothing is searched";
        EXPECT_EQ(card->borderWidth(), 1.0);
        EXPECT_EQ(card->findChildren<QWidget*>(u"tagLine"_qs).size(),
                  card->lot().tagCount() > 1 ? card->lot().tagCount() : 0);
        EXPECT_FALSE(card->findChild<QWidget*>(u"tagDetailHeader"_qs)) << "no heading on the phone";
    }
    save(*window, u"mobile_machine_status_shelf_sheet.png"_qs);

    // Pressing a card offers five entries and no quantity change.
    QTest::mouseClick(cards[0], Qt::LeftButton, {}, QPoint(30, 12));
    ModalBottomSheetRoute* actions = openSheet();
    ASSERT_TRUE(actions);
    ASSERT_NE(actions, route);
    QStringList entries;
    for (QPushButton* button : actions->content()->findChildren<QPushButton*>())
        entries << button->text();
    EXPECT_EQ(entries, (QStringList{u"查看节点图"_qs, u"出料"_qs, u"领料派工"_qs, u"更改库位"_qs,
                                    u"重置（清空）"_qs}));
    save(*window, u"mobile_machine_status_lot_actions.png"_qs);

    // "重置（清空）" closes both sheets before the reset asks.
    actions->content()->findChild<QPushButton*>(u"lotAction-重置（清空）"_qs)->click();
    EXPECT_TRUE(actions->isPopped());
    AdaptiveConfirmPostDialog* confirm = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (confirm = window->findChild<AdaptiveConfirmPostDialog*>()) != nullptr; }));
    EXPECT_TRUE(route->isPopped()) << "the detail closed before the action ran";
    const qint64 distinct = qint64(ShelfTagMove::uniqueTags(sheet->lots().front().tags).size());
    EXPECT_EQ(
        confirm->findChild<QLabel*>(u"machineStatusResetTagsText"_qs)->text(),
        u"重置后将清空该批 "_qs + QString::number(distinct) + u" 张标签关联的业务信息，确定继续吗？"_qs);
    server.clearRequests();
    confirm->confirmButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return server.requestCount(u"biz/machine-status/r/shelf_snapshots.ajax"_qs) > 0; }));
    EXPECT_EQ(server.requestCount(u"biz/tag/w/reset.do"_qs), distinct);
    EXPECT_TRUE(sent(u"biz/machine-status/r/shelf_snapshots.ajax"_qs).contains(u"T1xSh92"_qs));
}

TEST_F(MobileMachineStatusPageTest, TheChangeShelfSheetFillsTagsFromTheTotalAndHoldsOnePause) {
    openMobile();
    MachineStatusController* c = mobile->controller();
    awaitTask(mobile->showChangeShelfSheet({shelfLotsTag(u" "_qs)}));
    EXPECT_EQ(toasts, QStringList{u"标签无效，无法更改库位"_qs});

    // One tag: its number as subtitle and no per-tag switch.
    BizTagVo lone = shelfLotsTag(u"T1xTgL1"_qs, u"T1xSh90"_qs);
    bool done = false;
    auto run = [](MobileMachineStatusPage* p, std::vector<BizTagVo> t, bool* out) -> QCoro::Task<> {
        co_await p->showChangeShelfSheet(std::move(t));
        *out = true;
    };
    startDetached(run(mobile, {lone}, &done));
    ModalBottomSheetRoute* route = openSheet();
    ASSERT_TRUE(route);
    auto* single = qobject_cast<MobileChangeShelfSheet*>(route->content());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->findChild<QLabel*>(u"changeShelfSubtitle"_qs)->text(), u"T1xTgL1"_qs);
    EXPECT_FALSE(single->findChild<QCheckBox*>(u"perTagSwitch"_qs));
    EXPECT_EQ(single->totalShelfId(), u"T1xSh90"_qs) << "starts on the tag's shelf";
    EXPECT_TRUE(c->hasForegroundRefreshBlocker());
    route->pop();  // dismissed: nothing is sent, the pause ends
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(server.requestCount(u"biz/tag/w/update_shelf.do"_qs), 0);
    EXPECT_FALSE(c->hasForegroundRefreshBlocker());

    // Three tags, two of one id: per-tag after a total shelf starts every tag on it.
    struct Case {
        bool perTag;
        const char* shelfIds;
    };
    for (const Case& k : {Case{true, "[\"T1xSh91\",\"\"]"}, Case{false, "[\"\",\"\"]"}}) {
        server.clearRequests();
        toasts.clear();
        done = false;
        std::vector<BizTagVo> tags{shelfLotsTag(u"T1xTgA"_qs), shelfLotsTag(u" T1xTgA"_qs),
                                   shelfLotsTag(u"T1xTgB"_qs)};
        tags[0].tagNo = u"TN-A"_qs;
        startDetached(run(mobile, tags, &done));
        route = openSheet();
        ASSERT_TRUE(route);
        auto* sheet = qobject_cast<MobileChangeShelfSheet*>(route->content());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->findChild<QLabel*>(u"changeShelfSubtitle"_qs)->text(), u"共 2 张标签"_qs);
        EXPECT_EQ(route->perheight(), 0.46);
        if (k.perTag) {
            sheet->chooseTotalShelf(u" T1xSh90 "_qs);
            sheet->setPerTag(true);
            EXPECT_EQ(route->perheight(), 0.82);
            processEventsFor(20ms);
            const auto cards = sheet->findChildren<MobileTagShelfSelectCard*>();
            ASSERT_EQ(cards.size(), 2);
            for (MobileTagShelfSelectCard* card : cards)
                EXPECT_EQ(card->findChild<QComboBox*>()->currentData().toString(), u"T1xSh90"_qs);
            EXPECT_EQ(cards[0]->findChild<QLabel*>(u"tagNumber"_qs)->text(), u"TN-A"_qs);
            save(*window, u"mobile_machine_status_change_shelf_sheet.png"_qs);
            // Each tag its own shelf; the second none.
            sheet->chooseTagShelf(u"T1xTgA"_qs, u"T1xSh91"_qs);
            sheet->chooseTagShelf(u"T1xTgB"_qs, std::nullopt);
            // A new total shelf would overwrite them all; the switch stays as it is.
            EXPECT_EQ(sheet->shelfIdsByTagId().value(u"T1xTgA"_qs), u"T1xSh91"_qs);
        }
        sheet->findChild<QPushButton*>(u"changeShelfConfirm"_qs)->click();
        ASSERT_TRUE(waitUntil([&] { return done; })) << k.perTag;
        ASSERT_EQ(server.requestCount(u"biz/tag/w/update_shelf.do"_qs), 1) << k.perTag;
        const JsonValue body = server.lastRequest(u"biz/tag/w/update_shelf.do"_qs)->json();
        EXPECT_EQ(JsonWriter::write(body[u"tagIds"_qs]), u"[\"T1xTgA\",\"T1xTgB\"]"_qs);
        EXPECT_EQ(JsonWriter::write(body[u"shelfIds"_qs]), QString::fromUtf8(k.shelfIds)) << k.perTag;
        EXPECT_EQ(toasts, QStringList{u"标签库位已更新"_qs});
        EXPECT_FALSE(c->hasForegroundRefreshBlocker());
    }
}

TEST_F(MobileMachineStatusPageTest, ASecondLotActionWhileOneResolvesDoesNothing) {
    openMobile();
    *pathRelease = false;
    const std::vector<BizTagVo> tags{shelfLotsTag(u"T1xTg0001"_qs)};
    bool firstDone = false;
    bool secondDone = false;
    auto stockOut = [](MobileMachineStatusPage* p, std::vector<BizTagVo> t, bool* out) -> QCoro::Task<> {
        co_await p->openShelfLotStockOut(std::move(t));
        *out = true;
    };
    auto dispatch = [](MobileMachineStatusPage* p, std::vector<BizTagVo> t, bool* out) -> QCoro::Task<> {
        co_await p->openShelfLotDispatchTask(std::move(t));
        *out = true;
    };
    startDetached(stockOut(mobile, tags, &firstDone));
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(u"biz/stock/r/load_stock_path.ajax"_qs) == 1; }));
    EXPECT_TRUE(mobile->busy());
    EXPECT_EQ(mobile->busyText(), u"正在加载出料数据…"_qs);
    EXPECT_TRUE(mobile->controller()->hasForegroundRefreshBlocker());
    save(*window, u"mobile_machine_status_busy.png"_qs);
    startDetached(dispatch(mobile, tags, &secondDone));
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    EXPECT_TRUE(toasts.isEmpty());
    *pathRelease = true;
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    EXPECT_EQ(server.requestCount(u"biz/stock/r/load_stock_path.ajax"_qs), 1);
    EXPECT_EQ(toasts, QStringList{u"加载标签节点路径失败：节点路径不可用"_qs});
    EXPECT_FALSE(mobile->busy());
    EXPECT_EQ(mobile->busyText(), QString());
    EXPECT_FALSE(mobile->controller()->hasForegroundRefreshBlocker());
}

TEST(ShelfLotActionsTest, AResolvedLotGivesItsFormOrTheWarningThatStopsIt) {
    const auto stock = [] { return std::make_shared<StockVo>(); };
    const auto tag = [](const char* item, const char* status) {
        auto t = std::make_shared<BizTagVo>(shelfLotsTag(u"T1xTg1"_qs));
        t->belongItemId = item ? std::optional<QString>(QString::fromUtf8(item)) : std::nullopt;
        t->tagStatusType = QString::fromUtf8(status);
        return t;
    };
    struct Case {
        bool stockOut;
        bool source;
        bool target;
        const char* item;
        const char* status;
        QString warning;
        bool issueMaterial;
    };
    const Case cases[] = {
        {true, false, true, "T1xIt01", "STOCK", u"缺少出料所需的来源节点或目标节点"_qs, false},
        {true, true, false, "T1xIt01", "STOCK", u"缺少出料所需的来源节点或目标节点"_qs, false},
        {true, true, true, "", "STOCK", u"标签缺少产品信息，无法出料"_qs, false},
        {true, true, true, "T1xIt01", "STOCK", QString(), false},
        {false, false, false, "T1xIt01", "STOCK", u"缺少派工所需的目标节点"_qs, false},
        {false, false, true, "T1xIt01", "STOCK", QString(), true},
        {false, false, true, "T1xIt01", "PROCESSING", QString(), false},
    };
    for (const Case& k : cases) {
        ShelfTagLotResolvedAction resolved;
        resolved.tags = {tag(k.item, k.status)};
        if (k.source)
            resolved.option.sourceStock = stock();
        if (k.target)
            resolved.option.stock = stock();
        const ShelfLotFormPlan plan = ShelfLotActions::formPlan(resolved, k.stockOut);
        EXPECT_EQ(plan.warning, k.warning) << k.stockOut << k.source << k.target;
        ASSERT_EQ(plan.request.has_value(), k.warning.isEmpty());
        if (!plan.request)
            continue;
        EXPECT_EQ(plan.request->itemId, u"T1xIt01"_qs);
        EXPECT_EQ(plan.request->batchId, u"T1xBt001"_qs);
        EXPECT_EQ(plan.request->tags.size(), 1u);
        EXPECT_EQ(plan.request->issueMaterial, k.issueMaterial);
        EXPECT_EQ(plan.request->source != nullptr, k.stockOut);
    }
}
