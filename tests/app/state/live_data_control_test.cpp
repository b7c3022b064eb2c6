#include "core_state_fixture.h"

#include "state/local_tenant_bloc.h"
#include "state/user_detail_bloc.h"
#include "utils/app_global_keys.h"

#include <QWidget>

namespace {

// A signed-in user (rights: basic_node_r; tenants 101 and 102), started and settled.
class LiveDataControlTest : public CoreStateTest {
protected:
    BlocProvider& startSignedIn(QStringList resources = {QStringLiteral("basic_node_r")}) {
        routeUser(signedInUser(resources));
        BlocProvider& p = start();
        settle();
        return p;
    }
    QStringList& streamCalls() { return factory.stream->calls; }
    QStringList& cacheCalls() { return factory.cache->calls; }
};

TEST_F(LiveDataControlTest, AfterStartNothingIsSelectedSoTheStreamIsStopped) {
    BlocProvider& p = startSignedIn();
    EXPECT_FALSE(p.session().realtimeStopped());
    EXPECT_FALSE(p.session().selectedRealtimeTenantId().has_value());
    ASSERT_FALSE(streamCalls().isEmpty());
    for (const QString& call : streamCalls())
        EXPECT_EQ(call, QStringLiteral("stop"));
    EXPECT_FALSE(p.liveDataActive().value());
}

TEST_F(LiveDataControlTest, SelectionThenActivationStartsTheStreamForTheTenant) {
    BlocProvider& p = startSignedIn();
    streamCalls().clear();
    p.session().beginRealtimeTenantSelection(101);
    settle();
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("reconcile:1:0:101")});
    EXPECT_FALSE(p.liveDataActive().value());

    // Another tenant than the current one: nothing changes and nothing is queued.
    p.localTenantBLoC().update(101);
    settle();
    streamCalls().clear();
    p.session().activateRealtimeTenant(102);
    settle();
    EXPECT_TRUE(streamCalls().isEmpty());
    EXPECT_EQ(p.session().selectedRealtimeTenantId(), 101);
    EXPECT_FALSE(p.session().activeRealtimeTenantId().has_value());

    p.session().activateRealtimeTenant(101);
    settle();
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("reconcile:1:1:101")});
    EXPECT_TRUE(p.liveDataActive().value());
    EXPECT_EQ(p.session().activeRealtimeTenantId(), 101);
}

TEST_F(LiveDataControlTest, WithoutTheNodeRightTheStreamRunsWithoutNodeChanges) {
    BlocProvider& p = startSignedIn({});
    streamCalls().clear();
    p.session().beginRealtimeTenantSelection(102);
    settle();
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("reconcile:0:0:102")});
    EXPECT_FALSE(factory.streamSetup.canReadNodes());
}

TEST_F(LiveDataControlTest, ATenantTheUserCannotEnterKeepsTheStreamStopped) {
    BlocProvider& p = startSignedIn();
    streamCalls().clear();
    p.session().beginRealtimeTenantSelection(999);
    settle();
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("stop")});
    EXPECT_EQ(p.session().selectedRealtimeTenantId(), 999);
}

TEST_F(LiveDataControlTest, StopRealtimeStopsTheStreamAndTheLocalCacheSession) {
    BlocProvider& p = startSignedIn();
    p.localTenantBLoC().update(101);
    p.session().beginRealtimeTenantSelection(101);
    p.session().activateRealtimeTenant(101);
    settle();
    streamCalls().clear();
    cacheCalls().clear();
    awaitTask(p.session().stopRealtime());
    EXPECT_TRUE(p.session().realtimeStopped());
    EXPECT_FALSE(p.session().selectedRealtimeTenantId().has_value());
    EXPECT_FALSE(p.session().activeRealtimeTenantId().has_value());
    EXPECT_FALSE(p.liveDataActive().value());
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("stop")});
    EXPECT_EQ(cacheCalls(), (QStringList{QStringLiteral("stopResolver"), QStringLiteral("stop")}));
}

TEST_F(LiveDataControlTest, SigningOutStopsLiveDataAndSigningInAgainAllowsThem) {
    BlocProvider& p = startSignedIn();
    p.session().beginRealtimeTenantSelection(101);
    settle();
    streamCalls().clear();
    cacheCalls().clear();
    p.userDetailBLoC().update(UserDetailVo());
    settle();
    EXPECT_TRUE(p.session().realtimeStopped());
    EXPECT_FALSE(p.session().selectedRealtimeTenantId().has_value());
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("stop")});
    EXPECT_TRUE(waitUntil([&] { return cacheCalls().contains(QStringLiteral("stop")); }));

    p.userDetailBLoC().update(UserDetailVo::fromJson(JsonValue(signedInUser())));
    settle();
    EXPECT_FALSE(p.session().realtimeStopped());
}

TEST_F(LiveDataControlTest, ReconciliationsNeverOverlapAndAFailureDoesNotBlockTheNext) {
    BlocProvider& p = startSignedIn();
    streamCalls().clear();
    auto gate = std::make_shared<TestStepGate>();
    factory.stream->gate = gate;
    factory.stream->failNext = 1;
    p.session().beginRealtimeTenantSelection(101);
    p.session().beginRealtimeTenantSelection(102);
    p.localTenantBLoC().update(102);
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(streamCalls().size(), 1);  // the others wait their turn
    gate->open();
    settle();
    EXPECT_EQ(factory.stream->maxRunning, 1);
    // Each reconciliation reads the state as it is when it runs: the first ran at once.
    EXPECT_EQ(streamCalls(),
              (QStringList{QStringLiteral("reconcile:1:0:101"), QStringLiteral("reconcile:1:0:102"),
                           QStringLiteral("reconcile:1:0:102")}));
    EXPECT_TRUE(debugContains(QStringLiteral("SSE transition failed: stream refused")));
}

TEST_F(LiveDataControlTest, StopRealtimeFailsWithTheFailureOfItsReconciliation) {
    BlocProvider& p = startSignedIn();
    factory.stream->failNext = 1;
    EXPECT_THROW(awaitTask(p.session().stopRealtime()), StateError);
    // The queue goes on.
    factory.stream->calls.clear();
    p.session().beginRealtimeTenantSelection(101);
    settle();
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("reconcile:1:0:101")});
}

TEST_F(LiveDataControlTest, TheServerAskingForALoginSignsTheUserOutButNotWhenNobodyIsIn) {
    routeSignedOut();
    BlocProvider& p = start();
    settle();
    int changes = 0;
    QObject::connect(&p.userDetailBLoC(), &UserDetailBLoC::changed, [&] { ++changes; });
    factory.streamSetup.onAuthenticationRequired();
    processEventsFor(std::chrono::milliseconds(5));
    EXPECT_EQ(changes, 0);

    p.userDetailBLoC().update(UserDetailVo::fromJson(JsonValue(signedInUser())));
    p.session().beginRealtimeTenantSelection(101);
    settle();
    int navigations = 0;
    InfoUtils::setLoginNavigator([&](QObject*) { ++navigations; });
    QWidget home;
    homeKey().bind(&home);
    factory.streamSetup.onAuthenticationRequired();
    settle();
    EXPECT_FALSE(p.userDetailBLoC().value().id.has_value());
    EXPECT_TRUE(p.session().realtimeStopped());
    EXPECT_TRUE(waitUntil([&] { return navigations == 1; }));
    homeKey().unbind(&home);
    InfoUtils::setLoginNavigator({});
}

TEST_F(LiveDataControlTest, PreparingATenantSelectsItThenStartsTheResolverAndPrepares) {
    BlocProvider& p = startSignedIn();
    streamCalls().clear();
    cacheCalls().clear();
    awaitTask(p.session().prepareLocalCacheTenant(101));
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("reconcile:1:0:101")});
    EXPECT_EQ(cacheCalls(), (QStringList{QStringLiteral("session"), QStringLiteral("prepare:101")}));
    EXPECT_EQ(p.session().selectedRealtimeTenantId(), 101);

    factory.cache->prepareFailure = QStringLiteral("capability refused");
    EXPECT_THROW(awaitTask(p.session().prepareLocalCacheTenant(102)), StateError);
}

TEST_F(LiveDataControlTest, RepairStopsTheResolverBeforeTheCallbackThenStopsLiveData) {
    BlocProvider& p = startSignedIn();
    p.session().beginRealtimeTenantSelection(101);
    settle();
    cacheCalls().clear();
    streamCalls().clear();
    QStringList order;
    awaitTask(p.session().repairLocalCache([&]() -> QCoro::Task<> {
        order << QStringLiteral("callback after ") + factory.cache->calls.join(QLatin1Char(','));
        co_return;
    }));
    EXPECT_EQ(order, QStringList{QStringLiteral("callback after repair:manualRepair,stopResolver")});
    EXPECT_EQ(cacheCalls().last(), QStringLiteral("repaired"));
    EXPECT_TRUE(p.session().realtimeStopped());
    EXPECT_FALSE(p.session().selectedRealtimeTenantId().has_value());
    EXPECT_EQ(streamCalls(), QStringList{QStringLiteral("stop")});
}

TEST_F(LiveDataControlTest, ARequiredResetRecoversOnceAndWithoutHomeClearsTheTenant) {
    BlocProvider& p = startSignedIn();
    p.localTenantBLoC().update(101);
    settle();
    cacheCalls().clear();
    auto gate = std::make_shared<TestStepGate>();
    factory.cache->repairGate = gate;
    const auto reset = std::make_exception_ptr(StateError(QStringLiteral("reset required")));
    factory.cacheSetup.onBackgroundError(reset, true, QString());
    factory.cacheSetup.onBackgroundError(reset, true, QString());
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_EQ(cacheCalls().count(QStringLiteral("repair:serverRequired")), 1);
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return cacheCalls().contains(QStringLiteral("repaired")); }));
    settle();
    EXPECT_EQ(p.localTenantBLoC().value(), 0);
    EXPECT_TRUE(p.session().realtimeStopped());

    // The guard is down again: a later reset recovers again.
    factory.cache->repairGate.reset();
    factory.cacheSetup.onBackgroundError(reset, true, QString());
    EXPECT_TRUE(waitUntil([&] { return cacheCalls().count(QStringLiteral("repaired")) == 2; }));
}

TEST_F(LiveDataControlTest, ARequiredResetWithTheHomePageOpenReturnsToTheLogin) {
    BlocProvider& p = startSignedIn();
    p.localTenantBLoC().update(101);
    settle();
    QList<QObject*> navigations;
    InfoUtils::setLoginNavigator([&](QObject* from) { navigations.append(from); });
    QWidget home;
    homeKey().bind(&home);
    factory.cacheSetup.onBackgroundError(std::make_exception_ptr(StateError(QStringLiteral("reset"))), true,
                                         QString());
    ASSERT_TRUE(waitUntil([&] { return factory.cache->calls.contains(QStringLiteral("repaired")); }));
    EXPECT_EQ(navigations, QList<QObject*>{&home});
    EXPECT_EQ(p.localTenantBLoC().value(), 101);
    homeKey().unbind(&home);
    InfoUtils::setLoginNavigator({});
}

TEST_F(LiveDataControlTest, AFailedRecoveryIsLoggedAndReleasesTheGuard) {
    startSignedIn();
    // The reconciliations after the repair fail: the one the tenant change queues and
    // the one that ends the repair.
    factory.stream->failNext = 2;
    const auto reset = std::make_exception_ptr(StateError(QStringLiteral("reset")));
    factory.cacheSetup.onBackgroundError(reset, true, QString());
    EXPECT_TRUE(debugContains(QStringLiteral("Local-cache automatic reset recovery failed: stream refused")));
    factory.cacheSetup.onBackgroundError(reset, true, QString());
    EXPECT_TRUE(waitUntil([&] { return factory.cache->calls.count(QStringLiteral("repaired")) == 2; }));
}

TEST_F(LiveDataControlTest, OtherBackgroundFailuresAndInvariantBreachesGoToTheDebugOutput) {
    startSignedIn();
    factory.cacheSetup.onBackgroundError(std::make_exception_ptr(StateError(QStringLiteral("round failed"))),
                                         false, QStringLiteral("#0 lane"));
    EXPECT_TRUE(debugContains(QStringLiteral("Local-cache background sync failed: round failed\n#0 lane")));
    cacheCalls().clear();
    factory.cacheSetup.onActiveUnprojected(QStringLiteral("unit"), QStringLiteral("u1"));
    factory.cacheSetup.onActiveUnprojected(QStringLiteral("item"), QStringLiteral("i1"));
    EXPECT_TRUE(debugContains(QStringLiteral("Local-cache active projection invariant violated: unit/u1")));
    const QString unitLane =
        localCacheSources().name(LocalCacheNamespaceCatalog::require(QStringLiteral("unit")).source());
    const QString itemLane =
        localCacheSources().name(LocalCacheNamespaceCatalog::require(QStringLiteral("item")).source());
    EXPECT_EQ(cacheCalls(),
              (QStringList{QStringLiteral("wake:") + unitLane, QStringLiteral("wake:") + itemLane}));
}

TEST_F(LiveDataControlTest, TheStreamStatusIsCopiedAndTheNodeCountPublished) {
    BlocProvider& p = startSignedIn();
    int copies = 0;
    QObject::connect(&p.sseStatus(), &ValueNotifierBase::changed, [&] { ++copies; });
    SseConnectionStatus connected;
    connected.phase = SseConnectionPhase::connected;
    connected.revisionTrust = SseRevisionTrust::trusted;
    factory.stream->publish(connected);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(p.sseStatus().value().phase, SseConnectionPhase::connected);

    factory.streamSetup.publishNodeChangeCount(4);
    EXPECT_EQ(p.nodeChangeCountBLoC().value(), 4);
    server.route(QStringLiteral("basic/item_node/r/has_change.ajax"),
                 [](const RecordedRequest&) { return FakeReply::success(JsonValue(9)); });
    EXPECT_EQ(awaitTask(factory.streamSetup.loadNodeChangeCount()), 9);
}

}  // namespace
