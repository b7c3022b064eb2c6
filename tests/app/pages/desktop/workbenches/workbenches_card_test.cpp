#include "pages/desktop/workbenches/workbenches_card.h"

#include "app/components/common/workbenches/workbench_test_support.h"
#include "components/common/search_data/search_data_holder.h"
#include "components/common/workbenches/dispatch_warning_scope.h"
#include "fake_clock.h"
#include "pages/desktop/workbenches/expander.h"
#include "pages/desktop/workbenches/work_order_card.h"
#include "state/local_tenant_bloc.h"
#include "utils/detached_task.h"
#include "components/desktop/common/simple_inputs.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QToolButton>
#include <QCoroFuture>
#include <QPromise>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The grid's task pages, answered when the test says so.
class ScriptedTaskPages {
public:
    struct Call {
        JsonObject body;
        CommonPage page;
        std::shared_ptr<QPromise<CommonPage>> promise;
    };

    QCoro::Task<CommonPage> run(QString path, std::shared_ptr<SearchDataHolder> holder, CommonPage page) {
        auto call = std::make_shared<Call>();
        paths << path;
        call->body = holder->toJson(page);
        call->page = page;
        call->promise = std::make_shared<QPromise<CommonPage>>();
        call->promise->start();
        QFuture<CommonPage> future = call->promise->future();
        calls.push_back(call);
        CommonPage reply = co_await future;
        co_return reply;
    }
    // Answers a call with the tasks of the given ids.
    void reply(size_t index, const QStringList& ids, qint64 total = -1) {
        CommonPage page = calls.at(index)->page;
        std::vector<JsonObject> rows;
        for (const QString& id : ids)
            rows.push_back(workbenchTask(id).toJson().toObject());
        page.dataList = rows;
        page.total = total < 0 ? ids.size() : total;
        calls.at(index)->promise->addResult(page);
        calls.at(index)->promise->finish();
    }
    // A reply that is not a new page: the request page comes back.
    void fail(size_t index) {
        calls.at(index)->promise->addResult(calls.at(index)->page);
        calls.at(index)->promise->finish();
    }

    std::vector<std::shared_ptr<Call>> calls;
    QStringList paths;
};

QStringList taskIds(int from, int to) {
    QStringList ids;
    for (int i = from; i <= to; ++i)
        ids << QString::number(i);
    return ids;
}

QStringList shownIds(const WorkbenchesCard& grid) {
    QStringList ids;
    for (WorkOrderCard* card : grid.shownCards())
        ids << card->task().id.value_or(QString());
    return ids;
}

}  // namespace

class WorkbenchesCardTest : public WorkbenchScopeTest {
protected:
    void SetUp() override {
        WorkbenchScopeTest::SetUp();
        server.route(QStringLiteral("qum/dispatch_commitment/r/warnings.ajax"),
                     [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("不检查")); });
        host = std::make_unique<QWidget>();
        host->resize(1200, 700);
        new QVBoxLayout(host.get());
        host->layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override {
        host.reset();
        WorkbenchScopeTest::TearDown();
    }
    WorkbenchesCard& openGrid(bool constrained = true) {
        WorkbenchesCardPorts ports;
        ports.provider = provider.get();
        ports.clock = &clock;
        ports.searchPage = [this](QString path, std::shared_ptr<SearchDataHolder> holder, CommonPage page) {
            return pages.run(std::move(path), std::move(holder), std::move(page));
        };
        ports.conditions.clock = &clock;
        ports.card.clock = &clock;
        ports.warnings = [this] { return scopePorts(); };
        WorkbenchesCardOptions options;
        options.constrained = constrained;
        options.reloadTable = [this]() -> QCoro::Task<> {
            ++tableReloads;
            co_return;
        };
        grid = new WorkbenchesCard(std::move(options), std::move(ports));
        host->layout()->addWidget(grid);
        host->show();
        processEventsFor(std::chrono::milliseconds(0));
        return *grid;
    }
    // Lets the 320 ms debounce run out in virtual time.
    void settleDebounce() {
        clock.advance(std::chrono::milliseconds(320));
        processEventsFor(std::chrono::milliseconds(0));
    }
    void answer(size_t index, const QStringList& ids, qint64 total = -1) {
        pages.reply(index, ids, total);
        ASSERT_TRUE(waitUntil([&] { return !grid->loading(); }));
        processEventsFor(std::chrono::milliseconds(0));
    }

    FakeClock clock{QDateTime(QDate(2026, 12, 16), QTime(10, 0))};
    ScriptedTaskPages pages;
    std::unique_ptr<QWidget> host;
    QPointer<WorkbenchesCard> grid;
    int tableReloads = 0;
};

TEST_F(WorkbenchesCardTest, TheLayoutsPageSizeIsDebouncedIntoOneLoad) {
    openGrid();
    EXPECT_TRUE(pages.calls.empty());
    clock.advance(std::chrono::milliseconds(319));
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_TRUE(pages.calls.empty());
    clock.advance(std::chrono::milliseconds(1));
    processEventsFor(std::chrono::milliseconds(0));
    ASSERT_EQ(pages.calls.size(), 1u);
    EXPECT_EQ(pages.paths.front(), QStringLiteral("biz/benches/r/task_list.ajax"));
    // 1200 wide less the scroll bar: 3 columns; 670 high: 2 rows.
    EXPECT_EQ(pages.calls[0]->body.value(u"pageSize").toNumber().toInt(), 6);
    EXPECT_TRUE(grid->loadingOverlay()->isVisible());
    EXPECT_EQ(grid->loadingOverlay()->y(), 30);  // the header stays uncovered
    answer(0, {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_FALSE(grid->loadingOverlay()->isVisible());
    EXPECT_EQ(shownIds(*grid), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Frames of a resize within the debounce come down to one load of the last size.
    host->resize(1200, 500);
    processEventsFor(std::chrono::milliseconds(0));
    clock.advance(std::chrono::milliseconds(100));
    host->resize(1200, 400);
    processEventsFor(std::chrono::milliseconds(0));
    settleDebounce();
    ASSERT_EQ(pages.calls.size(), 2u);
    EXPECT_EQ(pages.calls[1]->body.value(u"pageSize").toNumber().toInt(), 3);
}

TEST_F(WorkbenchesCardTest, CallsDuringALoadCollapseIntoOneRerunAndTheStaleReplyIsDropped) {
    openGrid();
    settleDebounce();
    ASSERT_EQ(pages.calls.size(), 1u);
    startDetached(grid->search());
    startDetached(grid->search());
    EXPECT_TRUE(grid->rerunQueued());
    EXPECT_EQ(pages.calls.size(), 1u);
    pages.reply(0, {QStringLiteral("old")});
    ASSERT_TRUE(waitUntil([&] { return pages.calls.size() == 2; }));
    EXPECT_FALSE(grid->tasksLoaded());  // the first reply was overtaken
    answer(1, {QStringLiteral("new")});
    EXPECT_EQ(shownIds(*grid), QStringList{QStringLiteral("new")});
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(pages.calls.size(), 2u);
}

TEST_F(WorkbenchesCardTest, ARepliesOfAnotherTenantOrAFailedRequestChangeNothing) {
    openGrid();
    settleDebounce();
    answer(0, {QStringLiteral("a"), QStringLiteral("b")});
    WorkOrderCard* a = grid->card(QStringLiteral("a"));
    ASSERT_NE(a, nullptr);

    // A failed request keeps the cards and clears the overlay.
    startDetached(grid->search());
    ASSERT_EQ(pages.calls.size(), 2u);
    pages.fail(1);
    ASSERT_TRUE(waitUntil([&] { return !grid->loading(); }));
    EXPECT_EQ(shownIds(*grid), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(grid->loadingOverlay()->isVisible());

    // The tenant switched while the request ran: the reply is not shown.
    startDetached(grid->search());
    ASSERT_EQ(pages.calls.size(), 3u);
    provider->localTenantBLoC().update(provider->localTenantBLoC().value());
    answer(2, {QStringLiteral("other")});
    EXPECT_EQ(shownIds(*grid), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // A reload keeps the card of the same task.
    startDetached(grid->search());
    answer(3, {QStringLiteral("c"), QStringLiteral("a")});
    EXPECT_EQ(grid->card(QStringLiteral("a")), a);
    EXPECT_EQ(shownIds(*grid), (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(grid->card(QStringLiteral("b")), nullptr);
}

TEST_F(WorkbenchesCardTest, CompactTrimsAndLeavingItReloads) {
    openGrid();
    settleDebounce();
    answer(0, taskIds(1, 6));
    ASSERT_EQ(grid->page().pageSize, 6);
    // The table opens: one row of cards at once, no reload.
    grid->setCompact(true);
    host->resize(1200, 330);
    processEventsFor(std::chrono::milliseconds(0));
    EXPECT_EQ(grid->visibleTasks().size(), 3);
    settleDebounce();
    EXPECT_EQ(pages.calls.size(), 1u);
    EXPECT_EQ(grid->page().pageSize, 3);
    EXPECT_EQ(shownIds(*grid).size(), 3);
    // The table closes: the full size loads after the debounce, even had it not changed.
    grid->setCompact(false);
    EXPECT_TRUE(grid->forceResize());
    host->resize(1200, 700);
    processEventsFor(std::chrono::milliseconds(0));
    settleDebounce();
    ASSERT_EQ(pages.calls.size(), 2u);
    EXPECT_EQ(pages.calls[1]->body.value(u"pageSize").toNumber().toInt(), 6);
    EXPECT_FALSE(grid->forceResize());
}

TEST_F(WorkbenchesCardTest, FiltersAndPagingSendTheirKeys) {
    openGrid();
    settleDebounce();
    answer(0, taskIds(1, 6), 14);
    EXPECT_EQ(grid->expander()->rangeLabel()->text(), QStringLiteral(" 1 - 6 / "));
    EXPECT_EQ(grid->expander()->totalLabel()->text(), QStringLiteral("14 "));
    EXPECT_FALSE(grid->expander()->previousButton()->isEnabled());
    ASSERT_TRUE(grid->expander()->nextButton()->isEnabled());
    grid->expander()->nextButton()->click();
    ASSERT_EQ(pages.calls.size(), 2u);
    EXPECT_EQ(pages.calls[1]->body.value(u"begin").toNumber().toInt(), 6);
    answer(1, taskIds(7, 12), 14);

    auto* box = grid->findChild<QCheckBox*>(QStringLiteral("workbenches-employe-unassigned"));
    ASSERT_NE(box, nullptr);
    box->click();
    ASSERT_EQ(pages.calls.size(), 3u);
    EXPECT_EQ(pages.calls[2]->body.value(u"simple#employeUnassigned"), JsonValue(QStringLiteral("Y")));
    answer(2, taskIds(1, 1));
    box->click();
    ASSERT_EQ(pages.calls.size(), 4u);
    EXPECT_TRUE(pages.calls[3]->body.value(u"simple#employeUnassigned").isNull());
    EXPECT_EQ(grid->conditions().size(), 19);
}

TEST_F(WorkbenchesCardTest, ACardsChangeReloadsTheTableThenTheGrid) {
    openGrid();
    settleDebounce();
    answer(0, {QStringLiteral("a")});
    grid->card(QStringLiteral("a"))->onChanged()();
    ASSERT_TRUE(waitUntil([&] { return pages.calls.size() == 2; }));
    EXPECT_EQ(tableReloads, 1);
}

class WorkbenchesCardNoRightTest : public WorkbenchesCardTest {
protected:
    void SetUp() override {
        CoreStateTest::SetUp();
        routeUser(signedInUser({QStringLiteral("basic_node_r")}));
        start();
        events = std::make_shared<FakeFactoryEventSource>();
        host = std::make_unique<QWidget>();
        host->resize(1200, 700);
        new QVBoxLayout(host.get());
    }
};

TEST_F(WorkbenchesCardNoRightTest, WithoutTheRightNothingIsAskedFor) {
    openGrid();
    EXPECT_FALSE(grid->hasResource());
    settleDebounce();
    startDetached(grid->search());
    grid->expander()->refreshButton()->click();
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(pages.calls.empty());
    EXPECT_EQ(grid->bodyState(), QStringLiteral("empty"));
}
