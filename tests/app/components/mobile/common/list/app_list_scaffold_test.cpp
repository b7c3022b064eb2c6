#include "components/mobile/common/list/app_list_scaffold.h"
#include "components/mobile/common/list/filter_drawer.h"
#include "components/mobile/common/list/page_widget.h"
#include "components/mobile/common/loading_widget.h"
#include "state/local_tenant_bloc.h"
#include "utils/app_preferences.h"
#include "utils/errors.h"

#include "mobile_list_test_support.h"

#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

TEST(PageWidget, CurrentPageAndPageTotalFollowThePagingNumbers) {
    struct Case {
        qint64 currentPage, begin, pageSize, total, pageTotal;
        qint64 current, pages;
    };
    const Case cases[] = {
        {0, 40, 20, 0, 0, 3, 1},  // from begin
        {0, 0, 20, 41, 0, 1, 3},  // from total
        {2, 0, 20, 41, 5, 2, 5},  // given numbers win
        {0, 40, 0, 41, 0, 1, 1},  // no page size
        {0, 0, 20, 40, 0, 1, 2},
    };
    for (const Case& c : cases) {
        CommonPage page;
        page.currentPage = c.currentPage;
        page.begin = c.begin;
        page.pageSize = c.pageSize;
        page.total = c.total;
        page.pageTotal = c.pageTotal;
        EXPECT_EQ(PageWidget::currentPageOf(page), c.current) << c.begin << "/" << c.total;
        EXPECT_EQ(PageWidget::pageTotalOf(page), c.pages) << c.begin << "/" << c.total;
    }
}

TEST(PageWidget, EntriesAndTargets) {
    EXPECT_EQ(PageWidget::pageEntries(7, 20), (QList<qint64>{1, 4, 5, 6, 7, 8, 9, 10, 20}));
    EXPECT_EQ(PageWidget::pageEntries(1, 1), QList<qint64>{1});
    EXPECT_EQ(PageWidget::pageEntries(1, 6), (QList<qint64>{1, 2, 3, 4, 6}));
    EXPECT_EQ(PageWidget::resolveTarget(std::nullopt, 3, 5), std::nullopt);
    EXPECT_EQ(PageWidget::resolveTarget(0, 3, 5), std::optional<qint64>(1));
    EXPECT_EQ(PageWidget::resolveTarget(9, 3, 5), std::optional<qint64>(5));
    EXPECT_EQ(PageWidget::resolveTarget(3, 3, 5), std::nullopt) << "the page shown sends nothing";
    EXPECT_EQ(PageWidget::resolveTarget(9, 5, 5), std::nullopt);

    CommonPage single;
    QList<qint64> chosen;
    PageWidget widget(single, [&](qint64 p) { chosen << p; });
    EXPECT_FALSE(widget.previousButton()->isEnabled());
    EXPECT_FALSE(widget.nextButton()->isEnabled());
    EXPECT_EQ(widget.pagesButton()->text(), QStringLiteral("第1/1页"));
    ASSERT_EQ(widget.pagesMenu()->actions().size(), 1);
    widget.pagesMenu()->actions().first()->trigger();
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(MobileListTest, OnlyTheLatestSearchChangesTheScreen) {
    HandlerGate gate;
    auto guard = qScopeGuard([gate] { gate.release(); });
    std::atomic<int> calls = 0;
    server.route(listPath, [gate, &calls](const RecordedRequest&) {
        if (++calls == 2)
            gate.wait();  // the first search of the test answers last
        return FakeReply::json(mobileListPage({calls == 2 ? QStringLiteral("旧") : QStringLiteral("新")}));
    });
    AppListScaffold* s = scaffold();
    ASSERT_TRUE(waitUntil([&] { return rowNames(s) == QStringList{"新"}; }));
    // A slow search, overtaken by a quick one.
    s->startSearch();
    ASSERT_TRUE(waitUntil([&] { return calls == 2; }));
    EXPECT_TRUE(s->loading());
    EXPECT_EQ(emptyText(s), QString()) << "the rows stay while the mask is up";
    s->startSearch(false);
    ASSERT_TRUE(waitUntil([&] { return calls == 3 && !s->loading(); }));
    gate.release();
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(rowNames(s), QStringList{"新"});
    EXPECT_FALSE(s->loading());
}

TEST_F(MobileListTest, AReplyAfterATenantSwitchIsDroppedAndTheMaskGoes) {
    HandlerGate gate;
    auto guard = qScopeGuard([gate] { gate.release(); });
    server.route(listPath, [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::json(mobileListPage({QStringLiteral("甲的记录")}));
    });
    AppListScaffold* s = scaffold();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 1; }));
    EXPECT_TRUE(s->loading());
    EXPECT_EQ(emptyText(s), QStringLiteral("加载中..."));
    provider->localTenantBLoC().update(102);
    gate.release();
    ASSERT_TRUE(waitUntil([&] { return !s->loading(); }));
    EXPECT_EQ(rowNames(s), QStringList());
    EXPECT_EQ(emptyText(s), QStringLiteral("暂无数据"));
}

TEST_F(MobileListTest, ATransportFailureTakesTheMaskDown) {
    AppListScaffoldConfig config;
    config.url = QStringLiteral("http://127.0.0.1:1/closed/list.ajax");
    AppListScaffold* s = scaffold(std::move(config));
    EXPECT_TRUE(s->loading());
    EXPECT_THROW(awaitTask(s->doSearch()), std::exception);
    EXPECT_FALSE(s->loading());
    EXPECT_EQ(s->loadingWidget()->mask(), nullptr);
    EXPECT_EQ(emptyText(s), QStringLiteral("暂无数据"));
}

TEST_F(MobileListTest, AFailedReplyKeepsTheRowsAndTakesTheMaskDown) {
    std::atomic<bool> fail = false;
    server.route(listPath, [&fail](const RecordedRequest&) {
        return fail ? FakeReply::businessError(QStringLiteral("查询失败"))
                    : FakeReply::json(mobileListPage({QStringLiteral("一"), QStringLiteral("二")}));
    });
    AppListScaffold* s = scaffold();
    ASSERT_TRUE(waitUntil([&] { return rowNames(s).size() == 2; }));
    fail = true;
    awaitTask(s->doSearch());
    EXPECT_FALSE(s->loading());
    EXPECT_EQ(rowNames(s), (QStringList{"一", "二"}));
}

TEST_F(MobileListTest, ConditionChangesAskForPageOneAndThePagerKeepsTheConditions) {
    server.route(listPath, [](const RecordedRequest& r) {
        const qint64 page = r.json().toObject().value(u"currentPage").toNumber().toInt();
        QStringList names;
        for (int i = 0; i < 20; ++i)
            names << QStringLiteral("第%1页 %2").arg(page == 0 ? 1 : page).arg(i);
        return FakeReply::json(mobileListPage(names, 200, page == 0 ? 1 : page));
    });
    AppListScaffoldConfig config;
    config.searchParames = JsonObject{{QStringLiteral("simple#taskId"), QStringLiteral("T1")}};
    AppListScaffold* s = scaffold(std::move(config));
    ASSERT_TRUE(waitUntil([&] { return rowNames(s).size() == 20; }));
    s->searchDataHolder()->add(std::make_shared<ValueSearchVo>(QStringLiteral("like#name#3"),
                                                               QStringLiteral("名称"), QStringLiteral("轴")));
    awaitTask(s->doSearch());
    // The pager: page 3 without the mask, the list at offset 1.
    auto* pager = s->rowsArea()->findChild<PageWidget*>();
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->pagesButton()->text(), QStringLiteral("第1/10页"));
    pager->goTo(3);
    EXPECT_FALSE(s->loading()) << "a page change shows no mask";
    ASSERT_TRUE(waitUntil([&] { return rowNames(s).value(0) == u"第3页 0"; }));
    EXPECT_EQ(s->scrollArea()->verticalScrollBar()->value(), 1);
    // A condition change goes back to page 1.
    s->searchDataHolder()->add(std::make_shared<ValueSearchVo>(
        QStringLiteral("like#name#3"), QStringLiteral("名称"), QStringLiteral("齿轮")));
    awaitTask(s->doSearch());
    EXPECT_EQ(rowNames(s).value(0), QStringLiteral("第1页 0"));

    const QList<JsonObject> bodies = listBodies();
    ASSERT_EQ(bodies.size(), 4);
    EXPECT_EQ(bodies[2].value(u"currentPage").toNumber().toInt(), 3);
    EXPECT_EQ(bodies[2].value(u"begin").toNumber().toInt(), 40);
    EXPECT_EQ(bodies[2].value(u"like#name#3").toString(), QStringLiteral("轴"));
    EXPECT_EQ(bodies[3].value(u"currentPage").toNumber().toInt(), 1);
    EXPECT_FALSE(bodies[3].contains(u"begin"));
    for (const JsonObject& body : bodies)
        EXPECT_EQ(body.value(u"simple#taskId").toString(), QStringLiteral("T1"));
    shoot(window.get(), QStringLiteral("scaffold_rows"));
}

TEST_F(MobileListTest, FixedConditionsComeWithTheNextSearchAndResetKeepsTheParameters) {
    server.route(listPath, [](const RecordedRequest&) { return FakeReply::json(mobileListPage({"一"})); });
    AppSp::presf().setString(
        QStringLiteral("fixConditions_testList"),
        QStringLiteral(R"([{"key":"simple#sts","name":"状态","text":"已审核","value":"Y","isSider":true},)"
                       R"({"key":7},{"key":"simple#bad","isSider":"no"}])"));
    AppListScaffoldConfig config;
    config.searchParames =
        JsonObject{{QStringLiteral("in#allocType"), JsonValue(JsonArray{JsonValue("CW")})}};
    config.filterBuilder = [](QWidget* drawer, AppListScaffold&) {
        auto* label = new QLabel(QStringLiteral("工序名称"), drawer);
        return QList<QWidget*>{label};
    };
    AppListScaffold* s = scaffold(std::move(config));
    ASSERT_TRUE(waitUntil([&] { return rowNames(s) == QStringList{"一"}; }));
    EXPECT_FALSE(listBodies().first().contains(u"simple#sts"))
        << "the first search went before they were read";
    s->searchDataHolder()->add(std::make_shared<ValueSearchVo>(QStringLiteral("like#name#3"),
                                                               QStringLiteral("名称"), QStringLiteral("轴")));
    awaitTask(s->doSearch());
    EXPECT_EQ(listBodies().last().value(u"simple#sts").toString(), QStringLiteral("Y"));

    s->openEndDrawer();
    FilterDrawer* drawer = s->filterDrawer();
    ASSERT_TRUE(drawer);
    QStringList chips;
    for (QWidget* chip : drawer->chipsArea()->findChildren<QWidget*>(QStringLiteral("conditionChip")))
        chips << chip->findChild<QLabel*>()->text() + (chip->property("fixedCondition").toBool() ? "*" : "");
    EXPECT_EQ(chips, (QStringList{"状态: 已审核*", "名称: 轴"}));
    shoot(window.get(), QStringLiteral("scaffold_filter_drawer"));

    QTest::mouseClick(drawer->resetButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 3 && !s->loading(); }));
    EXPECT_TRUE(s->searchDataHolder()->searchData().isEmpty());
    const JsonObject last = listBodies().last();
    EXPECT_FALSE(last.contains(u"simple#sts"));
    EXPECT_FALSE(last.contains(u"like#name#3"));
    EXPECT_TRUE(last.contains(u"in#allocType")) << "the page's own parameters stay";
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(s->filterDrawer(), nullptr) << "reset closes the drawer";
}

TEST_F(MobileListTest, AChipsDeleteRemovesItsConditionAndSearchesWithTheDrawerOpen) {
    server.route(listPath, [](const RecordedRequest&) { return FakeReply::json(mobileListPage({"一"})); });
    AppListScaffoldConfig config;
    config.filterBuilder = [](QWidget*, AppListScaffold&) { return QList<QWidget*>{}; };
    config.initialConditions = {std::make_shared<ValueSearchVo>(
        QStringLiteral("like#batchCode#3"), QStringLiteral("批次号"), QStringLiteral("B1"))};
    AppListScaffold* s = scaffold(std::move(config));
    ASSERT_TRUE(waitUntil([&] { return !s->loading() && server.requestCount(listPath) == 1; }));
    EXPECT_EQ(listBodies().first().value(u"like#batchCode#3").toString(), QStringLiteral("B1"));
    s->openEndDrawer();
    auto* remove =
        s->filterDrawer()->chipsArea()->findChild<QToolButton*>(QStringLiteral("conditionChipDelete"));
    ASSERT_TRUE(remove);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(listPath) == 2; }));
    EXPECT_FALSE(listBodies().last().contains(u"like#batchCode#3"));
    EXPECT_NE(s->filterDrawer(), nullptr);
    EXPECT_TRUE(
        s->filterDrawer()->chipsArea()->findChildren<QWidget*>(QStringLiteral("conditionChip")).isEmpty());
}

TEST_F(MobileListTest, WithoutTheRightNothingIsAskedAndTheSearchAreaStays) {
    AppListScaffoldConfig config;
    config.hasRight = false;
    config.searchBuilder = [](AppListScaffold&) {
        auto* label = new QLabel(QStringLiteral("搜索栏"));
        label->setObjectName(QStringLiteral("searchBar"));
        return label;
    };
    AppListScaffold* s = scaffold(std::move(config));
    awaitTask(s->doSearch());
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestCount(listPath), 0);
    EXPECT_EQ(emptyText(s), QStringLiteral("暂无权限"));
    EXPECT_TRUE(s->findChild<QLabel*>(QStringLiteral("searchBar")));
    EXPECT_FALSE(s->hasEndDrawer());
    s->openEndDrawer();
    EXPECT_EQ(s->filterDrawer(), nullptr) << "without filters there is no drawer";
    shoot(window.get(), QStringLiteral("scaffold_no_right"));
}

TEST_F(MobileListTest, OfWithoutAScaffoldThrowsTheToolkitError) {
    QLabel orphan;
    orphan.setObjectName(QStringLiteral("orphan"));
    try {
        AppListScaffold::of(&orphan);
        FAIL();
    } catch (const StateError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral(
            "AppListScaffold.of() called with a context that does not contain a AppListScaffold.")));
    }
}

TEST_F(MobileListTest, OnLoadedHearsEveryAcceptedPageWithTheExpandFlag) {
    server.route(listPath, [](const RecordedRequest&) { return FakeReply::json(mobileListPage({"一"}, 1)); });
    AppSp::presf().setBool(QStringLiteral("testList_ALL_EXPANDED"), true);
    QList<std::pair<qint64, bool>> heard;
    AppListScaffoldConfig config;
    config.onLoaded = [&heard](const CommonPage& page, bool expanded) -> QCoro::Task<> {
        heard << std::pair(page.total, expanded);
        co_return;
    };
    AppListScaffold* s = scaffold(std::move(config));
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 1; }));
    EXPECT_EQ(heard.first(), std::pair(qint64(1), true));
    awaitTask(s->pullToRefresh());
    ASSERT_TRUE(waitUntil([&] { return heard.size() == 2; }));
}
