#include "components/desktop/product/node_evo/parts/batch_tooltips.h"
#include "components/desktop/product/node_evo/parts/common_feedback_card.h"
#include "components/desktop/product/node_evo/parts/common_processes.h"
#include "components/desktop/product/node_evo/parts/horizontal_scroller.h"
#include "components/desktop/product/node_evo/parts/item_button_loader.h"
#include "components/desktop/product/node_evo/parts/visibility_arrow_icon.h"
#include "components/desktop/product/state/product_view_state.h"
#include "fake_clock.h"
#include "model/biz/mat_batch_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_batch_vo.h"
#include "model/biz/stock_distributed_vo.h"
#include "test_wait.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPromise>
#include <stdexcept>

namespace {

void saveSharedPartsShot(QWidget& widget, const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(widget.grab().save(folder + u'/' + name));
}

// ---- quantity arrow

TEST(VisibilityArrowTest, FollowsTheHoveredButtonAndKeepsItsRoom) {
    const ButtonAction up{QStringLiteral("stock"), 1};
    const ButtonAction down{QStringLiteral("stock"), -1};
    const ButtonAction other{QStringLiteral("bad"), 1};
    struct Case {
        std::optional<QList<ButtonAction>> hover;
        VisibilityArrow expected;
    };
    const Case cases[] = {
        {std::nullopt, VisibilityArrow::none},
        {QList<ButtonAction>{}, VisibilityArrow::none},
        {QList<ButtonAction>{other}, VisibilityArrow::none},
        {QList<ButtonAction>{down}, VisibilityArrow::down},
        {QList<ButtonAction>{down, up}, VisibilityArrow::up},  // raising wins
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibilityArrowOf(c.hover, up, down), c.expected);

    CardState state;
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* amount = new QLabel(QStringLiteral("12.5"), &row);
    auto* arrow = new VisibilityArrowIcon(&state, up, down, 16, &row);
    layout->addWidget(amount);
    layout->addWidget(arrow);
    row.resize(120, 30);
    row.show();
    EXPECT_EQ(arrow->arrow(), VisibilityArrow::none);
    const QRect before = amount->geometry();
    state.hover({up});
    EXPECT_EQ(arrow->arrow(), VisibilityArrow::up);
    saveSharedPartsShot(row, QStringLiteral("visibility_arrow_up.png"));
    state.hover({down});
    saveSharedPartsShot(row, QStringLiteral("visibility_arrow_down.png"));
    state.exit();
    EXPECT_EQ(arrow->arrow(), VisibilityArrow::none);
    EXPECT_EQ(arrow->size(), QSize(16, 16));
    EXPECT_EQ(amount->geometry(), before);

    HoriDivider divider(18);
    EXPECT_EQ(divider.size(), QSize(1, 18));
}

// ---- scrolling strip

TEST(HorizontalScrollerTest, ArrowStepsStayWithinTheEnds) {
    struct Case {
        double offset;
        bool forward;
        double expected;
    };
    // Items 98 wide, 6 apart, 2 per click: a step of 208; the largest offset 734.
    const Case cases[] = {{0, true, 208},  {208, true, 416},  {700, true, 734}, {734, true, 734},
                          {100, false, 0}, {416, false, 208}, {0, false, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(horizontalScrollerTarget(c.offset, 734, 98, 6, 2, c.forward), c.expected)
            << c.offset << (c.forward ? " forward" : " back");
}

TEST(HorizontalScrollerTest, ArrowsFollowTheScrollAndItemsAreBuiltAsTheyShow) {
    FakeClock clock;
    int built = 0;
    HorizontalScroller::Options options;
    options.count = 10;
    options.step = 2;
    options.itemWidth = 98;
    options.gap = 6;
    options.height = 48;
    options.builder = [&](int index, QWidget* parent) {
        ++built;
        auto* label = new QLabel(QString::number(index), parent);
        label->setStyleSheet(QStringLiteral("background:#E8F4FD;"));
        return label;
    };
    HorizontalScroller strip(options, clock);
    strip.resize(300, 48);
    strip.show();
    EXPECT_FALSE(strip.leftShown());
    EXPECT_TRUE(strip.rightShown());
    EXPECT_DOUBLE_EQ(strip.maxOffset(), 734);
    EXPECT_LT(strip.builtCount(), 10);
    EXPECT_EQ(strip.builtItem(9), nullptr);
    saveSharedPartsShot(strip, QStringLiteral("horizontal_scroller_start.png"));

    strip.scrollBackward();  // hidden arrow: nothing
    EXPECT_DOUBLE_EQ(strip.offset(), 0);
    ASSERT_TRUE(strip.rightArrow());
    qobject_cast<QAbstractButton*>(strip.rightArrow())->click();
    clock.advance(std::chrono::milliseconds(150));
    EXPECT_GT(strip.offset(), 0);
    EXPECT_LT(strip.offset(), 208);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(strip.offset(), 208);
    EXPECT_TRUE(strip.leftShown());
    EXPECT_TRUE(strip.rightShown());
    saveSharedPartsShot(strip, QStringLiteral("horizontal_scroller_middle.png"));

    strip.jumpTo(700);
    strip.scrollForward();
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_DOUBLE_EQ(strip.offset(), 734);
    EXPECT_FALSE(strip.rightShown());
    EXPECT_EQ(strip.builtCount(), 10);
    EXPECT_EQ(built, 10);  // each item built once

    // A new count shows the right arrow again by the first rule, the left keeps its flag.
    strip.setCount(3);
    EXPECT_TRUE(strip.rightShown());
    EXPECT_TRUE(strip.leftShown());
}

TEST(HorizontalScrollerTest, FewItemsShowTheRightArrowUntilTheFirstMovement) {
    FakeClock clock;
    HorizontalScroller::Options options;
    options.count = 3;
    options.step = 2;
    options.itemWidth = 50;
    options.gap = 6;
    options.height = 30;
    options.builder = [](int, QWidget* parent) { return new QLabel(parent); };
    HorizontalScroller strip(options, clock);
    strip.resize(400, 30);
    EXPECT_TRUE(strip.rightShown());
    strip.scrollForward();
    clock.advance(std::chrono::milliseconds(400));
    EXPECT_DOUBLE_EQ(strip.offset(), 0);
    EXPECT_FALSE(strip.rightShown());
    EXPECT_FALSE(strip.leftShown());

    options.count = 2;  // the step is not smaller than the count: no arrow at all
    HorizontalScroller two(options, clock);
    EXPECT_FALSE(two.rightShown());
}

// ---- title-and-amount strip

TEST(CommonFeedbackCardTest, EmptyListShowsOneDashTileAndAmountsRoundToOnePlace) {
    struct Case {
        const char* amount;
        const char* text;
    };
    const Case cases[] = {{"1.25", "1.3"}, {"-1.25", "-1.3"}, {"2", "2"}, {"0", "0"}, {"0.04", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(titleAmountPlainText(Decimal::parse(QString::fromLatin1(c.amount))),
                  QString::fromLatin1(c.text));

    FakeClock clock;
    CommonFeedbackCard empty({}, clock);
    ASSERT_EQ(empty.tiles().size(), 1u);
    EXPECT_EQ(empty.tiles()[0].title, QStringLiteral("-"));
    empty.resize(300, 48);
    empty.show();
    QWidget* tile = empty.scroller()->builtItem(0);
    ASSERT_TRUE(tile);
    auto* amount = tile->findChild<QLabel*>(QStringLiteral("feedback-tile-amount"));
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->text(), QStringLiteral("0"));
    EXPECT_FALSE(empty.scroller()->rightShown());

    std::vector<TitleAmountTile> tiles;
    for (int i = 0; i < 5; ++i)
        tiles.push_back({QStringLiteral("12-%1").arg(10 + i),
                         {},
                         Decimal::parse(QStringLiteral("3.46")) * Decimal(i),
                         std::nullopt});
    CommonFeedbackCard card(tiles, clock);
    card.resize(320, 48);
    card.show();
    EXPECT_TRUE(card.scroller()->rightShown());
    saveSharedPartsShot(card, QStringLiteral("common_feedback_card.png"));
}

// ---- process strip

std::shared_ptr<BaseProcessVo> sharedPartsProcess(const char* name, std::optional<qint64> group,
                                                  std::optional<QString> parent = std::nullopt) {
    auto p = std::make_shared<BaseProcessVo>();
    p->name = QString::fromUtf8(name);
    p->groupNo = group;
    p->parentId = std::move(parent);
    return p;
}

TEST(CommonProcessesTest, MainStepsTheirRolesAndTheLine) {
    const CommonProcessNames names = [](const QString& ns, const QString& id) {
        return ns == u"employeType" && id == u"E1" ? QStringLiteral("焊工")
               : ns == u"team" && id == u"T1"      ? QStringLiteral("一班")
                                                   : QString();
    };
    std::vector<std::shared_ptr<BaseProcessVo>> list{
        sharedPartsProcess("下料", 1), sharedPartsProcess("子步骤", 2),
        sharedPartsProcess("焊接", std::nullopt),
        sharedPartsProcess("组内", std::nullopt, QStringLiteral("P")), sharedPartsProcess("打磨", 1)};
    list[0]->employeTypeId = QStringLiteral("E1");
    list[0]->teamId = QStringLiteral("T1");  // the employee type wins
    list[2]->teamId = QStringLiteral("T1");
    list[4]->memo = QStringLiteral("粗");
    const auto columns = commonProcessColumns(list, false, QStringLiteral("支架"), names);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].label, QStringLiteral("下料"));
    EXPECT_EQ(columns[0].role, QStringLiteral("焊工"));
    EXPECT_EQ(columns[1].role, QStringLiteral("一班"));
    EXPECT_EQ(columns[2].role, QStringLiteral("未设置"));
    EXPECT_EQ(columns[2].tooltipLabel, QStringLiteral("打磨[粗]"));
    const auto system = commonProcessColumns(list, true, QStringLiteral("支架"), names);
    for (const auto& c : system) {
        EXPECT_EQ(c.label, QStringLiteral("支架"));
        EXPECT_EQ(c.tooltipLabel, QStringLiteral("支架"));
    }
    // Only group members and children: nothing shows.
    const std::vector<std::shared_ptr<BaseProcessVo>> members{
        sharedPartsProcess("a", 2), sharedPartsProcess("b", std::nullopt, QStringLiteral("P"))};
    EXPECT_TRUE(commonProcessColumns(members, false, QString(), names).empty());
    EXPECT_TRUE(commonProcessColumns(std::nullopt, false, QString(), names).empty());

    const CommonProcessLine single = commonProcessLine(0, 1);
    EXPECT_DOUBLE_EQ(single.to, 42);
    EXPECT_DOUBLE_EQ(single.dotX, 10);
    EXPECT_DOUBLE_EQ(commonProcessLine(0, 3).to, 94);
    EXPECT_DOUBLE_EQ(commonProcessLine(2, 3).to, 42);

    FakeClock clock;
    CommonProcesses strip(list, QColor::fromRgba(0xFF2E90FA), std::nullopt, QStringLiteral("支架"), clock,
                          names);
    ASSERT_EQ(strip.columns().size(), 3u);
    strip.resize(300, 56);
    strip.show();
    saveSharedPartsShot(strip, QStringLiteral("common_processes.png"));
    std::unique_ptr<QWidget> tooltip(strip.buildTooltip(nullptr));
    ASSERT_TRUE(tooltip);
    const auto labels = tooltip->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 6);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("1: 下料"));
    EXPECT_EQ(labels[5]->text(), QStringLiteral("未设置"));
    tooltip->adjustSize();
    saveSharedPartsShot(*tooltip, QStringLiteral("common_processes_tooltip.png"));

    CommonProcesses none(members, Qt::blue, std::nullopt, QString(), clock, names);
    auto* empty = none.findChild<QLabel*>(QStringLiteral("common-processes-empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), QStringLiteral("无工艺~~"));
    EXPECT_EQ(none.buildTooltip(nullptr), nullptr);
}

// ---- batch tooltips

BatchListNames sharedPartsNames(const std::optional<QString>&) {
    BatchListNames names;
    names.unitQuantity = Decimal(2);
    names.unitName = QStringLiteral("箱");
    names.stockTypeName = [](qint64 type) { return type == 2 ? QStringLiteral("报废") : QString(); };
    names.partnerName = [](const QString&) { return QStringLiteral("协作厂"); };
    return names;
}

std::shared_ptr<StockBatchVo> sharedPartsBatch(std::optional<QString> id, const char* amount, qint64 type,
                                               std::optional<QString> code = std::nullopt) {
    auto b = std::make_shared<StockBatchVo>(QStringLiteral("N1"), QString());
    b->batchId = std::move(id);
    b->amount = Decimal::parse(QString::fromLatin1(amount));
    b->stockType = type;
    if (code)
        b->matBatchVo = std::make_shared<MatBatchVo>(*code);
    return b;
}

TEST(BatchTooltipTest, ReplyOutcomes) {
    struct Case {
        int status;
        const char* body;
        std::optional<size_t> count;  // none: failed
    };
    const Case cases[] = {
        {200, R"({"success":true,"data":[{"nodeId":"N1","batchId":"B1","amount":"3","stockType":0},5]})", 1},
        {200, R"([{"nodeId":"N1","batchId":"B1","amount":"3"},{"nodeId":"N1","amount":"1"}])", 2},
        {200, R"({"success":false,"message":"x"})", std::nullopt},
        {500, R"({"success":false})", 0},  // another status counts as empty
        {200, "null", 0},
    };
    for (const Case& c : cases) {
        const auto outcome = asyncStockBatchOutcome({c.status, JsonReader::parse(QByteArray(c.body))});
        ASSERT_EQ(outcome.has_value(), c.count.has_value()) << c.body;
        if (outcome) {
            EXPECT_EQ(outcome->size(), *c.count) << c.body;
        }
    }
}

TEST(BatchTooltipTest, AsyncTooltipLoadsEachOpeningAndShowsItsStates) {
    FakeClock clock;
    QStringList paths;
    std::shared_ptr<QPromise<void>> gate;
    AsyncStockBatchReply reply{
        200, JsonReader::parse(
                 R"([{"nodeId":"N1","batchId":"B1","amount":"3","stockType":0,"matBatchVo":{"code":"K-1"}},
                                            {"nodeId":"N1","amount":"1.5","stockType":2}])")};
    bool fail = false;
    AsyncStockBatchTooltip::Post post = [&](QString path) -> QCoro::Task<AsyncStockBatchReply> {
        paths << path;
        if (gate) {
            QFuture<void> wait = gate->future();
            co_await wait;
        }
        if (fail)
            throw std::runtime_error("timeout");
        co_return reply;
    };
    auto* figure = new QLabel(QStringLiteral("4.5"));
    AsyncStockBatchTooltip tooltip(figure, QStringLiteral("U"), QStringLiteral("S1"), -1, clock, post,
                                   sharedPartsNames);
    gate = std::make_shared<QPromise<void>>();
    std::unique_ptr<QWidget> content(tooltip.buildContent(nullptr));
    auto* box = qobject_cast<BatchTooltipContent*>(content.get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->messageText(), QStringLiteral("加载中..."));
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths[0], QStringLiteral("/biz/stock/r/load_stock_batchs.ajax?stockId=S1&stockType=-1"));
    gate->start();
    gate->finish();
    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return box->messageText().isEmpty(); }));
    auto* total = box->findChild<QLabel*>(QStringLiteral("batch-list-total"));
    ASSERT_TRUE(total);
    EXPECT_EQ(total->text(), QStringLiteral("合计：2.25箱"));
    const auto amounts = box->findChildren<QLabel*>(QStringLiteral("batch-list-amount"));
    ASSERT_EQ(amounts.size(), 2);
    EXPECT_EQ(amounts[1]->text(), QStringLiteral("0.75 (报废)"));
    box->resize(300, 160);
    saveSharedPartsShot(*box, QStringLiteral("async_stock_batch_tooltip.png"));

    // Every opening asks again.
    fail = true;
    content.reset(tooltip.buildContent(nullptr));
    box = qobject_cast<BatchTooltipContent*>(content.get());
    ASSERT_TRUE(waitUntil([&] { return box->messageText() == QStringLiteral("加载失败"); }));
    fail = false;
    reply = {200, JsonReader::parse("[]")};
    content.reset(tooltip.buildContent(nullptr));
    box = qobject_cast<BatchTooltipContent*>(content.get());
    ASSERT_TRUE(waitUntil([&] { return box->messageText() == QStringLiteral("暂无批次信息"); }));
    EXPECT_EQ(paths.size(), 3);

    // A load that ends after the content is gone is dropped.
    gate = std::make_shared<QPromise<void>>();
    content.reset(tooltip.buildContent(nullptr));
    content.reset();
    gate->start();
    gate->finish();
    gate.reset();
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(paths.size(), 4);
}

TEST(BatchTooltipTest, HeldListCompletesMissingBatchRecordsOnce) {
    FakeClock clock;
    auto transfer = std::make_shared<StockDistributedVo>();
    transfer->batchId = QStringLiteral("B2");
    transfer->nextNodeId = QStringLiteral("NEXT");
    transfer->partnerId = QStringLiteral("P1");
    transfer->amount = Decimal(4);
    CommonStockBatchTooltip::Lines lines{
        sharedPartsBatch(std::nullopt, "2", 0),
        sharedPartsBatch(QStringLiteral("B1"), "3", 2, QStringLiteral("K-1")), transfer};
    int hydrations = 0;
    bool fail = false;
    // Holds the completion like a request on the wire until the test lets it go.
    std::shared_ptr<QPromise<void>> gate;
    CommonStockBatchTooltip::Hydrate hydrate =
        [&](CommonStockBatchTooltip::Lines asked) -> QCoro::Task<bool> {
        ++hydrations;
        if (gate) {
            QFuture<void> wait = gate->future();
            co_await wait;
        }
        if (fail)
            throw std::runtime_error("offline");
        for (const auto& line : asked) {
            if (line->batchId && !line->matBatchVo) {
                line->matBatchVo = std::make_shared<MatBatchVo>(QStringLiteral("K-2"));
            }
        }
        co_return true;
    };
    auto* figure = new QLabel(QStringLiteral("9"));
    CommonStockBatchTooltip tooltip(figure, lines, QStringLiteral("U"), QStringLiteral("NEXT"), clock,
                                    hydrate, sharedPartsNames);
    gate = std::make_shared<QPromise<void>>();
    std::unique_ptr<QWidget> content(tooltip.buildContent(nullptr));
    auto* box = qobject_cast<BatchTooltipContent*>(content.get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->messageText(), QStringLiteral("加载中..."));
    gate->start();
    gate->finish();
    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return box->messageText().isEmpty(); }));
    EXPECT_EQ(hydrations, 1);
    const auto groups = box->findChildren<QLabel*>(QStringLiteral("batch-list-group"));
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0]->text(), QStringLiteral("当前"));
    EXPECT_EQ(groups[1]->text(), QStringLiteral("其他"));
    const auto codes = box->findChildren<QLabel*>(QStringLiteral("batch-list-code"));
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes[0]->toolTip(), QStringLiteral("#K-2"));
    EXPECT_EQ(codes[1]->toolTip(), QStringLiteral("#默认批次"));
    EXPECT_EQ(box->findChildren<QLabel*>(QStringLiteral("batch-list-partner")).size(), 1);
    box->resize(300, 180);
    saveSharedPartsShot(*box, QStringLiteral("common_stock_batch_tooltip.png"));

    // Nothing missing now: the list shows at once, without a request.
    content.reset(tooltip.buildContent(nullptr));
    EXPECT_TRUE(qobject_cast<BatchTooltipContent*>(content.get())->messageText().isEmpty());
    EXPECT_EQ(hydrations, 1);

    // A failed completion still shows the list, with the codes it has.
    fail = true;
    CommonStockBatchTooltip::Lines missing{sharedPartsBatch(QStringLiteral("B9"), "1", 0)};
    CommonStockBatchTooltip failing(new QLabel, missing, std::nullopt, std::nullopt, clock, hydrate,
                                    sharedPartsNames);
    content.reset(failing.buildContent(nullptr));
    box = qobject_cast<BatchTooltipContent*>(content.get());
    ASSERT_TRUE(waitUntil([&] { return box->messageText().isEmpty(); }));
    const auto failedCodes = box->findChildren<QLabel*>(QStringLiteral("batch-list-code"));
    ASSERT_EQ(failedCodes.size(), 1);
    EXPECT_EQ(failedCodes[0]->toolTip(), QStringLiteral("#"));

    CommonStockBatchTooltip empty(new QLabel, {}, std::nullopt, std::nullopt, clock, hydrate,
                                  sharedPartsNames);
    EXPECT_EQ(empty.buildContent(nullptr), nullptr);
}

// ---- node title of the table row

TEST(ItemButtonLoaderTest, SharedNodeLoadsItsProductsOnceAndKeepsAFailure) {
    ProductViewState view(ProductViewStateOptions{}, ProductViewPorts{});
    auto current = std::make_shared<ItemVo>();
    current->id = QStringLiteral("I1");
    view.setItemVo(current);
    QStringList paths;
    std::shared_ptr<QPromise<void>> gate;
    bool fail = false;
    auto load = [&](QString path) -> QCoro::Task<std::optional<JsonArray>> {
        paths << path;
        if (gate) {
            QFuture<void> wait = gate->future();
            co_await wait;
        }
        if (fail)
            throw std::runtime_error("refused");
        co_return std::optional<JsonArray>(
            JsonReader::parse(R"([{"id":"I1","name":"产品一","typeId":"S"},{"id":"I2","name":"产品二"}])")
                .toArray());
    };
    auto series = [](const std::optional<QString>& id) { return id ? QStringLiteral("系列甲") : QString(); };

    NodeVo node;
    node.id = QStringLiteral("N1");
    node.name = QStringLiteral("支架");
    node.partName = QStringLiteral("左");
    EXPECT_EQ(ItemButtonLoader::titleOf(node), QStringLiteral("支架 - 左"));
    node.partName = QString();
    EXPECT_EQ(ItemButtonLoader::titleOf(node), QStringLiteral("支架"));
    ItemButtonLoader plain(node, &view, 0.8, load, series);
    EXPECT_FALSE(plain.shared());
    plain.openMenu();
    EXPECT_TRUE(paths.isEmpty());

    node.locked = true;
    ItemButtonLoader loader(node, &view, 0.8, load, series);
    loader.resize(loader.sizeHint());
    loader.show();
    gate = std::make_shared<QPromise<void>>();
    loader.openMenu();
    loader.openMenu();  // waits for the same load
    EXPECT_EQ(paths.size(), 1);
    EXPECT_EQ(paths[0], QStringLiteral("/basic/item/r/load_by_stock_node.ajax?itemId=N1"));
    ASSERT_TRUE(loader.menu());
    EXPECT_EQ(loader.menu()->actions().value(0)->text(), QStringLiteral("加载中..."));
    gate->start();
    gate->finish();
    gate.reset();
    ASSERT_TRUE(waitUntil([&] { return loader.state() == ItemButtonLoader::State::loaded; }));
    const QList<QAction*> entries = loader.menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(entries[0]->isEnabled());
    EXPECT_EQ(entries[0]->text(), QStringLiteral("产品一\n系列甲"));
    EXPECT_TRUE(entries[1]->text().endsWith(QStringLiteral("›")));
    entries[1]->trigger();
    EXPECT_EQ(view.curItemVo()->id, QStringLiteral("I2"));
    loader.openMenu();
    EXPECT_EQ(paths.size(), 1);
    saveSharedPartsShot(loader, QStringLiteral("item_button_loader.png"));

    // A failure stays for the life of the element.
    fail = true;
    ItemButtonLoader failing(node, &view, 0.8, load, series);
    failing.openMenu();
    ASSERT_TRUE(waitUntil([&] { return failing.state() == ItemButtonLoader::State::failed; }));
    EXPECT_EQ(failing.menu()->actions().value(0)->text(), QStringLiteral("无数据"));
    failing.openMenu();
    EXPECT_EQ(paths.size(), 2);
    EXPECT_EQ(failing.statusText(), QStringLiteral("无数据"));
}

}  // namespace
