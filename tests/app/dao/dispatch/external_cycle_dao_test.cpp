#include "dispatch_test_support.h"

#include "dao/dispatch/external_cycle_dao.h"
#include "model/biz/task_vo.h"

#include <functional>

namespace {

class ExternalCycleDaoTest : public HttpFixture {};

std::string externalStateMessage(const std::exception_ptr& error) {
    const auto failure = dispatchFailureAs<StateError>(error);
    return failure ? failure->message().toStdString() : "no state failure";
}

}  // namespace

TEST_F(ExternalCycleDaoTest, ReadsContextsAndPagesOfCycles) {
    server.routeJson(
        QStringLiteral("basic/external_cycle/r/context.ajax"),
        dispatchJson(R"({"success":true,"nodes":[{"nodeId":"n1","status":"UNIQUE","scopeComplete":true,
                        "registeredCount":1,"availableCount":1,"unique":{"id":"c1","durationSeconds":"86400","available":true}}]})"));
    const auto contexts = awaitTask(
        ExternalCycleDao::context({{QStringLiteral("n1"), QStringLiteral("PURCHASE"), QStringLiteral("s1")},
                                   {QStringLiteral("n2"), std::nullopt, std::nullopt}}));
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0].unique->durationSeconds, QStringLiteral("86400"));
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("basic/external_cycle/r/context.ajax"))->json()),
              R"({"nodes":[{"nodeId":"n1","traderType":"PURCHASE","traderId":"s1"},{"nodeId":"n2"}]})");
    server.routeJson(QStringLiteral("basic/external_cycle/r/context.ajax"),
                     dispatchJson(R"({"success":true})"));
    EXPECT_TRUE(dispatchFailureAs<FormatException>(dispatchFailureOf(ExternalCycleDao::context({}))));

    server.routeJson(QStringLiteral("basic/external_cycle/r/list.ajax"),
                     dispatchJson(R"({"dataList":[{"id":"c2"},{"id":"c1"}],"total":2})"));
    EXPECT_EQ(awaitTask(ExternalCycleDao::list(QStringLiteral("n1"), 20)).dataList->size(), 2u);
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("basic/external_cycle/r/list.ajax"))->json()),
              R"({"simple#nodeId":"n1","begin":20,"pageSize":20,"sortProp":"id","sortType":"desc"})");
}

TEST_F(ExternalCycleDaoTest, SavesNewAndExistingCyclesWithTheirOwnKeys) {
    EXPECT_EQ(dispatchText(JsonValue(ExternalCycleDao::saveBody(
                  QStringLiteral("3600"), std::nullopt, QStringLiteral("c1"), QStringLiteral("n1"),
                  QStringLiteral("s1"), QStringLiteral("PURCHASE")))),
              R"({"id":"c1","expectedRevision":null,"durationSeconds":"3600"})");
    server.routeJson(
        QStringLiteral("basic/external_cycle/w/save.do"),
        dispatchJson(R"({"success":true,"id":"c9","nodeId":"n1","durationSeconds":"3600","revision":0})"));
    const ExternalCycleVo saved =
        awaitTask(ExternalCycleDao::save(QStringLiteral("3600"), 4, std::nullopt, QStringLiteral("n1"),
                                         QStringLiteral("s1"), QStringLiteral("OUTSOURCE")));
    EXPECT_EQ(saved.id, QStringLiteral("c9"));
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("basic/external_cycle/w/save.do"))->json()),
              R"({"nodeId":"n1","traderType":"OUTSOURCE","traderId":"s1","durationSeconds":"3600"})");
    EXPECT_EQ(
        dispatchText(saved.toJson()),
        R"({"id":"c9","nodeId":"n1","traderType":null,"traderId":null,"traderName":null,"durationSeconds":"3600",)"
        R"("available":null,"revision":0,"expectedRevision":null,"initializationResult":null,"createDate":null,)"
        R"("modifyDate":null,"createUserId":null,"modifyUserId":null})");
}

TEST_F(ExternalCycleDaoTest, AnUnconfirmedCallFailsAndARemovalNeedsItsConfirmation) {
    struct Case {
        const char* name;
        FakeReply reply;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"removed", FakeReply::json(dispatchJson(R"({"deleted":true})")), ""},
        {"not confirmed", FakeReply::json(dispatchJson(R"({"success":true})")), "移除结果未知，请刷新核对"},
        {"deleted as text", FakeReply::json(dispatchJson(R"({"deleted":"true"})")),
         "移除结果未知，请刷新核对"},
        {"refused", FakeReply::json(dispatchJson(R"({"success":false,"deleted":true})")),
         "请求未完成，请刷新后核对"},
        {"status 299", FakeReply::businessError(QStringLiteral("忙")), "请求未完成，请刷新后核对"},
        {"a list", FakeReply::json(dispatchJson("[]")), "请求未完成，请刷新后核对"},
    };
    ExternalCycleVo cycle;
    cycle.id = QStringLiteral("c1");
    cycle.revision = 3;
    cycle.expectedRevision = 1;
    for (const Case& c : cases) {
        server.route(QStringLiteral("basic/external_cycle/w/delete.do"),
                     [reply = c.reply](const RecordedRequest&) { return reply; });
        const std::exception_ptr error = dispatchFailureOf(ExternalCycleDao::remove(cycle));
        EXPECT_EQ(error ? externalStateMessage(error) : "", c.message) << c.name;
    }
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("basic/external_cycle/w/delete.do"))->json()),
              R"({"id":"c1","expectedRevision":3})");
    server.route(QStringLiteral("basic/external_cycle/w/delete.do"),
                 [](const RecordedRequest&) { return FakeReply::text(500, "x"); });
    EXPECT_TRUE(dispatchFailureAs<HttpException>(dispatchFailureOf(ExternalCycleDao::remove(cycle))));
}

TEST_F(ExternalCycleDaoTest, LoadsTasksAndTellsWhatASaveDid) {
    server.routeJson(QStringLiteral("biz/benches/r/load_task.ajax"),
                     dispatchJson(R"({"id":"t 1&2","planTime":"2026-03-02 08:00:00"})"));
    const auto task = awaitTask(ExternalTaskDao::load(QStringLiteral("t 1&2")));
    ASSERT_TRUE(task);
    EXPECT_EQ(server.lastRequest(QStringLiteral("biz/benches/r/load_task.ajax"))->rawQuery,
              QStringLiteral("taskId=t%201%262"));
    server.route(QStringLiteral("biz/benches/r/load_task.ajax"),
                 [](const RecordedRequest&) { return FakeReply::businessError(QStringLiteral("无")); });
    EXPECT_FALSE(awaitTask(ExternalTaskDao::load(QStringLiteral("t1"))));

    EXPECT_TRUE(ExternalTaskDao::savedTask(
        CommonMessage::fromJson(dispatchJson(R"({"success":true,"result":{"task":{"id":"t1"}}})"))));
    EXPECT_FALSE(ExternalTaskDao::savedTask(
        CommonMessage::fromJson(dispatchJson(R"({"success":false,"result":{"task":{"id":"t1"}}})"))));
    EXPECT_FALSE(ExternalTaskDao::savedTask(
        CommonMessage::fromJson(dispatchJson(R"({"success":true,"result":{"task":"t1"}})"))));

    struct Case {
        const char* result;
        std::optional<IsoDateTime> earlier;
        std::optional<IsoDateTime> planned;
        const char* feedback;
    };
    const std::vector<Case> cases = {
        {"NOT_REQUESTED", IsoDateTime(2026, 3, 2, 8), IsoDateTime(2026, 3, 2, 8), ""},
        {"UPDATED", std::nullopt, IsoDateTime(2026, 3, 2, 8), "；已更新常用周期"},
        {"INITIALIZED", IsoDateTime(2026, 3, 2, 8), IsoDateTime(2026, 3, 1, 8), "；已记录常用周期"},
        {"PRESERVED", IsoDateTime(2026, 3, 2, 8), IsoDateTime(2026, 3, 3, 9, 30),
         "；原预计 2026-03-02T08:00:00，现预计 2026-03-03T09:30:00；原常用周期已保留"},
        {"", IsoDateTime(2026, 3, 2, 8), IsoDateTime(2026, 3, 2, 8, 0, 1),
         "；原预计 2026-03-02T08:00:00，现预计 2026-03-02T08:00:01"},
    };
    for (const Case& c : cases) {
        TaskVo saved;
        if (*c.result)
            saved.commonCycleInitializationResult = QString::fromUtf8(c.result);
        saved.planTime = c.planned;
        EXPECT_EQ(ExternalTaskDao::timingFeedback(&saved, c.earlier).toStdString(), c.feedback) << c.result;
    }
    EXPECT_TRUE(ExternalTaskDao::timingFeedback(nullptr, IsoDateTime(2026, 1, 1)).isEmpty());
}
