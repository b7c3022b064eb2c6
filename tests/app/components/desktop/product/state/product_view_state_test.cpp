#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/state/item_order_carrier.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "test_wait.h"
#include "utils/detached_task.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QCoroFuture>
#include <QPromise>
#include <map>
#include <stdexcept>

namespace {

// Loads answered from a table of replies by product id; a gate holds every reply back.
class ProductViewStateTest : public ::testing::Test {
protected:
    ProductViewPorts ports() {
        ProductViewPorts p;
        p.load = [this](QString path) -> QCoro::Task<std::optional<JsonObject>> {
            requests << path;
            if (gate) {
                auto open = gate;
                QFuture<void> wait = open->future();
                co_await wait;
            }
            const QString itemId = path.section(QStringLiteral("itemId="), 1);
            const bool structure = path.contains(QStringLiteral("load_basic"));
            if (!replies.contains(itemId))
                co_return std::nullopt;
            co_return std::optional<JsonObject>(graph(itemId, structure));
        };
        p.loadList = [this](QString path) -> QCoro::Task<std::optional<JsonArray>> {
            requests << path;
            if (summaryFails)
                throw std::runtime_error("connection refused");
            co_return std::optional<JsonArray>(
                JsonReader::parse(R"([{"pathIndex":0,"startNodeId":"A","endNodeId":"B","stockAmount":"5"}])")
                    .toArray());
        };
        p.hasResource = [this](const QString& right) { return rights.contains(right); };
        p.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        p.infoToast = [this](const QString& t) { toasts << QStringLiteral("info:") + t; };
        p.errorToast = [this](const QString& t) { toasts << QStringLiteral("error:") + t; };
        p.readPreference = [this](const QString& key) -> std::optional<qint64> {
            auto found = prefs.find(key);
            return found == prefs.end() ? std::nullopt : std::optional<qint64>(found->second);
        };
        p.writePreference = [this](const QString& key, qint64 value) { prefs[key] = value; };
        return p;
    }

    JsonObject graph(const QString& itemId, bool structure) const {
        const QString text =
            QStringLiteral(R"({"id":"%1","name":"%2","typeId":"s1","realRootId":"B","materials":[[)"
                           R"({"id":"A","type":"Purchase","nextNodeId":"B","stockAmount":"%3"},)"
                           R"({"id":"B","type":"Production"}]]})")
                .arg(itemId, replies.value(itemId), structure ? QStringLiteral("0") : QStringLiteral("7"));
        return JsonReader::parse(text.toUtf8()).toObject();
    }

    static std::shared_ptr<ItemVo> item(const QString& id) {
        auto i = std::make_shared<ItemVo>();
        i->id = id;
        i->name = QStringLiteral("产品") + id;
        return i;
    }

    void settle() { processEventsFor(std::chrono::milliseconds(5)); }
    void openGate() {
        auto open = std::move(gate);
        ASSERT_TRUE(open);
        open->start();
        open->finish();
        settle();
    }
    void closeGate() { gate = std::make_shared<QPromise<void>>(); }

    QStringList requests;
    QStringList toasts;
    QHash<QString, QString> replies{{"P1", "一号"}, {"P2", "二号"}, {"P/3&x", "三号"}};
    QSet<QString> rights{QStringLiteral("basic_node_r")};
    std::map<QString, qint64> prefs;
    std::shared_ptr<QPromise<void>> gate;
    bool summaryFails = false;
};

TEST_F(ProductViewStateTest, OpenProductsKeepTwelveTabsAndReuseOpenOnes) {
    ProductViewState state({}, ports());
    std::vector<std::shared_ptr<ItemVo>> items;
    for (int i = 0; i < 13; ++i) {
        items.push_back(item(QStringLiteral("I%1").arg(i)));
        state.setItemVo(items.back());
    }
    settle();
    ASSERT_EQ(state.itemList().size(), 12u);
    EXPECT_EQ(state.itemList().front(), items[12]);
    EXPECT_EQ(state.itemList().back(), items[1]);  // the oldest went

    // An open product keeps its tab and shows its cached graph at once.
    state.setItemVo(item(QStringLiteral("P1")));
    settle();
    const auto p1 = state.curItemVo();
    ASSERT_TRUE(p1->materials);
    closeGate();
    state.setItemVo(items[5]);
    state.setItemVo(item(QStringLiteral("P1")));
    EXPECT_EQ(state.curItemVo(), p1);
    EXPECT_EQ(state.itemList().front(), p1);
    EXPECT_FALSE(state.currentEditorGraphProjection().isEmpty());
    openGate();
}

TEST_F(ProductViewStateTest, RefreshJoinsOnlyTheSameProductAndMode) {
    ProductViewState state({}, ports());
    closeGate();
    state.setItemVo(item(QStringLiteral("P1")));
    bool secondDone = false;
    auto second = [&]() -> QCoro::Task<> {
        co_await state.refresh();
        secondDone = true;
    };
    startDetached(second());
    settle();
    EXPECT_EQ(requests.size(), 1);  // joined
    EXPECT_TRUE(state.loading());
    openGate();
    EXPECT_TRUE(secondDone);
    EXPECT_FALSE(state.loading());
    ASSERT_EQ(state.curItemVo()->materials->size(), 1u);
    EXPECT_EQ(state.curItemVo()->name, QStringLiteral("一号"));
    EXPECT_EQ(state.curItemVo()->realRootId, QStringLiteral("B"));
    EXPECT_TRUE(std::dynamic_pointer_cast<StockVo>(state.curItemVo()->materials->at(0).at(0)));

    // A product switch while P1 loads: P1's late reply is dropped, and P2 still loads.
    requests.clear();
    closeGate();
    const auto p1 = state.curItemVo();
    p1->materials.reset();
    state.limitCurItemVo(p1);
    state.setItemVo(item(QStringLiteral("P2")));
    settle();
    openGate();
    EXPECT_FALSE(p1->materials);
    EXPECT_EQ(state.curItemVo()->id, QStringLiteral("P2"));
    ASSERT_TRUE(state.curItemVo()->materials);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests.last().contains(QStringLiteral("itemId=P2")));
}

TEST_F(ProductViewStateTest, ModeChangeDuringLoadAppliesOnlyTheNewMode) {
    ProductViewState state({}, ports());
    closeGate();
    state.setItemVo(item(QStringLiteral("P1")));
    settle();
    state.setMode(1);
    settle();
    openGate();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].startsWith(QStringLiteral("/biz/stock/r/load_stocks.ajax?itemId=P1")));
    EXPECT_EQ(requests[1], QStringLiteral("/basic/item_node/r/load_basic.ajax?itemId=P1"));
    ASSERT_TRUE(state.curItemVo()->materials);
    // Structure mode holds plain nodes, and puts the record into the tab list.
    EXPECT_FALSE(std::dynamic_pointer_cast<StockVo>(state.curItemVo()->materials->at(0).at(0)));
    EXPECT_EQ(state.itemList().front(), state.curItemVo());
}

TEST_F(ProductViewStateTest, NoRightNoRequestAndIdsAreEncoded) {
    rights.clear();
    ProductViewStateOptions options;
    options.initItemId = QStringLiteral("P1");
    ProductViewState state(options, ports());
    settle();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_FALSE(state.curItemVo()->materials);

    rights.insert(QStringLiteral("basic_node_r"));
    state.setItemVo(item(QStringLiteral("P/3&x")));
    settle();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], QStringLiteral("/biz/stock/r/load_stocks.ajax?itemId=P%2F3%26x"));
}

TEST_F(ProductViewStateTest, ClosingTabsAndCleaning) {
    ProductViewState state({}, ports());
    const auto a = item(QStringLiteral("A")), b = item(QStringLiteral("B")), c = item(QStringLiteral("C"));
    for (const auto& i : {a, b, c})
        state.setItemVo(i);  // list: C B A
    settle();
    state.limitCurItemVo(b);
    state.removeItemVo(b);
    EXPECT_EQ(state.curItemVo(), a);  // the tab that moved into its place
    state.removeItemVo(a);
    EXPECT_EQ(state.curItemVo(), c);                // the new last tab
    state.removeItemVo(item(QStringLiteral("C")));  // not by identity: nothing
    EXPECT_EQ(state.itemList().size(), 1u);
    state.removeItemVo(c);
    EXPECT_TRUE(state.itemList().empty());
    EXPECT_EQ(state.curItemVo(), c);

    state.setItemVo(a);
    state.setItemVo(b);
    state.cleanItemList();
    ASSERT_EQ(state.itemList().size(), 1u);
    EXPECT_EQ(state.itemList().front(), b);
    state.cleanItemList(false);
    EXPECT_FALSE(state.curItemVo());

    state.setItemVo(a);
    state.setItemVo(b);
    state.setItemVo(c);  // C B A
    state.tabReorder(0, 3);
    EXPECT_EQ(state.itemList()[2], c);
    state.tabReorder(2, 0);
    EXPECT_EQ(state.itemList()[0], c);
    settle();
}

TEST_F(ProductViewStateTest, PreferencesSelectionAndWaitingSelect) {
    prefs[ProductViewState::kCardSizeStyleKey] = 2;
    ProductViewState state({}, ports());
    EXPECT_EQ(state.cardSizeStyle(), 2);
    EXPECT_EQ(state.alignment(), 0);
    state.setAlignment(1);
    state.setCardSizeStyle(0);
    EXPECT_EQ(prefs[ProductViewState::kAlignmentKey], 1);
    EXPECT_EQ(prefs[ProductViewState::kCardSizeStyleKey], 0);

    state.setItemVo(item(QStringLiteral("P1")));
    settle();
    const auto& nodes = state.currentEditorGraphProjection().nodesById;
    const auto a = nodes.value(QStringLiteral("A")), b = nodes.value(QStringLiteral("B"));
    std::shared_ptr<NodeVo> picked;
    state.setWaitingSelectListen(
        a, [&](std::shared_ptr<NodeVo> n) { picked = n; },
        [](const NodeVo& n) { return n.type == QStringLiteral("Production"); });
    EXPECT_EQ(toasts, QStringList{QStringLiteral("info:请选择目标节点")});
    EXPECT_FALSE(state.completeWaitingSelect(a));
    EXPECT_TRUE(state.completeWaitingSelect(b));
    EXPECT_EQ(picked, b);
    EXPECT_FALSE(state.isWaitingSelect());

    state.setCurNodeVo(b);
    ASSERT_TRUE(b->children);
    EXPECT_EQ(state.visibleDistributedTargetIds().value(QStringLiteral("A")), QStringLiteral("B"));
    EXPECT_TRUE(state.hasRealPredecessor(QStringLiteral("B")));
    EXPECT_EQ(state.nextRealChildPosition(QStringLiteral("B")), 1);
    EXPECT_EQ(state.collectCompletePredecessorIds(QStringLiteral("B")), (QSet<QString>{"A", "B"}));
    const int count = state.locateRequestCount();
    state.requestNodeLocate(QStringLiteral("B"));
    EXPECT_EQ(state.locateRequestCount(), count + 1);
    state.setWorkPanelTransformation(QStringLiteral("P1"), QTransform::fromScale(2, 2));
    EXPECT_EQ(state.getWorkPanelTransformation(QStringLiteral("P9")), QTransform::fromScale(2, 2));
}

TEST_F(ProductViewStateTest, StockSummaryLoadsOnceAndRefreshDropsIt) {
    ProductViewState state({}, ports());
    state.setItemVo(item(QStringLiteral("P1")));
    settle();
    requests.clear();
    awaitTask(state.toggleStockSummary());
    EXPECT_TRUE(state.stockSummaryVisible());
    ASSERT_EQ(state.stockSummaries().size(), 1u);
    awaitTask(state.toggleStockSummary());
    awaitTask(state.toggleStockSummary());
    EXPECT_TRUE(state.stockSummaryVisible());
    EXPECT_EQ(requests, QStringList{QStringLiteral("/biz/stock/r/load_stock_summary.ajax?itemId=P1")});

    awaitTask(state.refresh());
    EXPECT_FALSE(state.stockSummaryVisible());
    EXPECT_TRUE(state.stockSummaries().empty());

    summaryFails = true;
    awaitTask(state.toggleStockSummary());
    EXPECT_FALSE(state.stockSummaryLoading());
    EXPECT_TRUE(toasts.contains(QStringLiteral("error:加载库存合计失败")));

    state.setMode(1);
    settle();
    summaryFails = false;
    awaitTask(state.toggleStockSummary());
    EXPECT_FALSE(state.stockSummaryVisible());
}

TEST_F(ProductViewStateTest, PreviewFreezesSelectionAndReloadsSilently) {
    ProductViewState state({}, ports());
    state.setItemVo(item(QStringLiteral("P1")));
    settle();
    const auto b = state.currentEditorGraphProjection().nodesById.value(QStringLiteral("B"));
    closeGate();
    bool loadingSeen = false;
    QObject::connect(&state, &ProductViewState::changed,
                     [&] { loadingSeen = loadingSeen || state.loading(); });
    bool done = false;
    auto preview = [&]() -> QCoro::Task<> {
        co_await state.previewAndRefresh();
        done = true;
    };
    startDetached(preview());
    settle();
    EXPECT_TRUE(state.operationPreviewing());
    state.setCurNodeVo(b);
    EXPECT_FALSE(state.curNodeVo());
    openGate();
    EXPECT_TRUE(done);
    EXPECT_FALSE(state.operationPreviewing());
    EXPECT_FALSE(loadingSeen);
    state.setCurNodeVo(b);
    EXPECT_EQ(state.curNodeVo(), b);
}

TEST(ItemOrderCarrierTest, SendAndBackLists) {
    auto order = [](const char* item, const char* sts, std::optional<int> real, std::optional<int> actual) {
        OrderVo o;
        o.itemId = QString::fromUtf8(item);
        o.sts = QString::fromUtf8(sts);
        if (real)
            o.realAmount = Decimal(*real);
        if (actual)
            o.actualAmount = Decimal(*actual);
        return o;
    };
    ItemOrderCarrier carrier(QStringLiteral("I1"),
                             {order("I1", "Y", 10, 10), order("I1", "Y", 10, std::nullopt),
                              order("I2", "Y", 10, 2), order("I1", "N", 10, 3)});
    EXPECT_EQ(carrier.sendOrderList().size(), 1u);
    EXPECT_EQ(carrier.sendOrderList()[0].actualAmount, std::nullopt);
    EXPECT_EQ(carrier.backOrderList().size(), 2u);
    EXPECT_FALSE(carrier.changed);
    carrier.setChanged();
    EXPECT_TRUE(carrier.changed);
}

}  // namespace
