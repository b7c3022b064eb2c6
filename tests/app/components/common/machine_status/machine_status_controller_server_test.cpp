// The board controller over the real data port and the fixture server: what goes over the
// wire for loads and event refreshes, and what the board shows from the replies.
#include "app/model/machine_status/machine_status_dao_fixture.h"
#include "components/common/machine_status/machine_status_controller.h"
#include "machine_board_fakes.h"
#include "model/machine_status/machine_maintenance_record_vo.h"
#include "test_wait.h"
#include "utils/debug_print.h"
#include "utils/info_utils.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>

namespace {

JsonObject boardServerMachine(const QString& id, double x, const QString& health = u"OK"_qs) {
    JsonObject machine;
    machine.insert(u"id"_qs, JsonValue(id));
    machine.insert(u"name"_qs, JsonValue(u"设备"_qs + id));
    machine.insert(u"layoutX"_qs, JsonValue(x));
    machine.insert(u"layoutY"_qs, JsonValue(40.0));
    machine.insert(u"healthStatus"_qs, JsonValue(health));
    return machine;
}

QStringList boardServerIds(const RecordedRequest& request, const QString& key) {
    QStringList ids;
    const JsonValue body = request.json();
    for (const JsonValue& id : body[key].toArray())
        ids.append(id.toString());
    return ids;
}

// The server's view of area "fa-1": machines by id, changed by the test between requests.
class BoardServerData {
public:
    void setMachine(const QString& id, JsonObject machine) {
        QMutexLocker lock(&_mutex);
        _machines.insert_or_assign(id, std::move(machine));
    }
    void removeMachine(const QString& id) {
        QMutexLocker lock(&_mutex);
        _machines.erase(id);
    }
    // Regions, shelf groups and shelves of the reply.
    void setLayoutRecords(JsonObject records) {
        QMutexLocker lock(&_mutex);
        _layoutRecords = std::move(records);
    }
    void failSnapshots(bool fail) {
        QMutexLocker lock(&_mutex);
        _failSnapshots = fail;
    }
    FakeReply board() const {
        QMutexLocker lock(&_mutex);
        JsonObject layout;
        layout.insert(u"factoryAreaId"_qs, JsonValue(u"fa-1"_qs));
        layout.insert(u"canvasWidth"_qs, JsonValue(1600.0));
        layout.insert(u"canvasHeight"_qs, JsonValue(900.0));
        JsonArray machines;
        for (const auto& [id, machine] : _machines)
            machines.append(JsonValue(machine));
        JsonObject result;
        result.insert(u"factoryAreaId"_qs, JsonValue(u"fa-1"_qs));
        result.insert(u"areaLayout"_qs, JsonValue(std::move(layout)));
        result.insert(u"machines"_qs, JsonValue(std::move(machines)));
        for (const auto& [key, value] : _layoutRecords)
            result.insert(key, value);
        return FakeReply::success(JsonValue(std::move(result)));
    }
    FakeReply snapshot(const QStringList& ids) const {
        QMutexLocker lock(&_mutex);
        if (_failSnapshots)
            return FakeReply::failure(u"快照暂不可用"_qs);
        JsonArray machines;
        JsonArray removed;
        for (const QString& id : ids) {
            const auto it = _machines.find(id);
            if (it == _machines.end())
                removed.append(JsonValue(id));
            else
                machines.append(JsonValue(it->second));
        }
        JsonObject result;
        result.insert(u"machines"_qs, JsonValue(std::move(machines)));
        result.insert(u"removedMachineIds"_qs, JsonValue(std::move(removed)));
        return FakeReply::success(JsonValue(std::move(result)));
    }

private:
    mutable QMutex _mutex;
    std::map<QString, JsonObject> _machines;
    JsonObject _layoutRecords;
    bool _failSnapshots = false;
};

const QString boardServerBoardPath = u"biz/machine-status/r/board.ajax"_qs;
const QString boardServerSnapshotPath = u"biz/machine-status/r/machine_snapshots.ajax"_qs;

class MachineStatusControllerServerTest : public MachineStatusDaoFixture {
protected:
    void SetUp() override {
        MachineStatusDaoFixture::SetUp();
        setDebugPrintHandler([this](const QString& text) { boardLines.append(text); });
        for (int i = 1; i <= 3; ++i)
            data->setMachine(u"m%1"_qs.arg(i), boardServerMachine(u"m%1"_qs.arg(i), 100.0 * i));
        auto shared = data;
        server.route(boardServerBoardPath, [shared](const RecordedRequest&) { return shared->board(); });
        server.route(boardServerSnapshotPath, [shared](const RecordedRequest& r) {
            return shared->snapshot(boardServerIds(r, u"machineIds"_qs));
        });
        FactoryAreaVo area;
        area.id = u"fa-1"_qs;
        area.name = u"一车间"_qs;
        controller = std::make_unique<MachineStatusController>(true, true, std::vector<FactoryAreaVo>{area},
                                                               &events, std::vector<MachineTypeVo>{}, dao,
                                                               MachineStatusController::Options{});
        awaitTask(controller->loadInitial());
        // Turning live refresh on reloads the board once; wait until that reload is shown.
        QSignalSpy changes(controller.get(), &MachineStatusController::changed);
        controller->activateFactoryStatusSse();
        waitUntil([&] { return server.requestCount(boardServerBoardPath) >= 2; });
        const qsizetype before = changes.count();
        waitUntil([&] { return changes.count() > before; });
        processEventsFor(std::chrono::milliseconds(20));
        server.clearRequests();
    }
    void TearDown() override {
        controller.reset();
        // A board that leaves its area while editing sends the layout notice: let it land
        // before the client goes.
        processEventsFor(std::chrono::milliseconds(100));
        InfoUtils::setNoticePresenter({});
        setDebugPrintHandler({});
        MachineStatusDaoFixture::TearDown();
    }
    // Captures the controller's own error toasts.
    void captureToasts() {
        InfoUtils::setNoticePresenter([this](const QString& text, AdaptiveSeverity severity, InfoAlignment) {
            if (severity == AdaptiveSeverity::error)
                toasts.append(text);
            return true;
        });
    }
    void pushMachines(const QStringList& ids) {
        JsonArray array;
        for (const QString& id : ids)
            array.append(JsonValue(id));
        JsonObject scope;
        scope.insert(u"machineIds"_qs, JsonValue(std::move(array)));
        events.pushEvent(u"factory-machine"_qs, u"snapshot.changed"_qs, scope);
    }
    const MachineVo* shown(const QString& id) const {
        for (const MachineVo& machine : controller->state().machines()) {
            if (machine.id == id)
                return &machine;
        }
        return nullptr;
    }
    // Waits until no request is pending and the controller has settled.
    void settleRequests() { processEventsFor(std::chrono::milliseconds(120)); }

    QStringList toasts;
    QStringList boardLines;  // the controller's debug lines
    std::shared_ptr<BoardServerData> data = std::make_shared<BoardServerData>();
    FakeFactoryEventSource events;
    std::unique_ptr<MachineStatusController> controller;
};

}  // namespace

TEST_F(MachineStatusControllerServerTest, TheFirstLoadAsksForTheAreaAndShowsItsMachines) {
    // Set-up loaded the board; load once more to see the request.
    awaitTask(controller->refresh());
    const auto request = server.lastRequest(boardServerBoardPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(sent(boardServerBoardPath),
              u"{\"factoryAreaId\":\"fa-1\",\"includeUnassignedTasks\":false,\"includeShelves\":true}"_qs);
    ASSERT_EQ(controller->state().machines().size(), 3u);
    EXPECT_EQ(controller->state().areaLayout().canvasWidth, 1600);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(MachineStatusControllerServerTest, EventsOfOneTurnBecomeOneSilentSnapshotRequestMergedIntoTheBoard) {
    data->setMachine(u"m2"_qs, boardServerMachine(u"m2"_qs, 640, u"DOWN"_qs));
    data->removeMachine(u"m3"_qs);
    for (int i = 0; i < 100; ++i)
        pushMachines({u"m2"_qs, u"m3"_qs});
    waitUntil([&] { return shown(u"m3"_qs) == nullptr; });
    settleRequests();
    ASSERT_EQ(server.requestCount(boardServerSnapshotPath), 1);
    EXPECT_EQ(server.requestCount(boardServerBoardPath), 0);
    EXPECT_EQ(sent(boardServerSnapshotPath),
              u"{\"factoryAreaId\":\"fa-1\",\"machineIds\":[\"m2\",\"m3\"]}"_qs);
    ASSERT_NE(shown(u"m2"_qs), nullptr);
    EXPECT_EQ(shown(u"m2"_qs)->healthStatus, u"DOWN"_qs);
    EXPECT_EQ(shown(u"m2"_qs)->layoutX, 640);
    EXPECT_NE(shown(u"m1"_qs), nullptr);
}

TEST_F(MachineStatusControllerServerTest, ARefusedSilentSnapshotShowsNoNoticeAndReloadsTheWholeBoard) {
    data->failSnapshots(true);
    data->setMachine(u"m1"_qs, boardServerMachine(u"m1"_qs, 777));
    pushMachines({u"m1"_qs});
    waitUntil([&] { return server.requestCount(boardServerBoardPath) >= 1; });
    waitUntil([&] { return shown(u"m1"_qs) && shown(u"m1"_qs)->layoutX == 777; });
    settleRequests();
    EXPECT_EQ(server.requestCount(boardServerSnapshotPath), 1);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();
}

TEST_F(MachineStatusControllerServerTest, AWaitedRefreshIsNotSilentSoItsFailureIsShown) {
    data->failSnapshots(true);
    awaitTask(controller->refreshMachineSnapshots({u"m1"_qs}));
    settleRequests();
    EXPECT_EQ(server.requestCount(boardServerSnapshotPath), 1);
    EXPECT_EQ(notices, QStringList{u"快照暂不可用"_qs});
}

TEST_F(MachineStatusControllerServerTest, ALayoutEventReloadsTheAreaFromTheServer) {
    data->setMachine(u"m4"_qs, boardServerMachine(u"m4"_qs, 400));
    JsonObject scope;
    scope.insert(u"factoryAreaId"_qs, JsonValue(u"fa-1"_qs));
    events.pushEvent(u"factory-layout"_qs, u"configuration.changed"_qs, scope);
    waitUntil([&] { return shown(u"m4"_qs) != nullptr; });
    EXPECT_EQ(server.requestCount(boardServerBoardPath), 1);
    EXPECT_EQ(server.requestCount(boardServerSnapshotPath), 0);
}

namespace {

JsonObject boardServerTask(const QString& id, const QString& machineId, bool withProcesses = true) {
    JsonObject task;
    task.insert(u"id"_qs, JsonValue(id));
    task.insert(u"code"_qs, JsonValue(u"PG-"_qs + id));
    task.insert(u"realAmount"_qs, JsonValue(u"10"_qs));
    if (!machineId.isEmpty())
        task.insert(u"assignedMachineId"_qs, JsonValue(machineId));
    task.insert(u"tagList"_qs, JsonValue(JsonArray{}));
    task.insert(u"forceFinishReason"_qs, JsonValue(u"x"_qs));
    if (withProcesses) {
        JsonObject process;
        process.insert(u"taskId"_qs, JsonValue(id));
        process.insert(u"processName"_qs, JsonValue(u"粗车"_qs));
        process.insert(u"machineTypeId"_qs, JsonValue(u"mt1"_qs));
        task.insert(u"processList"_qs, JsonValue(JsonArray{JsonValue(std::move(process))}));
    }
    return task;
}

// Coroutine helpers must not capture: the closure dies before the coroutine ends.
QCoro::Task<QString> boardServerStateError(QCoro::Task<std::optional<CommonMessage>> task) {
    try {
        co_await std::move(task);
    } catch (const StateError& error) {
        co_return error.message();
    }
    co_return QString();
}

}  // namespace

TEST_F(MachineStatusControllerServerTest, ServerMessagesReachTheUserOnlyAsChineseProse) {
    struct Case {
        bool success;
        QString server;
        QString shown;
    };
    const std::vector<Case> cases{
        {false, u"NullPointerException"_qs, u"指派设备失败"_qs},
        {false, u"  设备已停用  "_qs, u"设备已停用"_qs},
        {false, u"设备 CNC 已停用"_qs, u"指派设备失败"_qs},
        {false, u"设备 A1 已停用"_qs, u"设备 A1 已停用"_qs},
        {false, QString(), u"指派设备失败"_qs},
        {true, u"ok"_qs, u"派工单已指派设备"_qs},
        {true, u"已保存"_qs, u"已保存"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        CommonMessage reply(c.success, c.server);
        reply.errorCode = 7;
        const CommonMessage out =
            MachineStatusController::withUserMessage(reply, u"指派设备失败"_qs, u"派工单已指派设备"_qs);
        EXPECT_EQ(out.message, c.shown);
        EXPECT_EQ(out.success, c.success);
        EXPECT_EQ(out.errorCode, 7);
    }
}

TEST_F(MachineStatusControllerServerTest, AssigningSendsTheCopyThenRefreshesTheMachineAndThePanel) {
    JsonArray unassigned{JsonValue(boardServerTask(u"t1"_qs, {})),
                         JsonValue(boardServerTask(u"t2"_qs, {}, false))};
    auto tasks = std::make_shared<QMutex>();
    auto remaining = std::make_shared<JsonArray>(unassigned);
    server.route(u"biz/machine-status/r_task/unassigned_tasks.ajax"_qs,
                 [tasks, remaining](const RecordedRequest&) {
                     QMutexLocker lock(tasks.get());
                     return FakeReply::success(JsonValue(*remaining));
                 });
    server.route(u"biz/benches/schedule_w/re_schedule_task.do"_qs,
                 [tasks, remaining](const RecordedRequest&) {
                     QMutexLocker lock(tasks.get());
                     remaining->removeAt(0);
                     return FakeReply::success({}, u"success"_qs);
                 });
    awaitTask(controller->toggleUnassignedTasks());
    ASSERT_EQ(controller->state().unassignedTasks().size(), 2u);
    server.clearRequests();

    // A task without processes is stale: nothing is sent.
    EXPECT_EQ(awaitTask(boardServerStateError(controller->assignTaskToMachine(u"t2"_qs, u"m1"_qs))),
              u"请刷新工单组信息"_qs);
    EXPECT_FALSE(awaitTask(controller->assignTaskToMachine(u"nope"_qs, u"m1"_qs)));
    EXPECT_EQ(server.requests().size(), 0);

    const auto reply = awaitTask(controller->assignTaskToMachine(u"t1"_qs, u"m2"_qs));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
    EXPECT_EQ(reply->message, u"派工单已指派设备"_qs);
    const JsonValue body = server.lastRequest(u"biz/benches/schedule_w/re_schedule_task.do"_qs)->json();
    EXPECT_EQ(body[u"id"_qs].toString(), u"t1"_qs);
    EXPECT_EQ(body[u"assignedMachineId"_qs].toString(), u"m2"_qs);
    EXPECT_EQ(body[u"processList"_qs].toArray().size(), 1);
    // Machine snapshot first, then the panel.
    const auto requests = server.requests();
    QStringList order;
    for (const RecordedRequest& r : requests)
        order.append(r.path);
    EXPECT_EQ(order, (QStringList{u"biz/benches/schedule_w/re_schedule_task.do"_qs, boardServerSnapshotPath,
                                  u"biz/machine-status/r_task/unassigned_tasks.ajax"_qs}));
    EXPECT_EQ(sent(boardServerSnapshotPath), u"{\"factoryAreaId\":\"fa-1\",\"machineIds\":[\"m2\"]}"_qs);
    EXPECT_EQ(controller->state().unassignedTasks().size(), 1u);
    EXPECT_FALSE(controller->state().isSaving());
}

TEST_F(MachineStatusControllerServerTest, ReassignmentChecksTheBoardsCopyAndShowsARefusal) {
    captureToasts();
    JsonObject m1 = boardServerMachine(u"m1"_qs, 100);
    m1.insert(u"taskList"_qs, JsonValue(JsonArray{JsonValue(boardServerTask(u"t5"_qs, u"m1"_qs)),
                                                  JsonValue(boardServerTask(u"t6"_qs, u"m3"_qs))}));
    data->setMachine(u"m1"_qs, m1);
    awaitTask(controller->refresh());
    server.route(u"biz/benches/schedule_w/re_schedule_task.do"_qs,
                 [](const RecordedRequest&) { return FakeReply::failure(u"Task locked by scheduler"_qs); });
    server.clearRequests();

    const auto same = awaitTask(controller->reassignTaskToMachine(u"m1"_qs, u"m1"_qs, u"t5"_qs));
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->success);
    EXPECT_EQ(same->message, u"派工单已在当前设备"_qs);
    EXPECT_EQ(
        awaitTask(boardServerStateError(controller->reassignTaskToMachine(u"m1"_qs, u"m2"_qs, u"t6"_qs))),
        u"工单指派已变化，请刷新"_qs);
    EXPECT_FALSE(awaitTask(controller->reassignTaskToMachine(u"m9"_qs, u"m2"_qs, u"t5"_qs)));
    EXPECT_EQ(server.requests().size(), 0);
    EXPECT_TRUE(toasts.isEmpty());

    const auto refused = awaitTask(controller->reassignTaskToMachine(u"m1"_qs, u"m2"_qs, u"t5"_qs));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(refused->message, u"改派设备失败"_qs);
    EXPECT_TRUE(toasts.contains(u"改派设备失败"_qs));
    EXPECT_EQ(server.requestCount(boardServerSnapshotPath), 0);
    EXPECT_FALSE(controller->state().isSaving());
}

TEST_F(MachineStatusControllerServerTest, AMachineEventRefreshesItsMachineAndATransportFailureGivesNothing) {
    server.route(u"biz/machine-status/w_event/save_status_event.do"_qs,
                 [](const RecordedRequest&) { return FakeReply::success({}, u"已登记"_qs); });
    MachineMaintenanceRecordVo record;
    record.machineId = u"m3"_qs;
    record.resultStatus = u"DOWN"_qs;
    const auto reply = awaitTask(controller->saveMachineStatusEvent(record));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, u"已登记"_qs);
    EXPECT_EQ(server.requestCount(boardServerSnapshotPath), 1);

    server.route(u"biz/machine-status/w_event/save_status_event.do"_qs,
                 [](const RecordedRequest&) { return FakeReply::text(500, "boom"); });
    EXPECT_FALSE(awaitTask(controller->saveMachineStatusEvent(record)));
    EXPECT_FALSE(controller->state().isSaving());
    EXPECT_TRUE(std::any_of(boardLines.begin(), boardLines.end(), [](const QString& line) {
        return line.startsWith(u"登记设备事件失败："_qs);
    })) << boardLines.join(u'\n').toStdString();
}

TEST_F(MachineStatusControllerServerTest, MovingTagsSendsFirstPairsAndRefreshesSourceAndTargetShelves) {
    server.route(u"biz/tag/w/update_shelf.do"_qs,
                 [](const RecordedRequest&) { return FakeReply::success({}, u"ok"_qs); });
    server.route(u"biz/machine-status/r/shelf_snapshots.ajax"_qs, [](const RecordedRequest&) {
        return FakeReply::success(JsonValue(JsonObject{{u"shelves"_qs, JsonValue(JsonArray{})}}));
    });
    BizTagVo a;
    a.id = u" tA "_qs;
    a.shelfId = u"sA"_qs;
    BizTagVo blank;
    blank.id = u"  "_qs;
    const auto blankReply = awaitTask(controller->updateShelfTags(u"sB"_qs, {blank}));
    ASSERT_TRUE(blankReply);
    EXPECT_EQ(blankReply->message, u"标签无效"_qs);
    const auto uneven = awaitTask(controller->updateShelfTagsById({u"s1"_qs, u"s2"_qs}, {u"t1"_qs}));
    ASSERT_TRUE(uneven);
    EXPECT_EQ(uneven->message, u"标签与库位数据无效"_qs);
    EXPECT_EQ(server.requests().size(), 0);

    const auto moved = awaitTask(controller->updateShelfTags(u" sB "_qs, {a, a}));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->message, u"标签库位已更新"_qs);
    EXPECT_EQ(sent(u"biz/tag/w/update_shelf.do"_qs), u"{\"tagIds\":[\"tA\"],\"shelfIds\":[\"sB\"]}"_qs);
    EXPECT_EQ(sent(u"biz/machine-status/r/shelf_snapshots.ajax"_qs),
              u"{\"factoryAreaId\":\"fa-1\",\"shelfIds\":[\"sA\",\"sB\"]}"_qs);

    // The first pair of a tag wins; an empty shelf id takes the tag off its shelf.
    awaitTask(controller->updateShelfTagsById({u" "_qs, u"s9"_qs, u"s8"_qs}, {u"t1"_qs, u"t1"_qs, u"t2"_qs}));
    EXPECT_EQ(sent(u"biz/tag/w/update_shelf.do"_qs),
              u"{\"tagIds\":[\"t1\",\"t2\"],\"shelfIds\":[\"\",\"s8\"]}"_qs);

    // A refusal only returns.
    captureToasts();
    server.route(u"biz/tag/w/update_shelf.do"_qs,
                 [](const RecordedRequest&) { return FakeReply::failure(u"库位已满"_qs); });
    const auto refused = awaitTask(controller->updateShelfTags(u"sB"_qs, {a}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, u"库位已满"_qs);
    EXPECT_TRUE(toasts.isEmpty());
}

namespace {

const char* const boardServerLayoutRecords = R"({
  "areaRegions": [{"id": "r1", "name": "冲压线", "colorHex": "#347DE4", "layoutX": 100, "layoutY": 100,
                   "layoutWidth": 400, "layoutHeight": 300}],
  "shelfLayoutGroups": [{"id": "g1", "name": "A", "columnCount": 2, "rowCount": 1, "layoutX": 900, "layoutY": 100,
                         "layoutWidth": 400, "layoutHeight": 200}],
  "shelves": [{"id": "sg", "name": "A1", "layoutGroupId": "g1", "layoutColumn": 1, "layoutRow": 1},
              {"id": "s1", "name": "暂存", "factoryAreaId": "fa-1", "layoutX": 900, "layoutY": 500,
               "layoutWidth": 200, "layoutHeight": 120}]
})";

const QStringList boardServerSavePaths{
    u"biz/machine-status/w/save_area_layout.do"_qs, u"biz/machine-status/w/save_area_regions.do"_qs,
    u"biz/machine-status/w/save_machine_layouts.do"_qs, u"biz/machine-status/w/save_shelf_layouts.do"_qs};
const QString boardServerNoticePath = u"biz/machine-status/w/notify_layout_change.do"_qs;

class MachineStatusLayoutServerTest : public MachineStatusControllerServerTest {
protected:
    void SetUp() override {
        data->setLayoutRecords(JsonReader::parse(QByteArray(boardServerLayoutRecords)).toObject());
        MachineStatusControllerServerTest::SetUp();
        for (const QString& path : boardServerSavePaths)
            server.route(path, [](const RecordedRequest&) { return FakeReply::success({}, u"ok"_qs); });
        server.route(boardServerNoticePath, [](const RecordedRequest&) { return FakeReply::success(); });
    }
    const MachineAreaRegionVo& region(const QString& id) const {
        for (const MachineAreaRegionVo& r : controller->state().areaRegions()) {
            if (r.id == id)
                return r;
        }
        throw std::logic_error("no region");
    }
    QStringList paths() const {
        QStringList out;
        for (const RecordedRequest& r : server.requests())
            out.append(r.path);
        return out;
    }
};

}  // namespace

TEST_F(MachineStatusLayoutServerTest, EditsMoveAndClampCopiesAndMarkTheLayoutDirty) {
    controller->enterEditMode();
    const SharedList<MachineVo> before = controller->state().machines();
    controller->selectShelf(u"s1"_qs);
    controller->moveMachine(u"m1"_qs, QPointF(-500, 0));
    EXPECT_EQ(shown(u"m1"_qs)->layoutX, 0);
    EXPECT_EQ(before[0].layoutX, 100);  // the old state is untouched
    EXPECT_EQ(controller->state().selectedMachineId(), u"m1"_qs);
    EXPECT_EQ(controller->state().selectedShelfId(), u"s1"_qs);
    EXPECT_TRUE(controller->state().isLayoutDirty());

    controller->resizeAreaRegion(u"r1"_qs, QPointF(-1000, -1000));
    EXPECT_EQ(region(u"r1"_qs).layoutWidth, 160);
    EXPECT_EQ(region(u"r1"_qs).layoutHeight, 100);
    EXPECT_EQ(region(u"r1"_qs).layoutX, 100);
    EXPECT_FALSE(controller->state().selectedMachineId());

    // A grouped shelf does not move as a standalone one; unknown ids change nothing.
    QSignalSpy changes(controller.get(), &MachineStatusController::changed);
    controller->moveStandaloneShelf(u"sg"_qs, QPointF(10, 10));
    controller->moveMachine(u"nope"_qs, QPointF(10, 10));
    controller->selectAreaRegion(u"nope"_qs);
    EXPECT_EQ(changes.count(), 0);

    controller->moveShelfLayoutGroup(u"g1"_qs, QPointF(20, 0));
    EXPECT_EQ(controller->state().shelfLayoutGroups()[0].layoutX, 920);
    EXPECT_EQ(controller->state().selectedShelfLayoutGroupId(), u"g1"_qs);
    EXPECT_FALSE(controller->state().selectedShelfId());
}

TEST_F(MachineStatusLayoutServerTest, RegionsGateAndCanvas) {
    MachineAreaRegionVo fresh;
    fresh.name = u"  "_qs;
    fresh.colorHex = u"aabbcc"_qs;
    fresh.factoryAreaId = u"other"_qs;
    controller->addAreaRegion(fresh);
    const MachineAreaRegionVo& added = controller->state().areaRegions()[1];
    EXPECT_TRUE(added.id->startsWith(u"local-region-"_qs));
    EXPECT_EQ(added.name, u"未命名区域"_qs);
    EXPECT_EQ(added.colorHex, u"#AABBCC"_qs);
    EXPECT_EQ(added.factoryAreaId, u"fa-1"_qs);
    EXPECT_EQ(controller->state().selectedAreaRegionId(), added.id);

    MachineAreaRegionVo unknown;
    unknown.id = u"r9"_qs;
    controller->updateAreaRegion(unknown);
    EXPECT_EQ(controller->state().areaRegions().size(), 3);
    controller->removeSelectedAreaRegion();
    EXPECT_EQ(controller->state().areaRegions().size(), 2);
    EXPECT_FALSE(controller->state().selectedAreaRegionId());

    const QStringList cycle{u"east"_qs, u"south"_qs, u"west"_qs, u"north"_qs};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(MachineStatusController::nextGateDirection(cycle[i]), cycle[(i + 1) % 4]);
    EXPECT_EQ(MachineStatusController::nextGateDirection(QString()), u"south"_qs);
    EXPECT_EQ(MachineStatusController::nextGateDirection(u"up"_qs), u"south"_qs);

    data->setMachine(u"m3"_qs, boardServerMachine(u"m3"_qs, 1500));
    awaitTask(controller->refresh());
    controller->updateCanvasSize(500, std::nullopt);
    EXPECT_EQ(controller->state().areaLayout().canvasWidth, 800);
    EXPECT_LE(*shown(u"m3"_qs)->layoutX + 180, 800);
    EXPECT_EQ(controller->state().shelfLayoutGroups()[0].layoutX, 900);  // groups wait for the next load
}

TEST_F(MachineStatusLayoutServerTest, MachineTypesDirtyTheLayoutOnlyWhileEditing) {
    MachineTypeVo type;
    type.id = u"mt1"_qs;
    type.layoutWidth = 300;
    controller->upsertMachineType(type);
    EXPECT_FALSE(controller->state().isLayoutDirty());
    controller->enterEditMode();
    controller->upsertMachineType(type);
    EXPECT_TRUE(controller->state().isLayoutDirty());
}

TEST_F(MachineStatusLayoutServerTest, ASuccessfulSaveSendsFourStepsLeavesEditModeAndNotifies) {
    controller->enterEditMode();
    controller->moveStandaloneShelf(u"s1"_qs, QPointF(40, 0));
    const auto reply = awaitTask(controller->saveLayouts());
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->success);
    EXPECT_EQ(reply->message, u"设备布局已保存"_qs);
    EXPECT_EQ(paths(), boardServerSavePaths + QStringList{boardServerNoticePath});
    // Only the standalone shelf goes out with the layout.
    const JsonValue shelves = server.lastRequest(boardServerSavePaths[3])->json();
    ASSERT_EQ(shelves[u"shelves"_qs].toArray().size(), 1);
    EXPECT_EQ(shelves[u"shelves"_qs].toArray()[0][u"id"_qs].toString(), u"s1"_qs);
    const MachineStatusBoardState& state = controller->state();
    EXPECT_FALSE(state.isEditing());
    EXPECT_FALSE(state.isLayoutDirty());
    EXPECT_FALSE(state.isSaving());
    ASSERT_TRUE(controller->persistedShelfForForm(u" s1 "_qs));
    EXPECT_EQ(controller->persistedShelfForForm(u"s1"_qs)->layoutX, 940);
    EXPECT_EQ(controller->persistedShelvesForForm(u"fa-1"_qs).size(), 2u);
    EXPECT_FALSE(controller->persistedShelfForForm(u" "_qs));
}

TEST_F(MachineStatusLayoutServerTest, TheFirstRefusedStepStopsTheRestButTheNoticeStillGoesOut) {
    struct Case {
        QString message;
        QString shown;
    };
    for (const Case& c :
         {Case{u"区域 ABC 重复"_qs, u"保存区域划分失败"_qs}, Case{u"名称重复"_qs, u"名称重复"_qs}}) {
        SCOPED_TRACE(c.message.toStdString());
        server.clearRequests();
        const QString message = c.message;
        server.route(boardServerSavePaths[1],
                     [message](const RecordedRequest&) { return FakeReply::failure(message); });
        controller->enterEditMode();
        controller->moveMachine(u"m1"_qs, QPointF(5, 0));
        const auto reply = awaitTask(controller->saveLayouts());
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->success);
        EXPECT_EQ(reply->message, c.shown);
        EXPECT_EQ(paths(),
                  (QStringList{boardServerSavePaths[0], boardServerSavePaths[1], boardServerNoticePath}));
        EXPECT_TRUE(controller->state().isEditing());
        EXPECT_TRUE(controller->state().isLayoutDirty());
        EXPECT_FALSE(controller->state().isSaving());
    }
}

TEST_F(MachineStatusLayoutServerTest, AFailedNoticeAfterASaveIsOwedButOneWhileLeavingEditModeIsNot) {
    auto failing = std::make_shared<std::atomic<bool>>(true);
    server.route(boardServerNoticePath, [failing](const RecordedRequest&) {
        return failing->load() ? FakeReply::text(500, "down") : FakeReply::success();
    });
    controller->enterEditMode();
    controller->exitEditMode();
    waitUntil([&] { return server.requestCount(boardServerNoticePath) == 1; });
    processEventsFor(std::chrono::milliseconds(50));

    // Leaving edit mode gave up; the save's failed notice stays owed to fa-1.
    awaitTask(controller->saveLayouts());
    EXPECT_EQ(server.requestCount(boardServerNoticePath), 2);
    failing->store(false);
    FactoryAreaVo other;
    other.id = u"fa-2"_qs;
    server.clearRequests();
    awaitTask(controller->selectArea(other));
    waitUntil([&] { return server.requestCount(boardServerNoticePath) == 1; });
    EXPECT_EQ(sent(boardServerNoticePath), u"{\"factoryAreaId\":\"fa-1\"}"_qs);
}

TEST_F(MachineStatusLayoutServerTest, SavingWithoutAnAreaSendsNothing) {
    captureToasts();
    controller = std::make_unique<MachineStatusController>(true, true, std::vector<FactoryAreaVo>{}, &events,
                                                           std::vector<MachineTypeVo>{}, dao,
                                                           MachineStatusController::Options{});
    server.clearRequests();
    const auto reply = awaitTask(controller->saveLayouts());
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, u"缺少厂区，无法保存布局"_qs);
    EXPECT_EQ(toasts, QStringList{u"缺少厂区，无法保存布局"_qs});
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(MachineStatusLayoutServerTest, AFormSaveReloadKeepsUnsavedEditsWhileTheyStillDiffer) {
    const auto groupX = [&] { return controller->state().shelfLayoutGroups()[0].layoutX; };
    const auto groupName = [&] { return controller->state().shelfLayoutGroups()[0].name; };
    // The group form renamed g1 on the server meanwhile.
    JsonObject records = JsonReader::parse(QByteArray(boardServerLayoutRecords)).toObject();
    const auto renameGroup = [&](const QString& name) {
        JsonObject copy = records;
        JsonArray groups = copy[u"shelfLayoutGroups"_qs].toArray();
        JsonObject group = groups[0].toObject();
        group.insert(u"name"_qs, JsonValue(name));
        groups[0] = JsonValue(std::move(group));
        copy.insert(u"shelfLayoutGroups"_qs, JsonValue(std::move(groups)));
        data->setLayoutRecords(std::move(copy));
    };
    controller->enterEditMode();
    controller->moveShelfLayoutGroup(u"g1"_qs, QPointF(20, 0));
    controller->moveMachine(u"m1"_qs, QPointF(0.00004, 0));

    // Another shelf saved in its form: the moved group and the machine stay, the board stays dirty.
    renameGroup(u"B"_qs);
    awaitTask(controller->refreshAfterShelfFormSave(u"s1"_qs));
    EXPECT_EQ(groupX(), 920);
    EXPECT_EQ(groupName(), u"A"_qs);  // the draft's copy of the group
    EXPECT_TRUE(controller->state().isLayoutDirty());
    EXPECT_TRUE(controller->state().isEditing());
    EXPECT_EQ(paths(), (QStringList{boardServerBoardPath, boardServerNoticePath}));
    EXPECT_EQ(sent(boardServerNoticePath), u"{\"factoryAreaId\":\"fa-1\"}"_qs);
    // The forms start from the server's copy, not the dragged one.
    EXPECT_EQ(controller->persistedShelfLayoutGroupForForm(u"g1"_qs)->layoutX, 900);

    // The group itself saved in its form: the server's values with the dragged position.
    awaitTask(controller->refreshAfterShelfLayoutGroupFormSave(u" g1 "_qs));
    EXPECT_EQ(groupX(), 920);
    EXPECT_EQ(groupName(), u"B"_qs);
    EXPECT_TRUE(controller->state().isLayoutDirty());

    // Dragged back: a machine off by less than four decimals leaves the board clean.
    controller->moveShelfLayoutGroup(u"g1"_qs, QPointF(-20, 0));
    awaitTask(controller->refreshAfterShelfFormSave(std::nullopt));
    EXPECT_EQ(groupX(), 900);
    EXPECT_FALSE(controller->state().isLayoutDirty());
    EXPECT_FALSE(controller->state().isLoading());

    // A clean board reloads plainly: the server's positions replace the board's.
    server.clearRequests();
    awaitTask(controller->refreshAfterShelfFormSave(u"s1"_qs));
    EXPECT_EQ(*shown(u"m1"_qs)->layoutX, 100);
    EXPECT_EQ(paths(), (QStringList{boardServerBoardPath, boardServerNoticePath}));
}

TEST_F(MachineStatusLayoutServerTest, AFormSaveReloadWithoutTheShelfLayerKeepsTheDraftAndLoadsNoShelves) {
    awaitTask(controller->setShelfLayerVisible(false));
    controller->enterEditMode();
    controller->moveMachine(u"m2"_qs, QPointF(30, 0));
    controller->rotateGateDirection();
    server.clearRequests();
    awaitTask(controller->refreshAfterShelfFormSave(u"s1"_qs));
    EXPECT_EQ(*shown(u"m2"_qs)->layoutX, 230);
    EXPECT_EQ(controller->state().areaLayout().gateDirection, u"west"_qs);
    EXPECT_TRUE(controller->state().isLayoutDirty());
    EXPECT_TRUE(controller->state().shelves().isEmpty());
    EXPECT_FALSE(controller->persistedShelfForForm(u"s1"_qs));
}
