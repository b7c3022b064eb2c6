// The machine-status board's writes and tag reconciliation against the fixture server.
#include "dao/app_dio.h"
#include "dao/machine_status_http_dao.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "machine_status_dao_fixture.h"
#include "model/basic/local/machine_vo.h"
#include "model/machine_status/machine_maintenance_record_vo.h"
#include "test_wait.h"
#include "utils/errors.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

#include <gtest/gtest.h>

namespace {

JsonValue writesJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

class MachineStatusWritesTest : public MachineStatusDaoFixture {};

TEST_F(MachineStatusWritesTest, GroupListingsSendReasonOrIgnoredOnly) {
    const QString path = QStringLiteral("biz/machine-status/r_tag_reconciliation/groups.ajax");
    server.route(path, [](const RecordedRequest&) {
        return FakeReply::success(
            writesJson(R"({"dataList":[{"id":"g1","anomalyType":"UNCOVERED"},3],"total":"x"})"));
    });
    const auto ignored =
        awaitTask(dao.loadTagReconciliationGroups(TagReconciliationFilter::ignored, QStringLiteral("T1"), 2));
    EXPECT_EQ(
        sent(path),
        QStringLiteral(R"({"taskId":"T1","reasonCode":null,"ignoredOnly":true,"page":2,"pageSize":30})"));
    EXPECT_EQ(ignored.page, 2);   // the reply names no page: the asked one
    EXPECT_EQ(ignored.total, 0);  // no number
    ASSERT_EQ(ignored.items.size(), 2u);
    EXPECT_EQ(ignored.items[0].id, QStringLiteral("g1"));
    EXPECT_EQ(ignored.items[1].id, QString());  // a non-object entry reads as an empty group
    awaitTask(dao.loadTagReconciliationGroups(TagReconciliationFilter::tagConflict, QStringLiteral("T1")));
    EXPECT_EQ(
        sent(path),
        QStringLiteral(
            R"({"taskId":"T1","reasonCode":"TAG_CONFLICT","ignoredOnly":false,"page":1,"pageSize":30})"));
}

TEST_F(MachineStatusWritesTest, LatestTaskIsAbsentOnlyForANullBody) {
    const QString path = QStringLiteral("biz/machine-status/r_tag_reconciliation/latest.ajax");
    server.route(path, [](const RecordedRequest&) {
        return FakeReply::json(writesJson(R"({"success":true,"result":null})"));
    });
    const auto fromEnvelope = awaitTask(dao.loadLatestTagReconciliation());
    ASSERT_TRUE(fromEnvelope);
    EXPECT_EQ(fromEnvelope->id, QString());
    EXPECT_FALSE(fromEnvelope->isRunning() || fromEnvelope->isCompleted());
    server.route(path,
                 [](const RecordedRequest&) { return FakeReply::text(200, "null", "application/json"); });
    EXPECT_FALSE(awaitTask(dao.loadLatestTagReconciliation()));
    server.route(path, [](const RecordedRequest&) {
        return FakeReply::success(
            writesJson(R"({"id":"T1","status":"RUNNING","totalGroups":4,"processedGroups":1})"));
    });
    EXPECT_EQ(awaitTask(dao.loadLatestTagReconciliation())->progress(), 0.25);
}

TEST_F(MachineStatusWritesTest, AssignmentBodiesAreTheSameForAssignAndReassign) {
    const QString path = QStringLiteral("biz/benches/schedule_w/re_schedule_task.do");
    server.route(path, [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("机台停用")); });
    TaskVo task;
    task.id = QStringLiteral("t1");
    task.assignedMachineId = QStringLiteral("M2");
    const CommonMessage assigned = awaitTask(dao.assignTaskToMachine(QStringLiteral("M2"), task));
    EXPECT_FALSE(assigned.success);  // a refusal is the caller's to show, not a failure
    EXPECT_EQ(assigned.message, QStringLiteral("机台停用"));
    const QString assignBody = sent(path);
    EXPECT_EQ(assignBody, QStringLiteral(R"({"id":"t1","assignedMachineId":"M2","processList":null})"));
    awaitTask(dao.reassignTaskToMachine(QStringLiteral("M1"), QStringLiteral("M2"), task));
    EXPECT_EQ(sent(path), assignBody);
}

TEST_F(MachineStatusWritesTest, EventsSendEveryKeyAndMessagesNeedASuccessFlag) {
    const QString path = QStringLiteral("biz/machine-status/w_event/save_status_event.do");
    server.route(path,
                 [](const RecordedRequest&) { return FakeReply::json(writesJson(R"({"message":"ok"})")); });
    MachineMaintenanceRecordVo event;
    event.machineId = QStringLiteral("M1");
    event.eventType = QStringLiteral("note");
    EXPECT_THROW(awaitTask(dao.saveMachineStatusEvent(event)), FormatException);
    EXPECT_EQ(server.lastRequest(path)->json().toObject().size(), 11);
    ASSERT_FALSE(debugLines.isEmpty());
    EXPECT_TRUE(debugLines.last().startsWith(
        QStringLiteral("[设备状态接口] saveMachineStatusEvent(machineId=M1, resultStatus=null, url=") + path +
        QStringLiteral(") 请求失败\n")));
}

TEST_F(MachineStatusWritesTest, FailedTypedCallsCarryTheServerMessageAndAreLogged) {
    server.route(QStringLiteral("biz/machine-status/w_tag_reconciliation/ignore.do"),
                 [](const RecordedRequest&) { return FakeReply::failure(QString()); });
    try {
        awaitTask(dao.ignoreTagReconciliationGroup(QStringLiteral("T1"), QStringLiteral("N1"),
                                                   QStringLiteral("B1")));
        ADD_FAILURE() << "no failure";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("设备状态接口返回失败"));
    }
    EXPECT_TRUE(
        debugLines.last().contains(QStringLiteral("ignoreTagReconciliationGroup(taskId=T1, nodeId=N1)")));
    EXPECT_TRUE(notices.isEmpty());  // silent
    server.route(QStringLiteral("biz/machine-status/use_tag_reconciliation/abandon.do"),
                 [](const RecordedRequest&) { return FakeReply::success(); });
    const qsizetype lines = debugLines.size();
    EXPECT_TRUE(awaitTask(dao.abandonTagReconciliation(QStringLiteral("T1"))).success);
    EXPECT_EQ(debugLines.size(), lines);  // not logged
}

TEST_F(MachineStatusWritesTest, LayoutAndShelfWrites) {
    server.setFallback([](const RecordedRequest&) { return FakeReply::success(); });
    MachineVo machine;
    machine.id = QStringLiteral("M1");
    machine.factoryAreaId = QStringLiteral("FA1");
    machine.layoutX = 10.5;
    machine.layoutY = 20;
    EXPECT_TRUE(awaitTask(dao.saveMachineLayouts({machine})).success);
    EXPECT_EQ(
        sent(QStringLiteral("biz/machine-status/w/save_machine_layouts.do")),
        QStringLiteral(R"({"machines":[{"id":"M1","factoryAreaId":"FA1","layoutX":10.5,"layoutY":20}]})"));
    awaitTask(dao.updateShelfTags({QStringLiteral("T1")}, {QStringLiteral("S1"), QStringLiteral("S2")}));
    EXPECT_EQ(sent(QStringLiteral("biz/tag/w/update_shelf.do")),
              QStringLiteral(R"({"tagIds":["T1"],"shelfIds":["S1","S2"]})"));
    awaitTask(dao.notifyLayoutChange(QStringLiteral("FA1")));
    EXPECT_EQ(sent(QStringLiteral("biz/machine-status/w/notify_layout_change.do")),
              QStringLiteral(R"({"factoryAreaId":"FA1"})"));
    const auto canvas =
        awaitTask(dao.loadTagReconciliationCanvasGroups(QStringLiteral("FA1"), QStringLiteral("T1")));
    EXPECT_TRUE(canvas.empty());  // the envelope held no list
}

}  // namespace
