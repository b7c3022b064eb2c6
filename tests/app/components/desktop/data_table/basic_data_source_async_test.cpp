#include "components/desktop/data_table/basic_data_source_async.h"

#include "components/common/search_data/search_data_holder.h"
#include "utils/app_scope.h"
#include "utils/json_writer.h"

#include "data_table_fixture.h"

#include <QCoroFuture>
#include <QPromise>

namespace {
const QString basicDataSourceListPath = QStringLiteral("biz/order/r/list.ajax");
}

using BasicDataSourceAsyncTest = DataTableFixture;

TEST_F(BasicDataSourceAsyncTest, PostsTheHolderWithPagingAndBuildsRows) {
    routeList(basicDataSourceListPath, 45);
    auto holder = SearchDataHolder::create(JsonObject{{"sortProp", "code"}});
    holder->add(std::make_shared<ValueSearchVo>("like#code#3", "编码", "C"));
    BasicDataSourceAsync source(true, basicDataSourceListPath, rowsBuilder(), holder);
    int dataChanged = 0;
    source.addDataChangedListener([&] { ++dataChanged; }, [] {}, this);

    const DataSourcePage first = awaitTask(source.getRows(0, 20));
    EXPECT_EQ(first.total, 45);
    ASSERT_EQ(first.rows.size(), 20);
    EXPECT_EQ(first.rows[0].cells, (QStringList{"C0", "0"}));
    EXPECT_FALSE(holder->isChanged());
    EXPECT_EQ(JsonWriter::write(server.lastRequest(basicDataSourceListPath)->json()),
              QStringLiteral(R"({"like#code#3":"C","sortProp":"code","pageSize":20})"));

    const DataSourcePage third = awaitTask(source.getRows(40, 20));
    EXPECT_EQ(third.rows.size(), 5);
    EXPECT_EQ(JsonWriter::write(server.lastRequest(basicDataSourceListPath)->json()),
              QStringLiteral(R"({"like#code#3":"C","sortProp":"code","pageSize":20,"begin":40})"));
    EXPECT_EQ(dataChanged, 2);
    // The page's holder is never touched by the request.
    EXPECT_EQ(holder->searchData().size(), 1);
}

TEST_F(BasicDataSourceAsyncTest, StaleRepliesAndRepliesAfterDisposalAreDropped) {
    QList<std::shared_ptr<QPromise<void>>> gates;
    server.route(basicDataSourceListPath, [](const RecordedRequest& r) {
        const qint64 begin = r.json()[u"begin"].isNumber() ? r.json()[u"begin"].toNumber().toInt() : 0;
        return pageReply(100, begin, 10);
    });
    auto holder = SearchDataHolder::create();
    int built = 0;
    // The loader holds the first request until the second one has finished.
    auto release = std::make_shared<QPromise<void>>();
    release->start();
    int calls = 0;
    DataPageLoader loader = [&, release](std::shared_ptr<SearchDataHolder>,
                                         CommonPage) -> QCoro::Task<std::optional<CommonPage>> {
        if (calls++ == 0)
            co_await release->future();
        co_return std::nullopt;
    };
    BasicDataSourceAsync source(
        true, basicDataSourceListPath,
        [&](BasicDataSourceAsync& s, const std::vector<JsonObject>& r) {
            ++built;
            return rowsBuilder()(s, r);
        },
        holder, loader);
    auto firstTask = source.getRows(0, 10);
    std::optional<DataSourcePage> firstResult;
    auto runner = [&]() -> QCoro::Task<> { firstResult = co_await std::move(firstTask); };
    auto running = runner();
    const DataSourcePage second = awaitTask(source.getRows(10, 10));
    EXPECT_FALSE(second.dropped);
    EXPECT_EQ(second.rows[0].cells[0], QStringLiteral("C10"));
    release->finish();
    ASSERT_TRUE(waitUntil([&] { return firstResult.has_value(); }));
    EXPECT_TRUE(firstResult->dropped);
    EXPECT_EQ(firstResult->total, 0);
    EXPECT_TRUE(firstResult->rows.isEmpty());
    EXPECT_EQ(built, 1);

    // Disposal mid-flight: nothing is built and no listener runs.
    auto release2 = std::make_shared<QPromise<void>>();
    release2->start();
    calls = 0;
    loader = {};
    BasicDataSourceAsync held(
        true, basicDataSourceListPath, rowsBuilder(), holder,
        [release2](std::shared_ptr<SearchDataHolder>, CommonPage) -> QCoro::Task<std::optional<CommonPage>> {
            co_await release2->future();
            co_return std::nullopt;
        });
    int listened = 0;
    held.addDataChangedListener([&] { ++listened; }, [] {}, this);
    std::optional<DataSourcePage> late;
    auto lateTask = held.getRows(0, 10);
    auto lateRunner = [&]() -> QCoro::Task<> { late = co_await std::move(lateTask); };
    auto lateRunning = lateRunner();
    held.dispose();
    release2->finish();
    ASSERT_TRUE(waitUntil([&] { return late.has_value(); }));
    EXPECT_TRUE(late->dropped);
    EXPECT_EQ(listened, 0);
    EXPECT_FALSE(held.hasListeners());
}

TEST_F(BasicDataSourceAsyncTest, WithoutTheReadRightNothingIsRequested) {
    routeList(basicDataSourceListPath, 5);
    BasicDataSourceAsync source(false, basicDataSourceListPath, rowsBuilder(), SearchDataHolder::create());
    const DataSourcePage page = awaitTask(source.getRows(0, 20));
    EXPECT_EQ(page.total, 0);
    EXPECT_TRUE(page.rows.isEmpty());
    EXPECT_EQ(server.requestCount(basicDataSourceListPath), 0);
}

TEST_F(BasicDataSourceAsyncTest, RefreshReloadsTheSamePageOrResetsAfterAConditionChange) {
    routeList(basicDataSourceListPath, 100);
    auto holder = SearchDataHolder::create();
    BasicDataSourceAsync source(true, basicDataSourceListPath, rowsBuilder(), holder);
    int resets = 0;
    source.addDataChangedListener([] {}, [&] { ++resets; }, this);
    awaitTask(source.loadPage(40, 20));
    EXPECT_EQ(source.rows()[0].cells[0], QStringLiteral("C40"));

    source.refreshDatasource();
    ASSERT_TRUE(waitUntil([&] {
        return server.requestCount(basicDataSourceListPath) == 2 &&
               source.state() == BasicDataSourceAsync::LoadState::data;
    }));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(server.lastRequest(basicDataSourceListPath)->json()[u"begin"].toNumber().toInt(), 40);

    holder->add(std::make_shared<ValueSearchVo>("like#code#3", "编码", "C"));
    source.refreshDatasource();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(source.queryVersion(), 1);
    EXPECT_EQ(source.state(), BasicDataSourceAsync::LoadState::none);
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(server.requestCount(basicDataSourceListPath), 2);  // the table asks for page 1

    // A failing request passes on as the error state.
    server.route(basicDataSourceListPath,
                 [](const RecordedRequest&) { return FakeReply::text(500, "boom"); });
    awaitTask(source.loadPage(0, 20));
    EXPECT_EQ(source.state(), BasicDataSourceAsync::LoadState::error);
    EXPECT_TRUE(source.error());
}

TEST_F(BasicDataSourceAsyncTest, ListenerRemovalOnlyForTheStoredOwnerAndFactoryRegistry) {
    BasicDataSourceAsync source(true, basicDataSourceListPath, rowsBuilder(), SearchDataHolder::create());
    int a = 0;
    source.addDataChangedListener([&] { ++a; }, [] {}, this);
    int other = 0;
    source.removeDataChangedListener(&other);
    EXPECT_TRUE(source.hasListeners());
    source.removeDataChangedListener(this);
    EXPECT_FALSE(source.hasListeners());

    DataSourceFactory& factory = DataSourceFactory::instance();
    factory.refreshDatasource(TableId::OrderList);  // nothing registered: nothing happens
    int ownerA = 0, ownerB = 0;
    auto holder = SearchDataHolder::create();
    auto cached = factory.getDataSource(TableId::OrderList, true, true, &ownerA, basicDataSourceListPath,
                                        rowsBuilder(), holder);
    EXPECT_EQ(factory.getDataSource(TableId::OrderList, true, true, &ownerA, {}, {}, holder), cached);
    auto uncached = factory.getDataSource(TableId::OrderList, false, true, &ownerB, basicDataSourceListPath,
                                          rowsBuilder(), holder);
    EXPECT_EQ(factory.registeredCount(TableId::OrderList), 1);
    int resets = 0, uncachedResets = 0;
    cached->addDataChangedListener([] {}, [&] { ++resets; }, this);
    uncached->addDataChangedListener([] {}, [&] { ++uncachedResets; }, this);
    factory.refreshDatasource(TableId::OrderList);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(uncachedResets, 0);
    factory.removeDataSource(TableId::OrderList, &ownerA);
    EXPECT_EQ(factory.registeredCount(TableId::OrderList), 0);
    cached->dispose();
    uncached->dispose();
}
