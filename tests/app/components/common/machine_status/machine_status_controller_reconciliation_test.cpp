// The reconciliation run of the board controller: starting, polling in virtual time, restore,
// events held back behind the restore and foreground blockers, session stops and leaving.
#include "components/common/machine_status/machine_status_controller.h"
#include "fake_clock.h"
#include "machine_board_fakes.h"
#include "test_wait.h"
#include "utils/debug_print.h"
#include "utils/detached_task.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TagReconciliationTask reconciliationTask(const QString& id, const QString& status, qint64 anomalies = 0,
                                         const QStringList& areaIds = {u"ma-1"_qs}) {
    TagReconciliationTask task;
    task.id = id;
    task.status = status;
    task.anomalyGroups = anomalies;
    for (const QString& areaId : areaIds)
        task.managedAreas.push_back({areaId, u"区域"_qs + areaId});
    return task;
}

TagReconciliationGroup reconciliationGroup(const QString& node, const QString& type, bool ignored = false) {
    TagReconciliationGroup group;
    group.id = node;
    group.nodeId = node;
    group.batchId = u"b1"_qs;
    group.anomalyType = type;
    group.ignored = ignored;
    TagReconciliationLocation location;
    location.factoryAreaId = u"fa-1"_qs;
    location.shelfId = u"s-"_qs + node;
    group.locations = {location};
    return group;
}

void reconciliationSettle() {
    processEventsFor(30ms);
}

SseTopicSignal reconciliationEvent(bool fromThisClient = false) {
    SseBusinessEvent event;
    event.eventType = u"status.changed"_qs;
    return SseTopicSignal::makeEvent(std::move(event), fromThisClient);
}

class MachineStatusReconciliationTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDebugPrintHandler([](const QString&) {});
        MachineStatusBoardData board;
        board.areaLayout.factoryAreaId = u"fa-1"_qs;
        dao.boards[u"fa-1"_qs] = board;
        dao.groups[TagReconciliationFilter::tagConflict] = {
            reconciliationGroup(u"n1"_qs, u"TAG_CONFLICT"_qs),
            reconciliationGroup(u"n2"_qs, u"TAG_CONFLICT"_qs)};
        dao.groups[TagReconciliationFilter::uncovered] = {reconciliationGroup(u"n3"_qs, u"UNCOVERED"_qs)};
        dao.canvasGroups = {reconciliationGroup(u"n1"_qs, u"TAG_CONFLICT"_qs)};
    }
    void TearDown() override {
        controller.reset();
        setDebugPrintHandler({});
    }

    MachineStatusController& make(bool canRead = true, bool canUse = true) {
        MachineStatusController::Options options;
        options.canReadTagReconciliation = canRead;
        options.canUseTagReconciliation = canUse;
        options.enableTagReconciliationSse = true;
        options.clock = &clock;
        FactoryAreaVo area;
        area.id = u"fa-1"_qs;
        area.name = u"一车间"_qs;
        controller =
            std::make_unique<MachineStatusController>(true, true, std::vector<FactoryAreaVo>{area}, &events,
                                                      std::vector<MachineTypeVo>{}, dao, options);
        return *controller;
    }
    // A loaded board with live refresh on and (unless told otherwise) the restore finished
    // without a task.
    MachineStatusController& live(bool restore = true) {
        auto& c = make();
        awaitTask(c.loadInitial());
        c.activateFactoryStatusSse();
        reconciliationSettle();
        if (restore)
            awaitTask(c.restoreTagReconciliation());
        dao.calls.clear();
        return c;
    }
    // Starts a running task and lets it reach the completed result through polling.
    MachineStatusController& completedInMode() {
        auto& c = live();
        dao.started = reconciliationTask(u"t1"_qs, u"RUNNING"_qs);
        dao.taskReplies = {reconciliationTask(u"t1"_qs, u"COMPLETED"_qs, 3)};
        awaitTask(c.startTagReconciliation({u"ma-1"_qs}));
        clock.advance(800ms);
        reconciliationSettle();
        dao.calls.clear();
        return c;
    }
    void pushReconciliationEvent(bool fromThisClient = false) {
        events.push(u"tag-reconciliation"_qs, reconciliationEvent(fromThisClient));
        reconciliationSettle();
    }

    FakeClock clock;
    FakeBoardDao dao;
    FakeFactoryEventSource events;
    std::unique_ptr<MachineStatusController> controller;
};

TEST_F(MachineStatusReconciliationTest, StartPollsEvery800MsAndEntersTheModeWhenComplete) {
    auto& c = live();
    dao.started = reconciliationTask(u"t1"_qs, u"RUNNING"_qs);
    dao.taskReplies = {reconciliationTask(u"t1"_qs, u"RUNNING"_qs),
                       reconciliationTask(u"t1"_qs, u"COMPLETED"_qs, 0)};
    awaitTask(c.startTagReconciliation({u"ma-1"_qs, u"ma-2"_qs}));
    EXPECT_EQ(dao.last(u"recStart"_qs).ids, (QStringList{u"ma-1"_qs, u"ma-2"_qs}));
    EXPECT_TRUE(c.state().isLoadingReconciliation());
    EXPECT_FALSE(c.state().isReconciliationMode());

    clock.advance(799ms);
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recTask"_qs), 0);
    clock.advance(1ms);
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recTask"_qs), 1);
    EXPECT_TRUE(c.state().isLoadingReconciliation());

    clock.advance(800ms);
    reconciliationSettle();
    // Start and polling enter the mode even without anomaly groups.
    EXPECT_EQ(dao.count(u"recTask"_qs), 2);
    EXPECT_TRUE(c.state().isReconciliationMode());
    EXPECT_FALSE(c.state().isLoadingReconciliation());
    EXPECT_EQ(c.state().reconciliationTask()->status, u"COMPLETED"_qs);
    EXPECT_EQ(c.state().reconciliationGroups().size(), 2);
    EXPECT_EQ(c.state().reconciliationCanvasGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationTotal(), 2);
    const TagReconciliationCounts expected{{TagReconciliationFilter::tagConflict, 2},
                                           {TagReconciliationFilter::uncovered, 1},
                                           {TagReconciliationFilter::ignored, 0}};
    EXPECT_EQ(c.state().reconciliationCounts(), expected);
    // Counts with pages of one, then the canvas, then the first page of 30.
    QStringList order;
    for (const auto& call : dao.calls) {
        if (call.kind.startsWith(u"recGroups") || call.kind == u"recCanvas")
            order.append(call.kind == u"recCanvas" ? u"canvas"_qs : call.ids.join(u'/'));
    }
    EXPECT_EQ(order, (QStringList{u"tagConflict/1/1"_qs, u"uncovered/1/1"_qs, u"ignored/1/1"_qs, u"canvas"_qs,
                                  u"tagConflict/1/30"_qs}));
    clock.advance(5000ms);
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recTask"_qs), 2);
}

TEST_F(MachineStatusReconciliationTest, StartAndRetryGuards) {
    struct Case {
        const char* name;
        bool canUse;
        QStringList ids;
        bool loading;
    };
    const Case cases[] = {
        {"no use right", false, {u"ma-1"_qs}, false},
        {"no ids", true, {}, false},
        {"already loading", true, {u"ma-1"_qs}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto& c = make(true, k.canUse);
        awaitTask(c.loadInitial());
        dao.calls.clear();
        if (k.loading) {
            dao.started = reconciliationTask(u"t0"_qs, u"RUNNING"_qs);
            awaitTask(c.startTagReconciliation({u"ma-9"_qs}));
            dao.calls.clear();
        }
        awaitTask(c.startTagReconciliation(k.ids));
        EXPECT_EQ(dao.count(u"recStart"_qs), 0);
        controller.reset();
    }
    auto& c = make();
    awaitTask(c.retryTagReconciliation());
    EXPECT_EQ(dao.count(u"recStart"_qs), 0);

    // Retry starts with the current task's areas, empty ids dropped.
    dao.started = reconciliationTask(u"t1"_qs, u"FAILED"_qs, 0, {u"ma-1"_qs, u""_qs, u"ma-3"_qs});
    awaitTask(c.startTagReconciliation({u"ma-1"_qs}));
    EXPECT_FALSE(c.state().isLoadingReconciliation());
    awaitTask(c.retryTagReconciliation());
    EXPECT_EQ(dao.last(u"recStart"_qs).ids, (QStringList{u"ma-1"_qs, u"ma-3"_qs}));

    // A failed start ends the loading state.
    dao.failing = {u"recStart"_qs};
    awaitTask(c.retryTagReconciliation());
    EXPECT_FALSE(c.state().isLoadingReconciliation());
}

TEST_F(MachineStatusReconciliationTest, RestoreEntersTheModeOnlyWithAnomalies) {
    struct Case {
        const char* name;
        std::optional<TagReconciliationTask> latest;
        bool mode;
        bool loading;
    };
    const Case cases[] = {
        {"completed without anomalies is only shown", reconciliationTask(u"t1"_qs, u"COMPLETED"_qs, 0), false,
         false},
        {"completed with anomalies", reconciliationTask(u"t1"_qs, u"COMPLETED"_qs, 2), true, false},
        {"running is followed", reconciliationTask(u"t1"_qs, u"RUNNING"_qs), false, true},
        {"nothing", std::nullopt, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dao.latest = k.latest;
        auto& c = make();
        awaitTask(c.loadInitial());
        awaitTask(c.restoreTagReconciliation());
        EXPECT_EQ(c.state().reconciliationTask().has_value(), k.latest.has_value());
        EXPECT_EQ(c.state().isReconciliationMode(), k.mode);
        EXPECT_EQ(c.state().isLoadingReconciliation(), k.loading);
        controller.reset();
    }
}

TEST_F(MachineStatusReconciliationTest, AnEventBeforeTheRestoreIsHandledOnceRightAfterIt) {
    auto& c = live(false);
    dao.latest = reconciliationTask(u"t1"_qs, u"COMPLETED"_qs, 0);
    pushReconciliationEvent();
    pushReconciliationEvent();
    EXPECT_EQ(dao.count(u"recLatest"_qs), 0);
    awaitTask(c.restoreTagReconciliation());
    reconciliationSettle();
    // One load by the restore, one for the held-back events.
    EXPECT_EQ(dao.count(u"recLatest"_qs), 2);
    EXPECT_FALSE(c.state().isReconciliationMode());
    EXPECT_EQ(c.state().reconciliationTask()->id, u"t1"_qs);
}

TEST_F(MachineStatusReconciliationTest, OwnEventsAreIgnoredAndBurstsCauseOneFurtherLoad) {
    auto& c = live();
    pushReconciliationEvent(true);
    EXPECT_EQ(dao.count(u"recLatest"_qs), 0);

    dao.holding = {u"recLatest"_qs};
    dao.latest = reconciliationTask(u"t1"_qs, u"COMPLETED"_qs, 2);
    pushReconciliationEvent();
    for (int i = 0; i < 10; ++i)
        pushReconciliationEvent();
    EXPECT_EQ(dao.count(u"recLatest"_qs), 1);
    dao.releaseNext();
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recLatest"_qs), 2);
    dao.releaseAll();
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recLatest"_qs), 2);
    // An event with a completed task that has anomalies enters the mode.
    EXPECT_TRUE(c.state().isReconciliationMode());
}

TEST_F(MachineStatusReconciliationTest, EventsAndClearsWaitForTheLastForegroundBlocker) {
    auto& c = completedInMode();
    ASSERT_TRUE(c.state().isReconciliationMode());
    c.beginForegroundRefreshBlocker();
    const auto lease = c.beginForegroundRefreshBlocker(true);
    dao.latest = std::nullopt;
    pushReconciliationEvent();
    EXPECT_EQ(dao.count(u"recLatest"_qs), 0);
    c.endForegroundRefreshBlocker();
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recLatest"_qs), 0);
    c.endForegroundRefreshBlocker(lease);
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recLatest"_qs), 1);
    // The server has no task any more: the board is reloaded and the reconciliation removed.
    EXPECT_GE(dao.count(u"board"_qs), 1);
    EXPECT_FALSE(c.state().isReconciliationMode());
    EXPECT_FALSE(c.state().reconciliationTask().has_value());
    EXPECT_TRUE(c.state().reconciliationGroups().isEmpty());

    // The same when the reply comes while a blocker is held: it is asked again after the end.
    auto& d = completedInMode();
    dao.holding = {u"recLatest"_qs};
    pushReconciliationEvent();
    d.beginForegroundRefreshBlocker();
    dao.releaseAll();
    reconciliationSettle();
    EXPECT_TRUE(d.state().isReconciliationMode());
    const qsizetype boards = dao.count(u"board"_qs);
    dao.holding.clear();
    d.endForegroundRefreshBlocker();
    reconciliationSettle();
    EXPECT_GT(dao.count(u"board"_qs), boards);
    EXPECT_FALSE(d.state().isReconciliationMode());
}

TEST_F(MachineStatusReconciliationTest, AFailedPollStopsAndALaterEventMakesTheTaskInactive) {
    auto& c = live();
    dao.started = reconciliationTask(u"t1"_qs, u"RUNNING"_qs);
    dao.taskReplies = {reconciliationTask(u"t1"_qs, u"FAILED"_qs)};
    awaitTask(c.startTagReconciliation({u"ma-1"_qs}));
    clock.advance(800ms);
    reconciliationSettle();
    EXPECT_EQ(c.state().reconciliationTask()->status, u"FAILED"_qs);
    EXPECT_FALSE(c.state().isLoadingReconciliation());
    clock.advance(3000ms);
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recTask"_qs), 1);

    dao.latest = reconciliationTask(u"t1"_qs, u"FAILED"_qs);
    pushReconciliationEvent();
    EXPECT_EQ(c.state().reconciliationTask()->status, u"FAILED"_qs);
    EXPECT_FALSE(c.state().isReconciliationMode());
    EXPECT_TRUE(c.state().reconciliationGroups().isEmpty());
    EXPECT_EQ(c.state().reconciliationTotal(), 0);
}

TEST_F(MachineStatusReconciliationTest, ASessionStopEndsPollingAndResubscribes) {
    auto& c = live();
    ASSERT_EQ(events.activeTopics().count(u"tag-reconciliation"_qs), 1);
    dao.started = reconciliationTask(u"t1"_qs, u"RUNNING"_qs);
    dao.taskReplies = {reconciliationTask(u"t1"_qs, u"RUNNING"_qs)};
    awaitTask(c.startTagReconciliation({u"ma-1"_qs}));
    events.stopSession();
    EXPECT_EQ(events.activeTopics().count(u"tag-reconciliation"_qs), 1);
    EXPECT_EQ(events.sessionStopListeners.size(), 2u);
    clock.advance(2000ms);
    reconciliationSettle();
    EXPECT_EQ(dao.count(u"recTask"_qs), 0);
    // The new subscription delivers.
    dao.latest = reconciliationTask(u"t2"_qs, u"COMPLETED"_qs, 1);
    pushReconciliationEvent();
    EXPECT_EQ(c.state().reconciliationTask()->id, u"t2"_qs);
    EXPECT_TRUE(c.state().isReconciliationMode());

    c.dispose();
    EXPECT_EQ(events.activeTopics().count(u"tag-reconciliation"_qs), 0);
}

TEST_F(MachineStatusReconciliationTest, LeavingTheModeNeedsTheServersAgreement) {
    struct Case {
        const char* name;
        bool replySuccess;
        bool postFails;
        bool leaves;
    };
    const Case cases[] = {
        {"agreed", true, false, true},
        {"refused", false, false, false},
        {"post failed", true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto& c = completedInMode();
        dao.abandonReply.success = k.replySuccess;
        dao.failing = k.postFails ? QStringList{u"recAbandon"_qs} : QStringList{};
        awaitTask(c.exitTagReconciliationMode());
        EXPECT_EQ(dao.last(u"recAbandon"_qs).ids, QStringList{u"t1"_qs});
        EXPECT_EQ(c.state().isReconciliationMode(), !k.leaves);
        EXPECT_EQ(c.state().reconciliationTask().has_value(), !k.leaves);
        EXPECT_EQ(dao.count(u"board"_qs), k.leaves ? 1 : 0);
        EXPECT_EQ(c.state().reconciliationGroups().isEmpty(), k.leaves);
        dao.failing.clear();
        controller.reset();
    }
    // Without the use right nothing is sent.
    dao.calls.clear();
    auto& c = make(true, false);
    awaitTask(c.exitTagReconciliationMode());
    EXPECT_EQ(dao.count(u"recAbandon"_qs), 0);
}

TEST_F(MachineStatusReconciliationTest, RefreshAndRecheckAllReloadTheLists) {
    auto& c = completedInMode();
    dao.groups[TagReconciliationFilter::tagConflict].pop_back();
    dao.taskReplies = {reconciliationTask(u"t1"_qs, u"COMPLETED"_qs, 1)};
    awaitTask(c.refreshTagReconciliationSnapshot());
    EXPECT_EQ(c.state().reconciliationGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationTotal(), 1);
    EXPECT_FALSE(c.state().isLoadingReconciliation());

    dao.started = reconciliationTask(u"t1"_qs, u"COMPLETED"_qs, 0);
    dao.groups[TagReconciliationFilter::tagConflict].clear();
    awaitTask(c.recheckAllTagReconciliationGroups());
    EXPECT_EQ(dao.count(u"recRecheckAll"_qs), 1);
    EXPECT_TRUE(c.state().reconciliationGroups().isEmpty());
    EXPECT_EQ(c.state().reconciliationTask()->anomalyGroups, 0);

    // A task that ended meanwhile reloads the board and drops the lists.
    dao.taskReplies = {reconciliationTask(u"t1"_qs, u"ABANDONED"_qs)};
    dao.calls.clear();
    awaitTask(c.refreshTagReconciliationSnapshot());
    EXPECT_EQ(dao.count(u"board"_qs), 1);
    EXPECT_FALSE(c.state().isReconciliationMode());
    EXPECT_EQ(c.state().reconciliationTask()->status, u"ABANDONED"_qs);
    EXPECT_FALSE(c.state().isLoadingReconciliation());
}

TEST_F(MachineStatusReconciliationTest, IgnoringShowsAtOnceAndAFailurePutsTheGroupBack) {
    auto& c = completedInMode();
    c.selectTagReconciliationGroup(u"n1::b1"_qs);
    ASSERT_EQ(c.state().selectedReconciliationGroupKey(), u"n1::b1"_qs);
    const TagReconciliationGroup n1 = c.state().reconciliationGroups()[0];
    dao.holding = {u"recIgnore"_qs};
    dao.failing = {u"recIgnore"_qs};
    startDetached(c.setTagReconciliationGroupIgnored(n1, true));
    reconciliationSettle();
    EXPECT_TRUE(c.isTagReconciliationGroupMutationPending(u"n1::b1"_qs));
    ASSERT_EQ(c.state().reconciliationGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationGroups()[0].nodeId, u"n2"_qs);
    const TagReconciliationCounts moved{{TagReconciliationFilter::tagConflict, 1},
                                        {TagReconciliationFilter::uncovered, 1},
                                        {TagReconciliationFilter::ignored, 1}};
    EXPECT_EQ(c.state().reconciliationCounts(), moved);
    EXPECT_EQ(c.state().reconciliationTotal(), 1);
    EXPECT_FALSE(c.state().selectedReconciliationGroupKey().has_value());
    EXPECT_TRUE(c.state().reconciliationCanvasGroups().isEmpty());
    // Leaving, refreshing and ignoring it again wait for the reply.
    awaitTask(c.exitTagReconciliationMode());
    awaitTask(c.setTagReconciliationGroupIgnored(n1, true));
    EXPECT_EQ(dao.count(u"recAbandon"_qs), 0);
    EXPECT_EQ(dao.count(u"recIgnore"_qs), 1);

    dao.releaseAll();
    reconciliationSettle();
    EXPECT_FALSE(c.hasPendingTagReconciliationGroupMutation());
    ASSERT_EQ(c.state().reconciliationGroups().size(), 2);
    EXPECT_EQ(c.state().reconciliationGroups()[0].nodeId, u"n1"_qs);
    EXPECT_EQ(c.state().reconciliationCounts()[0].second, 2);
    EXPECT_EQ(c.state().reconciliationCounts()[2].second, 0);
    EXPECT_EQ(c.state().reconciliationTotal(), 2);
    EXPECT_EQ(c.state().selectedReconciliationGroupKey(), u"n1::b1"_qs);
    EXPECT_EQ(c.state().reconciliationCanvasGroups().size(), 1);
}

TEST_F(MachineStatusReconciliationTest, APendingIgnoreShowsInEveryReloadedList) {
    auto& c = completedInMode();
    const TagReconciliationGroup n2 = c.state().reconciliationGroups()[1];
    dao.holding = {u"recIgnore"_qs};
    startDetached(c.setTagReconciliationGroupIgnored(n2, true));
    reconciliationSettle();
    awaitTask(c.setTagReconciliationFilter(TagReconciliationFilter::ignored));
    ASSERT_EQ(c.state().reconciliationGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationGroups()[0].nodeId, u"n2"_qs);
    EXPECT_TRUE(c.state().reconciliationGroups()[0].ignored);
    awaitTask(c.setTagReconciliationFilter(TagReconciliationFilter::tagConflict));
    ASSERT_EQ(c.state().reconciliationGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationGroups()[0].nodeId, u"n1"_qs);
    dao.releaseAll();
    reconciliationSettle();
    EXPECT_EQ(c.state().reconciliationGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationCounts()[2].second, 1);

    // A restore of a group with an unknown code sends nothing.
    TagReconciliationGroup odd = reconciliationGroup(u"n9"_qs, u"OTHER"_qs, true);
    awaitTask(c.setTagReconciliationGroupIgnored(odd, false));
    EXPECT_EQ(dao.count(u"recRestore"_qs), 0);
}

TEST_F(MachineStatusReconciliationTest, FocusFromThePlanSwitchesFilterAndASecondFocusUnselects) {
    auto& c = completedInMode();
    TagReconciliationGroup n3 = reconciliationGroup(u"n3"_qs, u"UNCOVERED"_qs);
    awaitTask(c.focusTagReconciliationCanvasGroup(n3));
    EXPECT_EQ(c.state().activeReconciliationFilter(), TagReconciliationFilter::uncovered);
    ASSERT_EQ(c.state().reconciliationGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationGroups()[0].nodeId, u"n3"_qs);
    EXPECT_EQ(c.state().selectedReconciliationGroupKey(), u"n3::b1"_qs);
    EXPECT_EQ(dao.last(u"recGroups"_qs).ids.first(), u"uncovered"_qs);
    awaitTask(c.focusTagReconciliationCanvasGroup(n3));
    EXPECT_FALSE(c.state().selectedReconciliationGroupKey().has_value());

    // A recheck that no longer matches removes the group and lowers the total.
    dao.recheckReply = reconciliationGroup(u"n3"_qs, u"UNCOVERED"_qs, true);
    dao.groups[TagReconciliationFilter::uncovered].clear();
    awaitTask(c.recheckTagReconciliationGroup(n3));
    EXPECT_TRUE(c.state().reconciliationGroups().isEmpty());
    EXPECT_EQ(c.state().reconciliationTotal(), 0);
    // One not listed that matches goes first.
    dao.recheckReply = reconciliationGroup(u"n4"_qs, u"UNCOVERED"_qs);
    awaitTask(c.recheckTagReconciliationGroup(*dao.recheckReply));
    ASSERT_EQ(c.state().reconciliationGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationGroups()[0].nodeId, u"n4"_qs);
}

}  // namespace

TEST_F(MachineStatusReconciliationTest, SwitchingAreaInTheModeLoadsTheNewAreasCanvasGroups) {
    auto& c = completedInMode();
    ASSERT_TRUE(c.state().isReconciliationMode());
    MachineStatusBoardData other;
    other.areaLayout.factoryAreaId = u"fa-2"_qs;
    dao.boards[u"fa-2"_qs] = other;
    TagReconciliationGroup there = reconciliationGroup(u"n7"_qs, u"UNCOVERED"_qs);
    there.locations[0].factoryAreaId = u"fa-2"_qs;
    dao.canvasGroups = {there};
    FactoryAreaVo area;
    area.id = u"fa-2"_qs;
    awaitTask(c.selectArea(area));
    ASSERT_EQ(dao.count(u"recCanvas"_qs), 1);
    EXPECT_EQ(dao.last(u"recCanvas"_qs).areaId, u"fa-2"_qs);
    EXPECT_EQ(dao.last(u"recCanvas"_qs).ids, QStringList{u"t1"_qs});
    ASSERT_EQ(c.state().reconciliationCanvasGroups().size(), 1);
    EXPECT_EQ(c.state().reconciliationCanvasGroups()[0].key(), there.key());

    // Outside the mode an area switch asks for no canvas groups.
    auto& plain = live();
    awaitTask(plain.selectArea(area));
    EXPECT_EQ(dao.count(u"recCanvas"_qs), 0);
}
