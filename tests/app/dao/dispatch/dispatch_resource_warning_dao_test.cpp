#include "dispatch_test_support.h"

#include "dao/dispatch/dispatch_resource_warning_dao.h"
#include "dao/dispatch/dispatch_warning_invalidation.h"

#include <QSignalSpy>
#include <functional>

namespace {

class DispatchResourceWarningDaoTest : public HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        dao = std::make_unique<DispatchResourceWarningDao>(*dio,
                                                           [this](const QString& m) { reported.append(m); });
    }
    std::unique_ptr<DispatchResourceWarningDao> dao;
    QStringList reported;
    const QString path = QStringLiteral("qum/dispatch_commitment/r/warnings.ajax");
};

}  // namespace

TEST_F(DispatchResourceWarningDaoTest, RefusesBadIdListsBeforeSending) {
    QStringList hundredAndOne;
    for (int i = 0; i <= 100; ++i)
        hundredAndOne << QStringLiteral("t%1").arg(i);
    const std::vector<QStringList> cases = {{}, hundredAndOne, {"a", "a"}, {" "}, {"a", ""}};
    for (const QStringList& ids : cases) {
        const auto failure = dispatchFailureAs<ArgumentError>(dispatchFailureOf(dao->warnings(ids)));
        ASSERT_TRUE(failure) << ids.size();
        EXPECT_EQ(failure->message(), QStringLiteral("Expected 1–100 unique saved task IDs"));
    }
    EXPECT_EQ(server.requestCount(path), 0);
}

TEST_F(DispatchResourceWarningDaoTest, SendsAHundredIdsInOneRequestAndAcceptsACompleteAnswer) {
    QStringList ids;
    for (int i = 0; i < 100; ++i)
        ids << QStringLiteral("t%1").arg(i);
    server.route(
        path, [&](const RecordedRequest&) { return FakeReply::json(JsonValue(dispatchWarningAnswer(ids))); });
    const DispatchResourceWarningResultVo result = awaitTask(dao->warnings(ids));
    ASSERT_EQ(server.requestCount(path), 1);
    const JsonValue body = server.lastRequest(path)->json();
    EXPECT_EQ(body.toObject().keys(), QStringList{QStringLiteral("taskIds")});
    EXPECT_EQ(body["taskIds"].toArray().size(), 100);
    EXPECT_EQ(body["taskIds"][99].toString(), QStringLiteral("t99"));
    ASSERT_TRUE(result.tasks);
    EXPECT_EQ(result.tasks->size(), 100u);
    EXPECT_EQ(result.calendarChunkCount, 3);
    EXPECT_EQ((*result.tasks)[0].resources->at(0).issues->at(0).code, QStringLiteral("CALENDAR_PARTIAL"));
}

TEST_F(DispatchResourceWarningDaoTest, AcceptsOnlyCompleteAndConsistentAnswers) {
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b")};
    struct Case {
        const char* name;
        std::function<void(JsonObject&)> change;
        bool accepted;
    };
    const auto task = [](JsonObject& a, int i) -> JsonObject& {
        return a.find(u"tasks")->mutableArray()[i].mutableObject();
    };
    const auto resource = [&](JsonObject& a, int r) -> JsonObject& {
        return task(a, 0).find(u"resources")->mutableArray()[r].mutableObject();
    };
    const std::vector<Case> cases = {
        {"as sent", [](JsonObject&) {}, true},
        {"zone UTC+8", [](JsonObject& a) { a.insert(QStringLiteral("businessZone"), "UTC+8"); }, false},
        {"zone by name", [](JsonObject& a) { a.insert(QStringLiteral("businessZone"), "Asia/Shanghai"); },
         false},
        {"no read start", [](JsonObject& a) { a.remove(u"readStartedAt"); }, false},
        {"chunk count 0", [](JsonObject& a) { a.insert(QStringLiteral("calendarChunkCount"), 0); }, true},
        {"chunk count -1", [](JsonObject& a) { a.insert(QStringLiteral("calendarChunkCount"), -1); }, false},
        {"no source count", [](JsonObject& a) { a.remove(u"sourceDetailCount"); }, false},
        {"a task left out", [&](JsonObject& a) { a.find(u"tasks")->mutableArray().removeAt(1); }, false},
        {"a task twice", [&](JsonObject& a) { task(a, 1).insert(QStringLiteral("taskId"), "a"); }, false},
        {"a task not asked for", [&](JsonObject& a) { task(a, 1).insert(QStringLiteral("taskId"), "c"); },
         false},
        {"task issues missing", [&](JsonObject& a) { task(a, 0).remove(u"issues"); }, false},
        {"no active flag", [&](JsonObject& a) { task(a, 0).remove(u"active"); }, false},
        {"resource of kind TEAM",
         [&](JsonObject& a) { resource(a, 0).insert(QStringLiteral("kind"), "TEAM"); }, false},
        {"coverage none",
         [&](JsonObject& a) { resource(a, 1).insert(QStringLiteral("calendarCoverage"), "none"); }, false},
        {"issue with unknown certainty",
         [&](JsonObject& a) {
             resource(a, 0).find(u"issues")->mutableArray()[0].mutableObject().insert(
                 QStringLiteral("certainty"), "sure");
         },
         false},
        {"issue with an empty code",
         [&](JsonObject& a) {
             resource(a, 0).find(u"issues")->mutableArray()[0].mutableObject().insert(QStringLiteral("code"),
                                                                                      "");
         },
         false},
        {"issue with unknown time basis",
         [&](JsonObject& a) {
             resource(a, 0).find(u"issues")->mutableArray()[0].mutableObject().insert(
                 QStringLiteral("timeBasis"), "NOW");
         },
         false},
    };
    for (const Case& c : cases) {
        JsonObject answer = dispatchWarningAnswer(ids);
        c.change(answer);
        server.route(path, [answer](const RecordedRequest&) { return FakeReply::json(JsonValue(answer)); });
        const std::exception_ptr failure = dispatchFailureOf(dao->warnings(ids));
        if (c.accepted)
            EXPECT_FALSE(failure) << c.name;
        else
            EXPECT_TRUE(dispatchFailureAs<DispatchResourceWarningUnavailable>(failure)) << c.name;
    }
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(DispatchResourceWarningDaoTest, RefusalsAndUnusableRepliesAreUnavailable) {
    struct Case {
        const char* name;
        FakeReply reply;
        QStringList reported;
    };
    const std::vector<Case> cases = {
        {"refused without message",
         FakeReply::json(dispatchJson(R"({"success":false})")),
         {QStringLiteral("资源提示读取失败")}},
        {"refused with message",
         FakeReply::failure(QStringLiteral("无权读取")),
         {QStringLiteral("无权读取")}},
        {"status 299", FakeReply::businessError(QStringLiteral("忙")), {}},
        {"body a list", FakeReply::json(dispatchJson("[]")), {}},
    };
    for (const Case& c : cases) {
        reported.clear();
        server.route(path, [reply = c.reply](const RecordedRequest&) { return reply; });
        const std::exception_ptr failure = dispatchFailureOf(dao->warnings({QStringLiteral("a")}));
        EXPECT_TRUE(dispatchFailureAs<DispatchResourceWarningUnavailable>(failure)) << c.name;
        EXPECT_EQ(reported, c.reported) << c.name;
    }
    JsonObject wrongType = dispatchWarningAnswer({QStringLiteral("a")});
    wrongType.insert(QStringLiteral("calendarChunkCount"), "3");
    server.route(path, [wrongType](const RecordedRequest&) { return FakeReply::json(JsonValue(wrongType)); });
    EXPECT_TRUE(dispatchFailureAs<FormatException>(dispatchFailureOf(dao->warnings({QStringLiteral("a")}))));
}

TEST_F(DispatchResourceWarningDaoTest, ReadsCountsTruncatedAndPassesTheClientsFailuresThrough) {
    JsonObject answer = dispatchWarningAnswer({QStringLiteral("a")});
    answer.insert(QStringLiteral("calendarChunkCount"), JsonValue(2.7));
    server.route(path, [answer](const RecordedRequest&) { return FakeReply::json(JsonValue(answer)); });
    EXPECT_EQ(awaitTask(dao->warnings({QStringLiteral("a")})).calendarChunkCount, 2);

    server.route(path, [](const RecordedRequest&) { return FakeReply::text(500, "boom"); });
    EXPECT_TRUE(dispatchFailureAs<HttpException>(dispatchFailureOf(dao->warnings({QStringLiteral("a")}))));

    HttpCancelToken token;
    token.cancel(QStringLiteral("Page closed"));
    const auto cancelled =
        dispatchFailureAs<HttpException>(dispatchFailureOf(dao->warnings({QStringLiteral("a")}, token)));
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->kind(), HttpErrorKind::cancel);
}

TEST(DispatchWarningInvalidation, NamesTheWritesThatMakeWarningsStale) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"biz/benches/w/insert_task_confirm.do", true},
        {"biz/benches/schedule_w/re_schedule_task.do?x=1", true},
        {"basic/machine/w/update.do?id=3#top", true},
        {"basic/calendar/w/save.do", true},
        {"basic/employe/w/save.do", true},
        {"biz/machine-status/w_event/save_status_event.do", true},
        {"biz/benches/r/task_list.ajax", false},
        {"basic/machine/r/list.ajax", false},
        {"biz/machine-status/w/save_area_layout.do", false},
        {"qum/dispatch_commitment/r/prepare.ajax", false},
        {"basic/calendar/r/list.do", false},
        {"biz/benches/w/save.do.bak", false},
        {"basic/machine/w/update.ajax?next=x.do", false},
    };
    for (const auto& [path, relevant] : cases)
        EXPECT_EQ(DispatchWarningInvalidation::relevant(QString::fromUtf8(path)), relevant) << path;
}

TEST(DispatchWarningInvalidation, AnnouncesTheTenantInALaterTurnOnlyForSuccessfulWrites) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        std::optional<QString> tenant;
        bool announced;
    };
    const std::vector<Case> cases = {
        {"success", 200, R"({"success":true})", QStringLiteral("12"), true},
        {"no tenant header", 200, R"({"success":true})", std::nullopt, true},
        {"refused", 200, R"({"success":false})", QStringLiteral("12"), false},
        {"status 201", 201, R"({"success":true})", QStringLiteral("12"), false},
        {"success as text", 200, R"({"success":"true"})", QStringLiteral("12"), false},
        {"no success", 200, R"({})", QStringLiteral("12"), false},
        {"a list", 200, R"([{"success":true}])", QStringLiteral("12"), false},
    };
    for (const Case& c : cases) {
        DispatchWarningInvalidation step;
        QSignalSpy spy(&step, &DispatchWarningInvalidation::changes);
        HttpResponse response;
        response.statusCode = c.status;
        response.request.path = QStringLiteral("biz/benches/w/insert_task_confirm.do");
        if (c.tenant)
            response.request.headers.set(QStringLiteral("data-tenant"), *c.tenant);
        response.data = dispatchJson(c.body);
        const JsonValue before = response.data;
        step.onResponse(response);
        EXPECT_EQ(spy.count(), 0) << c.name;  // never inside the reply chain
        EXPECT_EQ(response.data, before) << c.name;
        processEventsFor(std::chrono::milliseconds(5));
        ASSERT_EQ(spy.count(), c.announced ? 1 : 0) << c.name;
        if (c.announced) {
            const QString tenant = spy.at(0).at(0).toString();
            EXPECT_EQ(tenant.isNull(), !c.tenant) << c.name;
            EXPECT_EQ(tenant, c.tenant.value_or(QString())) << c.name;
        }
    }
}

TEST_F(DispatchResourceWarningDaoTest, TheAppClientAnnouncesWritesThroughItsOwnStep) {
    dio->setTenantHeader(12);
    server.routeSuccess(QStringLiteral("biz/benches/w/insert_task_confirm.do"));
    server.routeSuccess(QStringLiteral("biz/benches/r/task_list.ajax"));
    QSignalSpy spy(&dio->dispatchWarnings(), &DispatchWarningInvalidation::changes);
    awaitTask(dio->post(QStringLiteral("biz/benches/r/task_list.ajax")));
    awaitTask(dio->post(QStringLiteral("biz/benches/w/insert_task_confirm.do")));
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; }));
    processEventsFor(std::chrono::milliseconds(5));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("12"));
}
