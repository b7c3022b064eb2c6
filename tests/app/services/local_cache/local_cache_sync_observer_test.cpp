#include "services/local_cache/local_cache_sync_observer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct ObserverFixture {
    QStringList lines;
    LoggingLocalCacheSyncObserver observer{[this](const QString& line) { lines.append(line); }};
};

LocalCacheSyncMeasurement observerMeasurement(LocalCacheSyncOperation operation, LocalCacheSource source) {
    LocalCacheSyncMeasurement m{operation, source};
    m.tenantId = 7;
    m.pages = 3;
    m.objects = 250;
    m.startCursor = 10;
    m.endCursor = 40;
    m.targetRevision = 45;
    m.apiTime = 12'345us;
    m.sqliteTime = 999us;
    m.projectionTime = 2'000us;
    return m;
}

}  // namespace

TEST(LoggingLocalCacheSyncObserver, WritesTheSuccessLineWithKeysInOrder) {
    ObserverFixture f;
    f.observer.completed(observerMeasurement(LocalCacheSyncOperation::incremental, LocalCacheSource::master));
    ASSERT_EQ(f.lines.size(), 1);
    EXPECT_EQ(
        f.lines[0],
        u"{\"event\":\"local_cache_sync\",\"outcome\":\"success\",\"operation\":\"incremental\","
        u"\"source\":\"master\",\"tenantId\":7,\"count\":1,\"pages\":3,\"objects\":250,\"startCursor\":10,"
        u"\"endCursor\":40,\"targetRevision\":45,\"lag\":5,\"apiMs\":12,\"sqliteMs\":0,\"projectionMs\":2}");
}

TEST(LoggingLocalCacheSyncObserver, CountsRoundsAndRebuildsApartPerSource) {
    ObserverFixture f;
    for (int i = 0; i < 10; ++i)
        f.observer.completed(
            observerMeasurement(LocalCacheSyncOperation::incremental, LocalCacheSource::master));
    f.observer.completed(observerMeasurement(LocalCacheSyncOperation::full, LocalCacheSource::master));
    f.observer.completed(observerMeasurement(LocalCacheSyncOperation::incremental, LocalCacheSource::tenant));
    EXPECT_TRUE(f.lines[9].contains(
        u"\"operation\":\"incremental\",\"source\":\"master\",\"tenantId\":7,\"count\":10,"));
    EXPECT_TRUE(
        f.lines[10].contains(u"\"operation\":\"full\",\"source\":\"master\",\"tenantId\":7,\"count\":1,"));
    EXPECT_TRUE(f.lines[11].contains(u"\"source\":\"tenant\",\"tenantId\":7,\"count\":1,"));
    EXPECT_EQ(f.observer.incrementalCount(LocalCacheSource::master), 10);
    EXPECT_EQ(f.observer.fullCount(LocalCacheSource::master), 1);
    EXPECT_EQ(f.observer.fullCount(LocalCacheSource::tenant), 0);
}

TEST(LoggingLocalCacheSyncObserver, LagIsZeroWhenTheEndReachesTheTarget) {
    ObserverFixture f;
    for (qint64 end : {45, 50}) {
        auto m = observerMeasurement(LocalCacheSyncOperation::incremental, LocalCacheSource::tenant);
        m.endCursor = end;
        f.observer.completed(m);
    }
    EXPECT_TRUE(f.lines[0].contains(u"\"lag\":0,"));
    EXPECT_TRUE(f.lines[1].contains(u"\"lag\":0,"));
}

TEST(LoggingLocalCacheSyncObserver, FailureLinesCountAcrossTenantsAndOmitAMissingSource) {
    ObserverFixture f;
    f.observer.failed(
        {7, std::nullopt, LocalCacheSyncStage::capabilityApi, QStringLiteral("AppDioException"), 999us});
    f.observer.failed({8, LocalCacheSource::tenant, LocalCacheSyncStage::databaseMerge,
                       QStringLiteral("StateError"), 1'500us});
    ASSERT_EQ(f.lines.size(), 2);
    EXPECT_EQ(f.lines[0],
              u"{\"event\":\"local_cache_sync\",\"outcome\":\"failure\",\"tenantId\":7,"
              u"\"stage\":\"capabilityApi\",\"errorType\":\"AppDioException\",\"elapsedMs\":0,\"count\":1}");
    EXPECT_EQ(f.lines[1],
              u"{\"event\":\"local_cache_sync\",\"outcome\":\"failure\",\"tenantId\":8,\"source\":\"tenant\","
              u"\"stage\":\"databaseMerge\",\"errorType\":\"StateError\",\"elapsedMs\":1,\"count\":2}");
    EXPECT_EQ(f.observer.failureCount(), 2);
}

TEST(LoggingLocalCacheSyncObserver, CountsResetsPerReason) {
    ObserverFixture f;
    f.observer.reset(LocalCacheResetReason::manualRepair, 7);
    f.observer.reset(LocalCacheResetReason::manualRepair, 7);
    f.observer.reset(LocalCacheResetReason::serverRequired, 9);
    EXPECT_EQ(
        f.lines,
        (QStringList{
            u"{\"event\":\"local_cache_reset\",\"tenantId\":7,\"reason\":\"manualRepair\",\"count\":1}"_qs,
            u"{\"event\":\"local_cache_reset\",\"tenantId\":7,\"reason\":\"manualRepair\",\"count\":2}"_qs,
            u"{\"event\":\"local_cache_reset\",\"tenantId\":9,\"reason\":\"serverRequired\",\"count\":1}"_qs,
        }));
}

TEST(LoggingLocalCacheSyncObserver, ASinkThatThrowsDoesNotReachTheCaller) {
    LoggingLocalCacheSyncObserver observer([](const QString&) { throw std::runtime_error("sink down"); });
    EXPECT_NO_THROW(observer.reset(LocalCacheResetReason::missingState, 1));
    EXPECT_EQ(observer.resetCount(LocalCacheResetReason::missingState), 1);
}
