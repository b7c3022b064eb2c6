#include "dispatch_test_support.h"

#include "dao/dispatch/dispatch_warning_invalidation.h"
#include "dao/dispatch/task_process_groups.h"
#include "dao/dispatch/task_schedule_change_log_dao.h"
#include "dao/dispatch/task_setup_execution_dao.h"
#include "model/biz/process/base_process_vo.h"
#include "model/biz/stock_vo.h"
#include "model/biz/task_vo.h"
#include "model/dispatch/process_groups.h"

namespace {

class TaskDispatchAccessTest : public HttpFixture {};

StockVo taskAccessStock(const char* id, const char* type, std::vector<std::optional<qint64>> groups) {
    StockVo stock;
    stock.id = QString::fromUtf8(id);
    stock.type = QString::fromUtf8(type);
    std::vector<std::shared_ptr<BaseProcessVo>> processes;
    for (const auto& group : groups) {
        auto process = std::make_shared<BaseProcessVo>();
        process->groupNo = group;
        processes.push_back(process);
    }
    stock.nodeProcessList = processes;
    return stock;
}

}  // namespace

TEST_F(TaskDispatchAccessTest, ListsSetupExecutionsOfATask) {
    const QString current = QStringLiteral("biz/benches/r/setup_executions.ajax");
    const QString history = QStringLiteral("biz/benches/r/setup_execution_history.ajax");
    server.routeJson(
        current,
        dispatchJson(
            R"({"success":true,"result":{"rows":[{"id":"e1","kind":"PREPARATION_COMPLETED","revision":2.0}]}})"));
    server.routeJson(history, dispatchJson(R"([])"));
    const auto executions = awaitTask(TaskSetupExecutionDao::list(QStringLiteral("t 1&x=2")));
    ASSERT_EQ(executions.size(), 1u);
    EXPECT_EQ(executions[0].revision, 2);
    EXPECT_EQ(server.lastRequest(current)->rawQuery, QStringLiteral("taskId=t%201%26x%3D2"));
    EXPECT_EQ(server.lastRequest(current)->method, QStringLiteral("POST"));
    EXPECT_TRUE(awaitTask(TaskSetupExecutionDao::list(QStringLiteral("t1"), true)).empty());
    EXPECT_EQ(server.requestCount(history), 1);

    struct Case {
        const char* name;
        FakeReply reply;
        const char* message;  // nullptr: a format failure
    };
    const std::vector<Case> cases = {
        {"status 299", FakeReply::businessError(QStringLiteral("忙")), "执行事实读取未完成"},
        {"no list", FakeReply::json(dispatchJson(R"({"success":true,"result":{"a":1}})")),
         "执行事实读取未完成"},
        {"refused", FakeReply::failure(QStringLiteral("无权读取")), "无权读取"},
        {"refused without message", FakeReply::json(dispatchJson(R"({"success":false})")), "接口返回失败"},
        {"an element that is no object", FakeReply::json(dispatchJson(R"([{"id":"e1"},1])")), nullptr},
        {"a time that is no date-time", FakeReply::json(dispatchJson(R"([{"completedAt":"soon"}])")),
         nullptr},
    };
    for (const Case& c : cases) {
        server.route(current, [reply = c.reply](const RecordedRequest&) { return reply; });
        const std::exception_ptr error = dispatchFailureOf(TaskSetupExecutionDao::list(QStringLiteral("t1")));
        if (c.message) {
            const auto failure = dispatchFailureAs<StateError>(error);
            ASSERT_TRUE(failure) << c.name;
            EXPECT_EQ(failure->message().toStdString(), c.message) << c.name;
        } else {
            EXPECT_TRUE(dispatchFailureAs<FormatException>(error)) << c.name;
        }
    }
}

TEST_F(TaskDispatchAccessTest, SavesExactlyThirteenMembersAndAnnouncesTheWrite) {
    const QString path = QStringLiteral("biz/benches/schedule_w/save_setup_execution.do");
    TaskSetupExecutionVo execution = TaskSetupExecutionVo::fromJson(dispatchJson(
        R"({"releaseStageId":"s1","id":"e1","executionId":"x1","taskId":"t1","kind":"PREPARATION_COMPLETED",
            "machineId":"m1","preparedToolingIds":["k1"],"createDate":"2026-01-01 08:00:00","sourceNodeId":"n1",
            "revision":2,"voided":false,"createByAi":true})"));
    EXPECT_EQ(
        dispatchText(JsonValue(TaskSetupExecutionDao::saveBody(execution))),
        R"({"releaseStageId":"s1","id":"e1","revision":2,"taskId":"t1","kind":"PREPARATION_COMPLETED",)"
        R"("machineId":"m1","preparationId":null,"preparedToolingIds":["k1"],"releasedToolingIds":null,)"
        R"("phaseEmployeeId":null,"completedAt":null,"memo":null,"voided":false})");

    dio->setTenantHeader(3);
    int announced = 0;
    QObject::connect(&dio->dispatchWarnings(), &DispatchWarningInvalidation::changes, [&] { ++announced; });
    server.routeSuccess(path, {});
    const CommonMessage saved = awaitTask(TaskSetupExecutionDao::save(execution));
    EXPECT_TRUE(saved.success);
    EXPECT_EQ(server.lastRequest(path)->json().toObject().size(), 13);
    EXPECT_TRUE(waitUntil([&] { return announced == 1; }));

    server.route(path,
                 [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("版本已变化")); });
    const CommonMessage refused = awaitTask(TaskSetupExecutionDao::save(execution));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message, QStringLiteral("版本已变化"));
}

TEST_F(TaskDispatchAccessTest, ReadsTheScheduleChangeLog) {
    const QString path = QStringLiteral("biz/benches/r/schedule_change_logs.ajax");
    EXPECT_TRUE(awaitTask(TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(QString())).empty());
    EXPECT_TRUE(awaitTask(TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(std::nullopt)).empty());
    EXPECT_EQ(server.requestCount(path), 0);

    server.routeJson(
        path, dispatchJson(
                  R"({"success":true,"result":[1,{"id":"l1","oldKnown":true,"oldValue":[]},{"id":"l2"}]})"));
    const auto logs =
        awaitTask(TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(QStringLiteral("t#1")));
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].oldValue, QStringList());
    EXPECT_EQ(server.lastRequest(path)->rawQuery, QStringLiteral("taskId=t%231"));

    server.route(path, [](const RecordedRequest&) { return FakeReply::businessError(QStringLiteral("忙")); });
    EXPECT_TRUE(
        awaitTask(TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(QStringLiteral("t1"))).empty());
    server.route(path, [](const RecordedRequest&) { return FakeReply::failure(QStringLiteral("无权")); });
    EXPECT_TRUE(dispatchFailureAs<StateError>(
        dispatchFailureOf(TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(QStringLiteral("t1")))));
    server.routeJson(path, dispatchJson(R"([{"oldValue":"a"}])"));
    EXPECT_TRUE(dispatchFailureAs<FormatException>(
        dispatchFailureOf(TaskScheduleChangeLogDao::selectTaskScheduleChangeLogs(QStringLiteral("t1")))));
}

TEST_F(TaskDispatchAccessTest, LoadsTheProcessGroupsOfATask) {
    const QString path = QStringLiteral("biz/stock/r/load.ajax");
    TaskVo task;
    task.groupNo = 1;
    task.nodeType = QStringLiteral("Production");
    task.nodeId = QStringLiteral("n&1");
    const StockVo known = taskAccessStock("n&1", "Production", {2, 1, 2, std::nullopt});
    EXPECT_EQ(awaitTask(loadTaskProcessGroups(task, &known)), (QList<qint64>{2, 1}));
    EXPECT_EQ(server.requestCount(path), 0);

    struct Case {
        const char* name;
        const char* reply;
        QList<qint64> groups;
    };
    const std::vector<Case> cases = {
        {"the node read back",
         R"({"id":"n&1","type":"Production","nodeProcessList":[{"groupNo":1},{"groupNo":3}]})",
         {1, 3}},
        {"another node", R"({"id":"n2","type":"Production","nodeProcessList":[{"groupNo":1}]})", {}},
        {"another type", R"({"id":"n&1","type":"Assemble","nodeProcessList":[{"groupNo":1}]})", {}},
        {"a body that is no stock", R"({"id":5})", {}},
    };
    for (const Case& c : cases) {
        server.routeJson(path, dispatchJson(c.reply));
        EXPECT_EQ(awaitTask(loadTaskProcessGroups(task)), c.groups) << c.name;
    }
    // The node id travels as one encoded value, so it cannot add parameters of its own.
    EXPECT_EQ(server.lastRequest(path)->rawQuery, QStringLiteral("nodeId=n%261"));
    EXPECT_EQ(server.lastRequest(path)->queryValue(QStringLiteral("nodeId")), QStringLiteral("n&1"));
    server.route(path, [](const RecordedRequest&) { return FakeReply::text(500, "boom"); });
    EXPECT_TRUE(awaitTask(loadTaskProcessGroups(task)).isEmpty());

    TaskVo ungrouped = task;
    ungrouped.groupNo.reset();
    EXPECT_TRUE(awaitTask(loadTaskProcessGroups(ungrouped, &known)).isEmpty());
    TaskVo purchase = task;
    purchase.nodeType = QStringLiteral("Purchase");
    EXPECT_TRUE(awaitTask(loadTaskProcessGroups(purchase)).isEmpty());
}

TEST(ProcessGroups, LabelsAndPresentationRules) {
    EXPECT_EQ(ProcessGroups::processGroupLabel(1), QStringLiteral("主工序"));
    EXPECT_EQ(ProcessGroups::processGroupLabel(std::nullopt), QStringLiteral("未分组"));
    EXPECT_EQ(ProcessGroups::processGroupLabel(3), QStringLiteral("替代工序3"));
    EXPECT_EQ(ProcessGroups::processGroupLabel(0), QStringLiteral("替代工序0"));
    for (const char* type : {"Check", "Purchase", "Outsource"})
        EXPECT_FALSE(ProcessGroups::dispatchUsesEquipment(QString::fromUtf8(type))) << type;
    EXPECT_TRUE(ProcessGroups::dispatchUsesEquipment(QStringLiteral("Production")));
    EXPECT_TRUE(ProcessGroups::dispatchUsesEquipment(std::nullopt));
    EXPECT_FALSE(ProcessGroups::hasAlternativeProcessGroup(1, {1}));
    EXPECT_TRUE(ProcessGroups::hasAlternativeProcessGroup(1, {1, 2}));
    EXPECT_TRUE(ProcessGroups::hasAlternativeProcessGroup(2, {}));
    EXPECT_FALSE(ProcessGroups::hasAlternativeProcessGroup(0, {}));
    EXPECT_FALSE(ProcessGroups::showDispatchProcessSummary({1}, QStringLiteral("Production"), 1, 1));
    EXPECT_TRUE(ProcessGroups::showDispatchProcessSummary({1}, QStringLiteral("Production"), 2, 1));
    EXPECT_TRUE(ProcessGroups::showDispatchProcessSummary({1, 2}, QStringLiteral("Assemble"), 1, 1));
    EXPECT_FALSE(ProcessGroups::showDispatchProcessSummary({1, 2}, QStringLiteral("Check"), 5, 2));
}
