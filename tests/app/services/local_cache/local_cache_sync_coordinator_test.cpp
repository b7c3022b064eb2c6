#include "local_cache_sync_fixture.h"

#include "utils/errors.h"

#include <QCoroFuture>

using namespace std::chrono_literals;

namespace {

template <class E>
QString coordinatorTestMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.message();
    }
    return QStringLiteral("<no error of that type>");
}

}  // namespace

class LocalCacheSyncCoordinatorTest : public LocalCacheSyncFixture {};

TEST_F(LocalCacheSyncCoordinatorTest, FirstEntryRebuildsFromSnapshotsAndBecomesReady) {
    _server.seedEveryNamespace();
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u2"), QStringLiteral("千克"));
    prepare();
    EXPECT_EQ(_phases, (QStringList{"checkingCapability", "rebuilding", "catchingUp", "ready"}));
    EXPECT_EQ(_coordinator->status().phase, LocalCacheSyncPhase::ready);
    EXPECT_EQ(_coordinator->status().tenantId, tenant);
    for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames())
        EXPECT_EQ(ids(ns).size(), ns == u"unit" ? 2 : 1) << ns.toStdString();
    EXPECT_EQ(_blocs["unit"]->getVoName(QStringLiteral("u2")), u"千克");

    const LocalCacheCursorPair heads{_server.current(LocalCacheSource::master),
                                     _server.current(LocalCacheSource::tenant)};
    EXPECT_EQ(heads, (LocalCacheCursorPair{2, 22}));
    EXPECT_EQ(storedCursors(), heads);
    EXPECT_EQ(_coordinator->projectedCursors(), heads);

    // One reset line first, then the two rebuild lines (master first), then the rounds.
    ASSERT_GE(_lines.size(), 3);
    EXPECT_EQ(_lines[0],
              u"{\"event\":\"local_cache_reset\",\"tenantId\":7,\"reason\":\"missingState\",\"count\":1}");
    EXPECT_TRUE(_lines[1].contains(
        u"\"operation\":\"full\",\"source\":\"master\",\"tenantId\":7,\"count\":1,"
        u"\"pages\":2,\"objects\":2,\"startCursor\":0,\"endCursor\":2,\"targetRevision\":2,"))
        << _lines[1].toStdString();
    EXPECT_TRUE(
        _lines[2].contains(u"\"operation\":\"full\",\"source\":\"tenant\",\"tenantId\":7,\"count\":1,"
                           u"\"pages\":21,\"objects\":22,\"startCursor\":0,\"endCursor\":22,"))
        << _lines[2].toStdString();
    EXPECT_TRUE(linesWith(QStringLiteral("\"outcome\":\"failure\"")).isEmpty());
    // Every namespace costs one snapshot request, also when it is empty.
    EXPECT_EQ(_server.countCalls(QStringLiteral("snapshot ")), 23);
}

TEST_F(LocalCacheSyncCoordinatorTest, ARestartReusesTheStoredGenerationAndDownloadsOnlyChanges) {
    _server.seedEveryNamespace();
    prepare();
    _coordinator->stop();
    for (auto& [ns, bloc] : _blocs)
        EXPECT_TRUE(bloc->map().keys().isEmpty());
    settle();
    _coordinator.reset();
    awaitTask(_database->close());
    _database.reset();

    _server.upsert(QStringLiteral("unit"), QStringLiteral("u9"));
    _server.evict(QStringLiteral("user"), QStringLiteral("user-1"));
    _server.clearCalls();
    _phases.clear();
    _lines.clear();
    openDatabase();
    makeCoordinator();
    prepare();
    EXPECT_EQ(_phases, (QStringList{"checkingCapability", "loadingSnapshot", "catchingUp", "ready"}));
    EXPECT_EQ(_server.countCalls(QStringLiteral("snapshot ")), 0);
    EXPECT_EQ(ids(QStringLiteral("unit")), (QStringList{"unit-1", "u9"}));
    EXPECT_TRUE(ids(QStringLiteral("user")).isEmpty());
    EXPECT_EQ(_server.calls().filter(QStringLiteral("changes")),
              (QStringList{"changes master after=2 token=-", "changes tenant after=21 token=-"}));
    EXPECT_EQ(_coordinator->projectedCursors(), (LocalCacheCursorPair{3, 22}));
    EXPECT_TRUE(linesWith(QStringLiteral("local_cache_reset")).isEmpty());
}

TEST_F(LocalCacheSyncCoordinatorTest, ChoosesTheFirstResetReasonThatHolds) {
    _server.seedEveryNamespace();
    prepare();  // stored cursors: master 2, tenant 21
    struct Case {
        const char* label;
        qint64 masterMin;
        std::optional<qint64> masterHead;
        qint64 tenantMin;
        std::optional<qint64> tenantHead;
        const char* reason;  // null: no rebuild
    };
    const std::vector<Case> cases{
        {"cursors equal to both bounds", 2, 2, 21, 21, nullptr},
        {"master expired wins over tenant", 3, std::nullopt, 30, std::nullopt, "masterCursorExpired"},
        {"master ahead", 0, 1, 0, std::nullopt, "masterCursorAhead"},
        {"tenant expired", 0, std::nullopt, 22, std::nullopt, "tenantCursorExpired"},
        {"tenant ahead", 0, std::nullopt, 0, 20, "tenantCursorAhead"},
    };
    for (const Case& c : cases) {
        // Every case starts from the same stored state: a rebuild at the real heads.
        _server.setMinAvailable(LocalCacheSource::master, 0);
        _server.setMinAvailable(LocalCacheSource::tenant, 0);
        _server.overrideHeadRevision(LocalCacheSource::master, std::nullopt);
        _server.overrideHeadRevision(LocalCacheSource::tenant, std::nullopt);
        awaitTask(_coordinator->repairActiveTenant({}, LocalCacheResetReason::manualRepair));
        ASSERT_EQ(storedCursors(), (LocalCacheCursorPair{2, 21})) << c.label;

        _server.setMinAvailable(LocalCacheSource::master, c.masterMin);
        _server.overrideHeadRevision(LocalCacheSource::master, c.masterHead);
        _server.setMinAvailable(LocalCacheSource::tenant, c.tenantMin);
        _server.overrideHeadRevision(LocalCacheSource::tenant, c.tenantHead);
        _lines.clear();
        _phases.clear();
        try {
            prepare();
        } catch (...) {
            // A head that lies below the stored data cannot be caught up with; only the
            // reason matters here.
        }
        const QStringList resets = linesWith(QStringLiteral("local_cache_reset"));
        if (!c.reason) {
            EXPECT_TRUE(resets.isEmpty()) << c.label;
            EXPECT_EQ(_phases.value(1), u"loadingSnapshot") << c.label;
        } else {
            // (A window past the head makes the rebuild itself demand a second one.)
            ASSERT_FALSE(resets.isEmpty()) << c.label;
            EXPECT_TRUE(resets[0].contains(u"\"reason\":\"" + QString::fromLatin1(c.reason) + u'"'))
                << c.label;
        }
    }
}

TEST_F(LocalCacheSyncCoordinatorTest, AnotherProtocolVersionFailsThePreparation) {
    _server.protocolVersion = 2;
    EXPECT_EQ(coordinatorTestMessage<LocalCacheBackendIncompatible>([&] { prepare(); }),
              u"Unsupported Local-cache protocol 2");
    EXPECT_EQ(_phases, (QStringList{"checkingCapability", "failed"}));
    ASSERT_TRUE(_coordinator->status().error);
    EXPECT_THROW(std::rethrow_exception(_coordinator->status().error), LocalCacheBackendIncompatible);
    EXPECT_EQ(_server.countCalls(QStringLiteral("head")), 0);
}

TEST_F(LocalCacheSyncCoordinatorTest, AResetDemandedDuringCatchUpRebuildsOnceAndASecondFails) {
    _server.seedEveryNamespace();
    int demands = 1;
    _server.beforeCall = [&](const QString& call) {
        if (call.startsWith(u"changes tenant") && demands > 0) {
            --demands;
            throw LocalCacheResetRequired();
        }
    };
    prepare();
    EXPECT_EQ(_phases, (QStringList{"checkingCapability", "rebuilding", "catchingUp", "rebuilding",
                                    "catchingUp", "ready"}));
    EXPECT_EQ(linesWith(QStringLiteral("\"reason\":\"serverRequired\"")).size(), 1);
    EXPECT_EQ(linesWith(QStringLiteral("\"stage\":\"changesApi\",\"errorType\":\"LocalCacheResetRequired\""))
                  .size(),
              1);

    _coordinator->stop();
    demands = 2;
    _phases.clear();
    EXPECT_THROW(prepare(), LocalCacheResetRequired);
    EXPECT_EQ(_phases.last(), u"failed");
}

TEST_F(LocalCacheSyncCoordinatorTest, ReadsTheProjectedHeadOfALane) {
    EXPECT_EQ(coordinatorTestMessage<StateError>(
                  [&] { awaitTask(_coordinator->readProjectedHead(LocalCacheRevisionDomain::tenant)); }),
              u"No active Local-cache tenant context");
    _server.seedEveryNamespace();
    prepare();
    EXPECT_EQ(awaitTask(_coordinator->readProjectedHead(LocalCacheRevisionDomain::master)), 2);
    _server.overrideHeadRevision(LocalCacheSource::tenant, -1);
    EXPECT_EQ(coordinatorTestMessage<StateError>(
                  [&] { awaitTask(_coordinator->readProjectedHead(LocalCacheRevisionDomain::tenant)); }),
              u"Invalid Local-cache projection Head");
}

TEST_F(LocalCacheSyncCoordinatorTest, WakesBeforeAPreparationOrAfterAStopDoNothing) {
    _coordinator->wakeBoth();
    settle();
    EXPECT_TRUE(_server.calls().isEmpty());
    _server.seedEveryNamespace();
    prepare();
    _coordinator->stop();
    _server.clearCalls();
    _lines.clear();
    _coordinator->wake(LocalCacheSource::tenant);
    EXPECT_TRUE(_coordinator->synchronize(LocalCacheSource::tenant).isFinished());
    settle();
    EXPECT_TRUE(_server.calls().isEmpty());
    EXPECT_TRUE(_lines.isEmpty());
    EXPECT_EQ(_phases.last(), u"idle");
}

TEST_F(LocalCacheSyncCoordinatorTest, WakesDuringARoundShareOneFurtherRound) {
    _server.seedEveryNamespace();
    prepare();
    _server.clearCalls();
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u2"));
    auto gate = _server.gate(QStringLiteral("changes tenant"));
    QFuture<void> first = _coordinator->synchronize(LocalCacheSource::tenant);
    ASSERT_TRUE(waitUntil([&] { return _server.countCalls(QStringLiteral("changes tenant")) == 1; }));
    // Ten wakes while the first round waits for its page: one more round, one shared future.
    QList<QFuture<void>> waiters;
    for (int i = 0; i < 10; ++i) {
        _coordinator->wake(LocalCacheSource::tenant);
        waiters.append(_coordinator->synchronize(LocalCacheSource::tenant));
    }
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u3"));
    gate->finish();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }));
    for (const QFuture<void>& waiter : waiters)
        EXPECT_TRUE(waiter.isFinished());
    settle();
    EXPECT_EQ(_server.countCalls(QStringLiteral("changes tenant")), 2);
    EXPECT_EQ(ids(QStringLiteral("unit")), (QStringList{"unit-1", "u2", "u3"}));
    EXPECT_EQ(_coordinator->projectedCursors(), (LocalCacheCursorPair{2, 23}));
    EXPECT_TRUE(_backgroundErrors.isEmpty());
}

TEST_F(LocalCacheSyncCoordinatorTest, AStopDuringARoundChangesNoDictionaryAndReportsNothing) {
    _server.seedEveryNamespace();
    prepare();
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u2"));
    _server.beforeCall = [&](const QString& call) {
        if (call.startsWith(u"changes tenant"))
            _coordinator->stop();  // the page still arrives, for a context that is gone
    };
    _lines.clear();
    _coordinator->wake(LocalCacheSource::tenant);
    settle();
    ASSERT_TRUE(waitUntil([&] { return _server.countCalls(QStringLiteral("changes tenant")) >= 1; }));
    settle();
    EXPECT_EQ(_coordinator->status().phase, LocalCacheSyncPhase::idle);
    for (auto& [ns, bloc] : _blocs)
        EXPECT_TRUE(bloc->map().keys().isEmpty()) << ns.toStdString();
    EXPECT_TRUE(_lines.isEmpty());
    EXPECT_TRUE(_backgroundErrors.isEmpty());
    EXPECT_FALSE(_coordinator->projectedCursors().has_value());
}

TEST_F(LocalCacheSyncCoordinatorTest, ANewTenantMakesTheOldPreparationStale) {
    _server.seedEveryNamespace();
    auto gate = _server.gate(QStringLiteral("snapshot master role"));
    auto first = _coordinator->prepareTenant(tenant);
    ASSERT_TRUE(waitUntil([&] { return _server.countCalls(QStringLiteral("snapshot master role")) == 1; }));
    LocalCacheTestServer other(8);
    Q_UNUSED(other);
    auto second = _coordinator->prepareTenant(tenant);
    gate->finish();
    EXPECT_EQ(coordinatorTestMessage<StateError>([&] { awaitTask(std::move(first)); }),
              u"Stale Local-cache tenant context");
    awaitTask(std::move(second));
    EXPECT_EQ(_coordinator->status().phase, LocalCacheSyncPhase::ready);
    EXPECT_EQ(_coordinator->currentContext()->serial(), 2);
    EXPECT_EQ(ids(QStringLiteral("role")), QStringList{"role-1"});
    // The stale preparation reported no failed stage and published no status of its own.
    EXPECT_TRUE(linesWith(QStringLiteral("\"outcome\":\"failure\"")).isEmpty());
    EXPECT_EQ(_phases.count(QStringLiteral("failed")), 0);
}

TEST_F(LocalCacheSyncCoordinatorTest, TheStatusSignalsEveryPublicationAlsoOfARepeatedPhase) {
    _server.seedEveryNamespace();
    prepare();
    _phases.clear();
    _coordinator->stop();
    _coordinator->stop();
    EXPECT_EQ(_phases, (QStringList{"idle", "idle"}));
}
