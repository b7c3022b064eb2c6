#include "pages/desktop/production/production_page.h"

#include "components/common/search_data/search_data_holder.h"
#include "components/desktop/basic/search_item.h"
#include "components/desktop/data_table/conditions/condition_builder.h"
#include "components/desktop/data_table/table_search_area.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/desktop/product/score/score_weight.h"
#include "components/desktop/product/state/product_view_state.h"
#include "components/desktop/product/view/product_button_panel.h"
#include "components/desktop/product/view/product_view_content.h"
#include "dao/app_dio.h"
#include "dao/basic_dao.h"
#include "dao/common_dao.h"
#include "demo_product_routes.h"
#include "fake_mes_server.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <stdexcept>

namespace {

// The page against the demo product routes, with every right granted unless a test takes
// one away.
class ProductionPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        installDemoProductRoutes(server);
        AppDio::Config config = AppDio::defaultConfig();
        config.baseUrl = server.baseUrl();
        config.errorNotice = [this](const QString& text) { notices << text; };
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
    }
    void TearDown() override {
        page.reset();
        AppDio::setInstanceForTesting(nullptr);
        dio.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    ProductionPagePorts ports() {
        ProductionPagePorts p;
        p.hasResource = [this](const QString& right) { return !missingRights.contains(right); };
        p.searchPage = [this](QString path, std::shared_ptr<SearchDataHolder> holder,
                              CommonPage page) -> QCoro::Task<CommonPage> {
            if (searchFails)
                throw std::runtime_error("connection refused");
            co_return co_await BasicDao::searchPage(std::move(path), std::move(holder), std::move(page));
        };
        p.confirmPost = [this](QString path, QString question) -> QCoro::Task<std::optional<bool>> {
            questions << question;
            if (!confirm)
                co_return std::nullopt;
            const CommonMessage reply = co_await CommonDao::postByUrl(path);
            co_return reply.success;
        };
        p.openRoute = [this](QWidget*, QString path, std::shared_ptr<ItemVo>) -> QCoro::Task<bool> {
            routes << path;
            co_return routeSaves;
        };
        p.seriesName = [](const std::optional<QString>& id) { return id.value_or(QString()); };
        // The picker needs the local item dictionary; the test plays its part on the holder.
        p.productSearch = [this](SearchItemConfig config, QWidget* parent) {
            searchConfig = std::move(config);
            return new QWidget(parent);
        };
        p.conditionContext = [] { return ConditionInputContext{}; };
        p.viewPorts = ProductViewPorts::app();
        p.viewPorts.hasResource = p.hasResource;
        p.viewPorts.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        p.viewPorts.readPreference = [this](const QString& key) -> std::optional<qint64> {
            return prefs.contains(key) ? std::optional<qint64>(prefs.value(key)) : std::nullopt;
        };
        p.viewPorts.writePreference = [this](const QString& key, qint64 v) { prefs.insert(key, v); };
        p.viewPorts.infoToast = [](const QString&) {};
        p.viewPorts.errorToast = [](const QString&) {};
        return p;
    }

    void open() {
        page = std::make_unique<ProductionPage>(ports());
        page->resize(1904, 1072);
        page->show();
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && !page->items().empty(); }))
            << notices.join(u'|').toStdString()
            << server.requestCount(QStringLiteral("basic/item/r/list.ajax"));
    }

    void pick(const QString& id) {
        for (size_t i = 0; i < page->items().size(); ++i) {
            if (page->items()[i]->id == id)
                page->selectRow(int(i));
        }
        ASSERT_TRUE(waitUntil([&] {
            const auto& cur = page->viewState().curItemVo();
            return cur && cur->id == id && cur->materials && !page->viewState().loading();
        }));
        processEventsFor(std::chrono::milliseconds(30));
    }

    WorkPanel* panel() const { return page->content()->currentPanel(); }

    void shoot(const QString& name) {
        processEventsFor(std::chrono::milliseconds(300));
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(page->grab().save(folder + u'/' + name));
    }

    FakeMesServer server;
    std::unique_ptr<AppDio> dio;
    std::unique_ptr<ProductionPage> page;
    QSet<QString> missingRights;
    QHash<QString, qint64> prefs;
    QStringList notices, questions, routes;
    bool confirm = true;
    bool routeSaves = false;
    bool searchFails = false;
    SearchItemConfig searchConfig;
};

TEST_F(ProductionPageTest, ListsProductsWithScoresAndShowsTheGraphInThreeStyles) {
    open();
    ASSERT_GE(page->items().size(), 4u);
    EXPECT_EQ(page->list()->count(), int(page->items().size()));
    EXPECT_EQ(page->items()[0]->name, QStringLiteral("减速机总成"));
    const QList<QAction*> menu = page->menuButton()->menu()->actions();
    EXPECT_FALSE(menu[0]->isEnabled() || menu[1]->isEnabled() || menu[2]->isEnabled());

    pick(QStringLiteral("p-reducer"));
    EXPECT_TRUE(menu[0]->isEnabled());
    EXPECT_TRUE(menu[1]->isEnabled());
    EXPECT_FALSE(menu[2]->isEnabled());
    ASSERT_TRUE(panel());
    // Vertical cards: one card per visible node, the shared gear line included.
    EXPECT_EQ(panel()->cardItemCount(), 23);
    EXPECT_EQ(page->content()->tabBar()->count(), 1);
    panel()->fitCanvas();
    shoot(QStringLiteral("production_page_vertical.png"));

    page->viewState().setCardSizeStyle(0);
    panel()->fitCanvas();
    shoot(QStringLiteral("production_page_horizontal.png"));
    page->viewState().setCardSizeStyle(2);
    panel()->setTransformation(QTransform::fromScale(0.5, 0.5));
    shoot(QStringLiteral("production_page_table.png"));
    EXPECT_EQ(prefs.value(ProductViewState::kCardSizeStyleKey), 2);

    // Totals: brackets per path, the canvas grows by the label strip.
    page->viewState().setCardSizeStyle(1);
    const double before = panel()->model().canvasSize.width();
    awaitTask(page->viewState().toggleStockSummary());
    processEventsFor(std::chrono::milliseconds(30));
    EXPECT_FALSE(panel()->summaryMarks().empty());
    EXPECT_DOUBLE_EQ(panel()->model().canvasSize.width(), before + 90);
    EXPECT_TRUE(panel()->summaryMarks().front().labelText.startsWith(QStringLiteral("合计：")));
    panel()->fitCanvas();
    shoot(QStringLiteral("production_page_totals.png"));
}

TEST_F(ProductionPageTest, TabsKeepTheirOwnViewAndSelectionHighlights) {
    open();
    pick(QStringLiteral("p-reducer"));
    WorkPanel* reducer = panel();
    reducer->centerScenePoint(QPointF(400, 300), 0.7);
    const QTransform reducerView = reducer->transformation();
    pick(QStringLiteral("p-pump"));
    EXPECT_EQ(page->content()->tabBar()->count(), 2);
    ASSERT_NE(panel(), reducer);
    // The second product starts from the view last saved for the first.
    EXPECT_DOUBLE_EQ(graphZoomOf(panel()->transformation()), 0.7);
    panel()->centerScenePoint(QPointF(100, 100), 1.2);
    pick(QStringLiteral("p-reducer"));
    EXPECT_EQ(reducer->transformation(), reducerView);
    EXPECT_EQ(page->content()->tabBar()->count(), 2);

    // Selecting a node updates the card items instead of making new ones.
    const int created = reducer->cardItemsCreated();
    const auto asm_ =
        page->viewState().currentEditorGraphProjection().nodesById.value(QStringLiteral("r-asm"));
    ASSERT_TRUE(asm_);
    reducer->clickCard(asm_);
    EXPECT_EQ(page->viewState().curNodeVo(), asm_);
    EXPECT_EQ(reducer->cardItemsCreated(), created);
    int strong = 0;
    for (const PaintLine& e : reducer->model().edges)
        strong += e.color == QColor::fromRgba(0xFF475467);
    EXPECT_GE(strong, 8);
    reducer->locateSelectedNode();
    const QPointF centre = reducer->transformation().map(
        graphCardCentre(reducer->model().params, *asm_->pathIndex, *asm_->indexInPath));
    EXPECT_NEAR(centre.x(), reducer->visibleViewport().width() / 2, 1);
    shoot(QStringLiteral("production_page_selected.png"));
    reducer->clickEmptyCanvas();
    EXPECT_FALSE(page->viewState().curNodeVo());
}

TEST_F(ProductionPageTest, ZoomLimitsAndLevelRebuilds) {
    open();
    pick(QStringLiteral("p-line"));
    WorkPanel* line = panel();
    EXPECT_GT(line->cardItemCount(), 1500);
    line->fitCanvas();
    const GraphViewportLimits limits = line->limits();
    line->wheel(QPointF(200, 200), 6000, {});
    EXPECT_NEAR(line->scale(), limits.minZoom, 1e-9);
    EXPECT_EQ(line->cardLevel(), CardLevel::min);
    line->centerScenePoint(QPointF(500, 500), 1.9);
    line->zoomBy(1 / kGraphZoomStep);
    EXPECT_DOUBLE_EQ(line->scale(), 2.0);
    EXPECT_EQ(line->cardLevel(), CardLevel::normal);
    const int rebuilds = line->rebuildCount();
    // Shift pans sideways by the delta in pixels at any zoom.
    const QTransform before = line->transformation();
    line->wheel(QPointF(10, 10), 120, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(line->transformation().dx(), before.dx() - 120);
    EXPECT_EQ(line->rebuildCount(), rebuilds);
    shoot(QStringLiteral("production_page_large.png"));
}

TEST_F(ProductionPageTest, DisableEnableEditAndFailures) {
    open();
    pick(QStringLiteral("p-flange"));
    awaitTask(page->setSelectedStatus(false));
    EXPECT_EQ(questions, QStringList{QStringLiteral("是否需要禁用该产品？")});
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/w/disabled.ajax")), 1);
    EXPECT_EQ(
        server.lastRequest(QStringLiteral("basic/item/w/disabled.ajax"))->queryValue(QStringLiteral("id")),
        QStringLiteral("p-flange"));
    // The refresh clears the selection; the product now reads "N".
    EXPECT_FALSE(page->selectedItem());
    pick(QStringLiteral("p-flange"));
    EXPECT_EQ(page->selectedItem()->sts, QStringLiteral("N"));
    const QList<QAction*> menu = page->menuButton()->menu()->actions();
    EXPECT_FALSE(menu[1]->isEnabled());
    EXPECT_TRUE(menu[2]->isEnabled());

    confirm = false;
    const int searches = server.requestCount(QStringLiteral("basic/item/r/list.ajax"));
    awaitTask(page->setSelectedStatus(true));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/w/enabled.ajax")), 0);
    awaitTask(page->editSelected());
    EXPECT_EQ(routes, QStringList{QStringLiteral("/item/edit")});
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/r/list.ajax")), searches);

    // A transport failure does not leave the list loading.
    searchFails = true;
    awaitTask(page->search());
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(page->list()->isVisible());
}

TEST_F(ProductionPageTest, WithoutTheReadRightNothingIsLoaded) {
    missingRights.insert(QStringLiteral("basic_item_r"));
    page = std::make_unique<ProductionPage>(ports());
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(QStringLiteral("basic/item/r/list.ajax")), 0);
    EXPECT_TRUE(page->items().empty());
    EXPECT_TRUE(page->content());
}

TEST_F(ProductionPageTest, SearchTextAndWeightsTravelWithTheQuery) {
    open();
    EXPECT_EQ(searchConfig.placeholder, QStringLiteral("产品名称查询"));
    EXPECT_EQ(searchConfig.idKey, QStringLiteral("simple#id"));
    ASSERT_EQ(searchConfig.textKey, QStringLiteral("itemId#itemName"));
    ASSERT_EQ(searchConfig.searchDataHolder, page->searchData().get());
    // What the search box does with typed text.
    searchConfig.searchDataHolder->set(
        std::make_shared<ValueSearchVo>(searchConfig.textKey, QStringLiteral("产品"), QStringLiteral("泵")),
        searchConfig.idKey);
    searchConfig.onSearch();
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && page->items().size() == 1; }));
    EXPECT_EQ(page->items()[0]->id, QStringLiteral("p-pump"));
    const JsonValue body = server.lastRequest(QStringLiteral("basic/item/r/list.ajax"))->json();
    EXPECT_EQ(body[u"itemId#itemName"].toString(), QStringLiteral("泵"));
    EXPECT_EQ(ProductionPage::scoreTooltip(*page->items()[0]), QStringLiteral("交期: 0.55\n待工: 0.78"));
    ItemVo bare;
    EXPECT_EQ(ProductionPage::scoreTooltip(bare), QStringLiteral("交期: 0.0\n待工: 0.0"));
}

}  // namespace
