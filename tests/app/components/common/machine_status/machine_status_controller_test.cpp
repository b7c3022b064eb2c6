#include "components/common/machine_status/machine_status_controller.h"
#include "machine_board_fakes.h"
#include "test_wait.h"
#include "utils/debug_print.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

FactoryAreaVo boardArea(const QString& id) {
    FactoryAreaVo area;
    area.id = id;
    area.name = id;
    return area;
}

MachineVo boardMachine(const QString& id, std::optional<double> x = std::nullopt) {
    MachineVo machine;
    machine.id = id;
    machine.name = id;
    machine.layoutX = x;
    machine.layoutY = 10;
    return machine;
}

ShelfVo boardShelf(const QString& id, std::vector<JsonObject> tags = {}) {
    ShelfVo shelf;
    shelf.id = id;
    shelf.name = id;
    shelf.tagList = std::move(tags);
    return shelf;
}

JsonObject boardTagJson(const QString& id) {
    BizTagVo tag;
    tag.id = id;
    return tag.toJson().toObject();
}

JsonObject boardIdScope(const QString& key, const QStringList& ids) {
    JsonArray array;
    for (const QString& id : ids)
        array.append(JsonValue(id));
    JsonObject scope;
    scope.insert(key, JsonValue(std::move(array)));
    return scope;
}

// Coroutine lambdas must not capture: the closure dies before the coroutine ends.
QCoro::Task<> boardRefreshAndMark(MachineStatusController& c, bool& done) {
    co_await c.refresh();
    done = true;
}

QCoro::Task<> boardMachineRefreshAndMark(MachineStatusController& c, QStringList ids, bool& done) {
    auto refreshing = c.refreshMachineSnapshots(std::move(ids));
    co_await std::move(refreshing);
    done = true;
}

void settle() {
    processEventsFor(std::chrono::milliseconds(30));
}

class MachineStatusControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDebugPrintHandler([this](const QString& text) { debugLines.append(text); });
        MachineStatusBoardData board;
        board.areaLayout.factoryAreaId = u"fa-1"_qs;
        board.areaLayout.canvasWidth = 700;  // raised to 800
        board.areaLayout.canvasHeight = 5000;
        board.machines = {boardMachine(u"m1"_qs, -50), boardMachine(u"m2"_qs, 5000), boardMachine(u"m3"_qs)};
        board.shelves = {boardShelf(u"s1"_qs, {boardTagJson(u"t1"_qs)}), boardShelf(u"s2"_qs)};
        for (const MachineVo& m : board.machines)
            board.loadByMachineId.emplace(*m.id, MachineTaskLoadVo::empty(*m.id));
        dao.boards[u"fa-1"_qs] = board;
        MachineStatusBoardData other;
        other.machines = {boardMachine(u"x1"_qs)};
        dao.boards[u"fa-2"_qs] = other;
        dao.machineSnapshot = [](const QStringList& ids) {
            MachineStatusSnapshotData data;
            for (const QString& id : ids)
                data.machines.push_back(boardMachine(id, 42));
            return data;
        };
        dao.shelfSnapshot = [](const QStringList& ids) {
            MachineStatusShelfSnapshotData data;
            for (const QString& id : ids)
                data.shelves.push_back(boardShelf(id));
            return data;
        };
    }
    void TearDown() override {
        controller.reset();
        setDebugPrintHandler({});
    }

    MachineStatusController& make(bool canReadBoard = true, bool showShelfLayer = true,
                                  std::vector<FactoryAreaVo> areas = {boardArea(u"fa-1"_qs),
                                                                      boardArea(u"fa-2"_qs)}) {
        MachineStatusController::Options options;
        options.showShelfLayer = showShelfLayer;
        controller = std::make_unique<MachineStatusController>(canReadBoard, true, std::move(areas), &events,
                                                               std::vector<MachineTypeVo>{}, dao, options);
        return *controller;
    }
    // A loaded board of fa-1 with live refresh on and its first full refresh done.
    MachineStatusController& loaded() {
        auto& c = make();
        awaitTask(c.loadInitial());
        c.activateFactoryStatusSse();
        settle();
        dao.calls.clear();
        return c;
    }

    FakeBoardDao dao;
    FakeFactoryEventSource events;
    std::unique_ptr<MachineStatusController> controller;
    QStringList debugLines;
};

}  // namespace

TEST_F(MachineStatusControllerTest, LoadInitialShowsTheFirstAreaPlacedOnItsCanvas) {
    auto& c = make();
    QSignalSpy spy(&c, &MachineStatusController::changed);
    awaitTask(c.loadInitial());
    const auto& s = c.state();
    ASSERT_TRUE(s.currentFactoryArea());
    EXPECT_EQ(s.currentFactoryArea()->id, u"fa-1");
    EXPECT_FALSE(s.isLoading());
    EXPECT_EQ(s.areaLayout().canvasWidth, 800);
    EXPECT_EQ(s.areaLayout().canvasHeight, 4000);
    ASSERT_EQ(s.machines().size(), 3);
    EXPECT_EQ(s.machines()[0].layoutX, 0);          // dragged off the left edge
    EXPECT_EQ(s.machines()[1].layoutX, 800 - 180);  // beyond the right edge
    EXPECT_EQ(s.machines()[2].layoutX, 120 + 208 * 2);
    EXPECT_EQ(s.shelves().size(), 2);
    EXPECT_EQ(s.shelves()[0].factoryAreaId, u"fa-1");
    EXPECT_EQ(s.loadByMachineId().size(), 3);
    EXPECT_GE(spy.count(), 2);  // loading, then loaded
    ASSERT_EQ(dao.count(u"board"_qs), 1);
    EXPECT_FALSE(dao.last(u"board"_qs).silent);
    EXPECT_TRUE(dao.last(u"board"_qs).includeShelves);
}

TEST_F(MachineStatusControllerTest, WithoutTheBoardRightEveryLoadClearsAndAsksNothing) {
    auto& c = make(false);
    awaitTask(c.loadInitial());
    awaitTask(c.refresh());
    awaitTask(c.selectArea(boardArea(u"fa-2"_qs)));
    EXPECT_FALSE(c.state().currentFactoryArea());
    EXPECT_TRUE(dao.calls.empty());
    c.activateFactoryStatusSse();
    settle();
    EXPECT_TRUE(events.activeTopics().isEmpty());
    EXPECT_TRUE(dao.calls.empty());
}

TEST_F(MachineStatusControllerTest, NoAreasGiveAnEmptyBoardAndAnAreaWithoutIdEndsAtOnce) {
    auto& c = make(true, true, {});
    awaitTask(c.loadInitial());
    EXPECT_FALSE(c.state().currentFactoryArea());
    EXPECT_TRUE(dao.calls.empty());
    FactoryAreaVo blank;
    blank.id = u""_qs;
    awaitTask(c.selectArea(blank));
    EXPECT_FALSE(c.state().isLoading());
    EXPECT_TRUE(dao.calls.empty());
}

TEST_F(MachineStatusControllerTest, AnIdenticalCurrentLoadIsSharedAndANewerOneWins) {
    auto& c = make();
    awaitTask(c.loadInitial());
    dao.calls.clear();
    dao.hold = true;
    bool firstDone = false;
    bool secondDone = false;
    startDetached(boardRefreshAndMark(c, firstDone));
    startDetached(boardRefreshAndMark(c, secondDone));
    settle();
    EXPECT_EQ(dao.count(u"board"_qs), 1);
    dao.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }));
    EXPECT_FALSE(c.state().isLoading());

    // A reply that arrives after a switch to another area is dropped.
    dao.calls.clear();
    startDetached(c.refresh());
    settle();
    startDetached(c.selectArea(boardArea(u"fa-2"_qs)));
    settle();
    ASSERT_EQ(dao.count(u"board"_qs), 2);
    dao.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !c.state().isLoading(); }));
    EXPECT_EQ(c.state().currentFactoryArea()->id, u"fa-2");
    ASSERT_EQ(c.state().machines().size(), 1);
    EXPECT_EQ(c.state().machines()[0].id, u"x1");
}

TEST_F(MachineStatusControllerTest, AManualRefreshDuringAnAutomaticLoadStartsItsOwnAndTheAutomaticIsDropped) {
    auto& c = loaded();
    dao.hold = true;
    events.push(u"factory-machine"_qs, SseTopicSignal::resync());
    settle();
    ASSERT_EQ(dao.count(u"board"_qs), 1);
    EXPECT_TRUE(dao.last(u"board"_qs).silent);
    startDetached(c.refresh());
    settle();
    ASSERT_EQ(dao.count(u"board"_qs), 2);
    EXPECT_FALSE(dao.last(u"board"_qs).silent);
    dao.boards[u"fa-1"_qs].machines = {boardMachine(u"only"_qs)};
    dao.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !c.state().isLoading() && dao.gates.empty(); }));
    settle();
    EXPECT_EQ(c.state().machines().size(), 1);
}

// The page turns live updates on at creation and again when its route becomes the active
// one; a slow first load must still end.
TEST_F(MachineStatusControllerTest, AFirstLoadOutlivingALiveUpdateTurnStillEnds) {
    struct Case {
        const char* name;
        bool reactivate;
    };
    for (const Case& k : {Case{"off", false}, Case{"off and on", true}}) {
        SCOPED_TRACE(k.name);
        dao.calls.clear();
        dao.hold = true;
        auto& c = make();
        c.activateFactoryStatusSse();
        startDetached(c.loadInitial());
        settle();
        ASSERT_EQ(dao.count(u"board"_qs), 1);
        c.deactivateFactoryStatusSse();
        if (k.reactivate)
            c.activateFactoryStatusSse();
        dao.hold = false;
        dao.releaseAll();
        ASSERT_TRUE(waitUntil([&] { return !c.state().isLoading(); }));
        settle();
        EXPECT_EQ(c.state().machines().size(), 3);
        EXPECT_EQ(dao.count(u"board"_qs), 2);
        EXPECT_FALSE(dao.last(u"board"_qs).silent);
        controller.reset();
    }
}

TEST_F(MachineStatusControllerTest, SyncFactoryAreas) {
    auto& c = make();
    awaitTask(c.loadInitial());
    dao.calls.clear();
    awaitTask(c.syncFactoryAreas({boardArea(u"fa-2"_qs), boardArea(u"fa-1"_qs), boardArea(u"fa-2"_qs)}));
    EXPECT_TRUE(dao.calls.empty());
    EXPECT_EQ(c.state().currentFactoryArea()->id, u"fa-1");
    EXPECT_EQ(c.state().factoryAreas().size(), 2);

    awaitTask(c.syncFactoryAreas({boardArea(u"fa-2"_qs)}));
    EXPECT_EQ(dao.count(u"board"_qs), 1);
    EXPECT_EQ(c.state().currentFactoryArea()->id, u"fa-2");

    // Empty: the board empties, shelves stay, a running load is dropped.
    awaitTask(c.syncFactoryAreas({boardArea(u"fa-1"_qs)}));
    const auto shelves = c.state().shelves().size();
    dao.hold = true;
    startDetached(c.refresh());
    settle();
    awaitTask(c.syncFactoryAreas({}));
    dao.releaseAll();
    settle();
    EXPECT_FALSE(c.state().currentFactoryArea());
    EXPECT_TRUE(c.state().machines().isEmpty());
    EXPECT_EQ(c.state().shelves().size(), shelves);
    EXPECT_FALSE(c.state().isLoading());
}

TEST_F(MachineStatusControllerTest, Selections) {
    auto& c = loaded();
    c.selectShelf(u"s1"_qs);
    c.selectMachine(u"m2"_qs);
    EXPECT_EQ(c.state().selectedMachineId(), u"m2");
    EXPECT_EQ(c.state().selectedShelfId(), u"s1");  // machine selection keeps the shelf
    c.selectMachine(u"nope"_qs);
    EXPECT_EQ(c.state().selectedMachineId(), u"m2");
    c.selectShelf(u"s2"_qs);
    EXPECT_FALSE(c.state().selectedMachineId());
    c.selectShelf(u"nope"_qs);
    EXPECT_EQ(c.state().selectedShelfId(), u"s2");
    c.clearSelection();
    EXPECT_FALSE(c.state().selectedShelfId());

    QSignalSpy spy(&c, &MachineStatusController::changed);
    c.updateGlobalQuery(u"abc"_qs);
    c.updateGlobalQuery(u"abc"_qs);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(MachineStatusControllerTest, ForegroundBlockerLeases) {
    auto& c = loaded();
    EXPECT_EQ(c.beginForegroundRefreshBlocker(true), 1);
    EXPECT_EQ(c.beginForegroundRefreshBlocker(true), 2);
    c.endForegroundRefreshBlocker();  // only leases held: nothing
    c.endForegroundRefreshBlocker(7);
    EXPECT_TRUE(c.hasForegroundRefreshBlocker());
    c.endForegroundRefreshBlocker(1);
    c.endForegroundRefreshBlocker(1);
    EXPECT_TRUE(c.hasForegroundRefreshBlocker());
    c.endForegroundRefreshBlocker(2);
    EXPECT_FALSE(c.hasForegroundRefreshBlocker());

    // An area switch releases every blocker; an old lease later does nothing.
    const auto lease = c.beginForegroundRefreshBlocker(true);
    c.beginForegroundRefreshBlocker();
    awaitTask(c.selectArea(boardArea(u"fa-2"_qs)));
    EXPECT_FALSE(c.hasForegroundRefreshBlocker());
    c.endForegroundRefreshBlocker(lease);
    EXPECT_FALSE(c.hasForegroundRefreshBlocker());
    EXPECT_EQ(c.beginForegroundRefreshBlocker(true), 4);
}

TEST_F(MachineStatusControllerTest, EventIdListsDecideBetweenPartialAndFullRefresh) {
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(u"m%1"_qs.arg(i));
    QStringList hundredAndOne = hundred;
    hundredAndOne.append(u"m100"_qs);
    struct Case {
        const char* name;
        JsonObject scope;
        int boards;
        QStringList partial;
    };
    JsonObject notAList;
    notAList.insert(u"machineIds"_qs, JsonValue(u"m1"_qs));
    const std::vector<Case> cases = {
        {"repeat with blanks", boardIdScope(u"machineIds"_qs, {u"m1"_qs, u" m1 "_qs}), 1, {}},
        {"101 ids", boardIdScope(u"machineIds"_qs, hundredAndOne), 1, {}},
        {"empty list", boardIdScope(u"machineIds"_qs, {}), 1, {}},
        {"not a list", notAList, 1, {}},
        {"no scope", JsonObject(), 1, {}},
        {"too long id", boardIdScope(u"machineIds"_qs, {QString(257, u'x')}), 1, {}},
        {"unknown ids", boardIdScope(u"machineIds"_qs, {u"zz"_qs}), 0, {}},
        {"board ids trimmed",
         boardIdScope(u"machineIds"_qs, {u" m3"_qs, u"zz"_qs, u"m1"_qs}),
         0,
         {u"m3"_qs, u"m1"_qs}},
    };
    for (const Case& item : cases) {
        auto& c = loaded();
        (void)c;
        events.pushEvent(u"factory-machine"_qs, u"snapshot.changed"_qs, item.scope);
        settle();
        EXPECT_EQ(dao.count(u"board"_qs), item.boards) << item.name;
        if (item.partial.isEmpty()) {
            EXPECT_EQ(dao.count(u"machines"_qs), 0) << item.name;
        } else {
            ASSERT_EQ(dao.count(u"machines"_qs), 1) << item.name;
            EXPECT_EQ(dao.last(u"machines"_qs).ids, item.partial) << item.name;
            EXPECT_TRUE(dao.last(u"machines"_qs).silent) << item.name;
        }
    }
}

TEST_F(MachineStatusControllerTest, AHundredBoardMachinesGoOutAsOnePartialRequest) {
    QStringList ids;
    std::vector<MachineVo> machines;
    for (int i = 0; i < 100; ++i) {
        ids.append(u"k%1"_qs.arg(i));
        machines.push_back(boardMachine(ids.back()));
    }
    dao.boards[u"fa-1"_qs].machines = machines;
    auto& c = loaded();
    QSignalSpy spy(&c, &MachineStatusController::changed);
    // 200 events naming the same machines in one turn: one drain, one request, one new state.
    for (int i = 0; i < 200; ++i)
        events.pushEvent(u"factory-machine"_qs, u"snapshot.changed"_qs,
                         boardIdScope(u"machineIds"_qs, i % 2 ? ids : ids.mid(0, 50)));
    settle();
    ASSERT_EQ(dao.count(u"machines"_qs), 1);
    EXPECT_EQ(dao.last(u"machines"_qs).ids, ids);
    EXPECT_EQ(dao.count(u"board"_qs), 0);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(c.state().machines()[7].layoutX, 42);
}

TEST_F(MachineStatusControllerTest, EventsWaitForTheForegroundBlockerThenGoOutTogether) {
    auto& c = loaded();
    const auto lease = c.beginForegroundRefreshBlocker(true);
    events.pushEvent(u"factory-machine"_qs, u"snapshot.changed"_qs,
                     boardIdScope(u"machineIds"_qs, {u"m1"_qs}));
    events.pushEvent(u"factory-machine"_qs, u"snapshot.changed"_qs,
                     boardIdScope(u"machineIds"_qs, {u"m2"_qs}));
    events.pushEvent(u"factory-shelf"_qs, u"snapshot.changed"_qs, boardIdScope(u"shelfIds"_qs, {u"s2"_qs}));
    settle();
    EXPECT_TRUE(dao.calls.empty());
    c.endForegroundRefreshBlocker(lease);
    settle();
    ASSERT_EQ(dao.count(u"machines"_qs), 1);
    EXPECT_EQ(dao.last(u"machines"_qs).ids, (QStringList{u"m1"_qs, u"m2"_qs}));
    ASSERT_EQ(dao.count(u"shelves"_qs), 1);
    EXPECT_EQ(dao.last(u"shelves"_qs).ids, QStringList{u"s2"_qs});
}

TEST_F(MachineStatusControllerTest, MachineSnapshotMerge) {
    auto& c = loaded();
    c.selectMachine(u"m2"_qs);
    dao.machineSnapshot = [](const QStringList&) {
        MachineStatusSnapshotData data;
        data.machines = {boardMachine(u"m1"_qs, 300), boardMachine(u"m9"_qs, 10)};
        data.removedMachineIds = {u"m2"_qs};
        MachineTaskLoadVo load = MachineTaskLoadVo::empty(u"m1"_qs);
        load.taskCount = 4;
        data.loadByMachineId.emplace(u"m1"_qs, load);
        return data;
    };
    bool done = false;
    startDetached(boardMachineRefreshAndMark(c, QStringList{u"m1"_qs, u" m2"_qs, u"m9"_qs}, done));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    QStringList ids;
    for (const MachineVo& m : c.state().machines())
        ids.append(*m.id);
    EXPECT_EQ(ids, (QStringList{u"m1"_qs, u"m3"_qs, u"m9"_qs}));
    EXPECT_EQ(c.state().machines()[0].layoutX, 300);
    EXPECT_FALSE(c.state().selectedMachineId());
    EXPECT_FALSE(c.state().loadByMachineId().contains(u"m2"_qs));
    EXPECT_EQ(c.state().loadByMachineId().find(u"m1"_qs)->taskCount, 4);
    ASSERT_TRUE(c.state().loadByMachineId().contains(u"m9"_qs));
    EXPECT_FALSE(dao.last(u"machines"_qs).silent);  // a caller waits for it
}

TEST_F(MachineStatusControllerTest, ShelfSnapshotMergeKeepsOldFieldsButTakesTheTagList) {
    auto& c = loaded();
    dao.shelfSnapshot = [](const QStringList&) {
        MachineStatusShelfSnapshotData data;
        ShelfVo s1;
        s1.id = u"s1"_qs;  // name null, tag list null
        data.shelves.push_back(s1);
        return data;
    };
    awaitTask(c.refreshShelfSnapshots({u"s1"_qs}));
    const ShelfVo& shelf = c.state().shelves()[0];
    EXPECT_EQ(shelf.name, u"s1");
    EXPECT_FALSE(shelf.tagList.has_value());

    // A reply that lacks a requested shelf means a full reload.
    awaitTask(c.refreshShelfSnapshots({u"s1"_qs, u"s2"_qs}));
    settle();
    EXPECT_EQ(dao.count(u"board"_qs), 1);
}

TEST_F(MachineStatusControllerTest, HiddenShelfLayerAsksForNoShelves) {
    auto& c = make(true, false);
    awaitTask(c.loadInitial());
    EXPECT_FALSE(dao.last(u"board"_qs).includeShelves);
    EXPECT_TRUE(c.state().shelves().isEmpty());
    c.activateFactoryStatusSse();
    settle();
    dao.calls.clear();
    awaitTask(c.refreshShelfSnapshots({u"s1"_qs}));
    events.pushEvent(u"factory-shelf"_qs, u"snapshot.changed"_qs,
                     JsonObject());  // ignored, not a full reload
    settle();
    EXPECT_TRUE(dao.calls.empty());
}

TEST_F(MachineStatusControllerTest, SwitchingAreaDropsARunningPartialRefreshAndReleasesItsWaiters) {
    auto& c = loaded();
    dao.hold = true;
    bool released = false;
    startDetached(boardMachineRefreshAndMark(c, QStringList{u"m1"_qs}, released));
    settle();
    ASSERT_EQ(dao.count(u"machines"_qs), 1);
    startDetached(c.selectArea(boardArea(u"fa-2"_qs)));
    settle();
    EXPECT_TRUE(released);
    dao.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !c.state().isLoading(); }));
    settle();
    dao.releaseAll();
    settle();
    EXPECT_EQ(c.state().currentFactoryArea()->id, u"fa-2");
    ASSERT_EQ(c.state().machines().size(), 1);
    EXPECT_EQ(c.state().machines()[0].id, u"x1");
}

TEST_F(MachineStatusControllerTest, AFailedSnapshotBecomesAFullReload) {
    auto& c = loaded();
    dao.failing = {u"machines"_qs};
    awaitTask(c.refreshMachineSnapshots({u"m1"_qs}));
    settle();
    EXPECT_EQ(dao.count(u"board"_qs), 1);
    ASSERT_FALSE(debugLines.isEmpty());
    EXPECT_TRUE(debugLines.last().startsWith(u"刷新设备快照失败："));
}

TEST_F(MachineStatusControllerTest, AReloadDiscardedByAShortBlockStillRuns) {
    auto& c = loaded();
    dao.hold = true;
    events.push(u"factory-layout"_qs, SseTopicSignal::resync());
    settle();
    ASSERT_EQ(dao.count(u"board"_qs), 1);
    // A dialog opens and closes while the reload is on its way: its reply is discarded…
    const auto lease = c.beginForegroundRefreshBlocker(true);
    c.endForegroundRefreshBlocker(lease);
    dao.boards[u"fa-1"_qs].machines = {boardMachine(u"fresh"_qs)};
    dao.releaseAll();
    settle();
    // …and the owed reload runs again without waiting for another event.
    ASSERT_EQ(dao.count(u"board"_qs), 2);
    dao.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return c.state().machines().size() == 1; }));
    EXPECT_EQ(c.state().machines()[0].id, u"fresh");
}

TEST_F(MachineStatusControllerTest, LayoutEventsReloadOnlyTheirArea) {
    struct Case {
        const char* name;
        JsonObject scope;
        QString type;
        int boards;
    };
    JsonObject other;
    other.insert(u"factoryAreaId"_qs, JsonValue(u"fa-9"_qs));
    JsonObject same;
    same.insert(u"factoryAreaId"_qs, JsonValue(u"fa-1"_qs));
    JsonObject blank;
    blank.insert(u"factoryAreaId"_qs, JsonValue(u"  "_qs));
    const std::vector<Case> cases = {
        {"other area", other, u"configuration.changed"_qs, 0},
        {"this area", same, u"configuration.changed"_qs, 1},
        {"blank area", blank, u"configuration.changed"_qs, 1},
        {"other type", same, u"something.else"_qs, 0},
    };
    for (const Case& item : cases) {
        loaded();
        events.pushEvent(u"factory-layout"_qs, item.type, item.scope);
        settle();
        EXPECT_EQ(dao.count(u"board"_qs), item.boards) << item.name;
    }
}

TEST_F(MachineStatusControllerTest, DeactivateAndDispose) {
    auto& c = loaded();
    EXPECT_EQ(events.activeTopics(),
              (QStringList{u"factory-layout"_qs, u"factory-machine"_qs, u"factory-shelf"_qs}));
    c.deactivateFactoryStatusSse();
    EXPECT_TRUE(events.activeTopics().isEmpty());
    c.activateFactoryStatusSse();
    settle();
    EXPECT_EQ(dao.count(u"board"_qs), 1);  // activation owes one full refresh
    QSignalSpy spy(&c, &MachineStatusController::changed);
    c.dispose();
    EXPECT_TRUE(events.activeTopics().isEmpty());
    c.selectMachine(u"m1"_qs);
    awaitTask(c.refresh());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(c.state().selectedMachineId());
}

TEST_F(MachineStatusControllerTest, UnassignedTaskReloadAfterAnAreaSwitchIsDropped) {
    auto& c = loaded();
    TaskVo task;
    task.id = u"k1"_qs;
    dao.unassignedTasks = {task};
    awaitTask(c.toggleUnassignedTasks());
    EXPECT_EQ(c.state().auxiliaryPanel(), MachineStatusAuxiliaryPanel::unassignedTasks);
    ASSERT_EQ(c.state().unassignedTasks().size(), 1);
    EXPECT_EQ(dao.last(u"tasks"_qs).areaId, u"fa-1");
    dao.hold = true;
    dao.unassignedTasks = {task, task};
    startDetached(c.refreshUnassignedTasks());
    settle();
    dao.hold = false;
    startDetached(c.selectArea(boardArea(u"fa-2"_qs)));
    settle();
    dao.releaseAll();
    settle();
    EXPECT_EQ(c.state().currentFactoryArea()->id, u"fa-2");
    // The fa-2 load reloaded the open panel; the late fa-1 reply changed nothing.
    EXPECT_EQ(dao.last(u"tasks"_qs).areaId, u"fa-2");
    awaitTask(c.toggleUnassignedTasks());
    EXPECT_TRUE(c.state().unassignedTasks().isEmpty());
}

TEST(MachineStatusControllerIdListTest, ParseSseIdList) {
    const auto list = [](std::initializer_list<JsonValue> values) {
        JsonArray array;
        for (const JsonValue& v : values)
            array.append(v);
        return JsonValue(std::move(array));
    };
    EXPECT_EQ(MachineStatusController::parseSseIdList(nullptr), std::nullopt);
    const JsonValue number(5);
    EXPECT_EQ(MachineStatusController::parseSseIdList(&number), std::nullopt);
    const JsonValue mixed = list({JsonValue(u"a"_qs), number});
    EXPECT_EQ(MachineStatusController::parseSseIdList(&mixed), std::nullopt);
    const JsonValue blank = list({JsonValue(u" "_qs)});
    EXPECT_EQ(MachineStatusController::parseSseIdList(&blank), std::nullopt);
    const JsonValue edge = list({JsonValue(QString(256, u'x')), JsonValue(u" b "_qs)});
    EXPECT_EQ(MachineStatusController::parseSseIdList(&edge), (QStringList{QString(256, u'x'), u"b"_qs}));
}

TEST(MachineStatusControllerPlacementTest, LoadedRecordsArePlacedOnTheCanvas) {
    MachineAreaLayoutVo layout;
    layout.factoryAreaId = u"fa"_qs;
    layout.canvasWidth = 800;
    layout.canvasHeight = 480;

    MachineAreaRegionVo region;
    region.name = u"  "_qs;
    region.colorHex = u"aabbcc"_qs;
    region.layoutWidth = 90;
    region.layoutHeight = 3000;
    const auto regions = MachineStatusController::clampRegionsToCanvas({region}, layout);
    EXPECT_EQ(regions[0].name, u"未命名区域");
    EXPECT_EQ(regions[0].colorHex, u"#AABBCC");
    EXPECT_EQ(regions[0].layoutWidth, 160);
    EXPECT_EQ(regions[0].layoutHeight, 480);
    EXPECT_EQ(regions[0].layoutY, 0);
    EXPECT_FALSE(region.layoutX.has_value());  // the input is untouched

    ShelfLayoutGroupVo group;
    group.columnCount = 0;
    group.rowCount = -2;
    group.startColumn = 0;
    group.startRow = 5;
    const auto groups = MachineStatusController::clampShelfLayoutGroupsToCanvas({group}, layout);
    EXPECT_EQ(groups[0].factoryAreaId, u"fa");
    EXPECT_EQ(groups[0].columnCount, 1);
    EXPECT_EQ(groups[0].rowCount, 1);
    EXPECT_EQ(groups[0].startColumn, 1);
    EXPECT_EQ(groups[0].startRow, 5);
    EXPECT_EQ(groups[0].layoutX, 96);
    EXPECT_EQ(groups[0].layoutWidth, 420);

    // Standalone shelves count among themselves; grouped shelves keep their fields.
    ShelfVo grouped;
    grouped.layoutGroupId = u"g"_qs;
    grouped.factoryAreaId = u"other"_qs;
    ShelfVo first;
    first.layoutGroupId = u"  "_qs;
    ShelfVo second;
    const auto shelves = MachineStatusController::clampShelvesToCanvas({grouped, first, second}, layout);
    EXPECT_EQ(shelves[0].factoryAreaId, u"other");
    EXPECT_FALSE(shelves[0].layoutX.has_value());
    EXPECT_EQ(shelves[1].layoutX, 0);
    EXPECT_NEAR(*shelves[2].layoutX, 0.1, 1e-9);
    EXPECT_EQ(shelves[2].layoutWidth, 160);
    EXPECT_EQ(shelves[2].factoryAreaId, u"fa");

    MachineTypeVo wide;
    wide.id = u"wide"_qs;
    wide.layoutWidth = 500;
    LinkedHashMap<MachineTypeVo> types;
    types.insert(u"wide"_qs, wide);
    MachineVo machine;
    machine.machineTypeId = u"wide"_qs;
    machine.layoutX = 700;
    const auto machines =
        MachineStatusController::clampMachinesToCanvas({machine}, SharedMap<MachineTypeVo>(types), layout);
    EXPECT_EQ(machines[0].layoutX, 800 - 420);
    EXPECT_EQ(machines[0].layoutY, 120);

    MachineAreaLayoutVo big;
    big.canvasWidth = 9000;
    big.canvasHeight = 100;
    EXPECT_EQ(MachineStatusController::normalizeAreaLayout(big).canvasWidth, 6000);
    EXPECT_EQ(MachineStatusController::normalizeAreaLayout(big).canvasHeight, 480);
}
