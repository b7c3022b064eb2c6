#include "components/desktop/product/graph/factory_schedule_controller.h"
#include "components/desktop/product/graph/factory_schedule_panel.h"
#include "components/desktop/product/graph/work_panel.h"
#include "components/desktop/product/state/product_view_state.h"
#include "dao/app_dio.h"
#include "demo_product_routes.h"
#include "fake_mes_server.h"
#include "model/biz/item_vo.h"
#include "model/biz/node_vo.h"
#include "model/biz/stock_vo.h"
#include "model/sys/basic_local_vo.h"
#include "state/local_bloc.h"
#include "test_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFrame>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The structure canvas of the demo reducer with dictionaries the test fills and renames.
class WorkPanelEditorCardsTest : public ::testing::Test {
protected:
    void SetUp() override {
        installDemoProductRoutes(server);
        AppDio::Config config = AppDio::defaultConfig();
        config.baseUrl = server.baseUrl();
        dio = std::make_unique<AppDio>(std::move(config));
        AppDio::setInstanceForTesting(dio.get());
        name("team", "T1xTe01", "装配一组");
        name("team", "T1xTe02", "冲压组");
        name("employeType", "T1xEt01", "操作工");
        name("employeType", "T1xEt02", "质检员");
        name("managedArea", "T1xMg01", "一车间");
        name("materialType", "T1xMt01", "原材料");
        name("materialSeries", "T1xMs01", "钢材");
        name("partner", "T1xPa01", "协作加工厂");
        name("user", "Uk3Jd9aQ2", "张工");
        dictionaries["unit"] = std::make_unique<LocalBLoC>();  // lacks the demo's unit
    }
    void TearDown() override {
        window.reset();
        state.reset();
        AppDio::setInstanceForTesting(nullptr);
        dio.reset();
        processEventsFor(20ms);
    }

    void name(const char* ns, const char* id, const char* text) {
        auto& dictionary = dictionaries[ns];
        if (!dictionary)
            dictionary = std::make_unique<LocalBLoC>();
        dictionary->add(BasicLocalVo::fromJsonByNamespace(
            QString::fromLatin1(ns), JsonValue(JsonObject{{QStringLiteral("id"), QString::fromUtf8(id)},
                                                          {QStringLiteral("name"), QString::fromUtf8(text)},
                                                          {QStringLiteral("sts"), QStringLiteral("Y")}})));
    }

    void open(int style, int mode = 1) {
        ProductViewPorts p = ProductViewPorts::app();
        p.hasResource = [](const QString&) { return true; };
        p.findItem = [](const QString&) { return std::shared_ptr<ItemVo>(); };
        p.readPreference = [style](const QString& key) -> std::optional<qint64> {
            if (key == QStringLiteral("product_view_state_cardSizeStyle"))
                return style;
            return std::nullopt;
        };
        p.writePreference = [](const QString&, qint64) {};
        p.infoToast = [](const QString&) {};
        p.errorToast = [](const QString&) {};
        ProductViewStateOptions options;
        options.initialMode = mode;
        state = std::make_unique<ProductViewState>(options, std::move(p));
        window = std::make_unique<QWidget>();
        window->resize(1500, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new WorkPanel(*state, QStringLiteral("p-reducer"), false, false, window.get());
        layout->addWidget(panel);
        WorkPanel::Dictionaries d;
        d.local = [this](const QString& ns) -> LocalBLoC* {
            const auto found = dictionaries.find(ns.toStdString());
            return found == dictionaries.end() ? nullptr : found->second.get();
        };
        d.requestHistory = [this](const QString& ns, const QString& id) { asked << ns + u'/' + id; };
        panel->setDictionaries(std::move(d));
        window->show();
        auto item = std::make_shared<ItemVo>();
        item->id = QStringLiteral("p-reducer");
        state->setItemVo(item);
        ASSERT_TRUE(waitUntil([&] { return state->curItemVo()->materials && !state->loading(); }));
        processEventsFor(50ms);
        // Full cards: zoom in far enough for the normal level.
        panel->setTransformation(QTransform::fromScale(1.0, 1.0));
        processEventsFor(30ms);
    }

    // Every tooltip the card of a node shows, found by moving over it.
    QSet<QString> tipsOf(const QString& nodeId) const {
        QSet<QString> tips;
        for (const GraphCardPlacement& card : panel->model().cards) {
            if (card.node->id != nodeId)
                continue;
            for (double y = 1; y < card.rect.height(); y += 2) {
                for (double x = 1; x < card.rect.width(); x += 3) {
                    const QString tip = panel->cardToolTip(nodeId, QPointF(x, y));
                    if (!tip.isEmpty())
                        tips.insert(tip);
                }
            }
            break;
        }
        return tips;
    }
    int cardsOfTeam(const QString& teamId) const {
        int n = 0;
        for (const GraphCardPlacement& card : panel->model().cards)
            n += card.node->teamId == teamId;
        return n;
    }
    void shoot(const QString& file) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(window->grab().save(folder + u'/' + file));
    }

    FakeMesServer server;
    std::unique_ptr<AppDio> dio;
    std::map<std::string, std::unique_ptr<LocalBLoC>> dictionaries;
    std::unique_ptr<ProductViewState> state;
    std::unique_ptr<QWidget> window;
    WorkPanel* panel = nullptr;
    QStringList asked;
};

bool anyContains(const QSet<QString>& tips, const QString& part) {
    for (const QString& tip : tips) {
        if (tip.contains(part))
            return true;
    }
    return false;
}

TEST_F(WorkPanelEditorCardsTest, StructureCardsShowDictionaryNamesWithTheirTooltipsInBothStyles) {
    for (const int style : {1, 0}) {
        SCOPED_TRACE(style);
        open(style);
        ASSERT_EQ(panel->cardLevel(), CardLevel::normal);
        const QSet<QString> fine = tipsOf(QStringLiteral("r-fine"));  // 精车, Production
        EXPECT_TRUE(fine.contains(QStringLiteral("精车"))) << fine.values().join(u'|').toStdString();
        EXPECT_TRUE(fine.contains(QStringLiteral("一车间")));
        EXPECT_TRUE(fine.contains(QStringLiteral("操作工")));
        EXPECT_TRUE(fine.contains(QStringLiteral("装配一组")));
        EXPECT_TRUE(anyContains(fine, QStringLiteral("创建人 · 张工")));
        EXPECT_TRUE(anyContains(fine, QStringLiteral("2026-03-02 09:15:00")));
        EXPECT_TRUE(anyContains(fine, QStringLiteral("单位 · —")));   // the unit dictionary lacks it
        const QSet<QString> carb = tipsOf(QStringLiteral("g-carb"));  // 渗碳淬火, Outsource without area
        EXPECT_TRUE(carb.contains(QStringLiteral("未配置辖区")));
        EXPECT_TRUE(carb.contains(QStringLiteral("协作加工厂")));
        EXPECT_FALSE(carb.contains(QStringLiteral("操作工")));
        const QSet<QString> steel = tipsOf(QStringLiteral("r-steel"));  // 45#圆钢, Purchase
        EXPECT_TRUE(steel.contains(QStringLiteral("原材料")));
        EXPECT_TRUE(steel.contains(QStringLiteral("钢材")));
        EXPECT_TRUE(steel.contains(QStringLiteral("规格 Φ60")));
        // The lacking unit is asked once for all cards; known names are not asked.
        EXPECT_EQ(asked.count(QStringLiteral("unit/u-pcs")), 1) << asked.join(u'|').toStdString();
        EXPECT_FALSE(asked.contains(QStringLiteral("team/T1xTe01")));
        shoot(QStringLiteral("work_panel_editor_cards_%1.png").arg(style == 1 ? "vertical" : "horizontal"));
        window.reset();
        state.reset();
        asked.clear();
    }
}

TEST_F(WorkPanelEditorCardsTest, ARenamedTeamRepaintsExactlyTheCardsNamingIt) {
    open(1);
    const int naming = cardsOfTeam(QStringLiteral("T1xTe02"));
    ASSERT_GT(naming, 0);
    ASSERT_LT(naming, int(panel->model().cards.size()));
    const int before = panel->editorCardRefreshes();
    const int rebuilds = panel->rebuildCount();
    name("team", "T1xTe02", "下料二组");
    processEventsFor(20ms);
    EXPECT_EQ(panel->editorCardRefreshes() - before, naming);
    EXPECT_EQ(panel->rebuildCount(), rebuilds);  // no reload, no rebuild
    const QSet<QString> cut = tipsOf(QStringLiteral("r-cut"));
    EXPECT_TRUE(cut.contains(QStringLiteral("下料二组")));
    EXPECT_FALSE(cut.contains(QStringLiteral("冲压组")));
    // A record no card names repaints nothing.
    name("team", "T1xTe99", "夜班");
    processEventsFor(20ms);
    EXPECT_EQ(panel->editorCardRefreshes() - before, naming);
}

TEST_F(WorkPanelEditorCardsTest, TaskTilesAskForTheirUnknownPartnerOnceAndRepaintWhenItComes) {
    dictionaries["partner"] = std::make_unique<LocalBLoC>();  // the outsourcing tasks' partner is unknown
    open(1, 0);
    int outsourcing = 0;
    for (const GraphCardPlacement& card : panel->model().cards) {
        const auto* stock = dynamic_cast<const StockVo*>(card.node.get());
        if (card.node->type == QStringLiteral("Outsource") && stock && stock->taskList && !stock->taskList->empty())
            ++outsourcing;
    }
    ASSERT_GT(outsourcing, 0) << "the demo product has outsourcing nodes with tasks";
    EXPECT_EQ(asked.count(QStringLiteral("partner/T1xPa01")), 1) << asked.join(u'|').toStdString();
    const int before = panel->editorCardRefreshes();
    name("partner", "T1xPa01", "协作加工厂");
    processEventsFor(20ms);
    EXPECT_EQ(panel->editorCardRefreshes() - before, outsourcing);
}

TEST_F(WorkPanelEditorCardsTest, ACompositionCountOpensItsDialogInStructureModeAndReloadsAfterASave) {
    open(1);
    int opens = 0;
    std::shared_ptr<QPromise<QVariant>> answer;
    panel->setDialogOpener(
        [&](QWidget*, std::function<QWidget*(QWidget*)>) -> QCoro::Task<std::optional<QVariant>> {
            ++opens;
            answer = std::make_shared<QPromise<QVariant>>();
            answer->start();
            QFuture<QVariant> closed = answer->future();
            const QVariant result = co_await closed;
            co_return result;
        });
    ASSERT_FALSE(panel->model().labels.empty());
    const QString nodeId = *panel->model().labels.front().node->id;
    const QString load = QStringLiteral("basic/item_node/r/load_basic.ajax");

    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved);
        const int loads = server.requestCount(load);
        ASSERT_TRUE(panel->tapCompositionCount(nodeId));
        ASSERT_EQ(panel->countDialogNodeId(), nodeId);
        panel->tapCompositionCount(nodeId);  // one dialog at a time
        ASSERT_TRUE(answer);
        answer->addResult(QVariant(saved));
        answer->finish();
        ASSERT_TRUE(waitUntil([&] { return !panel->countDialogNodeId(); }));
        if (saved) {
            EXPECT_TRUE(waitUntil([&] { return server.requestCount(load) > loads; }));
        }
        processEventsFor(50ms);
        EXPECT_EQ(server.requestCount(load) - loads, saved ? 1 : 0);
    }
    EXPECT_EQ(opens, 2);
    EXPECT_FALSE(panel->tapCompositionCount(QStringLiteral("no-such-node")));

    state->setMode(0);
    ASSERT_TRUE(waitUntil([&] { return state->curItemVo()->materials && !state->loading(); }));
    processEventsFor(30ms);
    if (panel->tapCompositionCount(nodeId))
        processEventsFor(20ms);
    EXPECT_EQ(opens, 2);
    EXPECT_FALSE(panel->countDialogNodeId());
}

TEST_F(WorkPanelEditorCardsTest, ProductionModeAndTableStyleDrawNoEditorCards) {
    open(1);
    ASSERT_FALSE(tipsOf(QStringLiteral("r-fine")).isEmpty());
    state->setCardSizeStyle(2);
    processEventsFor(30ms);
    EXPECT_TRUE(tipsOf(QStringLiteral("r-fine")).isEmpty());
    state->setCardSizeStyle(1);
    state->setMode(0);
    ASSERT_TRUE(waitUntil([&] { return state->curItemVo()->materials && !state->loading(); }));
    processEventsFor(30ms);
    EXPECT_TRUE(tipsOf(QStringLiteral("r-fine")).isEmpty());
}

TEST_F(WorkPanelEditorCardsTest, KeyboardFocusOnAMinimalCardShowsItsOverflowBox) {
    open(1, 0);
    panel->setTransformation(QTransform::fromScale(0.3, 0.3));
    processEventsFor(30ms);
    ASSERT_EQ(panel->cardLevel(), CardLevel::min);
    window->activateWindow();
    panel->view()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return panel->scene()->isActive(); }));
    QGraphicsItem* card = nullptr;
    for (QGraphicsItem* item : panel->scene()->items()) {
        const QRect shown = panel->view()->mapFromScene(item->sceneBoundingRect()).boundingRect();
        if (item->data(0) == QStringLiteral("product-node-card-frame") &&
            panel->view()->viewport()->rect().contains(shown)) {
            card = item;
            break;
        }
    }
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->flags() & QGraphicsItem::ItemIsFocusable);
    const auto cardShot = [&] {
        processEventsFor(200ms);  // past the box's 120 ms fade
        const QRect r = panel->view()->mapFromScene(card->sceneBoundingRect()).boundingRect();
        return panel->view()->viewport()->grab(r).toImage();
    };
    const QImage plain = cardShot();
    card->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(card->hasFocus());
    const QImage focused = cardShot();
    EXPECT_NE(focused, plain);
    shoot(QStringLiteral("work_panel_min_card_focused.png"));
    // Focus elsewhere hides the box again.
    card->clearFocus();
    EXPECT_EQ(cardShot(), plain);
}

}  // namespace

namespace {

TEST(FactoryScheduleTest, ModesNeedTheRightAndABoundProductAndSizeThePanel) {
    bool allowed = false;
    FactoryScheduleController c([&allowed] { return allowed; }, true);
    int changes = 0;
    QObject::connect(&c, &FactoryScheduleController::changed, [&changes] { ++changes; });
    c.expand();
    EXPECT_EQ(c.mode(), FactoryScheduleMode::collapsed);  // neither right nor product
    c.bindProduct(QStringLiteral("p1"), true);
    c.expand();
    EXPECT_EQ(c.mode(), FactoryScheduleMode::collapsed);  // no right
    allowed = true;
    c.expand();
    EXPECT_EQ(c.mode(), FactoryScheduleMode::machine);
    c.maximize(true);
    EXPECT_EQ(c.mode(), FactoryScheduleMode::review);
    c.expand();  // only from collapsed
    EXPECT_EQ(c.mode(), FactoryScheduleMode::review);
    c.maximize(false);
    EXPECT_EQ(c.mode(), FactoryScheduleMode::machine);
    c.collapse();
    EXPECT_EQ(c.mode(), FactoryScheduleMode::collapsed);
    EXPECT_GE(changes, 5);

    struct Case {
        FactoryScheduleMode mode;
        double height;
        double panel;
    };
    const Case cases[] = {
        {FactoryScheduleMode::machine, 1000, 350}, {FactoryScheduleMode::review, 1000, 600},
        {FactoryScheduleMode::machine, 400, 172},  {FactoryScheduleMode::review, 400, 272},
        {FactoryScheduleMode::machine, 100, 120},  {FactoryScheduleMode::collapsed, 1000, 0}};
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(factorySchedulePanelHeight(k.mode, k.height), k.panel) << k.height;
}

TEST_F(WorkPanelEditorCardsTest, TheScheduleOpensOverTheProductionCanvasOnly) {
    open(1, 0);
    bool allowed = false;
    ProductScheduleScope scope(*state, [&allowed] { return allowed; });
    panel->setScheduleController(scope.controller());
    EXPECT_EQ(scope.controller()->productId(), QStringLiteral("p-reducer"));
    EXPECT_FALSE(panel->ownsSchedule());
    EXPECT_FALSE(panel->scheduleButton()->isVisibleTo(panel));

    allowed = true;
    Q_EMIT scope.controller()->changed();
    ASSERT_TRUE(panel->ownsSchedule());
    EXPECT_TRUE(panel->scheduleButton()->isVisibleTo(panel));
    EXPECT_EQ(panel->scheduleButton()->toolTip(), QStringLiteral("展开产品排程"));
    EXPECT_FALSE(panel->schedulePanel());
    const QWidget* navigation = panel->findChild<QWidget*>(QStringLiteral("canvas-navigation"));
    ASSERT_TRUE(navigation);
    const int navigationBottom = navigation->geometry().bottom();

    panel->scheduleButton()->click();
    ASSERT_TRUE(panel->schedulePanel());
    EXPECT_EQ(panel->scheduleButton()->toolTip(), QStringLiteral("收起产品排程"));
    const int height = panel->view()->parentWidget()->height();
    EXPECT_EQ(panel->schedulePanel()->height(),
              int(std::ceil(factorySchedulePanelHeight(FactoryScheduleMode::machine, height))));
    EXPECT_EQ(panel->schedulePanel()->geometry().bottom(), height - 1);
    EXPECT_LT(navigation->geometry().bottom(), panel->schedulePanel()->geometry().top());
    EXPECT_EQ(panel->schedulePanel()->content()->text(), QStringLiteral("没有可展示方案，可刷新重试。"));
    processEventsFor(30ms);
    shoot(QStringLiteral("work_panel_schedule_panel.png"));
    panel->schedulePanel()->maximizeButton()->click();
    EXPECT_EQ(scope.controller()->mode(), FactoryScheduleMode::review);
    EXPECT_EQ(panel->schedulePanel()->maximizeButton()->text(), QStringLiteral("还原排程"));
    EXPECT_EQ(panel->schedulePanel()->height(),
              int(std::ceil(factorySchedulePanelHeight(FactoryScheduleMode::review, height))));
    panel->schedulePanel()->collapseButton()->click();
    EXPECT_FALSE(panel->schedulePanel());
    EXPECT_EQ(navigation->geometry().bottom(), navigationBottom);

    // Structure mode unbinds the product: no schedule on the editor's canvas.
    panel->scheduleButton()->click();
    ASSERT_TRUE(panel->schedulePanel());
    state->setMode(1);
    processEventsFor(30ms);
    EXPECT_FALSE(scope.controller()->productId());
    EXPECT_FALSE(panel->schedulePanel());
    EXPECT_FALSE(panel->scheduleButton()->isVisibleTo(panel));
}

}  // namespace
