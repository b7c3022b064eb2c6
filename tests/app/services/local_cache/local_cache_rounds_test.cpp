// Download rounds, rebuilds and repairs of the sync coordinator, with pages shaped by hand
// where the model server would never send them.
#include "local_cache_sync_fixture.h"

#include "utils/errors.h"

#include <QCoroFuture>
#include <QFile>

using namespace std::chrono_literals;

namespace {

class LocalCacheRoundsTest : public LocalCacheSyncFixture {
protected:
    // Seeds every namespace and prepares: stored cursors master 2, tenant 21.
    void SetUp() override {
        LocalCacheSyncFixture::SetUp();
        _server.seedEveryNamespace();
        prepare();
        _server.clearCalls();
        _lines.clear();
        _phases.clear();
    }

    JsonObject change(qint64 revision, const QString& ns, const QString& id) {
        return JsonObject{{QStringLiteral("operation"), QStringLiteral("upsert")},
                          {QStringLiteral("revision"), revision},
                          {QStringLiteral("namespace"), ns},
                          {QStringLiteral("objectId"), id},
                          {QStringLiteral("payload"), _server.payload(ns, id, {})}};
    }

    static JsonValue page(qint64 target, qint64 safe, std::optional<QString> token, JsonArray changes = {},
                          const char* source = "tenant") {
        return JsonObject{{QStringLiteral("source"), QString::fromLatin1(source)},
                          {QStringLiteral("targetRevision"), target},
                          {QStringLiteral("safeCursor"), safe},
                          {QStringLiteral("nextPageToken"), token ? JsonValue(*token) : JsonValue()},
                          {QStringLiteral("changes"), changes}};
    }

    // Awaits a tenant-lane synchronisation; returns its failure's message, empty on success.
    QString syncTenant() {
        QFuture<void> drain = _coordinator->synchronize(LocalCacheSource::tenant);
        if (!waitUntil([&] { return drain.isFinished(); }))
            return QStringLiteral("<timeout>");
        try {
            drain.waitForFinished();
        } catch (const TarnoError& e) {
            return e.message();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

}  // namespace

TEST_F(LocalCacheRoundsTest, APageWithoutChangesMovesBothCursorsAndTouchesNoDictionary) {
    _server.replyOverride = [](const QString& call) -> std::optional<JsonValue> {
        if (call == u"changes tenant after=21 token=-")
            return page(25, 25, std::nullopt);
        return std::nullopt;
    };
    int signals = 0;
    QObject::connect(_blocs["unit"].get(), &LocalBLoC::changed, [&] { ++signals; });
    EXPECT_EQ(syncTenant(), QString());
    EXPECT_EQ(storedCursors(), (LocalCacheCursorPair{2, 25}));
    EXPECT_EQ(_coordinator->projectedCursors(), (LocalCacheCursorPair{2, 25}));
    settle();
    EXPECT_EQ(signals, 0);
    EXPECT_TRUE(_lines.last().contains(u"\"operation\":\"incremental\",\"source\":\"tenant\""));
    EXPECT_TRUE(
        _lines.last().contains(u"\"pages\":1,\"objects\":0,\"startCursor\":21,\"endCursor\":25,"
                               u"\"targetRevision\":25,\"lag\":0"));
}

TEST_F(LocalCacheRoundsTest, ASecondPageWithAnotherTargetFailsAfterTheFirstWasMerged) {
    _server.replyOverride = [this](const QString& call) -> std::optional<JsonValue> {
        if (call == u"changes tenant after=21 token=-")
            return page(30, 23, QStringLiteral("p2"),
                        JsonArray{change(22, QStringLiteral("unit"), QStringLiteral("u2")),
                                  change(23, QStringLiteral("unit"), QStringLiteral("u3"))});
        if (call == u"changes tenant after=21 token=p2")
            return page(31, 31, std::nullopt);
        return std::nullopt;
    };
    EXPECT_EQ(syncTenant(), u"Invalid Local-cache incremental page");
    EXPECT_EQ(storedCursors(), (LocalCacheCursorPair{2, 23}));
    EXPECT_EQ(_coordinator->projectedCursors(), (LocalCacheCursorPair{2, 23}));
    EXPECT_EQ(ids(QStringLiteral("unit")), (QStringList{"unit-1", "u2", "u3"}));
    EXPECT_TRUE(linesWith(QStringLiteral("\"outcome\":\"success\"")).isEmpty());
}

TEST_F(LocalCacheRoundsTest, RefusesPagesOutsideTheirWindowOrOfAnotherLaneBeforeStaging) {
    struct Case {
        const char* label;
        JsonValue body;
        QString message;
    };
    const std::vector<Case> cases{
        {"safe cursor below the start",
         page(30, 20, std::nullopt, JsonArray{change(22, QStringLiteral("unit"), QStringLiteral("bad"))}),
         QStringLiteral("Invalid Local-cache incremental page")},
        {"safe cursor above the target",
         page(30, 31, std::nullopt, JsonArray{change(22, QStringLiteral("unit"), QStringLiteral("bad"))}),
         QStringLiteral("Invalid Local-cache incremental page")},
        {"another source",
         page(30, 22, std::nullopt, JsonArray{change(22, QStringLiteral("unit"), QStringLiteral("bad"))},
              "master"),
         QStringLiteral("Invalid Local-cache incremental page")},
        {"a master namespace on the tenant lane",
         page(30, 22, std::nullopt,
              JsonArray{change(22, QStringLiteral("unit"), QStringLiteral("bad")),
                        change(22, QStringLiteral("user"), QStringLiteral("bad"))}),
         QStringLiteral("Local-cache change has the wrong source: user")},
    };
    for (const Case& c : cases) {
        _server.replyOverride = [&](const QString& call) -> std::optional<JsonValue> {
            if (call.startsWith(u"changes tenant"))
                return c.body;
            return std::nullopt;
        };
        EXPECT_EQ(syncTenant(), c.message) << c.label;
        EXPECT_EQ(storedCursors(), (LocalCacheCursorPair{2, 21})) << c.label;
    }
    // Nothing was staged: a clean round up to revision 22 brings no "bad" unit.
    _server.replyOverride = [](const QString& call) -> std::optional<JsonValue> {
        if (call.startsWith(u"changes tenant"))
            return page(22, 22, std::nullopt);
        return std::nullopt;
    };
    EXPECT_EQ(syncTenant(), QString());
    EXPECT_EQ(ids(QStringLiteral("unit")), QStringList{"unit-1"});
}

TEST_F(LocalCacheRoundsTest, AnInvalidPageTokenRestartsTheRoundOnceFromTheStoredCursor) {
    _server.changesPageSize = 1;
    for (const char* id : {"u2", "u3", "u4"})
        _server.upsert(QStringLiteral("unit"), QString::fromLatin1(id));
    int refusals = 1;
    _server.beforeCall = [&](const QString& call) {
        if (call.contains(u"token=c:24:2") && refusals-- > 0)
            throw LocalCacheInvalidPageToken();
    };
    EXPECT_EQ(syncTenant(), QString());
    EXPECT_EQ(_server.calls().filter(QStringLiteral("changes tenant")),
              (QStringList{"changes tenant after=21 token=-", "changes tenant after=21 token=c:24:1",
                           "changes tenant after=21 token=c:24:2", "changes tenant after=23 token=-"}));
    EXPECT_EQ(ids(QStringLiteral("unit")), (QStringList{"unit-1", "u2", "u3", "u4"}));
    EXPECT_EQ(
        linesWith(QStringLiteral("\"stage\":\"changesApi\",\"errorType\":\"LocalCacheInvalidPageToken\""))
            .size(),
        1);

    // Refused twice in one round: the round fails, keeping what its pages merged.
    for (const char* id : {"u5", "u6", "u7"})
        _server.upsert(QStringLiteral("unit"), QString::fromLatin1(id));
    _server.beforeCall = [](const QString& call) {
        if (call.contains(u"token=c:"))
            throw LocalCacheInvalidPageToken();
    };
    EXPECT_EQ(syncTenant(), u"Invalid Local-cache page token");
    EXPECT_EQ(storedCursors(), (LocalCacheCursorPair{2, 26}));
}

TEST_F(LocalCacheRoundsTest, ARebuildKeepsItsBaselinesWhenTheHeadsAdvanceMeanwhile) {
    _coordinator->stop();
    awaitTask(_database->close());
    _database.reset();
    QFile::remove(_path);
    QFile::remove(_path + "-wal");
    QFile::remove(_path + "-shm");
    openDatabase();
    makeCoordinator();
    bool advanced = false;
    _server.beforeCall = [&](const QString& call) {
        if (call.startsWith(u"snapshot tenant shelf") && !advanced) {
            advanced = true;
            _server.upsert(QStringLiteral("unit"), QStringLiteral("late"));
        }
    };
    prepare();
    EXPECT_EQ(ids(QStringLiteral("unit")), (QStringList{"unit-1", "late"}));
    const QStringList full = linesWith(QStringLiteral("\"operation\":\"full\",\"source\":\"tenant\""));
    ASSERT_EQ(full.size(), 1);
    EXPECT_TRUE(full[0].contains(u"\"endCursor\":21,\"targetRevision\":21,"));
    const QStringList rounds =
        linesWith(QStringLiteral("\"operation\":\"incremental\",\"source\":\"tenant\""));
    ASSERT_FALSE(rounds.isEmpty());
    EXPECT_TRUE(rounds[0].contains(u"\"startCursor\":21,\"endCursor\":22,"));
    EXPECT_EQ(_coordinator->projectedCursors(), (LocalCacheCursorPair{2, 22}));
}

TEST_F(LocalCacheRoundsTest, ARepairRebuildsLeavesAndTheNextPreparationNeedsNoRebuild) {
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u2"));
    bool called = false;
    auto callback = [&]() -> QCoro::Task<> {
        called = true;
        EXPECT_EQ(_coordinator->status().phase, LocalCacheSyncPhase::leaving);
        co_return;
    };
    awaitTask(_coordinator->repairActiveTenant(callback, LocalCacheResetReason::manualRepair));
    EXPECT_TRUE(called);
    EXPECT_EQ(_phases, (QStringList{"rebuilding", "leaving", "idle"}));
    for (auto& [ns, bloc] : _blocs)
        EXPECT_TRUE(bloc->map().keys().isEmpty()) << ns.toStdString();
    const QStringList full = linesWith(QStringLiteral("\"operation\":\"full\""));
    ASSERT_EQ(full.size(), 2);
    EXPECT_TRUE(full[0].contains(u"\"source\":\"master\""));
    for (const QString& line : full)
        EXPECT_TRUE(line.endsWith(u"\"projectionMs\":0}")) << line.toStdString();
    EXPECT_EQ(linesWith(QStringLiteral("\"reason\":\"manualRepair\"")).size(), 1);
    EXPECT_EQ(storedCursors(), (LocalCacheCursorPair{2, 22}));

    _server.clearCalls();
    _phases.clear();
    prepare();
    EXPECT_EQ(_phases, (QStringList{"checkingCapability", "loadingSnapshot", "catchingUp", "ready"}));
    EXPECT_EQ(_server.countCalls(QStringLiteral("snapshot")), 0);
    EXPECT_EQ(ids(QStringLiteral("unit")), (QStringList{"u2", "unit-1"}));  // loaded in object-id order

    _coordinator->stop();
    EXPECT_EQ(
        [&] {
            try {
                awaitTask(_coordinator->repairActiveTenant({}, LocalCacheResetReason::manualRepair));
            } catch (const StateError& e) {
                return e.message();
            }
            return QString();
        }(),
        u"No active tenant to repair");
}

TEST_F(LocalCacheRoundsTest, ARebuildThatTheChangeWindowOutranKeepsTheOldGeneration) {
    const std::optional<LocalCacheState> before = awaitTask(_database->readState(tenant));
    _server.beforeCall = [&](const QString& call) {
        if (call.startsWith(u"snapshot tenant shelf")) {
            _server.upsert(QStringLiteral("unit"), QStringLiteral("u9"));
            _server.setMinAvailable(LocalCacheSource::tenant, _server.current(LocalCacheSource::tenant));
        }
    };
    EXPECT_THROW(awaitTask(_coordinator->repairActiveTenant({}, LocalCacheResetReason::manualRepair)),
                 LocalCacheResetRequired);
    // Every snapshot was written; the old generation stays active, the status stays at the
    // rebuild and the coordinator stays with its tenant.
    EXPECT_EQ(_server.countCalls(QStringLiteral("snapshot")), 23);
    EXPECT_EQ(awaitTask(_database->readState(tenant))->activeGeneration, before->activeGeneration);
    EXPECT_EQ(storedCursors(), (LocalCacheCursorPair{2, 21}));
    EXPECT_EQ(_coordinator->status().phase, LocalCacheSyncPhase::rebuilding);
    EXPECT_TRUE(_coordinator->isActive());
    EXPECT_EQ(ids(QStringLiteral("unit")), QStringList{"unit-1"});
}

TEST_F(LocalCacheRoundsTest, RefusesASnapshotOfAnotherNamespaceAndRestartsOnARefusedToken) {
    _server.snapshotPageSize = 1;
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u2"));
    int refusals = 1;
    _server.beforeCall = [&](const QString& call) {
        if (call.startsWith(u"snapshot tenant unit") && call.endsWith(u"token=s:1") && refusals-- > 0)
            throw LocalCacheInvalidPageToken();
    };
    awaitTask(_coordinator->repairActiveTenant({}, LocalCacheResetReason::manualRepair));
    EXPECT_EQ(_server.calls().filter(QStringLiteral("snapshot tenant unit")),
              (QStringList{
                  "snapshot tenant unit baseline=22 token=-", "snapshot tenant unit baseline=22 token=s:1",
                  "snapshot tenant unit baseline=22 token=-", "snapshot tenant unit baseline=22 token=s:1"}));

    _server.beforeCall = {};
    _server.replyOverride = [](const QString& call) -> std::optional<JsonValue> {
        if (!call.startsWith(u"snapshot tenant unit"))
            return std::nullopt;
        return JsonObject{{QStringLiteral("source"), QStringLiteral("tenant")},
                          {QStringLiteral("namespace"), QStringLiteral("item")},
                          {QStringLiteral("baselineRevision"), 22}};
    };
    _phases.clear();
    prepare();
    EXPECT_EQ(
        [&] {
            try {
                awaitTask(_coordinator->repairActiveTenant({}, LocalCacheResetReason::manualRepair));
            } catch (const StateError& e) {
                return e.message();
            }
            return QString();
        }(),
        u"Local-cache snapshot contract mismatch");
    // A failed repair publishes no failure and keeps the tenant.
    EXPECT_EQ(_phases.last(), u"rebuilding");
    EXPECT_TRUE(_coordinator->isActive());
}

TEST_F(LocalCacheRoundsTest, ALaneThatNeverReachesItsTargetWaitsBetweenRoundsAndGivesUp) {
    // The stored tenant cursor is 21; the head moves to 23 but the server holds the safe
    // cursor at 21, so every round ends where it started.
    _coordinator->stop();
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u2"));
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u3"));
    _server.holdSafeCursorAt(LocalCacheSource::tenant, 21);
    _server.clearCalls();
    bool done = false;
    auto preparation = [&]() -> QCoro::Task<> {
        co_await _coordinator->prepareTenant(tenant);
        done = true;
    };
    auto running = preparation();
    ASSERT_TRUE(waitUntil([&] { return _server.countCalls(QStringLiteral("changes tenant")) == 2; }));
    processEventsFor(100ms);
    // Waiting on the clock, not asking again.
    EXPECT_EQ(_server.countCalls(QStringLiteral("changes tenant")), 2);
    EXPECT_EQ(_clock.nextDueIn(), 100);
    for (int i = 0; i < 400 && !done; ++i) {
        _clock.advance(50ms);
        processEventsFor(2ms);
    }
    awaitTask(std::move(running));
    // Two rounds, five waited ones, the one that gave up, and the preparation's last wait.
    EXPECT_EQ(_server.countCalls(QStringLiteral("changes tenant")), 8);
    EXPECT_EQ(_coordinator->status().phase, LocalCacheSyncPhase::ready);
    EXPECT_EQ(_coordinator->projectedCursors(), (LocalCacheCursorPair{2, 21}));
}

TEST_F(LocalCacheRoundsTest, ARoundThatARebuildOvertookStartsAgainFromTheNewCursor) {
    // A background round asks for the changes after 21; its page (up to 22) arrives only
    // after a repair activated a generation at 23. Merging it would move the cursor back.
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u2"));
    _server.upsert(QStringLiteral("unit"), QStringLiteral("u3"));
    _server.replyOverride = [this](const QString& call) -> std::optional<JsonValue> {
        if (call == u"changes tenant after=21 token=-")
            return page(22, 22, std::nullopt,
                        JsonArray{change(22, QStringLiteral("unit"), QStringLiteral("u2"))});
        return std::nullopt;
    };
    auto gate = _server.gate(QStringLiteral("changes tenant after=21"));
    _coordinator->wake(LocalCacheSource::tenant);
    ASSERT_TRUE(
        waitUntil([&] { return _server.countCalls(QStringLiteral("changes tenant after=21")) == 1; }));
    auto repair = _coordinator->repairActiveTenant({}, LocalCacheResetReason::manualRepair);
    ASSERT_TRUE(waitUntil([&] { return storedCursors() == LocalCacheCursorPair{2, 23}; }));
    gate->finish();
    awaitTask(std::move(repair));
    // The overtaken round starts again after 23 (and the repair's own wait adds a round).
    const QStringList rounds = _server.calls().filter(QStringLiteral("changes tenant"));
    ASSERT_GE(rounds.size(), 2);
    EXPECT_EQ(rounds[0], u"changes tenant after=21 token=-");
    for (qsizetype i = 1; i < rounds.size(); ++i)
        EXPECT_EQ(rounds[i], u"changes tenant after=23 token=-");
    EXPECT_EQ(storedCursors(), (LocalCacheCursorPair{2, 23}));
    EXPECT_TRUE(_backgroundErrors.isEmpty());
    EXPECT_TRUE(linesWith(QStringLiteral("\"outcome\":\"failure\"")).isEmpty());
}
