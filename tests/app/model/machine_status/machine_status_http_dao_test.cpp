// The machine-status board's reads against the fixture server: bodies, replies,
// coalesced board loads, failures and the debug log.
#include "dao/machine_status_http_dao.h"
#include "dao/app_dio.h"
#include "dao/http_exception.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "machine_status_dao_fixture.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

#include <gtest/gtest.h>

namespace {

const QString boardPath = QStringLiteral("biz/machine-status/r/board.ajax");
const QString machineSnapshotsPath = QStringLiteral("biz/machine-status/r/machine_snapshots.ajax");
const QString shelfSnapshotsPath = QStringLiteral("biz/machine-status/r/shelf_snapshots.ajax");
const QString unassignedTasksPath = QStringLiteral("biz/machine-status/r_task/unassigned_tasks.ajax");
const QString unassignedTagsPath = QStringLiteral("biz/machine-status/r/unassigned_shelf_tags.ajax");

JsonValue machineStatusDaoJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

// Exposes the shared routines that the board's other calls build on.
class MachineStatusDaoRoutines : public MachineStatusHttpDao {
public:
    using MachineStatusHttpDao::_decimalOf;
    using MachineStatusHttpDao::_doubleOf;
    using MachineStatusHttpDao::_intOf;
    using MachineStatusHttpDao::_listOf;
    using MachineStatusHttpDao::_mapOf;
    using MachineStatusHttpDao::_parseMachineLoad;
    using MachineStatusHttpDao::_stringListOf;
    using MachineStatusHttpDao::_unwrapResponseData;
};

class MachineStatusHttpDaoTest : public MachineStatusDaoFixture {};

const char* const boardReply = R"({
  "factoryAreaId": "FA1",
  "areaLayout": {"factoryAreaId": "FA1", "canvasWidth": 1600, "canvasHeight": 900, "gateDirection": "north"},
  "areaRegions": [{"id": "r1", "name": "装配区", "orderby": 2.7}],
  "machines": [
    {"id": "M1", "name": "车床1", "taskList": [{"id": "x", "realAmount": "99"}]},
    {"id": "M2", "name": "车床2", "taskList": [{"id": "t1", "realAmount": "10", "finishAmount": "4"},
                                                {"id": "t2", "number": "5"}]},
    {"id": "M3", "name": "铣床"},
    {"id": "M4", "name": "冲床", "tasks": [{"id": "t9", "realAmount": "2"}]},
    {"id": "", "name": "无编号", "taskList": [{"id": "t8"}]}
  ],
  "loadByMachineId": {"M1": {"taskCount": 7, "totalAmount": "30", "remainingAmount": "12.5", "loadRate": 0.5,
                             "taskList": [{"id": "a", "realAmount": "1"}, {"id": "a", "realAmount": "1"}, {"id": "b"}]}},
  "shelfLayoutGroups": [{"id": "g1", "columnCount": 4}],
  "shelves": [{"id": "S1", "name": "A-01", "layoutGroupId": "g1", "layoutRow": 1, "layoutColumn": 1}]
})";

TEST_F(MachineStatusHttpDaoTest, BoardReadsLayoutMachinesLoadsAndShelves) {
    server.route(boardPath,
                 [](const RecordedRequest&) { return FakeReply::success(machineStatusDaoJson(boardReply)); });
    const MachineStatusBoardData board = awaitTask(dao.loadBoard(QStringLiteral("FA1"), true));

    const RecordedRequest request = *server.lastRequest(boardPath);
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(
        JsonWriter::write(request.json()),
        QStringLiteral(R"({"factoryAreaId":"FA1","includeUnassignedTasks":false,"includeShelves":true})"));

    EXPECT_EQ(board.areaLayout.gateDirection, QStringLiteral("north"));
    EXPECT_EQ(board.areaLayout.canvasWidth, 1600);
    ASSERT_EQ(board.areaRegions.size(), 1u);
    EXPECT_EQ(board.areaRegions[0].orderby, 2);
    ASSERT_EQ(board.machines.size(), 5u);
    EXPECT_EQ(board.machines[1].name, QStringLiteral("车床2"));
    ASSERT_EQ(board.shelves.size(), 1u);
    EXPECT_EQ(board.shelves[0].layoutGroupId, QStringLiteral("g1"));
    EXPECT_EQ(board.shelfLayoutGroups.at(0).columnCount, 4);

    // M1: the given load wins over the machine's own list; its figures over the computed ones.
    const MachineTaskLoadVo& m1 = board.loadByMachineId.at(QStringLiteral("M1"));
    EXPECT_EQ(m1.taskCount, 7);
    EXPECT_EQ(m1.tasks.size(), 3u);  // as read, the repeated id kept
    EXPECT_EQ(m1.totalAmount, Decimal(30));
    EXPECT_EQ(m1.remainingAmount, Decimal::parse(u"12.5"));
    EXPECT_EQ(m1.loadRate, 0.5);
    // M2: computed from its own task list.
    const MachineTaskLoadVo& m2 = board.loadByMachineId.at(QStringLiteral("M2"));
    EXPECT_EQ(m2.machineId, QStringLiteral("M2"));
    EXPECT_EQ(m2.taskCount, 2);
    EXPECT_EQ(m2.totalAmount, Decimal(15));
    EXPECT_EQ(m2.remainingAmount, Decimal(11));
    // M3: no list at all, an empty load; M4 reads "tasks"; an empty id is skipped.
    EXPECT_EQ(board.loadByMachineId.at(QStringLiteral("M3")).taskCount, 0);
    EXPECT_EQ(board.loadByMachineId.at(QStringLiteral("M4")).totalAmount, Decimal(2));
    EXPECT_EQ(board.loadByMachineId.count(QString()), 0u);
    EXPECT_EQ(board.loadByMachineId.size(), 4u);
}

TEST_F(MachineStatusHttpDaoTest, MachineSnapshotLeavesTheMachinesOwnTaskListsAside) {
    server.route(machineSnapshotsPath, [](const RecordedRequest&) {
        JsonValue data = machineStatusDaoJson(boardReply);
        data.mutableObject().insert(QStringLiteral("removedMachineIds"),
                                    machineStatusDaoJson(R"(["M7", null, 8, "M9"])"));
        data.mutableObject().insert(QStringLiteral("serverTime"),
                                    JsonValue(QStringLiteral("2024-05-01 08:00:00")));
        return FakeReply::success(data);
    });
    const MachineStatusSnapshotData snapshot = awaitTask(
        dao.loadMachineSnapshots(QStringLiteral("FA1"), {QStringLiteral("M1"), QStringLiteral("M2")}));
    EXPECT_EQ(JsonWriter::write(server.lastRequest(machineSnapshotsPath)->json()),
              QStringLiteral(R"({"factoryAreaId":"FA1","machineIds":["M1","M2"]})"));
    EXPECT_EQ(snapshot.loadByMachineId.at(QStringLiteral("M1")).taskCount, 7);
    EXPECT_EQ(snapshot.loadByMachineId.at(QStringLiteral("M2")).taskCount, 0);
    EXPECT_TRUE(snapshot.loadByMachineId.at(QStringLiteral("M2")).tasks.empty());
    EXPECT_EQ(snapshot.removedMachineIds, (QStringList{"M7", "8", "M9"}));
    EXPECT_EQ(snapshot.machines.size(), 5u);
}

TEST_F(MachineStatusHttpDaoTest, ShelfSnapshotReadsShelves) {
    server.route(shelfSnapshotsPath, [](const RecordedRequest&) {
        return FakeReply::success(machineStatusDaoJson(
            R"({"shelves":[{"id":"S1","tagList":[{"id":"tag1","number":"2"}]},{"id":"S2"}],"serverTime":"x"})"));
    });
    const MachineStatusShelfSnapshotData snapshot =
        awaitTask(dao.loadShelfSnapshotsSilently(QStringLiteral("FA1"), {QStringLiteral("S1")}));
    EXPECT_EQ(JsonWriter::write(server.lastRequest(shelfSnapshotsPath)->json()),
              QStringLiteral(R"({"factoryAreaId":"FA1","shelfIds":["S1"]})"));
    ASSERT_EQ(snapshot.shelves.size(), 2u);
    EXPECT_EQ(snapshot.shelves[1].id, QStringLiteral("S2"));
}

TEST_F(MachineStatusHttpDaoTest, BoardWithoutLayoutGetsTheDefaultCanvasOfItsArea) {
    server.route(boardPath, [](const RecordedRequest&) {
        return FakeReply::success(machineStatusDaoJson(R"({"managedAreaId":"X","machines":null})"));
    });
    const MachineStatusBoardData board = awaitTask(dao.loadBoard(QStringLiteral("X"), false));
    EXPECT_EQ(board.areaLayout.factoryAreaId, QStringLiteral("X"));
    EXPECT_EQ(board.areaLayout.canvasWidth, 2000);
    EXPECT_EQ(board.areaLayout.canvasHeight, 1200);
    EXPECT_EQ(board.areaLayout.gateDirection, QStringLiteral("south"));
    EXPECT_TRUE(board.machines.empty() && board.shelves.empty() && board.areaRegions.empty());
    EXPECT_TRUE(board.loadByMachineId.empty());
}

TEST_F(MachineStatusHttpDaoTest, OverlappingBoardLoadsShareOneRequest) {
    server.route(boardPath, [](const RecordedRequest& request) {
        JsonValue data = machineStatusDaoJson(boardReply);
        data.mutableObject().insert(QStringLiteral("factoryAreaId"), request.json()[u"factoryAreaId"]);
        return FakeReply::success(data);
    });
    QCoro::Task<MachineStatusBoardData> first = dao.loadBoard(QStringLiteral("A"), true);
    QCoro::Task<MachineStatusBoardData> second = dao.loadBoard(QStringLiteral("A"), true);
    QCoro::Task<MachineStatusBoardData> silent = dao.loadBoardSilently(QStringLiteral("A"), true);
    QCoro::Task<MachineStatusBoardData> withoutShelves = dao.loadBoard(QStringLiteral("A"), false);

    const MachineStatusBoardData a = awaitTask(std::move(first));
    const MachineStatusBoardData b = awaitTask(std::move(second));
    awaitTask(std::move(silent));
    awaitTask(std::move(withoutShelves));
    EXPECT_EQ(server.requestCount(boardPath), 3);
    EXPECT_EQ(a.machines.size(), b.machines.size());
    EXPECT_EQ(a.loadByMachineId.at(QStringLiteral("M1")).taskCount,
              b.loadByMachineId.at(QStringLiteral("M1")).taskCount);

    // After the answer a new load asks again.
    awaitTask(dao.loadBoard(QStringLiteral("A"), true));
    EXPECT_EQ(server.requestCount(boardPath), 4);
    EXPECT_EQ(MachineStatusHttpDao::_boardRequestCoalescer().pendingCount(), 0);
}

TEST_F(MachineStatusHttpDaoTest, FailedReplyFailsEverySharingCallerAndIsLogged) {
    server.route(boardPath, [](const RecordedRequest&) {
        return FakeReply::json(machineStatusDaoJson(R"({"success":false})"));
    });
    QCoro::Task<MachineStatusBoardData> first = dao.loadBoard(QStringLiteral("A"), true);
    QCoro::Task<MachineStatusBoardData> second = dao.loadBoard(QStringLiteral("A"), true);
    for (QCoro::Task<MachineStatusBoardData>* task : {&first, &second}) {
        try {
            awaitTask(std::move(*task));
            ADD_FAILURE() << "the reply said success false";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("设备状态接口返回失败"));
        }
    }
    EXPECT_EQ(server.requestCount(boardPath), 1);
    ASSERT_EQ(debugLines.size(), 1);
    EXPECT_EQ(debugLines[0],
              QStringLiteral("[设备状态接口] loadBoard(factoryAreaId=A, includeUnassignedTasks=false, "
                             "includeShelves=true, url=biz/machine-status/r/board.ajax) 请求失败\n"
                             "设备状态接口返回失败\n"));
    EXPECT_THROW(awaitTask(dao.loadBoard(QStringLiteral("A"), true)), StateError);
    EXPECT_EQ(server.requestCount(boardPath), 2);
}

TEST_F(MachineStatusHttpDaoTest, ServerMessageOfAFailedReplyIsTheError) {
    server.route(machineSnapshotsPath,
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("区域不存在")); });
    try {
        awaitTask(dao.loadMachineSnapshots(QStringLiteral("FA9"), {}));
        ADD_FAILURE() << "expected a failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("区域不存在"));
    }
    EXPECT_EQ(notices, QStringList{QStringLiteral("区域不存在")});
    ASSERT_EQ(debugLines.size(), 1);
    EXPECT_TRUE(debugLines[0].startsWith(
        QStringLiteral("[设备状态接口] loadMachineSnapshots(factoryAreaId=FA9, machineIds=[], url=")));
}

TEST_F(MachineStatusHttpDaoTest, SilentLoadsShowNoNotice) {
    server.route(boardPath, [](const RecordedRequest&) {
        return FakeReply::businessError(QStringLiteral("看板维护中"));
    });
    server.route(machineSnapshotsPath, [](const RecordedRequest&) { return FakeReply::text(500, "boom"); });
    EXPECT_THROW(awaitTask(dao.loadBoardSilently(QStringLiteral("A"), false)), StateError);
    EXPECT_THROW(awaitTask(dao.loadMachineSnapshotsSilently(QStringLiteral("A"), {QStringLiteral("M1")})),
                 HttpException);
    EXPECT_TRUE(notices.isEmpty());
    ASSERT_EQ(debugLines.size(), 2);
    EXPECT_TRUE(debugLines[0].contains(QStringLiteral(
        "loadBoardSilently(factoryAreaId=A, includeUnassignedTasks=false, includeShelves=false")));
    EXPECT_TRUE(debugLines[1].contains(
        QStringLiteral("loadMachineSnapshotsSilently(factoryAreaId=A, machineIds=[M1], url=")));

    // The same failures without the silent flag are announced.
    EXPECT_THROW(awaitTask(dao.loadBoard(QStringLiteral("A"), false)), StateError);
    EXPECT_THROW(awaitTask(dao.loadMachineSnapshots(QStringLiteral("A"), {QStringLiteral("M1")})),
                 HttpException);
    EXPECT_EQ(notices.size(), 2);
}

TEST_F(MachineStatusHttpDaoTest, UnassignedTasksAndTagsReadTheirLists) {
    // "result" null: the list under "data" is taken.
    server.route(unassignedTasksPath, [](const RecordedRequest&) {
        return FakeReply::json(machineStatusDaoJson(
            R"({"success":true,"result":null,"data":[{"id":"t1","realAmount":"5","planTime":"2024-05-01 08:00:00"},{"id":"t2"}]})"));
    });
    // A bare list is read directly.
    server.route(unassignedTagsPath, [](const RecordedRequest&) {
        return FakeReply::json(
            machineStatusDaoJson(R"([{"id":"g1","tagNo":"04A1B2C3D4E5F6","number":"3"},{"id":"g2"}])"));
    });
    const std::vector<TaskVo> tasks = awaitTask(
        dao.loadUnassignedTasks(QStringLiteral("FA1"), {QStringLiteral("MT1"), QStringLiteral("MT2")}));
    EXPECT_EQ(JsonWriter::write(server.lastRequest(unassignedTasksPath)->json()),
              QStringLiteral(R"({"factoryAreaId":"FA1","machineTypeIds":["MT1","MT2"]})"));
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].realAmount, Decimal(5));
    EXPECT_EQ(tasks[0].planTime->toString(), QStringLiteral("2024-05-01T08:00:00.000"));

    const std::vector<BizTagVo> tags = awaitTask(dao.loadUnassignedShelfTags(100));
    EXPECT_EQ(JsonWriter::write(server.lastRequest(unassignedTagsPath)->json()),
              QStringLiteral(R"({"limit":100})"));
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].number, Decimal(3));
}

TEST_F(MachineStatusHttpDaoTest, RecordThatFailsToReadFailsTheCall) {
    server.route(unassignedTasksPath, [](const RecordedRequest&) {
        return FakeReply::success(machineStatusDaoJson(R"([{"id":"t1","realAmount":5}])"));
    });
    EXPECT_THROW(awaitTask(dao.loadUnassignedTasks(QStringLiteral("FA1"), {})), FormatException);
    ASSERT_EQ(debugLines.size(), 1);
    EXPECT_TRUE(debugLines[0].startsWith(
        QStringLiteral("[设备状态接口] loadUnassignedTasks(factoryAreaId=FA1, machineTypeIds=[], "
                       "url=biz/machine-status/r_task/unassigned_tasks.ajax) 请求失败\n")));
}

// ---- Shared routines ---------------------------------------------------------------

TEST(MachineStatusDaoRoutines, UnwrapTakesResultThenDataThenTheReply) {
    struct Case {
        const char* reply;
        const char* unwrapped;
    };
    const Case cases[] = {
        {R"({"success":true,"result":{"a":1},"data":[2]})", R"({"a":1})"},
        {R"({"success":true,"result":null,"data":[2]})", "[2]"},
        {R"({"success":true,"result":null,"data":null,"x":3})",
         R"({"success":true,"result":null,"data":null,"x":3})"},
        {R"({"success":"false","result":5})", "5"},
        {R"({"result":5})", R"({"result":5})"},  // no "success": unchanged
        {R"([1,2])", "[1,2]"},
        {"null", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            JsonWriter::write(MachineStatusDaoRoutines::_unwrapResponseData(machineStatusDaoJson(c.reply))),
            QString::fromUtf8(c.unwrapped))
            << c.reply;
    try {
        MachineStatusDaoRoutines::_unwrapResponseData(
            machineStatusDaoJson(R"({"success":false,"message":404})"));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("404"));
    }
}

TEST(MachineStatusDaoRoutines, LooseReadsOfListsMapsAndNumbers) {
    const std::vector<JsonObject> list =
        MachineStatusDaoRoutines::_listOf(machineStatusDaoJson(R"([{"a":1},7,null])"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].size(), 1);
    EXPECT_TRUE(list[1].isEmpty() && list[2].isEmpty());
    EXPECT_TRUE(MachineStatusDaoRoutines::_listOf(machineStatusDaoJson(R"({"a":1})")).empty());

    JsonObject fallback;
    fallback.insert(QStringLiteral("f"), JsonValue(1));
    EXPECT_EQ(MachineStatusDaoRoutines::_mapOf(machineStatusDaoJson("[]"), fallback).size(), 1);
    EXPECT_TRUE(MachineStatusDaoRoutines::_mapOf(machineStatusDaoJson("\"x\"")).isEmpty());
    EXPECT_EQ(MachineStatusDaoRoutines::_stringListOf(machineStatusDaoJson(R"(["a",null,2,true])")),
              (QStringList{"a", "2", "true"}));
    EXPECT_TRUE(MachineStatusDaoRoutines::_stringListOf(machineStatusDaoJson(R"("a")")).isEmpty());

    struct IntCase {
        const char* json;
        std::optional<qint64> value;
    };
    for (const IntCase& c : {IntCase{"null", std::nullopt}, IntCase{"7", 7}, IntCase{"7.9", 7},
                             IntCase{"-7.9", -7}, IntCase{"\"12\"", 12}, IntCase{"\"12.5\"", std::nullopt},
                             IntCase{"\"abc\"", std::nullopt}, IntCase{"true", std::nullopt}})
        EXPECT_EQ(MachineStatusDaoRoutines::_intOf(machineStatusDaoJson(c.json)), c.value) << c.json;

    EXPECT_EQ(MachineStatusDaoRoutines::_decimalOf(machineStatusDaoJson("null")), std::nullopt);
    EXPECT_EQ(MachineStatusDaoRoutines::_decimalOf(machineStatusDaoJson("\"12.50\"")),
              Decimal::parse(u"12.5"));
    EXPECT_EQ(MachineStatusDaoRoutines::_decimalOf(machineStatusDaoJson("0.1")), Decimal::parse(u"0.1"));
    EXPECT_THROW(MachineStatusDaoRoutines::_decimalOf(machineStatusDaoJson("\"abc\"")), FormatException);
    EXPECT_EQ(MachineStatusDaoRoutines::_doubleOf(machineStatusDaoJson("\"0.25\"")), 0.25);
    EXPECT_EQ(MachineStatusDaoRoutines::_doubleOf(machineStatusDaoJson("3")), 3.0);
    EXPECT_THROW(MachineStatusDaoRoutines::_doubleOf(machineStatusDaoJson("\"many\"")), FormatException);
}

TEST(MachineStatusDaoRoutines, MachineLoadFallsBackToTheGivenIdAndComputesWhatIsMissing) {
    const JsonObject object =
        machineStatusDaoJson(
            R"({"tasks":[{"id":"a","realAmount":"4","finishAmount":"1"},{"id":"b","number":"6"}],"taskCount":7})")
            .toObject();
    const MachineTaskLoadVo load = MachineStatusDaoRoutines::_parseMachineLoad(object, QStringLiteral("M5"));
    EXPECT_EQ(load.machineId, QStringLiteral("M5"));
    EXPECT_EQ(load.taskCount, 7);
    EXPECT_EQ(load.totalAmount, Decimal(10));
    EXPECT_EQ(load.remainingAmount, Decimal(9));
    EXPECT_DOUBLE_EQ(load.loadRate, 0.9);

    JsonObject withoutCount = object;
    withoutCount.remove(u"taskCount");
    withoutCount.insert(QStringLiteral("machineId"), JsonValue(QStringLiteral("M6")));
    const MachineTaskLoadVo computed =
        MachineStatusDaoRoutines::_parseMachineLoad(withoutCount, QStringLiteral("M5"));
    EXPECT_EQ(computed.machineId, QStringLiteral("M6"));
    EXPECT_EQ(computed.taskCount, 2);
    EXPECT_EQ(MachineStatusDaoRoutines::_parseMachineLoad(JsonObject()).machineId, QString());
}

TEST(MachineStatusDaoRoutines, ErrorText) {
    EXPECT_EQ(machineStatusDaoErrorText(QStringLiteral("loadUnassignedShelfTags(limit=100, url=u)"),
                                        QStringLiteral("E"), QStringLiteral("S")),
              QStringLiteral("[设备状态接口] loadUnassignedShelfTags(limit=100, url=u) 请求失败\nE\nS"));
}

}  // namespace
