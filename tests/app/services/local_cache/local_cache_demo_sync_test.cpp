// The whole local cache over HTTP against the demo server's data set: protocol client,
// coordinator, database and dictionaries, as the app runs them.
#include "services/local_cache/dio_local_cache_api.h"
#include "services/local_cache/local_cache_historical_resolver.h"
#include "services/local_cache/local_cache_sync_coordinator.h"

#include "local_cache_demo_routes.h"
#include "local_cache_sync_fixture.h"

#include "dao/app_dio.h"
#include "model/basic/local/employe_vo.h"
#include "fake_mes_server.h"

namespace {

class LocalCacheDemoSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        installLocalCacheDemoRoutes(server, QStringLiteral(TARNO_LOCAL_CACHE_DEMO_DATA));
        AppDio::Config config;
        config.baseUrl = server.baseUrl();
        config.clientInstanceId = QStringLiteral("2f1c7a3e-9b4d-4e8a-a1b2-c3d4e5f60718");
        config.clock = &clock;
        config.errorNotice = [this](const QString& message) { notices.append(message); };
        config.sessionOver = [] {};
        dio = std::make_unique<AppDio>(std::move(config));
        api = std::make_unique<DioLocalCacheApi>(*dio);
        for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames()) {
            blocs[ns] = std::make_unique<LocalBLoC>();
            dictionaries.insert(ns, blocs[ns].get());
        }
        path = dir.filePath(QStringLiteral("Tarno/local-cache.sqlite"));
        start();
    }

    void TearDown() override { finish(); }

    void start() {
        database = awaitTask(openApplicationLocalCacheDatabase(path));
        coordinator = std::make_unique<LocalCacheSyncCoordinator>(
            *api, *database, observer, [](std::exception_ptr) {}, dictionaries, clock);
    }

    void finish() {
        if (!coordinator)
            return;
        coordinator->stop();
        processEventsFor(std::chrono::milliseconds(30));
        coordinator.reset();
        awaitTask(database->close());
        database.reset();
    }

    void enter(qint64 tenantId) {
        dio->setTenantHeader(tenantId);
        awaitTask(coordinator->prepareTenant(tenantId));
    }

    QStringList names(const QString& ns) const {
        QStringList out;
        for (const auto& record : blocs.at(ns)->valuesEnabled())
            out.append(record->vname());
        return out;
    }

    QTemporaryDir dir;
    QString path;
    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<AppDio> dio;
    std::unique_ptr<DioLocalCacheApi> api;
    std::map<QString, std::unique_ptr<LocalBLoC>> blocs;
    LocalCacheSyncCoordinator::Dictionaries dictionaries;
    QStringList lines;
    LoggingLocalCacheSyncObserver observer{[this](const QString& line) { lines.append(line); }};
    std::unique_ptr<LocalCacheDatabase> database;
    std::unique_ptr<LocalCacheSyncCoordinator> coordinator;
    QStringList notices;
};

}  // namespace

TEST_F(LocalCacheDemoSyncTest, EntersEachDemoTenantAndReusesTheCacheAfterARestart) {
    enter(1);
    EXPECT_EQ(coordinator->status().phase, LocalCacheSyncPhase::ready);
    EXPECT_EQ(names(QStringLiteral("user")), (QStringList{"张工", "李班长", "演示用户"}));
    EXPECT_EQ(names(QStringLiteral("customer")),
              (QStringList{"东海船舶", "北方农机", "华东机电", "华北重工", "南方设备", "西部精机"}));
    EXPECT_EQ(blocs["material"]->getVoName(QStringLiteral("T1xMa02")), u"M6 螺栓");
    // The report's employee pickers offer the employees of each process's type, with their team.
    const auto* turner = dynamic_cast<const EmployeVo*>(blocs["employe"]->get(QStringLiteral("e-li")).get());
    ASSERT_NE(turner, nullptr);
    EXPECT_EQ(turner->employeTypes, (std::optional<std::vector<QString>>({"et-turner", "et-miller"})));
    EXPECT_EQ(turner->teamId, QStringLiteral("T1xTe02"));
    EXPECT_EQ(blocs["employeType"]->getVoName(QStringLiteral("et-turner")), u"车工");
    // Master 6 records, tenant 1: 64 records, each at its own revision.
    EXPECT_EQ(coordinator->projectedCursors(), (LocalCacheCursorPair{6, 64}));
    EXPECT_TRUE(notices.isEmpty());

    enter(2);
    EXPECT_FALSE(blocs["material"]->map().contains(QStringLiteral("T1xMa02")));
    EXPECT_EQ(blocs["material"]->getVoName(QStringLiteral("T2xMa02")), u"M6 螺栓");
    EXPECT_EQ(blocs["item"]->getVoName(QStringLiteral("T2xIt01")), u"演示电子厂主机");

    // A restart finds both tenants' data and downloads no snapshot.
    finish();
    server.clearRequests();
    start();
    enter(1);
    EXPECT_EQ(server.requestCount(QStringLiteral("local-cache/r/tenant/snapshot.ajax")), 0);
    EXPECT_EQ(server.requestCount(QStringLiteral("local-cache/r/master/snapshot.ajax")), 0);
    EXPECT_EQ(blocs["material"]->getVoName(QStringLiteral("T1xMa01")), u"冷轧钢板");
}

TEST_F(LocalCacheDemoSyncTest, ResolvesADeactivatedRecordFromTheDemoServer) {
    enter(1);
    LocalCacheHistoricalResolver resolver(
        *api, [this] { return coordinator->currentProjectionContext(); },
        [](const QString&, const QString&) {}, dictionaries, clock);
    const auto future = resolver.resolve(QStringLiteral("user"), QStringLiteral("Uk3Jd9aQ9"));
    clock.advance(std::chrono::milliseconds(20));
    ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    ASSERT_TRUE(future.result());
    EXPECT_EQ(future.result()->vname(), u"已离职员工");
    EXPECT_TRUE(blocs["user"]->isHistoryOnly(QStringLiteral("Uk3Jd9aQ9")));
}
