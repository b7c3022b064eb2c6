#include "components/desktop/product/node_evo/canvas/node_evo_canvas_card.h"
#include <QCoroTask>
#include "components/desktop/common/lazy_tooltip.h"
#include "components/desktop/product/node/node_card_painter.h"
#include "components/desktop/product/node/node_card_style.h"
#include "components/desktop/product/node_evo/button/card_button_controls.h"
#include "components/desktop/product/node_evo/motion/node_evo_card_transitions.h"
#include "components/desktop/product/node_evo/motion/node_evo_quantity_motion_coordinator.h"
#include "components/desktop/product/node_evo/node_evo_inventory_snapshot.h"
#include "components/desktop/product/node_evo/node_evo_view_card_painter.h"
#include "components/desktop/product/node_evo/operation/node_operation_preview.h"
#include "components/desktop/product/node_evo/parts/batch_tooltips.h"
#include "components/desktop/product/node_evo/parts/node_drawing_viewer.h"
#include "components/desktop/product/node_evo/parts/node_evo_cover_image.h"
#include "components/desktop/product/node_evo/parts/node_evo_item_switcher.h"
#include "components/desktop/product/node_evo/parts/stock_extra_flyout.h"
#include "components/desktop/product/state/product_view_state.h"
#include "fake_clock.h"
#include "model/biz/item_vo.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "test_wait.h"
#include "utils/app_const.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <tuple>

namespace {

class NodeEvoCanvasCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        NodeOperationPreview::install(view, clock);
        auto item = std::make_shared<ItemVo>();
        item->id = QStringLiteral("I1");
        view.setItemVo(item);
        stock = std::make_shared<StockVo>();
        stock->id = QStringLiteral("N1");
        stock->name = QStringLiteral("左支架");
        stock->type = QStringLiteral("Production");
        stock->stockAmount = Decimal(12);
        stock->badAmount = Decimal(2);
        card.setButtonPlanner([this](const std::shared_ptr<StockVo>& s) {
            EXPECT_EQ(s, stock);
            std::vector<CardButtonDefine> out;
            const char* labels[] = {"报工", "领料", "出库", "调拨", "盘点", "维修"};
            for (int i = 0; i < 6; ++i) {
                CardButtonDefine b;
                b.label = QString::fromUtf8(labels[i]);
                if (i != 2)
                    b.onPressed = [this, i] { pressed << i; };
                if (i == 0)
                    b.actions = buttonActions({ButtonActionKind::addStock, ButtonActionKind::subWaiting});
                out.push_back(std::move(b));
            }
            return out;
        });
    }

    NodeCardContent viewContent(int style, CardLevel level) {
        NodeCardContent content = nodeCardContent(*stock, 0);
        content.viewCard = nodeEvoViewCardLayout(style, level, NodeType::Production, false);
        content.viewInput.node = stock.get();
        content.viewInput.stock = stock.get();
        return content;
    }

    // Paints the card's sections as the canvas does, which runs its transitions.
    QImage paintCard(const NodeCardContent& content) {
        QImage image(content.viewCard->cell.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        paintNodeEvoViewCard(p, QRectF(QPointF(0, 0), content.viewCard->cell), *content.viewCard,
                             content.viewInput, NodeEvoStyles::fromName(stock->type));
        return image;
    }

    double shown(const char* key) {
        const NodeEvoCardTransitions* transitions = card.transitions();
        return transitions ? transitions->current(QString::fromLatin1(key)).value_or(-1) : -1;
    }

    static TaskVo canvasTask(const char* id, int hoursAhead) {
        TaskVo t;
        t.id = QString::fromLatin1(id);
        t.code = QStringLiteral("PG-") + t.id.value_or(QString());
        t.number = Decimal(50);
        t.realAmount = Decimal(50);
        t.finishAmount = Decimal(10);
        t.planTime =
            IsoDateTime::fromDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(hoursAhead * 3600));
        return t;
    }

    void saveShot(const QImage& image, const QString& name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + u'/' + name));
    }

    FakeClock clock;
    ProductViewState view{ProductViewStateOptions{}, ProductViewPorts{}};
    QWidget context;
    int repaints = 0;
    NodeEvoCanvasCard card{view, &context, [this] { ++repaints; }};
    std::shared_ptr<StockVo> stock;
    QList<int> pressed;
};

TEST_F(NodeEvoCanvasCardTest, ActionRowClicksRunTheirButtonsAtAnyPlacedSize) {
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    ASSERT_TRUE(card.partition());
    ASSERT_TRUE(content.viewInput.buttons);
    EXPECT_EQ(card.partition()->visible.size(), 4u);
    EXPECT_EQ(card.partition()->overflow.size(), 2u);
    const QSizeF cell = content.viewCard->cell;
    // The canvas may place the card at another scale than its cell: the hit areas follow.
    for (const QSizeF size : {cell, cell * 0.5}) {
        pressed.clear();
        const std::vector<QRectF> rects = card.buttonRects(size);
        ASSERT_EQ(rects.size(), 5u);  // four buttons and the trigger
        EXPECT_TRUE(card.release(rects[1].center(), size, QPoint(10, 10)));
        EXPECT_TRUE(pressed.isEmpty());  // after the canvas has handled the release
        processEventsFor(std::chrono::milliseconds(0));
        EXPECT_EQ(pressed, QList<int>{1});
        // A disabled button takes the click without running anything.
        const auto disabled = std::find_if(card.partition()->visible.begin(), card.partition()->visible.end(),
                                           [](const CardButtonDefine& b) { return !b.enabled(); });
        if (disabled != card.partition()->visible.end()) {
            const size_t at = size_t(disabled - card.partition()->visible.begin());
            EXPECT_TRUE(card.release(rects[at].center(), size, QPoint(10, 10)));
            processEventsFor(std::chrono::milliseconds(0));
            EXPECT_EQ(pressed, QList<int>{1});
        }
        // Elsewhere on the card the click is the card's own.
        EXPECT_FALSE(card.release(QPointF(size.width() / 2, 10), size, QPoint(10, 10)));
        EXPECT_FALSE(
            card.release(QPointF(rects[0].right() + 2 * size.width() / cell.width(), rects[0].center().y()),
                         size, QPoint(10, 10)));
    }
}

TEST_F(NodeEvoCanvasCardTest, OverflowMenuRunsItsEntryAfterItClosed) {
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    const QSizeF cell = content.viewCard->cell;
    const std::vector<QRectF> rects = card.buttonRects(cell);
    context.show();
    EXPECT_TRUE(card.release(rects.back().center(), cell, context.mapToGlobal(QPoint(40, 40))));
    ASSERT_TRUE(card.overflowMenuButton());
    QMenu* menu = card.overflowMenuButton()->menu();
    ASSERT_TRUE(menu);
    QList<QAction*> entries;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            entries << a;
    ASSERT_EQ(entries.size(), 2);
    entries.last()->trigger();
    EXPECT_TRUE(pressed.isEmpty());  // not while the menu is up
    menu->hide();
    ASSERT_TRUE(waitUntil([&] { return !pressed.isEmpty(); }));
    EXPECT_EQ(pressed, QList<int>{5});
    // Opening again replaces the earlier trigger.
    EXPECT_TRUE(card.release(rects.back().center(), cell, context.mapToGlobal(QPoint(40, 40))));
    EXPECT_EQ(context.findChildren<CardDropDownButton*>().size(), 1);
    card.overflowMenuButton()->menu()->hide();
}

TEST_F(NodeEvoCanvasCardTest, HoverTellsTheCardStateWhatTheButtonMoves) {
    NodeCardContent content = viewContent(1, CardLevel::mid);
    card.fill(stock, 0, 1, content);
    const QSizeF cell = content.viewCard->cell;
    const std::vector<QRectF> rects = card.buttonRects(cell);
    ASSERT_GE(rects.size(), 2u);
    card.hover(rects[0].center(), cell);
    ASSERT_TRUE(card.cardState().hoverActions());
    EXPECT_TRUE(card.cardState().hoverActions()->contains(ButtonAction{QStringLiteral("stock"), 1}));
    EXPECT_GT(repaints, 0);
    card.hover(rects[1].center(), cell);  // a button without actions
    EXPECT_FALSE(card.cardState().hoverActions());
    card.hover(rects[0].center(), cell);
    card.leave();
    EXPECT_FALSE(card.cardState().hoverActions());
}

TEST_F(NodeEvoCanvasCardTest, FiguresJoinTheViewsMotions) {
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    ASSERT_TRUE(content.viewInput.quantityFrame);
    const NodeQuantityKey key{QStringLiteral("N1"), NodeQuantityField::stockAmount, std::nullopt};
    NodeEvoQuantityMotionCoordinator& coordinator = NodeOperationPreview::of(view).coordinator();
    EXPECT_FALSE(coordinator.isRegistered(key));
    const NodeEvoQuantityFrame rest = content.viewInput.quantityFrame(key, Decimal(12), Decimal(1));
    EXPECT_EQ(rest.value, Decimal(12));
    EXPECT_TRUE(coordinator.isRegistered(key));
    // An impact on the figure counts it over the motion and repaints the card.
    const int before = repaints;
    NodeQuantityImpact impact;
    impact.quantityKey = key;
    impact.before = Decimal(12);
    impact.after = Decimal(20);
    auto play = coordinator.play({impact});
    clock.advance(std::chrono::milliseconds(150));
    const NodeEvoQuantityFrame middle = content.viewInput.quantityFrame(key, Decimal(12), Decimal(1));
    EXPECT_GT(middle.value, Decimal(12));
    EXPECT_LT(middle.value, Decimal(20));
    EXPECT_GT(repaints, before);
    // In steps of 3 the count passes through multiples of 3 only.
    const NodeEvoQuantityFrame stepped = content.viewInput.quantityFrame(key, Decimal(12), Decimal(3));
    EXPECT_EQ(stepped.value, Decimal(18));
    EXPECT_EQ(content.viewInput.quantityFrame(key, Decimal(12), Decimal(1)).value, middle.value);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(content.viewInput.quantityFrame(key, Decimal(12), Decimal(1)).value, Decimal(20));

    // Structure mode and cards without an action row get no buttons.
    NodeCardContent editor = nodeCardContent(*stock, 1);
    card.fill(stock, 1, 1, editor);
    EXPECT_FALSE(card.partition());
    EXPECT_FALSE(card.release(QPointF(10, 10), QSizeF(400, 500), QPoint()));
}

TEST_F(NodeEvoCanvasCardTest, TableRowsPaintThroughTheRowPaintersAndTakeButtonClicks) {
    NodeCardContent content = nodeCardContent(*stock, 0);
    card.fill(stock, 0, 2, content);
    ASSERT_TRUE(card.paintsRow());
    ASSERT_TRUE(card.viewRow());
    EXPECT_EQ(card.viewRow()->buttonLabels,
              (QStringList{QStringLiteral("报工"), QStringLiteral("领料"), QStringLiteral("调拨")}));
    EXPECT_TRUE(card.viewRow()->hasOverflow);
    double width = 0;
    for (const TableColumnDef& c : ProductViewState::productionTableColumns())
        width += c.expand ? 335 : c.width;
    const QSizeF size(width, 64);
    const std::vector<QRectF> rects = card.buttonRects(size);
    ASSERT_FALSE(rects.empty());
    EXPECT_TRUE(card.release(rects[0].center(), size, QPoint()));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(pressed, QList<int>{0});
    card.hover(rects[0].center(), size);
    QImage image(size.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        card.paintRow(p, QRectF(QPointF(0, 0), size));
    }
    saveShot(image, QStringLiteral("node_evo_canvas_table_row.png"));

    NodeCardContent structure = nodeCardContent(*stock, 1);
    card.fill(stock, 1, 2, structure);
    EXPECT_FALSE(card.viewRow());
    ASSERT_TRUE(card.editRow());
    EXPECT_EQ(card.editRow()->title, QStringLiteral("左支架"));
    EXPECT_FALSE(card.release(QPointF(10, 10), size, QPoint()));
}

TEST_F(NodeEvoCanvasCardTest, IdentityTellsItsFullTextsAndTheCoverRestsIntoAPreview) {
    // Nothing listens on port 1: the pictures fail at once and never leave the machine.
    AppConst::initialize(AppConst(QStringLiteral("tarno"), QStringLiteral("http://127.0.0.1:1"),
                                  QStringLiteral("tarno"), QString(), QStringLiteral("http://127.0.0.1:1")));
    card.setClock(clock);
    stock->partName = QStringLiteral("左侧加强支架（焊接件）");
    stock->picPath = QStringLiteral("/img/a.png");
    stock->serialNumber = 7;
    NodeCardContent content = viewContent(1, CardLevel::normal);
    content.viewInput.unitName = QStringLiteral("件");
    card.fill(stock, 0, 1, content);
    const NodeEvoCardSection* identity = content.viewCard->find(QStringLiteral("node-evo-identity"));
    ASSERT_TRUE(identity);
    const QSizeF cell = content.viewCard->cell;
    const QString tip = card.hover(identity->rect.topLeft() + QPointF(10, 10), cell, QPoint(100, 100));
    EXPECT_EQ(tip.split(u'\n').value(0), QStringLiteral("左侧加强支架（焊接件）"));
    EXPECT_TRUE(tip.contains(QStringLiteral("单位 件")));
    EXPECT_TRUE(tip.contains(QStringLiteral("No.0007")));
    EXPECT_TRUE(tip.contains(QStringLiteral("辖区 -")));

    const QRectF cover = nodeEvoIdentityCoverRect(*content.viewCard, identity->rect);
    EXPECT_TRUE(card.hover(cover.center(), cell, QPoint(100, 100)).isEmpty());
    clock.advance(std::chrono::milliseconds(599));
    EXPECT_FALSE(card.coverPreview());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(card.coverPreview());
    clock.advance(NodeEvoCoverImage::previewDuration);
    EXPECT_FALSE(card.coverPreview());
    // Leaving the cover before the delay opens nothing.
    card.hover(identity->rect.topLeft() + QPointF(10, 10), cell, QPoint());
    card.hover(cover.center(), cell, QPoint());
    clock.advance(std::chrono::milliseconds(300));
    card.leave();
    clock.advance(std::chrono::milliseconds(600));
    EXPECT_FALSE(card.coverPreview());
    // The buttons name themselves.
    const std::vector<QRectF> rects = card.buttonRects(cell);
    EXPECT_EQ(card.hover(rects[0].center(), cell, QPoint()), QStringLiteral("报工"));
    EXPECT_EQ(card.hover(rects.back().center(), cell, QPoint()), QStringLiteral("更多"));
}

TEST_F(NodeEvoCanvasCardTest, TheNameOfACommonNodeOpensItsProducts) {
    QStringList paths;
    card.setLoadList([&](QString path) -> QCoro::Task<std::optional<JsonArray>> {
        paths << path;
        co_return std::optional<JsonArray>(
            JsonReader::parse(R"([{"id":"I1","name":"产品一"},{"id":"I2","name":"产品二"}])").toArray());
    });
    context.show();
    for (CardLevel level : {CardLevel::normal, CardLevel::min}) {
        stock->locked = false;
        NodeCardContent content = viewContent(1, level);
        card.fill(stock, 0, 1, content);
        const NodeEvoCardSection* name =
            content.viewCard->find(level == CardLevel::min ? QStringLiteral("node-evo-min-name")
                                                           : QStringLiteral("node-evo-header"));
        ASSERT_TRUE(name);
        const QSizeF cell = content.viewCard->cell;
        // A plain node: the press selects the card.
        EXPECT_FALSE(card.release(name->rect.center(), cell, QPoint(20, 20)));
        stock->locked = true;
        card.fill(stock, 0, 1, content);
        EXPECT_TRUE(card.release(name->rect.center(), cell, QPoint(20, 20)));
        ASSERT_TRUE(card.itemSwitcher());
        ASSERT_TRUE(waitUntil([&] { return card.itemSwitcher()->menu()->actions().size() == 2; }));
        QAction* other = card.itemSwitcher()->menu()->actions().at(1);
        EXPECT_TRUE(other->isEnabled());
        other->trigger();
        EXPECT_EQ(view.curItemVo()->id, QStringLiteral("I2"));
        card.itemSwitcher()->menu()->hide();
        // Elsewhere on the card the press is still the card's.
        const NodeEvoCardSection* plain =
            content.viewCard->find(level == CardLevel::min ? QStringLiteral("node-evo-min-type")
                                                           : QStringLiteral("node-evo-demand"));
        ASSERT_TRUE(plain);
        EXPECT_FALSE(card.release(plain->rect.center(), cell, QPoint(20, 20)));
        view.setItemVo(std::make_shared<ItemVo>(ItemVo::fromJson(JsonReader::parse(R"({"id":"I1"})"))));
    }
    EXPECT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], QStringLiteral("/basic/item/r/load_by_stock_node.ajax?itemId=N1"));
}

TEST_F(NodeEvoCanvasCardTest, MinCardOverflowBoxFollowsHoverFocusAndItsMenu) {
    card.setClock(clock);
    NodeCardContent content = viewContent(1, CardLevel::min);
    card.fill(stock, 0, 1, content);
    ASSERT_TRUE(card.partition());
    // Every operation waits in the menu, after the drawings.
    EXPECT_TRUE(card.partition()->visible.empty());
    ASSERT_EQ(card.partition()->overflow.size(), 7u);
    EXPECT_EQ(card.partition()->overflow[0].label, QStringLiteral("0 图纸"));
    EXPECT_TRUE(card.partition()->overflow[0].groupEnd);
    EXPECT_EQ(card.partition()->overflow[1].label, QStringLiteral("报工"));
    const QSizeF cell = content.viewCard->cell;
    const QRectF box = content.viewCard->find(QStringLiteral("node-evo-min-overflow"))->rect;
    EXPECT_EQ(box, QRectF(cell.width() - 80, 0, 80, 80));

    // Hidden, the box takes no pointer: the press is the card's.
    paintCard(content);
    EXPECT_FALSE(content.viewInput.minOverflowShown);
    EXPECT_EQ(shown("node-evo-min-overflow"), 0);
    EXPECT_TRUE(card.buttonRects(cell).empty());
    EXPECT_FALSE(card.release(box.center(), cell, QPoint()));

    // The pointer anywhere on the card fades it in over 120 ms.
    const QImage hidden = paintCard(content);
    card.hover(QPointF(40, 300), cell);
    EXPECT_TRUE(content.viewInput.minOverflowShown);
    paintCard(content);
    clock.advance(std::chrono::milliseconds(60));
    paintCard(content);
    EXPECT_GT(shown("node-evo-min-overflow"), 0.5);
    EXPECT_LT(shown("node-evo-min-overflow"), 1);
    clock.advance(std::chrono::milliseconds(60));
    const QImage visible = paintCard(content);
    EXPECT_EQ(shown("node-evo-min-overflow"), 1);
    EXPECT_NE(visible.copy(box.toRect()), hidden.copy(box.toRect()));
    saveShot(visible, QStringLiteral("node_evo_canvas_min_overflow.png"));
    ASSERT_EQ(card.buttonRects(cell), std::vector<QRectF>{box});
    EXPECT_EQ(card.hover(box.center(), cell), QStringLiteral("更多"));

    // Its menu keeps it up after the pointer has left; it fades once the menu closes.
    context.show();
    EXPECT_TRUE(card.release(box.center(), cell, context.mapToGlobal(QPoint(40, 40))));
    ASSERT_TRUE(card.overflowMenuButton());
    QMenu* menu = card.overflowMenuButton()->menu();
    ASSERT_TRUE(menu);
    card.leave();
    EXPECT_TRUE(content.viewInput.minOverflowShown);
    const int beforeClose = repaints;
    menu->hide();
    ASSERT_TRUE(waitUntil([&] { return !content.viewInput.minOverflowShown; }));
    EXPECT_GT(repaints, beforeClose);
    EXPECT_TRUE(card.buttonRects(cell).empty());
    paintCard(content);
    clock.advance(std::chrono::milliseconds(60));
    paintCard(content);
    EXPECT_GT(shown("node-evo-min-overflow"), 0);
    EXPECT_LT(shown("node-evo-min-overflow"), 0.5);
    clock.advance(std::chrono::milliseconds(60));
    paintCard(content);
    EXPECT_EQ(shown("node-evo-min-overflow"), 0);

    // Keyboard focus shows it too; an unchanged flag repaints nothing.
    card.setFocused(true);
    EXPECT_TRUE(content.viewInput.minOverflowShown);
    const int focusedRepaints = repaints;
    card.setFocused(true);
    EXPECT_EQ(repaints, focusedRepaints);
    card.setFocused(false);
    EXPECT_FALSE(content.viewInput.minOverflowShown);

    // With dispatch orders the menu offers them after the drawings.
    stock->taskList = std::vector<TaskVo>{canvasTask("T1", 10)};
    stock->nodeFileCount = 3;
    card.fill(stock, 0, 1, content);
    ASSERT_EQ(card.partition()->overflow.size(), 8u);
    EXPECT_EQ(card.partition()->overflow[0].label, QStringLiteral("3 图纸"));
    EXPECT_TRUE(card.partition()->overflow[0].enabled());
    EXPECT_EQ(card.partition()->overflow[1].label, QStringLiteral("查看派工单"));
}

TEST_F(NodeEvoCanvasCardTest, FocusingABatchEasesTheFigureSizesAndGrowsItsShare) {
    card.setClock(clock);
    StockBatchVo good(QStringLiteral("N1"), QStringLiteral("B-7"));
    good.batchId = QStringLiteral("b7");
    good.amount = Decimal(5);
    good.stockType = 0;
    stock->allStockBatchList = std::vector<StockBatchVo>{good};
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    paintCard(content);
    // The normal card's figure sizes: current stock 13 / 26, a gap of 7.
    EXPECT_EQ(shown("node-evo-current-stock-label"), 13);
    EXPECT_EQ(shown("node-evo-current-stock-summary-value"), 26);
    EXPECT_EQ(shown("node-evo-current-stock-gap"), 7);
    EXPECT_EQ(shown("node-evo-current-stock-batch-room"), 0);

    view.setFocusBatchId(QStringLiteral("b7"), QStringLiteral("B-7"), QStringLiteral("N1"),
                         QStringLiteral("N1"));
    content.viewInput.snapshot =
        NodeEvoInventorySnapshot::resolve(NodeEvoInventorySelection::of(view), *stock);
    ASSERT_TRUE(content.viewInput.snapshot.focusedBatch.matched);
    card.fill(stock, 0, 1, content);
    EXPECT_EQ(content.viewInput.focusBatchId, QStringLiteral("b7"));
    paintCard(content);
    // The count starts at the figure's own value (12) and runs to the share (5) in 160 ms.
    EXPECT_EQ(shown("node-evo-current-stock-batch-value:b7"), 12);
    EXPECT_EQ(shown("node-evo-current-stock-batch-value:b7-scale"), 0.75);
    clock.advance(std::chrono::milliseconds(60));
    const QImage middle = paintCard(content);
    saveShot(middle, QStringLiteral("node_evo_canvas_focus_batch_middle.png"));
    // Halfway the sizes lie between the plain and the emphasized ones.
    for (const auto& [key, from, to] : {std::tuple{"node-evo-current-stock-label", 13.0, 10.0},
                                        std::tuple{"node-evo-current-stock-summary-value", 26.0, 11.2},
                                        std::tuple{"node-evo-bad-stock-summary-value", 18.0, 11.2},
                                        std::tuple{"node-evo-current-stock-gap", 7.0, 3.0}}) {
        SCOPED_TRACE(key);
        EXPECT_LT(shown(key), from);
        EXPECT_GT(shown(key), to);
    }
    EXPECT_GT(shown("node-evo-current-stock-batch-value:b7"), 5);
    EXPECT_LT(shown("node-evo-current-stock-batch-value:b7"), 12);
    clock.advance(std::chrono::milliseconds(60));
    paintCard(content);
    EXPECT_EQ(shown("node-evo-current-stock-label"), 10);
    EXPECT_EQ(shown("node-evo-current-stock-summary-value"), 11.2);
    EXPECT_EQ(shown("node-evo-current-stock-gap"), 3);
    EXPECT_EQ(shown("node-evo-current-stock-batch-room"), 1);
    EXPECT_EQ(shown("node-evo-current-stock-batch-value:b7-scale"), 1);
    clock.advance(std::chrono::milliseconds(40));
    saveShot(paintCard(content), QStringLiteral("node_evo_canvas_focus_batch_end.png"));
    EXPECT_EQ(shown("node-evo-current-stock-batch-value:b7"), 5);

    // Releasing the batch eases back.
    view.setFocusBatchId(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    content.viewInput.snapshot =
        NodeEvoInventorySnapshot::resolve(NodeEvoInventorySelection::of(view), *stock);
    card.fill(stock, 0, 1, content);
    paintCard(content);
    clock.advance(std::chrono::milliseconds(60));
    paintCard(content);
    EXPECT_GT(shown("node-evo-current-stock-label"), 10);
    EXPECT_LT(shown("node-evo-current-stock-label"), 13);
    clock.advance(std::chrono::milliseconds(60));
    paintCard(content);
    EXPECT_EQ(shown("node-evo-current-stock-label"), 13);
    EXPECT_EQ(shown("node-evo-current-stock-batch-room"), 0);
}

TEST_F(NodeEvoCanvasCardTest, AChangedNumberOfTasksFadesTheOldBodyOutAndTheNewOneIn) {
    card.setClock(clock);
    stock->taskList = std::vector<TaskVo>{canvasTask("T1", 10), canvasTask("T2", 200)};
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    paintCard(content);
    EXPECT_EQ(content.viewInput.taskChange, 0);
    // Other tasks of the same number update in place.
    stock->taskList = std::vector<TaskVo>{canvasTask("T1", 10), canvasTask("T3", 300)};
    card.fill(stock, 0, 1, content);
    EXPECT_EQ(content.viewInput.taskChange, 0);

    // The reload took a task away: the two old tiles fade out over 280 ms (ease-in) while the
    // one left fades in over 360 ms (ease-out).
    stock->taskList = std::vector<TaskVo>{canvasTask("T1", 10)};
    card.fill(stock, 0, 1, content);
    ASSERT_EQ(content.viewInput.taskChange, 1);
    ASSERT_EQ(content.viewInput.previousTasks.size(), 2u);
    EXPECT_EQ(content.viewInput.previousTasks[1].id, QStringLiteral("T3"));
    paintCard(content);
    EXPECT_EQ(shown("node-evo-tasks-out#1"), 1);
    EXPECT_EQ(shown("node-evo-tasks-in#1"), 0);
    clock.advance(std::chrono::milliseconds(140));
    const QImage middle = paintCard(content);
    saveShot(middle, QStringLiteral("node_evo_canvas_tasks_fading.png"));
    // Halfway the old body has barely begun to go while the new one is mostly there.
    EXPECT_GT(shown("node-evo-tasks-out#1"), 0.6);
    EXPECT_LT(shown("node-evo-tasks-out#1"), 1);
    EXPECT_GT(shown("node-evo-tasks-in#1"), 0.5);
    clock.advance(std::chrono::milliseconds(140));
    paintCard(content);
    EXPECT_EQ(shown("node-evo-tasks-out#1"), 0);
    EXPECT_LT(shown("node-evo-tasks-in#1"), 1);
    clock.advance(std::chrono::milliseconds(80));
    paintCard(content);
    EXPECT_EQ(shown("node-evo-tasks-in#1"), 1);

    // Another node in the same item starts without a transition.
    auto other = std::make_shared<StockVo>(*stock);
    other->id = QStringLiteral("N2");
    other->taskList.reset();
    stock = other;
    NodeCardContent otherContent = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, otherContent);
    EXPECT_EQ(otherContent.viewInput.taskChange, 0);
    EXPECT_TRUE(otherContent.viewInput.previousTasks.empty());
}

TEST_F(NodeEvoCanvasCardTest, APressedStockFigureOpensItsMovementRecords) {
    std::vector<JsonObject> opened;
    StockExtraRecordLists::instance().setDesktop([&](JsonObject conditions, QWidget* parent) {
        opened.push_back(std::move(conditions));
        return new QWidget(parent);
    });
    card.setFigurePorts([] {
        StockExtraFlyoutPorts ports;
        ports.openDialog = [](QWidget*, std::function<QWidget*(QWidget*)> content) {
            std::unique_ptr<QWidget> shown(content(nullptr));
        };
        ports.room = [](QWidget*) { return QSize(1000, 800); };
        return ports;
    });
    struct Case {
        const char* type;
        CardLevel level;
        std::vector<ExtraMode> modes;  // left to right
    };
    const Case cases[] = {
        {"Production",
         CardLevel::normal,
         {ExtraMode::stockList, ExtraMode::stockBadList, ExtraMode::distributedList}},
        {"Purchase",
         CardLevel::mid,
         {ExtraMode::stockList, ExtraMode::stockBadList, ExtraMode::distributedList}},
        {"Cutting", CardLevel::small, {ExtraMode::stockList, ExtraMode::distributedList}},
        {"Check", CardLevel::min, {ExtraMode::stockList}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        stock->type = QString::fromLatin1(c.type);
        NodeCardContent content = viewContent(1, c.level);
        content.viewCard = nodeEvoViewCardLayout(1, c.level, NodeTypes::byName(*stock->type), false);
        card.fill(stock, 0, 1, content);
        const std::vector<NodeEvoStockFigureArea> areas =
            nodeEvoStockFigureAreas(*content.viewCard, NodeEvoCardPolicy::fromName(stock->type));
        ASSERT_EQ(areas.size(), c.modes.size());
        // The canvas may draw the card at half its cell: the areas follow.
        const QSizeF size = content.viewCard->cell * 0.5;
        for (size_t i = 0; i < areas.size(); ++i) {
            EXPECT_EQ(areas[i].mode, c.modes[i]);
            if (i > 0) {
                EXPECT_GE(areas[i].rect.left(), areas[i - 1].rect.right());
            }
            view.setCurNodeVo(std::shared_ptr<NodeVo>());
            opened.clear();
            EXPECT_TRUE(card.release(areas[i].rect.center() * 0.5, size, QPoint()));
            EXPECT_TRUE(opened.empty());  // after the canvas has handled the release
            ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
            EXPECT_EQ(JsonValue(opened.front()),
                      JsonValue(stockExtraFlyoutConditions(QStringLiteral("N1"), c.modes[i])));
            ASSERT_TRUE(view.curNodeVo());
            EXPECT_EQ(view.curNodeVo()->id, QStringLiteral("N1"));
        }
    }
    // A later press replaces the earlier link.
    EXPECT_EQ(context.findChildren<StockExtraFlyout*>().size(), 1);
}

int canvasCountColor(const QImage& image, const QRectF& r, QRgb color) {
    int n = 0;
    for (int y = int(r.top()); y < int(r.bottom()); ++y)
        for (int x = int(r.left()); x < int(r.right()); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF);
    return n;
}

TEST_F(NodeEvoCanvasCardTest, TheHeaderDrawingButtonOpensTheViewerAndFollowsItsCount) {
    QStringList viewed;
    std::function<void(int)> report;
    card.setDrawingPorts([&] {
        NodeDrawingViewerPorts ports;
        ports.viewer = [&](QString nodeId, std::function<void(int)> onCount, bool, QWidget* parent) {
            viewed << nodeId;
            report = std::move(onCount);
            return new QWidget(parent);
        };
        ports.showDialog = [](QWidget*, std::function<QWidget*(QWidget*)> content) -> QCoro::Task<> {
            std::unique_ptr<QWidget> shown(content(nullptr));
            co_return;
        };
        return ports;
    });
    // Only the normal and mid cards carry the button.
    for (CardLevel level : {CardLevel::small, CardLevel::min}) {
        const NodeEvoViewCardLayout layout = nodeEvoViewCardLayout(1, level, NodeType::Production, true);
        const NodeEvoCardSection* header = layout.find(QStringLiteral("node-evo-header"));
        EXPECT_FALSE(header && nodeEvoHeaderDrawingRect(layout, header->rect, 0)) << cardLevelName(level);
    }
    context.show();
    NodeCardContent content = viewContent(1, CardLevel::mid);
    card.fill(stock, 0, 1, content);
    const QRectF header = content.viewCard->find(QStringLiteral("node-evo-header"))->rect;
    const std::optional<QRectF> button = nodeEvoHeaderDrawingRect(*content.viewCard, header, 0);
    ASSERT_TRUE(button);
    EXPECT_GT(canvasCountColor(paintCard(content), *button, 0xFF999999), 10);  // grey without drawings
    EXPECT_TRUE(card.release(button->center(), content.viewCard->cell, QPoint()));
    EXPECT_TRUE(viewed.isEmpty());  // after the canvas has handled the release
    ASSERT_TRUE(waitUntil([&] { return viewed.size() == 1; }));
    EXPECT_EQ(viewed.front(), QStringLiteral("N1"));
    // An upload in the viewer turns the button blue with the new count, without a reload.
    const int before = repaints;
    report(1);
    EXPECT_EQ(stock->nodeFileCount, 1);
    EXPECT_GT(repaints, before);
    const QImage after = paintCard(content);
    saveShot(after, QStringLiteral("node_evo_canvas_drawing_button.png"));
    EXPECT_GT(canvasCountColor(after, *nodeEvoHeaderDrawingRect(*content.viewCard, header, 1), 0xFF3498DB),
              10);

    // A count for a card that shows another record by now is dropped.
    auto other = std::make_shared<StockVo>(*stock);
    other->id = QStringLiteral("N2");
    stock = other;
    NodeCardContent otherContent = viewContent(1, CardLevel::mid);
    card.fill(stock, 0, 1, otherContent);
    report(4);
    EXPECT_EQ(stock->nodeFileCount, 1);
}

TEST_F(NodeEvoCanvasCardTest, RestingOnAStockFigureShowsTheBatchesBehindIt) {
    card.setClock(clock);
    context.resize(900, 700);
    context.show();
    auto batch = [](const char* id, const char* code, qint64 type, int amount) {
        StockBatchVo b(QStringLiteral("N1"), QString::fromLatin1(code));
        b.batchId = QString::fromLatin1(id);
        b.stockType = type;
        b.amount = Decimal(amount);
        b.matBatchVo = std::make_shared<MatBatchVo>(QString::fromLatin1(code));
        return b;
    };
    stock->allStockBatchList = std::vector<StockBatchVo>{batch("b1", "K-1", 0, 7), batch("b2", "K-2", 0, 5),
                                                         batch("b3", "K-3", 1, 2)};
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    const QSizeF cell = content.viewCard->cell;
    const std::vector<NodeEvoStockFigureArea> areas =
        nodeEvoStockFigureAreas(*content.viewCard, NodeEvoCardPolicy::fromName(stock->type));
    ASSERT_EQ(areas.size(), 3u);
    const QPoint at = context.mapToGlobal(QPoint(120, 200));
    auto codes = [&] {
        QStringList out;
        QWidget* box = card.figureTooltip() ? card.figureTooltip()->tooltip()->tooltipBox() : nullptr;
        if (box)
            for (QLabel* label : box->findChildren<QLabel*>(QStringLiteral("batch-list-code")))
                out << label->toolTip();
        return out;
    };
    struct Case {
        size_t figure;
        QStringList codes;
    };
    // Good stock lists its good batches, defective stock its defective ones; nothing was handed on.
    const Case cases[] = {{0, {QStringLiteral("#K-1"), QStringLiteral("#K-2")}},
                          {1, {QStringLiteral("#K-3")}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        card.hover(areas[c.figure].rect.center(), cell, at);
        ASSERT_TRUE(card.figureTooltip());
        EXPECT_FALSE(card.figureTooltip()->tooltip()->hasEntry());  // it waits for the pointer to rest
        clock.advance(std::chrono::seconds(2));
        ASSERT_TRUE(waitUntil([&] { return card.figureTooltip()->tooltip()->hasEntry(); }));
        EXPECT_EQ(codes(), c.codes);
        if (c.figure == 0)
            saveShot(context.grab().toImage(), QStringLiteral("node_evo_canvas_figure_batches.png"));
    }
    card.hover(areas[2].rect.center(), cell, at);
    EXPECT_FALSE(card.figureTooltip());
    // Leaving the figure closes it.
    card.hover(areas[0].rect.center(), cell, at);
    ASSERT_TRUE(card.figureTooltip());
    card.leave();
    EXPECT_FALSE(card.figureTooltip());
}

TEST_F(NodeEvoCanvasCardTest, APressedTaskTileBecomesTheViewsCurrentTask) {
    // Tiles follow the node's list, whatever the deadlines.
    stock->taskList = std::vector<TaskVo>{canvasTask("T1", 300), canvasTask("T2", 5), canvasTask("T3", 40)};
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    EXPECT_FALSE(content.viewInput.selectedTaskId);
    const QRectF section = content.viewCard->find(QStringLiteral("node-evo-tasks"))->rect;
    const NodeEvoTaskStrip strip = nodeEvoTaskStrip(nodeEvoTaskBodyRect(section), 3, 0);
    ASSERT_EQ(strip.tiles.size(), 3u);
    EXPECT_FALSE(strip.more);  // three tiles fit the normal card: no "+N"
    const QSizeF size = content.viewCard->cell * 0.5;
    EXPECT_TRUE(card.release(strip.tiles[1].center() * 0.5, size, QPoint()));
    EXPECT_FALSE(view.curTaskVo());  // after the canvas has handled the release
    ASSERT_TRUE(waitUntil([&] { return view.curTaskVo().has_value(); }));
    EXPECT_EQ(view.curTaskVo()->id, QStringLiteral("T2"));

    // The rebuilt card frames that tile with the node's accent.
    const QColor accent = NodeEvoStyles::fromName(stock->type).accent;
    const QImage plain = paintCard(content);
    card.fill(stock, 0, 1, content);
    EXPECT_EQ(content.viewInput.selectedTaskId, QStringLiteral("T2"));
    const QImage marked = paintCard(content);
    saveShot(marked, QStringLiteral("node_evo_canvas_task_selected.png"));
    EXPECT_GT(canvasCountColor(marked, strip.tiles[1], accent.rgb()),
              canvasCountColor(plain, strip.tiles[1], accent.rgb()) + 40);
    // Between the tiles and below the strip the press is the card's.
    EXPECT_FALSE(
        card.release(QPointF(strip.tiles[1].right() + 4, strip.tiles[1].center().y()) * 0.5, size, QPoint()));
    EXPECT_FALSE(
        card.release(QPointF(strip.tiles[1].center().x(), section.bottom() - 2) * 0.5, size, QPoint()));
}

TEST_F(NodeEvoCanvasCardTest, TheTaskStripScrollsThreeTilesPerControlPress) {
    card.setClock(clock);
    std::vector<TaskVo> tasks;
    for (int i = 0; i < 8; ++i)
        tasks.push_back(canvasTask(QStringLiteral("T%1").arg(i).toLatin1().constData(), 10 + i));
    stock->taskList = tasks;
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    const QSizeF cell = content.viewCard->cell;
    const QRectF body = nodeEvoTaskBodyRect(content.viewCard->find(QStringLiteral("node-evo-tasks"))->rect);
    paintCard(content);
    const NodeEvoTaskStrip start = nodeEvoTaskStrip(body, tasks.size(), 0);
    ASSERT_TRUE(start.more);
    EXPECT_FALSE(start.back);
    saveShot(paintCard(content), QStringLiteral("node_evo_canvas_task_strip_start.png"));

    // "+5" moves the strip by three tiles over 300 ms.
    EXPECT_TRUE(card.release(start.more->center(), cell, QPoint()));
    EXPECT_EQ(content.viewInput.taskScroll, 3 * (kNodeEvoTaskTileWidth + kNodeEvoTaskTileGap));
    paintCard(content);
    clock.advance(std::chrono::milliseconds(150));
    paintCard(content);
    EXPECT_GT(shown("node-evo-task-scroll"), 0);
    EXPECT_LT(shown("node-evo-task-scroll"), 336);
    clock.advance(std::chrono::milliseconds(150));
    paintCard(content);
    EXPECT_EQ(shown("node-evo-task-scroll"), 336);
    saveShot(paintCard(content), QStringLiteral("node_evo_canvas_task_strip_scrolled.png"));

    // The tiles moved with it: the fourth task now sits where the first was.
    const NodeEvoTaskStrip moved = nodeEvoTaskStrip(body, tasks.size(), 336);
    ASSERT_TRUE(moved.back);
    EXPECT_EQ(moved.tiles[3].left(), start.tiles[0].left());
    EXPECT_TRUE(card.release(moved.tiles[3].center(), cell, QPoint()));
    ASSERT_TRUE(waitUntil([&] { return view.curTaskVo().has_value(); }));
    EXPECT_EQ(view.curTaskVo()->id, QStringLiteral("T3"));

    // Forward again stops at the end, where "+N" leaves; back returns three tiles.
    card.fill(stock, 0, 1, content);
    ASSERT_TRUE(moved.more);
    EXPECT_TRUE(card.release(moved.more->center(), cell, QPoint()));
    EXPECT_EQ(content.viewInput.taskScroll, moved.maxOffset);
    paintCard(content);
    clock.advance(std::chrono::milliseconds(300));
    paintCard(content);
    const NodeEvoTaskStrip end = nodeEvoTaskStrip(body, tasks.size(), moved.maxOffset);
    EXPECT_FALSE(end.more);
    ASSERT_TRUE(end.back);
    EXPECT_TRUE(card.release(end.back->center(), cell, QPoint()));
    EXPECT_EQ(content.viewInput.taskScroll, moved.maxOffset - 336);

    // Another node in the item starts at the beginning.
    auto other = std::make_shared<StockVo>(*stock);
    other->id = QStringLiteral("N2");
    stock = other;
    NodeCardContent otherContent = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, otherContent);
    EXPECT_EQ(otherContent.viewInput.taskScroll, 0);
}

TEST_F(NodeEvoCanvasCardTest, AHoveredButtonMarksTheFiguresItMoves) {
    NodeCardContent content = viewContent(1, CardLevel::normal);
    card.fill(stock, 0, 1, content);
    const QSizeF cell = content.viewCard->cell;
    const std::vector<NodeEvoStockFigureArea> areas =
        nodeEvoStockFigureAreas(*content.viewCard, NodeEvoCardPolicy::fromName(stock->type));
    ASSERT_EQ(areas.size(), 3u);
    const QRectF inventory = content.viewCard->find(QStringLiteral("node-evo-inventory"))->rect;
    const QRectF secondRow(inventory.left(), areas[0].rect.bottom() + 6, inventory.width() / 3,
                           inventory.bottom() - areas[0].rect.bottom() - 6);
    constexpr QRgb kUp = 0xFF18C147;
    constexpr QRgb kDown = 0xFFF22F2E;
    const QImage rest = paintCard(content);
    EXPECT_EQ(canvasCountColor(rest, inventory, kUp), 0);
    EXPECT_EQ(canvasCountColor(rest, inventory, kDown), 0);
    // "报工" adds stock and takes from what waits: the stock figure points up, waiting down.
    const std::vector<QRectF> rects = card.buttonRects(cell);
    card.hover(rects[0].center(), cell);
    ASSERT_TRUE(content.viewInput.hoverActions);
    const QImage hovered = paintCard(content);
    saveShot(hovered, QStringLiteral("node_evo_canvas_hover_arrows.png"));
    EXPECT_GT(canvasCountColor(hovered, areas[0].rect, kUp), 10);
    EXPECT_EQ(canvasCountColor(hovered, areas[1].rect, kUp) + canvasCountColor(hovered, areas[1].rect, kDown),
              0);
    EXPECT_GT(canvasCountColor(hovered, secondRow, kDown), 5);
    card.leave();
    EXPECT_FALSE(content.viewInput.hoverActions);
    EXPECT_EQ(canvasCountColor(paintCard(content), inventory, kUp), 0);
}

}  // namespace
