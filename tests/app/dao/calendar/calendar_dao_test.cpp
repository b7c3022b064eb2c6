#include "app/dao/dispatch/dispatch_test_support.h"

#include "dao/calendar/calendar_dao.h"
#include "dao/dispatch/dispatch_warning_invalidation.h"

#include <functional>

namespace {

CalendarResourceVo calendarDaoResource(const QString& kind, const QString& id) {
    CalendarResourceVo resource;
    resource.kind = kind;
    resource.id = id;
    return resource;
}

enum class CalendarOutcome { stored, rejected, unknown, typeFailure, transport };

CalendarOutcome calendarOutcomeOf(const std::exception_ptr& error) {
    if (!error)
        return CalendarOutcome::stored;
    if (dispatchFailureAs<CalendarRejected>(error))
        return CalendarOutcome::rejected;
    if (dispatchFailureAs<CalendarOutcomeUnknown>(error))
        return CalendarOutcome::unknown;
    if (dispatchFailureAs<FormatException>(error))
        return CalendarOutcome::typeFailure;
    if (dispatchFailureAs<HttpException>(error))
        return CalendarOutcome::transport;
    ADD_FAILURE() << "unexpected failure";
    return CalendarOutcome::transport;
}

class CalendarDaoTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        dao = std::make_unique<CalendarDao>(*dio, [this](const QString& m) { toasts.append(m); });
    }
    std::unique_ptr<CalendarDao> dao;
    QStringList toasts;
};

}  // namespace

TEST_F(CalendarDaoTest, AWriteEndsStoredRefusedOrInDoubt) {
    const JsonValue stored = dispatchJson(R"({"id":"c1","name":"两班","revision":4,"rules":[]})");
    struct Case {
        const char* name;
        FakeReply reply;
        CalendarOutcome outcome;
        QStringList toasts;
    };
    const std::vector<Case> cases = {
        {"stored", FakeReply::success(stored), CalendarOutcome::stored, {}},
        {"success without result", FakeReply::success(), CalendarOutcome::unknown, {}},
        {"result that is text",
         FakeReply::success(JsonValue(QStringLiteral("ok"))),
         CalendarOutcome::unknown,
         {}},
        {"refused with message",
         FakeReply::failure(QStringLiteral("版本已变化")),
         CalendarOutcome::rejected,
         {QStringLiteral("版本已变化")}},
        {"refused without message",
         FakeReply::json(dispatchJson(R"({"success":false})")),
         CalendarOutcome::rejected,
         {QStringLiteral("操作失败")}},
        {"status 299", FakeReply::businessError(QStringLiteral("忙")), CalendarOutcome::rejected, {}},
        {"status 298", FakeReply::sessionOver(), CalendarOutcome::rejected, {}},
        {"status 297", FakeReply::noRight(), CalendarOutcome::rejected, {}},
        {"status 400", FakeReply::text(400, "bad"), CalendarOutcome::rejected, {}},
        {"status 401", FakeReply::text(401, "who"), CalendarOutcome::rejected, {}},
        {"status 403", FakeReply::text(403, "no"), CalendarOutcome::rejected, {}},
        {"status 404", FakeReply::text(404, "gone"), CalendarOutcome::unknown, {}},
        {"status 500", FakeReply::text(500, "boom"), CalendarOutcome::unknown, {}},
        {"success not a boolean",
         FakeReply::json(dispatchJson(R"({"success":"true","result":{}})")),
         CalendarOutcome::typeFailure,
         {}},
        {"body a list", FakeReply::json(dispatchJson("[]")), CalendarOutcome::typeFailure, {}},
    };
    for (const Case& c : cases) {
        toasts.clear();
        server.route(QStringLiteral("basic/calendar/w/save.do"),
                     [reply = c.reply](const RecordedRequest&) { return reply; });
        CalendarVo calendar;
        calendar.name = QStringLiteral("两班");
        calendar.requestKey = QStringLiteral("4f1e0c5a-7d8b-4c2a-9e3f-1a2b3c4d5e6f");
        calendar.expectedRevision = 3;
        std::optional<CalendarVo> result;
        const std::exception_ptr error = dispatchFailureOf(
            [](CalendarDao* dao, CalendarVo c, std::optional<CalendarVo>* out) -> QCoro::Task<> {
                *out = co_await dao->save(std::move(c));
            }(dao.get(), calendar, &result));
        EXPECT_EQ(calendarOutcomeOf(error), c.outcome) << c.name;
        EXPECT_EQ(toasts, c.toasts) << c.name;
        if (c.outcome == CalendarOutcome::stored) {
            ASSERT_TRUE(result) << c.name;
            EXPECT_EQ(result->revision, 4);
        }
    }
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("basic/calendar/w/save.do"))->json()),
              R"({"name":"两班","requestKey":"4f1e0c5a-7d8b-4c2a-9e3f-1a2b3c4d5e6f","expectedRevision":3})");
}

TEST_F(CalendarDaoTest, AWriteThatTimesOutIsInDoubtAndAStoredOneAnnouncesTheChange) {
    HandlerGate gate;
    const auto release = qScopeGuard([&] { gate.release(); });
    server.route(QStringLiteral("basic/calendar/w/exception.do"), [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::success(dispatchJson("{}"));
    });
    const std::exception_ptr error =
        dispatchTimedOutFailure(dao->saveException(CalendarExceptionVo()), server, clock,
                                QStringLiteral("basic/calendar/w/exception.do"));
    EXPECT_EQ(calendarOutcomeOf(error), CalendarOutcome::unknown);
    gate.release();

    dio->setTenantHeader(7);
    int announced = 0;
    QObject::connect(&dio->dispatchWarnings(), &DispatchWarningInvalidation::changes, [&] { ++announced; });
    server.route(QStringLiteral("basic/calendar/w/bind.do"), [](const RecordedRequest&) {
        return FakeReply::success(
            dispatchJson(R"({"scope":"MACHINE","targetId":"m","revision":1,"segments":[]})"));
    });
    CalendarBindingVo binding;
    binding.scope = QStringLiteral("MACHINE");
    binding.targetId = QStringLiteral("m");
    binding.expectedRevision = 0;
    const CalendarBindingVo bound = awaitTask(dao->bind(binding));
    EXPECT_EQ(bound.revision, 1);
    EXPECT_TRUE(waitUntil([&] { return announced == 1; }));
}

TEST_F(CalendarDaoTest, ReadsRefuseWhatTheServerRefusesAndPassTransportFailures) {
    struct Case {
        const char* name;
        FakeReply reply;
        CalendarOutcome outcome;
        QStringList toasts;
    };
    const std::vector<Case> cases = {
        {"the template",
         FakeReply::json(dispatchJson(R"({"id":"c1","versionRevision":2})")),
         CalendarOutcome::stored,
         {}},
        {"refused",
         FakeReply::failure(QStringLiteral("无权查看")),
         CalendarOutcome::rejected,
         {QStringLiteral("无权查看")}},
        {"status 298", FakeReply::sessionOver(), CalendarOutcome::rejected, {}},
        {"status 500", FakeReply::text(500, "boom"), CalendarOutcome::transport, {}},
        {"status 400", FakeReply::text(400, "bad"), CalendarOutcome::transport, {}},
        {"a list", FakeReply::json(dispatchJson("[1]")), CalendarOutcome::typeFailure, {}},
    };
    for (const Case& c : cases) {
        toasts.clear();
        server.route(QStringLiteral("basic/calendar/r/load.ajax"),
                     [reply = c.reply](const RecordedRequest&) { return reply; });
        const std::exception_ptr error = dispatchFailureOf(dao->load(QStringLiteral("c1"), 2));
        EXPECT_EQ(calendarOutcomeOf(error), c.outcome) << c.name;
        EXPECT_EQ(toasts, c.toasts) << c.name;
    }
    const RecordedRequest load = *server.lastRequest(QStringLiteral("basic/calendar/r/load.ajax"));
    EXPECT_EQ(load.method, QStringLiteral("GET"));
    EXPECT_EQ(load.queryValue(QStringLiteral("id")), QStringLiteral("c1"));
    EXPECT_EQ(load.queryValue(QStringLiteral("revision")), QStringLiteral("2"));
    EXPECT_TRUE(load.queryValue(QStringLiteral("version")).isNull());
}

TEST_F(CalendarDaoTest, LooksRecordsUpByRequestKeyAndById) {
    struct Case {
        const char* name;
        const char* reply;
        CalendarOutcome outcome;
        bool found;
    };
    const std::vector<Case> cases = {
        {"not found", R"({"status":"not_found"})", CalendarOutcome::stored, false},
        {"found", R"({"status":"found","value":{"id":"c9","requestKey":"k"}})", CalendarOutcome::stored,
         true},
        {"found without value", R"({"status":"found"})", CalendarOutcome::typeFailure, false},
    };
    for (const Case& c : cases) {
        server.routeJson(QStringLiteral("basic/calendar/r/load_by_request.ajax"), dispatchJson(c.reply));
        std::optional<CalendarVo> found;
        const std::exception_ptr error =
            dispatchFailureOf([](CalendarDao* dao, std::optional<CalendarVo>* out) -> QCoro::Task<> {
                *out = co_await dao->templateByRequest(QStringLiteral("k"));
            }(dao.get(), &found));
        EXPECT_EQ(calendarOutcomeOf(error), c.outcome) << c.name;
        EXPECT_EQ(found.has_value(), c.found) << c.name;
    }
    EXPECT_EQ(server.lastRequest(QStringLiteral("basic/calendar/r/load_by_request.ajax"))
                  ->queryValue(QStringLiteral("requestKey")),
              QStringLiteral("k"));

    server.routeJson(QStringLiteral("basic/calendar/r/exceptions.ajax"),
                     dispatchJson(R"({"dataList":[],"total":0})"));
    EXPECT_FALSE(awaitTask(dao->exceptionById(QStringLiteral("x1"))));
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("basic/calendar/r/exceptions.ajax"))->json()),
              R"({"simple#id":"x1","begin":0,"pageSize":1})");
    server.routeJson(QStringLiteral("basic/calendar/r/exceptions.ajax"),
                     dispatchJson(R"({"dataList":[{"id":"x1","kind":"HOLIDAY"}],"total":1})"));
    EXPECT_EQ(awaitTask(dao->exceptionById(QStringLiteral("x1")))->kind, QStringLiteral("HOLIDAY"));
}

TEST_F(CalendarDaoTest, SendsTheArgumentsAsTheServerExpectsThem) {
    server.routeSuccess(QStringLiteral("basic/calendar/w/set_enabled.do"),
                        dispatchJson(R"({"id":"c1","sts":"N","revision":6})"));
    CalendarVo calendar;
    calendar.id = QStringLiteral("c1");
    calendar.revision = 5;
    calendar.expectedRevision = 2;
    EXPECT_EQ(awaitTask(dao->setEnabled(calendar, false)).sts, QStringLiteral("N"));
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("basic/calendar/w/set_enabled.do"))->json()),
              R"({"id":"c1","expectedRevision":5,"enabled":false})");

    server.routeJson(QStringLiteral("basic/calendar/r/bindings.ajax"),
                     dispatchJson(R"({"scope":"EMPLOYEE_DEFAULT","revision":0})"));
    EXPECT_EQ(awaitTask(dao->binding(QStringLiteral("EMPLOYEE_DEFAULT"), std::nullopt)).revision, 0);
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("basic/calendar/r/bindings.ajax"))->json()),
              R"({"scope":"EMPLOYEE_DEFAULT","targetId":null})");

    server.routeJson(
        QStringLiteral("basic/calendar/r/availability.ajax"),
        dispatchJson(
            R"({"businessZone":"UTC+08:00","conditionsClear":true,"resources":[{"resource":{"kind":"MACHINE","id":"m"},"intervals":[{"state":"AVAILABLE","seconds":3600}]}]})"));
    CalendarQueryVo query;
    query.start = QStringLiteral("2024-05-01 00:00:00");
    query.end = QStringLiteral("2024-05-02 00:00:00");
    query.resources =
        std::vector<CalendarResourceVo>{calendarDaoResource(QStringLiteral("MACHINE"), QStringLiteral("m"))};
    const CalendarAvailabilityVo availability = awaitTask(dao->availability(query));
    EXPECT_EQ(availability.resources->at(0).intervals->at(0).seconds, 3600);
    EXPECT_EQ(
        dispatchText(server.lastRequest(QStringLiteral("basic/calendar/r/availability.ajax"))->json()),
        R"({"start":"2024-05-01 00:00:00","end":"2024-05-02 00:00:00","resources":[{"kind":"MACHINE","id":"m"}]})");

    server.routeJson(QStringLiteral("basic/calendar/r/list.ajax"),
                     dispatchJson(R"({"dataList":[{"id":"c1"}],"total":1})"));
    EXPECT_EQ(awaitTask(dao->templates(JsonObject{{QStringLiteral("begin"), 0}})).total, 1);
}
