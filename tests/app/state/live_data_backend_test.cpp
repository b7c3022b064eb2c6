#include "core_state_fixture.h"

#include "services/local_cache/local_cache_sync_coordinator.h"
#include "state/local_tenant_bloc.h"

#include <QFile>
#include <QStandardPaths>

namespace {

// The state holder with the app's real live-data machinery against the fixture server.
class LiveDataBackendTest : public CoreStateTest {
protected:
    BlocProvider& startReal() {
        routeUser(signedInUser());
        provider = std::make_unique<BlocProvider>();
        awaitTask(awaitInit());
        return *provider;
    }
};

TEST_F(LiveDataBackendTest, TheStreamOpensForTheChosenTenantAndClosesOnStop) {
    auto stream = server.eventStream(QStringLiteral("application/g/event_stream.ajax"));
    server.routeSuccess(QStringLiteral("application/g/event_stream/close.ajax"));
    BlocProvider& p = startReal();
    ASSERT_TRUE(p.session().hasLocalCache());
    ASSERT_TRUE(p.session().hasEventStream());
    ASSERT_NE(p.session().sseManager(), nullptr);
    ASSERT_NE(p.session().localCacheCoordinator(), nullptr);
    EXPECT_TRUE(QFile::exists(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                              QStringLiteral("/Tarno/local-cache.sqlite")));
    settle();
    EXPECT_EQ(stream->connectionCount(), 0);  // nothing chosen yet

    p.localTenantBLoC().update(101);
    p.session().beginRealtimeTenantSelection(101);
    settle();
    ASSERT_TRUE(waitUntil([&] { return stream->isConnected(); }));
    const auto opened = server.lastRequest(QStringLiteral("application/g/event_stream.ajax"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->header("data-tenant"), "101");
    EXPECT_EQ(opened->header("accept"), "text/event-stream");

    stream->pushEvent("system.hello",
                      R"({"connectionId":"c-7","schemaVersion":1,"revisionAvailable":true,"revisions":{}})");
    ASSERT_TRUE(waitUntil([&] { return p.sseStatus().value().phase == SseConnectionPhase::connected; }));

    awaitTask(p.session().stopRealtime());
    EXPECT_TRUE(waitUntil([&] { return p.sseStatus().value().phase == SseConnectionPhase::stopped; }));
    EXPECT_TRUE(waitUntil(
        [&] { return server.requestCount(QStringLiteral("application/g/event_stream/close.ajax")) == 1; }));
    EXPECT_EQ(server.lastRequest(QStringLiteral("application/g/event_stream/close.ajax"))
                  ->header("x-sse-connection-id"),
              "c-7");
}

TEST_F(LiveDataBackendTest, APreparationTheServerRefusesFailsAndTheCoordinatorSaysSo) {
    server.route(QStringLiteral("local-cache/r/capability.ajax"),
                 [](const RecordedRequest&) { return FakeReply::text(503, "maintenance"); });
    BlocProvider& p = startReal();
    EXPECT_ANY_THROW(awaitTask(p.session().prepareLocalCacheTenant(1)));
    EXPECT_EQ(p.session().localCacheCoordinator()->status().phase, LocalCacheSyncPhase::failed);
    EXPECT_EQ(p.session().selectedRealtimeTenantId(), 1);
}

}  // namespace
