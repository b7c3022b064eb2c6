#include "dispatch_test_support.h"

#include "dao/dispatch/schedule_release_dao.h"

#include <functional>

namespace {

class ReleaseRequestRecorder : public HttpInterceptor {
public:
    void onRequest(HttpRequest& request) override { extras.append(request.extra); }
    QList<QVariantMap> extras;
};

ScheduleReleaseRequestVo releaseRequest(bool onTask) {
    ScheduleReleaseRequestVo request;
    request.requestKey = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    ScheduleReleaseSourceVo source;
    source.runId = QStringLiteral("run-1");
    source.shareKey = QStringLiteral("share-1");
    if (onTask)
        source.taskId = QStringLiteral("task-1");
    request.source = source;
    return request;
}

JsonValue releaseView(const char* requestKey) {
    JsonObject view = dispatchJson(R"({"associationId":"a1","task":{"id":"task-9","number":"3.50"},
        "plannedShare":{"key":"share-1","quantity":3},"stages":[]})")
                          .toObject();
    view.insert(QStringLiteral("requestKey"), QString::fromUtf8(requestKey));
    return JsonValue(std::move(view));
}

class ScheduleReleaseDaoTest : public HttpFixture {
protected:
    ScheduleReleaseDao makeDao(bool silent = false) {
        ScheduleReleaseDao::Options options;
        options.client = &dio->dio();
        options.onWriteDispatch = [this] { ++writeDispatches; };
        options.silentError = silent;
        return ScheduleReleaseDao(std::move(options));
    }
    int writeDispatches = 0;
    const QString releasePath = QStringLiteral("biz/benches/w/release_schedule.do");
    const QString phasePath = QStringLiteral("biz/benches/schedule_w/release_schedule_phases.do");
    const QString maintainPath = QStringLiteral("biz/benches/schedule_w/maintain_release_stage.do");
};

}  // namespace

TEST_F(ScheduleReleaseDaoTest, ReleasesAShareOrPhasesAndChecksTheEcho) {
    const ScheduleReleaseRequestVo share = releaseRequest(false);
    const ScheduleReleaseRequestVo phases = releaseRequest(true);
    EXPECT_EQ(ScheduleReleaseDao::savePath(share), releasePath);
    EXPECT_EQ(ScheduleReleaseDao::savePath(phases), phasePath);  // even with a share key

    const QByteArray key = share.requestKey->toUtf8();
    server.route(releasePath,
                 [&](const RecordedRequest&) { return FakeReply::success(releaseView(key.constData())); });
    ScheduleReleaseDao dao = makeDao();
    const ScheduleReleaseViewVo view = awaitTask(dao.save(share));
    EXPECT_EQ(view.task->id, QStringLiteral("task-9"));
    EXPECT_EQ(view.task->number, Decimal::parse(u"3.5"));
    EXPECT_EQ(writeDispatches, 1);
    EXPECT_EQ(
        dispatchText(server.lastRequest(releasePath)->json()),
        R"({"requestKey":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08","source":{"runId":"run-1","shareKey":"share-1"}})");

    struct Case {
        const char* name;
        JsonValue result;
    };
    JsonObject noTaskId = releaseView(key.constData()).toObject();
    noTaskId.insert(QStringLiteral("task"), JsonValue(JsonObject()));
    JsonObject noAssociation = releaseView(key.constData()).toObject();
    noAssociation.remove(u"associationId");
    const std::vector<Case> cases = {
        {"another request key", releaseView("other")},
        {"task without id", JsonValue(noTaskId)},
        {"no association", JsonValue(noAssociation)},
        {"no result", JsonValue()},
        {"a view of the wrong shape", dispatchJson(R"({"requestKey":5})")},
    };
    for (const Case& c : cases) {
        server.route(phasePath,
                     [result = c.result](const RecordedRequest&) { return FakeReply::success(result); });
        const auto failure = dispatchFailureAs<ScheduleReleaseFailure>(dispatchFailureOf(dao.save(phases)));
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->code(), QStringLiteral("java_protocol_error")) << c.name;
        EXPECT_FALSE(failure->notWritten()) << c.name;
        EXPECT_FALSE(failure->message()) << c.name;
    }
}

TEST_F(ScheduleReleaseDaoTest, SortsFailuresByWhetherTheWriteCertainlyStoredNothing) {
    const QString overlap = QStringLiteral(
        "该节点在本次准备后已有新增派工或承诺量增加「装配 "
        "A-1」，不能确认份额未重叠；请读取该工单并重新准备后下达");
    const QString releaseDefault = QStringLiteral(
        "MES 业务规则拒绝了本次下达，未提供可安全披露的具体原因；请重新读取下达上下文并核对当前业务条件。");
    const QString maintainDefault =
        QStringLiteral("MES 拒绝了本次阶段维护；请重读原阶段和工单，核对当前安排及执行事实。");
    struct Case {
        const char* name;
        bool maintenance;
        FakeReply reply;
        const char* code;
        bool notWritten;
        std::optional<QString> message;
    };
    const auto notWritten = [](FakeReply reply) {
        return reply.withHeader("X-MES-Write-Outcome", "not_written");
    };
    const std::vector<Case> cases = {
        {"known rejection", false, FakeReply::failure(QStringLiteral("请提供下达意图")),
         "business_rule_rejected", true, QStringLiteral("请提供下达意图")},
        {"last known rejection", false,
         FakeReply::failure(QStringLiteral("独立指派不能修改工单数量、单位或工序组")),
         "business_rule_rejected", true, QStringLiteral("独立指派不能修改工单数量、单位或工序组")},
        {"unlisted rejection", false, FakeReply::failure(QStringLiteral("SQL error at line 3")),
         "business_rule_rejected", true, releaseDefault},
        {"overlap rejection", false, FakeReply::failure(overlap), "business_rule_rejected", true,
         QStringLiteral("该节点在本次准备后已有新增派工或承诺量增加，不能确认份额未重叠；请读取当前工单并重新"
                        "准备后下达。")},
        {"overlap with a line break", false, FakeReply::failure(overlap + QStringLiteral("\n")),
         "business_rule_rejected", true, releaseDefault},
        {"maintenance rejection", true, FakeReply::failure(QStringLiteral("SQL error")),
         "business_rule_rejected", false, maintainDefault},
        {"maintenance known rejection", true, FakeReply::failure(QStringLiteral("阶段已变化，请重新读取")),
         "business_rule_rejected", false, QStringLiteral("阶段已变化，请重新读取")},
        {"maintenance rejection not written", true,
         notWritten(FakeReply::failure(QStringLiteral("SQL error"))), "business_rule_rejected", true,
         maintainDefault},
        {"299 not written", false, notWritten(FakeReply::businessError(QStringLiteral("请选择已派阶段"))),
         "business_rule_rejected", true, QStringLiteral("请选择已派阶段")},
        {"299 without header", false, FakeReply::businessError(QStringLiteral("请选择已派阶段")),
         "java_protocol_error", false, QStringLiteral("MES 服务返回了无效响应。")},
        {"session over", false, FakeReply::sessionOver(QStringLiteral("登录已过期"), 103),
         "mes_session_expired", true, QStringLiteral("登录会话已失效，请重新登录后继续。")},
        {"no right", false, FakeReply::noRight(), "mes_access_denied", true,
         QStringLiteral("当前登录账号不能使用该 MES 功能。")},
        {"forbidden", false, FakeReply::text(403, "no"), "mes_access_denied", true,
         QStringLiteral("当前登录账号不能使用该 MES 功能。")},
        {"invalid", false, FakeReply::text(409, "conflict"), "invalid_arguments", false,
         QStringLiteral("MES 请求参数无效，请修改条件后重试。")},
        {"invalid not written", false, notWritten(FakeReply::text(422, "bad")), "invalid_arguments", true,
         QStringLiteral("MES 请求参数无效，请修改条件后重试。")},
        {"server error", false, FakeReply::text(500, "boom"), "java_service_unavailable", false,
         QStringLiteral("MES 服务暂时不可用，请稍后重试。")},
        {"too many", false, notWritten(FakeReply::text(429, "slow down")), "java_service_unavailable", true,
         QStringLiteral("MES 服务暂时不可用，请稍后重试。")},
    };
    ScheduleReleaseDao dao = makeDao();
    for (const Case& c : cases) {
        server.route(c.maintenance ? maintainPath : releasePath,
                     [reply = c.reply](const RecordedRequest&) { return reply; });
        ScheduleReleaseStageUpdateVo update;
        update.id = QStringLiteral("stage-1");
        update.revision = 3;
        const std::exception_ptr error = c.maintenance ? dispatchFailureOf(dao.maintain(update))
                                                       : dispatchFailureOf(dao.save(releaseRequest(false)));
        const auto failure = dispatchFailureAs<ScheduleReleaseFailure>(error);
        ASSERT_TRUE(failure) << c.name;
        EXPECT_EQ(failure->code(), QString::fromUtf8(c.code)) << c.name;
        EXPECT_EQ(failure->notWritten(), c.notWritten) << c.name;
        EXPECT_EQ(failure->message(), c.message) << c.name;
    }
    EXPECT_EQ(writeDispatches, static_cast<int>(cases.size()));
}

TEST_F(ScheduleReleaseDaoTest, AWriteThatTimesOutIsInDoubtAfterItWasAnnounced) {
    HandlerGate gate;
    const auto release = qScopeGuard([&] { gate.release(); });
    server.route(releasePath, [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::success();
    });
    ScheduleReleaseDao dao = makeDao();
    const auto failure = dispatchFailureAs<ScheduleReleaseFailure>(
        dispatchTimedOutFailure(dao.save(releaseRequest(false)), server, clock, releasePath));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), QStringLiteral("java_service_unavailable"));
    EXPECT_FALSE(failure->notWritten());
    EXPECT_FALSE(failure->message());
    EXPECT_EQ(writeDispatches, 1);
}

TEST_F(ScheduleReleaseDaoTest, ReadsTakeTheirRecordFromTheWholeBody) {
    auto recorder = std::make_shared<ReleaseRequestRecorder>();
    dio->dio().addInterceptor(recorder);
    ScheduleReleaseDao dao = makeDao();
    const QString receiptPath = QStringLiteral("qum/solver/r/release_receipt.ajax");

    server.route(receiptPath,
                 [](const RecordedRequest&) { return FakeReply::text(200, "", "application/json"); });
    EXPECT_FALSE(awaitTask(dao.receipt(QStringLiteral("k1"))));
    server.routeJson(receiptPath, JsonValue());
    EXPECT_FALSE(awaitTask(dao.receipt(QStringLiteral("k1"))));
    server.routeJson(receiptPath, releaseView("k1"));
    EXPECT_EQ(awaitTask(dao.receipt(QStringLiteral("k1")))->associationId, QStringLiteral("a1"));
    const RecordedRequest receipt = *server.lastRequest(receiptPath);
    EXPECT_EQ(receipt.method, QStringLiteral("GET"));
    EXPECT_EQ(receipt.queryValue(QStringLiteral("requestKey")), QStringLiteral("k1"));
    EXPECT_TRUE(receipt.body.isEmpty());

    server.routeJson(QStringLiteral("qum/solver/r/release_summary.ajax"),
                     JsonValue(JsonArray{releaseView("k1"), releaseView("k2")}));
    EXPECT_EQ(awaitTask(dao.summary(QStringLiteral("run-1"))).size(), 2u);
    EXPECT_EQ(dispatchText(server.lastRequest(QStringLiteral("qum/solver/r/release_summary.ajax"))->json()),
              R"({"runId":"run-1"})");
    server.routeJson(QStringLiteral("qum/solver/r/release_summary.ajax"), dispatchJson("[1]"));
    EXPECT_TRUE(dispatchFailureAs<FormatException>(dispatchFailureOf(dao.summary(QStringLiteral("run-1")))));

    server.routeJson(QStringLiteral("biz/benches/r/release_stages.ajax"),
                     dispatchJson(R"({"dataList":[{"id":"s1"}],"total":1})"));
    EXPECT_EQ(
        awaitTask(dao.stages(JsonObject{{QStringLiteral("simple#taskId"), QStringLiteral("task-1")}})).total,
        1);
    server.route(QStringLiteral("biz/benches/r/release_stage.ajax"), [](const RecordedRequest&) {
        return FakeReply::businessError(QStringLiteral("阶段不存在或不可访问"));
    });
    const auto refused =
        dispatchFailureAs<ScheduleReleaseFailure>(dispatchFailureOf(dao.stage(QStringLiteral("s1"))));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->notWritten());  // reads never count as writes
    EXPECT_EQ(writeDispatches, 0);

    ASSERT_FALSE(recorder->extras.isEmpty());
    for (const QVariantMap& extra : recorder->extras) {
        EXPECT_EQ(extra.value(QStringLiteral("sensitiveLog")), QVariant(true));
        EXPECT_FALSE(extra.contains(QStringLiteral("silentError")));
    }
    recorder->extras.clear();
    ScheduleReleaseDao silent = makeDao(true);
    server.routeJson(QStringLiteral("qum/solver/r/release_context.ajax"), releaseView("k1"));
    ScheduleReleaseSourceVo source;
    source.runId = QStringLiteral("run-1");
    EXPECT_EQ(awaitTask(silent.context(source)).requestKey, QStringLiteral("k1"));
    ASSERT_EQ(recorder->extras.size(), 1);
    EXPECT_EQ(recorder->extras[0].value(QStringLiteral("sensitiveLog")), QVariant(true));
    EXPECT_EQ(recorder->extras[0].value(QStringLiteral("silentError")), QVariant(true));
}

TEST_F(ScheduleReleaseDaoTest, AStageUpdateSendsEndOnlyAsTrue) {
    server.routeSuccess(maintainPath, dispatchJson(R"({"id":"stage-1","revision":4,"lifecycle":"ENDED"})"));
    ScheduleReleaseDao dao = makeDao();
    ScheduleReleaseStageUpdateVo update;
    update.id = QStringLiteral("stage-1");
    update.memo = QStringLiteral("设备改派");
    update.revision = 3;
    update.end = false;
    EXPECT_EQ(awaitTask(dao.maintain(update)).revision, 4);
    EXPECT_EQ(dispatchText(server.lastRequest(maintainPath)->json()),
              R"({"id":"stage-1","memo":"设备改派","revision":3})");
    update.end = true;
    awaitTask(dao.maintain(update));
    EXPECT_EQ(dispatchText(server.lastRequest(maintainPath)->json()),
              R"({"id":"stage-1","memo":"设备改派","revision":3,"end":true})");
}
