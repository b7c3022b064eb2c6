#include "app/dao/http_test_fixture.h"
#include "dao/rebuild_http.h"
#include "dao/tenant_test_data_dao.h"
#include "utils/errors.h"
#include "utils/json_reader.h"

#include <QTcpServer>
#include <gtest/gtest.h>
#include <functional>

namespace {

struct HttpOutcome {
    std::optional<JsonValue> result;
    std::optional<RebuildWriteState> state;
    std::optional<QString> message;
    QString text;
};

HttpOutcome httpTestRun(RebuildHttp& http, const QString& route, RebuildHttp::Options options) {
    HttpOutcome out;
    try {
        out.result = awaitTask(http.request(route, std::move(options)));
    } catch (const RebuildHttpFailure& failure) {
        out.state = failure.writeState();
        out.message = failure.message();
        out.text = failure.toString();
    }
    return out;
}

JsonObject httpTestReceipt() {
    return JsonReader::parse(QStringLiteral(
                                 R"({"protocolVersion":1,"targetTenantId":"T-9","mode":"ALL",)"
                                 R"("inventoryVersion":"tenant-test-data-v1-release-20261111",)"
                                 R"("automaticReplayAllowed":false,"complete":true,"outcome":"COMPLETED","extra":7,)"
                                 R"("stages":{"database":"COMMITTED","databaseCache":"COMPLETED","cache":"COMPLETED"}})"))
        .toObject();
}

class RebuildHttpTest : public HttpFixture {
protected:
    RebuildHttp::Options writeOptions() {
        RebuildHttp::Options options;
        options.write = true;
        options.body = JsonObject{{QStringLiteral("name"), QStringLiteral("件")}};
        return options;
    }
};

}  // namespace

TEST_F(RebuildHttpTest, ReplyStatusesBecomeWriteStatesAndMessages) {
    struct Case {
        const char* name;
        FakeReply reply;
        bool write;
        std::optional<RebuildWriteState> state;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {"refused write, no header", FakeReply::envelope(false), true, RebuildWriteState::unknown,
         QStringLiteral("服务端拒绝执行此操作")},
        {"refused read", FakeReply::envelope(false), false, RebuildWriteState::failed,
         QStringLiteral("服务端拒绝执行此操作")},
        {"refused write marked not written",
         FakeReply::envelope(false, {}, QStringLiteral("编码重复")).withHeader("X-MES-Write-Outcome", "not_written"),
         true, RebuildWriteState::failed, QStringLiteral("编码重复")},
        {"298 with 103", FakeReply::envelope(false, {}, QStringLiteral("登录已过期"), 103, 298), true,
         RebuildWriteState::failed, QStringLiteral("登录已过期")},
        {"298 with 104", FakeReply::envelope(false, {}, QString(), 104, 298), true, RebuildWriteState::unknown,
         QStringLiteral("服务器响应异常（298）")},
        {"297 without message", FakeReply::json(JsonObject{{QStringLiteral("success"), false}}, 297), true,
         RebuildWriteState::failed, QStringLiteral("当前账号无权执行此操作")},
        {"299 without message", FakeReply::json(JsonObject{{QStringLiteral("success"), false}}, 299), false,
         RebuildWriteState::failed, QStringLiteral("服务器响应异常（299）")},
        {"500 with message", FakeReply::envelope(false, {}, QStringLiteral("数据库忙"), std::nullopt, 500), true,
         RebuildWriteState::unknown, QStringLiteral("数据库忙")},
        {"500 marked not written",
         FakeReply::text(500, "oops").withHeader("X-MES-Write-Outcome", "not_written"), true,
         RebuildWriteState::failed, QStringLiteral("请求未取得有效响应（badResponse），请检查网络或服务端状态")},
    };
    for (const Case& c : cases) {
        const FakeReply reply = c.reply;
        server.route(QStringLiteral("test/write.ajax"), [reply](const RecordedRequest&) { return reply; });
        RebuildHttp http(dio->dio(), 42);
        RebuildHttp::Options options = writeOptions();
        options.write = c.write;
        const HttpOutcome outcome = httpTestRun(http, QStringLiteral("test/write.ajax"), std::move(options));
        EXPECT_FALSE(outcome.result.has_value()) << c.name;
        EXPECT_EQ(outcome.state, c.state) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(http.lastWriteRequest().has_value(), c.write) << c.name;
    }
}

TEST_F(RebuildHttpTest, UnwrapsTheEnvelopeAndPassesOtherBodiesThrough) {
    struct Case {
        const char* name;
        JsonValue body;
        JsonValue expected;
    };
    const Case cases[] = {
        {"envelope", JsonObject{{QStringLiteral("success"), true}, {QStringLiteral("result"), 5}}, JsonValue(5)},
        {"list", JsonArray{1, 2}, JsonArray{1, 2}},
        {"map without success", JsonObject{{QStringLiteral("id"), QStringLiteral("x")}},
         JsonObject{{QStringLiteral("id"), QStringLiteral("x")}}},
    };
    for (const Case& c : cases) {
        const JsonValue body = c.body;
        server.route(QStringLiteral("test/read.ajax"), [body](const RecordedRequest&) { return FakeReply::json(body); });
        RebuildHttp http(dio->dio(), 42);
        const HttpOutcome outcome = httpTestRun(http, QStringLiteral("test/read.ajax"), {});
        EXPECT_EQ(outcome.result, std::optional<JsonValue>(c.expected)) << c.name;
    }
}

TEST_F(RebuildHttpTest, SendsTheTenantHeaderMethodAndRepeatedQueryAndRecordsWrites) {
    server.routeSuccess(QStringLiteral("test/item.ajax"), JsonValue(1));
    RebuildHttp http(dio->dio(), 42);
    RebuildHttp::Options read;
    read.query = JsonObject{{QStringLiteral("ids"), JsonArray{QStringLiteral("a"), QStringLiteral("b")}}};
    awaitTask(http.request(QStringLiteral("test/item.ajax"), read));
    auto sent = server.lastRequest(QStringLiteral("test/item.ajax"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, QStringLiteral("GET"));
    EXPECT_EQ(sent->header("data-tenant"), QByteArray("42"));
    EXPECT_EQ(sent->rawQuery, QStringLiteral("ids=a&ids=b"));
    EXPECT_FALSE(http.lastWriteRequest());

    RebuildHttp::Options unselectedPost;
    unselectedPost.post = true;
    unselectedPost.unselected = true;
    unselectedPost.body = JsonObject{{QStringLiteral("page"), 1}};
    awaitTask(http.request(QStringLiteral("test/item.ajax"), unselectedPost));
    sent = server.lastRequest(QStringLiteral("test/item.ajax"));
    EXPECT_EQ(sent->method, QStringLiteral("POST"));
    // Sent empty: the client's default tenant header does not go out.
    EXPECT_EQ(sent->header("data-tenant"), QByteArray());
    EXPECT_FALSE(http.lastWriteRequest());

    RebuildHttp::Options write = writeOptions();
    write.query = JsonObject{{QStringLiteral("flag"), true}};
    awaitTask(http.request(QStringLiteral("test/item.ajax"), write));
    EXPECT_EQ(server.lastRequest(QStringLiteral("test/item.ajax"))->method, QStringLiteral("POST"));
    ASSERT_TRUE(http.lastWriteRequest());
    EXPECT_EQ(JsonValue(*http.lastWriteRequest()),
              JsonReader::parse(QStringLiteral(
                  R"({"route":"test/item.ajax","tenantId":42,"body":{"name":"件"},"query":{"flag":true}})")));
}

TEST_F(RebuildHttpTest, AWriteWithoutAnyReplyIsUnknownAndStaysRecorded) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString deadBase = QStringLiteral("http://127.0.0.1:%1/kyv-qum-webapi/").arg(closed.serverPort());
    closed.close();
    std::unique_ptr<AppDio> deadDio = makeDio(deadBase);
    RebuildHttp http(deadDio->dio(), 42);
    const HttpOutcome write = httpTestRun(http, QStringLiteral("test/write.ajax"), writeOptions());
    EXPECT_EQ(write.state, RebuildWriteState::unknown);
    EXPECT_EQ(write.message, QStringLiteral("请求未取得有效响应（connectionError），请检查网络或服务端状态"));
    EXPECT_EQ(write.text, QStringLiteral("rebuild_http_unknown:test/write.ajax"));
    ASSERT_TRUE(http.lastWriteRequest());
    EXPECT_EQ(http.lastWriteRequest()->value(u"route"), JsonValue(QStringLiteral("test/write.ajax")));
    const HttpOutcome read = httpTestRun(http, QStringLiteral("test/read.ajax"), {});
    EXPECT_EQ(read.state, RebuildWriteState::failed);
}

TEST_F(RebuildHttpTest, TenantIdMustBePositive) {
    for (qint64 id : {qint64(0), qint64(-3)}) {
        try {
            RebuildHttp http(dio->dio(), id);
            ADD_FAILURE() << "tenant id " << id << " accepted";
        } catch (const ArgumentError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("tenantId"))) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QString::number(id)));
        }
    }
}

TEST_F(RebuildHttpTest, ClearSendsTheProtocolAndReadsItsReceiptStrictly) {
    struct Case {
        const char* name;
        std::function<void(JsonObject&)> mutate;
        bool readable;
    };
    const Case cases[] = {
        {"sound", [](JsonObject&) {}, true},
        {"replay allowed", [](JsonObject& r) { r.insert(QStringLiteral("automaticReplayAllowed"), true); }, false},
        {"no complete", [](JsonObject& r) { r.remove(u"complete"); }, false},
        {"other target", [](JsonObject& r) { r.insert(QStringLiteral("targetTenantId"), QStringLiteral("T-1")); }, false},
        {"other inventory", [](JsonObject& r) { r.insert(QStringLiteral("inventoryVersion"), QStringLiteral("v2")); },
         false},
        {"odd outcome", [](JsonObject& r) { r.insert(QStringLiteral("outcome"), QStringLiteral("DONE")); }, false},
        {"odd stage",
         [](JsonObject& r) {
             r.find(u"stages")->mutableObject().insert(QStringLiteral("database"), QStringLiteral("OK"));
         },
         false},
    };
    for (const Case& c : cases) {
        JsonObject receipt = httpTestReceipt();
        c.mutate(receipt);
        server.routeSuccess(RebuildHttp::clearRoute(), receipt);
        RebuildHttp http(dio->dio(), 42);
        try {
            const TenantTestDataClearResult result =
                awaitTask(http.clear(QStringLiteral("T-9"), {QStringLiteral("a_w"), QStringLiteral("b_w")},
                                     TenantTestDataClearMode::all));
            EXPECT_TRUE(c.readable) << c.name;
            EXPECT_TRUE(result.successful()) << c.name;
            EXPECT_EQ(result.reply.value(u"extra"), JsonValue(7));
        } catch (const RebuildHttpFailure& failure) {
            EXPECT_FALSE(c.readable) << c.name;
            EXPECT_EQ(failure.writeState(), RebuildWriteState::unknown) << c.name;
            EXPECT_EQ(failure.route(), RebuildHttp::clearRoute()) << c.name;
            EXPECT_FALSE(failure.message()) << c.name;
        }
    }
    const auto sent = server.lastRequest(RebuildHttp::clearRoute());
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->method, QStringLiteral("POST"));
    EXPECT_EQ(sent->header("data-tenant"), QByteArray("42"));
    EXPECT_EQ(sent->rawQuery, QStringLiteral("targetTenantId=T-9&protocolVersion=1&mode=ALL&inventoryVersion="
                                             "tenant-test-data-v1-release-20261111&requiredResources=a_w&"
                                             "requiredResources=b_w"));
}

TEST(TenantTestDataClearResultTest, SuccessNeedsEveryRequiredScopeCommittedAndCached) {
    struct Case {
        const char* name;
        const char* stages;
        const char* outcome;
        bool complete;
        bool successful;
    };
    const Case cases[] = {
        {"database", R"({"database":"COMMITTED","databaseCache":"COMPLETED","cache":"COMPLETED"})", "COMPLETED", true,
         true},
        {"extra rolled back stage",
         R"({"database":"COMMITTED","databaseCache":"COMPLETED","cache":"COMPLETED","postCommit":"ROLLED_BACK"})",
         "COMPLETED", true, false},
        {"not complete", R"({"database":"COMMITTED","databaseCache":"COMPLETED","cache":"COMPLETED"})", "COMPLETED",
         false, false},
        {"partial", R"({"database":"COMMITTED","databaseCache":"COMPLETED","cache":"COMPLETED"})", "PARTIAL", true,
         false},
        {"database completed not committed",
         R"({"database":"COMPLETED","databaseCache":"COMPLETED","cache":"COMPLETED"})", "COMPLETED", true, false},
        {"tenant and master",
         R"({"tenant":"COMMITTED","tenantCache":"COMPLETED","master":"COMMITTED","masterCache":"COMPLETED","cache":"COMPLETED"})",
         "COMPLETED", true, true},
        {"master cache missing",
         R"({"tenant":"COMMITTED","tenantCache":"COMPLETED","master":"COMMITTED","cache":"COMPLETED"})", "COMPLETED",
         true, false},
        {"no cache stage", R"({"database":"COMMITTED","databaseCache":"COMPLETED"})", "COMPLETED", true, false},
    };
    for (const Case& c : cases) {
        TenantTestDataClearResult result;
        result.stages = JsonReader::parse(QString::fromUtf8(c.stages)).toObject();
        result.outcome = QString::fromUtf8(c.outcome);
        result.complete = c.complete;
        EXPECT_EQ(result.successful(), c.successful) << c.name;
    }
}

TEST_F(RebuildHttpTest, ChooseTargetNeedsTheBoundTenantAsANumber) {
    server.routeSuccess(RebuildHttp::updateTenantListRoute(), JsonObject{});
    RebuildHttp http(dio->dio(), 42);
    server.routeSuccess(QStringLiteral("application/g/choose_tenant.ajax"),
                        JsonObject{{QStringLiteral("tenantId"), QStringLiteral("42")}});
    try {
        awaitTask(http.chooseTarget());
        FAIL() << "a text tenant id matched";
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("selected_target_mismatch"));
    }
    server.routeSuccess(QStringLiteral("application/g/choose_tenant.ajax"), JsonObject{{QStringLiteral("tenantId"), 42}});
    EXPECT_EQ(awaitTask(http.chooseTarget()).value(u"tenantId"), JsonValue(42));
    const auto choose = server.lastRequest(QStringLiteral("application/g/choose_tenant.ajax"));
    EXPECT_EQ(choose->queryValue(QStringLiteral("tenantId")), QStringLiteral("42"));
    EXPECT_EQ(choose->header("data-tenant"), QByteArray());
    EXPECT_EQ(server.requestCount(RebuildHttp::updateTenantListRoute()), 2);
}

TEST_F(RebuildHttpTest, DaoOptionsReadTargetThenOptions) {
    const QString targetRoute = QStringLiteral("application/g/tenant_test_data/target.ajax");
    const QString optionsRoute = QStringLiteral("application/g/tenant_test_data/options.ajax");
    const JsonObject options = JsonReader::parse(QStringLiteral(
        R"({"targetTenantId":"T-9","protocolVersion":1.0,"eligible":true,"allowBusinessClear":true,)"
        R"("allowAllClear":false,"allowRebuild":null,"disabledReason":null,"capabilities":["target-admission-v1"]})"))
        .toObject();
    TenantTestDataDao dao(dio->dio());

    server.routeSuccess(targetRoute, JsonValue());
    EXPECT_FALSE(awaitTask(dao.options(42)));
    EXPECT_EQ(server.requestCount(optionsRoute), 0);

    server.routeSuccess(targetRoute, QStringLiteral("T-9"));
    server.routeSuccess(optionsRoute, options);
    const auto read = awaitTask(dao.options(42));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->protocolVersion, 1);
    EXPECT_EQ(read->allowAllClear, false);
    EXPECT_FALSE(read->allowRebuild);
    EXPECT_TRUE(read->supportsAdmission());
    EXPECT_EQ(server.lastRequest(targetRoute)->queryValue(QStringLiteral("tenantId")), QStringLiteral("42"));
    EXPECT_EQ(server.lastRequest(optionsRoute)->queryValue(QStringLiteral("targetTenantId")), QStringLiteral("T-9"));
    EXPECT_EQ(server.lastRequest(optionsRoute)->header("data-tenant"), QByteArray());
    EXPECT_EQ(read->toJson(), JsonReader::parse(QStringLiteral(
                                  R"({"targetTenantId":"T-9","protocolVersion":1,"eligible":true,)"
                                  R"("allowBusinessClear":true,"allowAllClear":false,"allowRebuild":null,)"
                                  R"("disabledReason":null,"capabilities":["target-admission-v1"]})")));

    struct Case {
        const char* name;
        FakeReply target;
        FakeReply optionsReply;
        QString failure;
    };
    JsonObject protocol2 = options;
    protocol2.insert(QStringLiteral("protocolVersion"), 2);
    JsonObject otherTarget = options;
    otherTarget.insert(QStringLiteral("targetTenantId"), QStringLiteral("T-1"));
    const QString incompatible =
        QStringLiteral("服务端测试数据协议不兼容或目标企业身份不一致，请更新服务端并刷新企业列表");
    const Case cases[] = {
        {"target refused", FakeReply::envelope(false), FakeReply::success(options),
         QStringLiteral("服务端未开放目标企业清理")},
        {"target refused with message", FakeReply::envelope(false, {}, QStringLiteral("不在白名单")),
         FakeReply::success(options), QStringLiteral("不在白名单")},
        {"target empty", FakeReply::success(QStringLiteral("")), FakeReply::success(options),
         QStringLiteral("服务端返回的目标企业身份无效，请更新服务端并刷新企业列表")},
        {"options refused", FakeReply::success(QStringLiteral("T-9")), FakeReply::envelope(false),
         QStringLiteral("服务端未返回目标企业清理资格")},
        {"protocol 2", FakeReply::success(QStringLiteral("T-9")), FakeReply::success(protocol2), incompatible},
        {"other target", FakeReply::success(QStringLiteral("T-9")), FakeReply::success(otherTarget), incompatible},
    };
    for (const Case& c : cases) {
        const FakeReply target = c.target;
        const FakeReply optionsReply = c.optionsReply;
        server.route(targetRoute, [target](const RecordedRequest&) { return target; });
        server.route(optionsRoute, [optionsReply](const RecordedRequest&) { return optionsReply; });
        QString failure;
        try {
            awaitTask(dao.options(42));
        } catch (const RebuildHttpFailure& error) {
            EXPECT_EQ(error.writeState(), RebuildWriteState::failed) << c.name;
            failure = error.message().value_or(QString());
        } catch (const FormatException& error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, c.failure) << c.name;
    }
}
