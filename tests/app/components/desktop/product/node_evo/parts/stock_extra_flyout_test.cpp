#include "components/desktop/product/node_evo/parts/stock_extra_flyout.h"
#include "components/desktop/product/node_evo/parts/node_drawing_viewer.h"
#include "components/desktop/product/state/card_state.h"
#include "components/desktop/product/state/product_view_state.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QLabel>
#include <QPromise>

namespace {

TEST(NodeDrawingViewerTest, OpensByLayoutAndPassesCountsOnlyWhileTheCallerStands) {
    auto node = std::make_shared<StockVo>();
    node->id = QStringLiteral("N7");
    struct Opened {
        QString nodeId;
        bool scale = false;
        std::function<void(int)> onCount;
    };
    std::vector<Opened> opened;
    QStringList ways;
    bool alive = true;
    std::shared_ptr<QPromise<void>> closed;
    NodeDrawingViewerPorts ports;
    ports.viewer = [&](QString nodeId, std::function<void(int)> onCount, bool scale, QWidget* parent) {
        opened.push_back({nodeId, scale, std::move(onCount)});
        return new QLabel(parent);
    };
    auto show = [&](const QString& way) {
        return [&, way](QWidget*, std::function<QWidget*(QWidget*)> content) -> QCoro::Task<> {
            ways << way;
            delete content(nullptr);
            QFuture<void> until = closed->future();
            co_await until;
        };
    };
    ports.showDialog = show(QStringLiteral("dialog"));
    ports.pushPage = show(QStringLiteral("page"));
    ports.controlAlive = [&](QWidget*) -> std::function<bool()> { return [&] { return alive; }; };

    QList<int> counts;
    auto caller = std::make_unique<QWidget>();
    closed = std::make_shared<QPromise<void>>();
    bool finished = false;
    auto run = [](QCoro::Task<> task, bool& done) -> QCoro::Task<> {
        co_await std::move(task);
        done = true;
    };
    QCoro::Task<> waiting = run(showNodeDrawingViewer(
                                    caller.get(), [&](int c) { counts << c; }, false, node, ports),
                                finished);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(ways, QStringList{QStringLiteral("dialog")});
    EXPECT_EQ(opened[0].nodeId, QStringLiteral("N7"));
    EXPECT_FALSE(opened[0].scale);
    opened[0].onCount(3);
    alive = false;  // the caller's workspace dialog was closed
    opened[0].onCount(4);
    alive = true;
    caller.reset();  // the caller left the screen
    opened[0].onCount(5);
    EXPECT_EQ(counts, QList<int>{3});
    EXPECT_FALSE(finished);
    closed->start();
    closed->finish();
    ASSERT_TRUE(waitUntil([&] { return finished; }));

    // The mobile layout pushes a page with the scaling flag.
    ports.desktop = false;
    closed = std::make_shared<QPromise<void>>();
    closed->start();
    closed->finish();
    QWidget other;
    finished = false;
    QCoro::Task<> page = run(showNodeDrawingViewer(
                                 &other, [](int) {}, true, node, ports),
                             finished);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(ways.last(), QStringLiteral("page"));
    EXPECT_TRUE(opened.back().scale);

    // A node without id opens nothing.
    auto blank = std::make_shared<StockVo>();
    finished = false;
    QCoro::Task<> none = run(showNodeDrawingViewer(
                                 &other, [](int) {}, true, blank, ports),
                             finished);
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(opened.size(), 2u);
}

TEST(StockExtraFlyoutTest, FigureSelectsTheNodeAndOpensItsRecords) {
    ProductViewState view(ProductViewStateOptions{}, ProductViewPorts{});
    auto stock = std::make_shared<StockVo>();
    stock->id = QStringLiteral("N1");
    QStringList conditions;
    QSize listSize;
    QSize frameMax;
    StockExtraRecordLists::instance().setDesktop([&](JsonObject c, QWidget* parent) {
        conditions << JsonWriter::write(JsonValue(c));
        return new QLabel(QStringLiteral("records"), parent);
    });
    StockExtraFlyoutPorts ports;
    ports.room = [](QWidget*) { return QSize(1000, 800); };
    ports.openDialog = [&](QWidget*, std::function<QWidget*(QWidget*)> content) {
        std::unique_ptr<QWidget> frame(content(nullptr));
        frameMax = frame->maximumSize();
        listSize = QSize(0, frame->findChild<QLabel*>()->maximumHeight());
    };
    struct Case {
        ExtraMode mode;
        const char* json;
    };
    const Case cases[] = {
        {ExtraMode::stockList, R"({"simple#nodeId":"N1","simple#stockType":0})"},
        {ExtraMode::stockBadList, R"({"simple#nodeId":"N1","simple#stockType#GT":0})"},
        {ExtraMode::distributedList, R"({"simple#nodeId":"N1","in#allocType":["CS","RST","CW","RWT"]})"},
    };
    for (const Case& c : cases) {
        view.setCurNodeVo(std::shared_ptr<NodeVo>());
        StockExtraFlyout figure(new QLabel(QStringLiteral("12")), stock, c.mode, &view, ports);
        figure.click();
        EXPECT_EQ(view.curNodeVo(), stock);
        EXPECT_EQ(conditions.last(), QString::fromUtf8(c.json));
    }
    EXPECT_EQ(frameMax, QSize(950, 760));
    EXPECT_EQ(listSize.height(), 608);

    // The mobile layout pushes the card page; with no list registered nothing opens.
    int pages = 0;
    ports.desktop = false;
    ports.pushPage = [&](QWidget*, std::function<QWidget*(QWidget*)> content) {
        ++pages;
        delete content(nullptr);
    };
    StockExtraFlyout mobile(new QLabel, stock, ExtraMode::stockList, &view, ports);
    mobile.click();
    EXPECT_EQ(pages, 0);
    StockExtraRecordLists::instance().setMobile(
        [](JsonObject, QWidget* parent) { return new QLabel(QStringLiteral("cards"), parent); });
    mobile.click();
    EXPECT_EQ(pages, 1);
}

TEST(FlyoutTargetContainerTest, AnchorsTheCardsFlyoutsToItsChild) {
    CardState state;
    auto* child = new QLabel(QStringLiteral("卡片"));
    FlyoutTargetContainer container(&state, child);
    EXPECT_EQ(state.flyoutTarget(), child);
    EXPECT_EQ(container.child(), child);
}

}  // namespace
