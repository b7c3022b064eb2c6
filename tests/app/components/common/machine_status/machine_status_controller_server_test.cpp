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
