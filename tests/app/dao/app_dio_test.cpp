#include "dao/app_dio.h"
#include "ai_harness/core/host_execution_origin.h"
#include "dao/http_byte_stream.h"
#include "dao/interceptors/cookie_manager.h"
#include "dao/interceptors/logging_interceptor.h"
#include "dao/interceptors/mes_execution_origin_interceptor.h"
#include "dao/persistent_cookie_jar.h"
#include "http_test_fixture.h"
#include "mes_transport/mes_response_classifier.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

struct AppDioOutcome {
    std::optional<HttpResponse> response;
    std::optional<HttpException> error;

    std::optional<int> status() const {
        if (response)
            return response->statusCode;
        return error ? error->statusCode() : std::nullopt;
    }
    JsonValue body() const {
        if (response)
            return response->data;
        if (error && error->response())
            return error->response()->data;
        return {};
    }
    QString header(const QString& name) const {
        if (response)
            return response->header(name);
        if (error && error->response())
            return error->response()->header(name);
        return {};
    }
};

AppDioOutcome appDioRun(QCoro::Task<HttpResponse> task) {
    AppDioOutcome outcome;
    try {
        outcome.response = awaitTask(std::move(task));
    } catch (const HttpException& e) {
        outcome.error = e;
    }
    return outcome;
}

// Records what it sees where it sits in the chain.
class AppDioRecorder : public HttpInterceptor {
public:
    std::function<void(const HttpRequest&)> requestHook;
    std::function<void(const HttpResponse&)> responseHook;
    void onRequest(HttpRequest& request) override {
        if (requestHook)
            requestHook(request);
    }
    void onResponse(HttpResponse& response) override {
        if (responseHook)
            responseHook(response);
    }
};

JsonValue appDioJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

}  // namespace

class AppDioTest : public HttpFixture {};

TEST_F(AppDioTest, SendsTheClientHeadersInTheirOrderWithEveryRequest) {
    dio->setCookieDir(cookieFolder());
    server.route(QStringLiteral("login_check"), [](const RecordedRequest&) {
        return FakeReply::success().withHeader("Set-Cookie", "JSESSIONID=abc123; Path=/; HttpOnly");
    });
    server.routeSuccess(QStringLiteral("biz/w/save.do"));
    ASSERT_NO_THROW(appDioRun(dio->post(QStringLiteral("login_check?remember-me=true"))));
    dio->setTenantHeader(12);

    QStringList seen;
    auto recorder = std::make_shared<AppDioRecorder>();
    recorder->requestHook = [&](const HttpRequest& r) { seen = r.headers.names(); };
    dio->dio().addInterceptor(recorder);
    HttpRequestOptions options;
    options.executionOrigin = std::make_shared<HostExecutionOrigin>(
        HostExecutionOrigin{QStringLiteral("work-7"), HostWorkRole::ordinary});
    const auto outcome =
        appDioRun(dio->post(QStringLiteral("biz/w/save.do"), JsonValue(JsonObject{{"a", 1}}), options));
    ASSERT_TRUE(outcome.response);

    EXPECT_EQ(seen, (QStringList{"User-Agent", "User-Platform", "X-Client-Instance-Id", "data-tenant",
                                 "content-type", "X-MES-Execution-Origin", "X-MES-Work-Id", "X-MES-Work-Role",
                                 "Cookie"}));
    const auto wire = server.lastRequest(QStringLiteral("biz/w/save.do"));
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->header("User-Agent"), AppDio::userAgent().toUtf8());
    EXPECT_EQ(wire->header("User-Platform"), "windows");
    EXPECT_EQ(wire->header("X-Client-Instance-Id"), "2f1c7a3e-9b4d-4e8a-a1b2-c3d4e5f60718");
    EXPECT_EQ(wire->header("data-tenant"), "12");
    EXPECT_EQ(wire->header("content-type"), "application/json");
    EXPECT_EQ(wire->header("Cookie"), "JSESSIONID=abc123");
}

TEST_F(AppDioTest, RunsTheChainInOrderForRepliesAndFailures) {
    dio->setCookieDir(cookieFolder());
    server.route(QStringLiteral("biz/w/refuse.do"), [](const RecordedRequest&) {
        return FakeReply::businessError(QStringLiteral("已被占用"))
            .withHeader("Set-Cookie", "late=1; Path=/");
    });
    // The dispatch-warning step sits after the notices and before the cookies.
    struct Seen {
        qsizetype notices = -1;
        bool cookieStored = true;
    } seen;
    auto dispatch = std::make_shared<AppDioRecorder>();
    dispatch->responseHook = [&](const HttpResponse&) {
        seen.notices = notices.size();
        seen.cookieStored = !dio->cookieJar().storedCookies().isEmpty();
    };
    dio->setDispatchWarningInterceptor(dispatch);

    const auto outcome = appDioRun(dio->post(QStringLiteral("biz/w/refuse.do")));
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(seen.notices, 1);
    EXPECT_FALSE(seen.cookieStored);
    EXPECT_EQ(dio->cookieJar().storedCookies().size(), 1);

    const auto& chain = dio->dio().interceptors();
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_TRUE(dynamic_cast<MesExecutionOriginInterceptor*>(chain[0].get()));
    EXPECT_TRUE(dynamic_cast<LoggingInterceptor*>(chain[1].get()));
    EXPECT_TRUE(dynamic_cast<CookieManager*>(chain[3].get()));
}

TEST_F(AppDioTest, MarksAgentCallsOnlyForTheServersOwnOrigin) {
    FakeMesServer other;
    server.routeSuccess(QStringLiteral("r/q.ajax"));
    other.routeSuccess(QStringLiteral("r/q.ajax"));
    const HttpHeaders forged{
        {"x-mes-execution-origin", "forged"}, {"X-MES-WORK-ID", "w0"}, {"x-mes-work-role", "x"}};
    struct Case {
        const char* name;
        std::shared_ptr<const HostExecutionOrigin> origin;
        bool otherHost;
        QByteArray origin_, workId, role;  // expected; empty: absent
    };
    const std::vector<Case> cases = {
        {"agent call with work",
         std::make_shared<HostExecutionOrigin>(
             HostExecutionOrigin{QStringLiteral("w-1"), HostWorkRole::coordinatorRoot}),
         false, "harness", "w-1", "coordinator_root"},
        {"agent call without work id",
         std::make_shared<HostExecutionOrigin>(HostExecutionOrigin{std::nullopt, HostWorkRole::ordinary}),
         false,
         "harness",
         {},
         {}},
        {"agent call to another host",
         std::make_shared<HostExecutionOrigin>(
             HostExecutionOrigin{QStringLiteral("w-1"), HostWorkRole::coordinatorChild}),
         true,
         {},
         {},
         {}},
        {"person's call", nullptr, false, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        other.clearRequests();
        HttpRequestOptions options;
        options.headers = forged;
        options.executionOrigin = c.origin;
        const QString path =
            c.otherHost ? other.baseUrl() + QStringLiteral("r/q.ajax") : QStringLiteral("r/q.ajax");
        ASSERT_TRUE(appDioRun(dio->dio().get(path, options)).response);
        const auto wire = (c.otherHost ? other : server).lastRequest(QStringLiteral("r/q.ajax"));
        ASSERT_TRUE(wire);
        EXPECT_EQ(wire->header("X-MES-Execution-Origin"), c.origin_);
        EXPECT_EQ(wire->header("X-MES-Work-Id"), c.workId);
        EXPECT_EQ(wire->header("X-MES-Work-Role"), c.role);
        EXPECT_EQ(wire->hasHeader("X-MES-Execution-Origin"), !c.origin_.isEmpty());
    }
    // Close the client's kept-alive connections before the second server stops.
    AppDio::setInstanceForTesting(nullptr);
    dio.reset();
}

TEST_F(AppDioTest, AppendsPathsToTheBaseUrlAndEncodesEveryQueryValue) {
    server.setFallback([](const RecordedRequest&) { return FakeReply::success(); });
    struct Case {
        const char* name;
        QString path;
        HttpQuery query;
        QString expectedPath;
        QString expectedRawQuery;
    };
    const std::vector<Case> cases = {
        {"leading slash keeps the base path",
         QStringLiteral("/application/g/ping.ajax"),
         {},
         QStringLiteral("application/g/ping.ajax"),
         QString()},
        {"relative path",
         QStringLiteral("application/g/ping.ajax"),
         {},
         QStringLiteral("application/g/ping.ajax"),
         QString()},
        {"values are encoded",
         QStringLiteral("r/find.ajax"),
         {{QStringLiteral("name"), JsonValue(QStringLiteral("a b&c=d+e#f/中文?"))},
          {QStringLiteral("ids"), JsonValue(JsonArray{1, 2})},
          {QStringLiteral("on"), JsonValue(true)},
          {QStringLiteral("none"), JsonValue()}},
         QStringLiteral("r/find.ajax"),
         QStringLiteral("name=a+b%26c%3Dd%2Be%23f%2F%E4%B8%AD%E6%96%87%3F&ids=1&ids=2&on=true&none=null")},
        {"a path with a query gets the rest after &",
         QStringLiteral("r/find.ajax?x=1"),
         {{QStringLiteral("y"), JsonValue(QStringLiteral("2"))}},
         QStringLiteral("r/find.ajax"),
         QStringLiteral("x=1&y=2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        ASSERT_TRUE(appDioRun(dio->get(c.path, c.query)).response);
        const auto all = server.requests();
        ASSERT_EQ(all.size(), 1);
        EXPECT_EQ(all[0].path, c.expectedPath);
        EXPECT_EQ(all[0].rawQuery, c.expectedRawQuery);
    }
}

TEST_F(AppDioTest, PostsJsonBodiesWithTheirKeyOrder) {
    server.routeSuccess(QStringLiteral("biz/w/insert.do"));
    JsonObject body{{"zeta", 1},
                    {"alpha", QStringLiteral("中文")},
                    {"amount", JsonValue(*JsonNumber::fromText(u"1.50"))}};
    ASSERT_TRUE(appDioRun(dio->post(QStringLiteral("biz/w/insert.do"), JsonValue(body))).response);
    const auto wire = server.lastRequest(QStringLiteral("biz/w/insert.do"));
    ASSERT_TRUE(wire);
    EXPECT_EQ(wire->method, QStringLiteral("POST"));
    EXPECT_EQ(wire->body, QStringLiteral(R"({"zeta":1,"alpha":"中文","amount":1.50})").toUtf8());
}

// Every status of the server and what the caller, the user and the agent see of it.
TEST_F(AppDioTest, MapsEveryStatusToReplyNoticeAndClassification) {
    using K = MesResponseFailureKind;
    struct Case {
        const char* name;
        FakeReply reply;
        bool silent;
        std::optional<HttpErrorKind> error;  // none: the call completes with the reply
        QStringList notices;
        int sessionOver;
        std::optional<K> classified;
    };
    const std::vector<Case> cases = {
        {"200 success", FakeReply::success(JsonValue(1)), false, std::nullopt, {}, 0, std::nullopt},
        {"200 success false",
         FakeReply::failure(QStringLiteral("库存不足")),
         false,
         std::nullopt,
         {"库存不足"},
         0,
         K::businessRejected},
        {"200 success false blank message",
         FakeReply::failure(QStringLiteral("  ")),
         false,
         std::nullopt,
         {"服务器响应异常: 200"},
         0,
         K::businessRejected},
        {"200 errorCode 103",
         FakeReply::failure(QStringLiteral("请登录"), 103),
         false,
         std::nullopt,
         {},
         1,
         K::businessRejected},
        {"200 errorCode 103.0 is 103 by value",
         FakeReply::json(appDioJson(R"({"success":false,"message":"请登录","errorCode":103.0})")),
         false,
         std::nullopt,
         {},
         1,
         K::businessRejected},
        {"200 errorCode text 103 is no session end",
         FakeReply::json(appDioJson(R"({"success":false,"message":"失败","errorCode":"103"})")),
         false,
         std::nullopt,
         {"失败"},
         0,
         K::businessRejected},
        {"200 body not a map", FakeReply::text(200, "pong"), false, std::nullopt, {}, 0, std::nullopt},
        {"297 with message",
         FakeReply::noRight(QStringLiteral("没有权限")),
         false,
         std::nullopt,
         {"没有权限"},
         0,
         K::accessDenied},
        {"297 blank message",
         FakeReply::noRight(QStringLiteral(" ")),
         false,
         std::nullopt,
         {"当前账号无权执行此操作"},
         0,
         K::accessDenied},
        {"298 without code", FakeReply::sessionOver(), false, std::nullopt, {}, 1, K::protocolFailure},
        {"298 with code 103",
         FakeReply::sessionOver(QStringLiteral("登录已过期"), 103),
         false,
         std::nullopt,
         {},
         1,
         K::sessionExpired},
        {"299 with message",
         FakeReply::businessError(QStringLiteral("单据已审核")),
         false,
         std::nullopt,
         {"单据已审核"},
         0,
         K::protocolFailure},
        {"299 not written",
         FakeReply::businessError(QStringLiteral("单据已审核"))
             .withHeader("X-MES-Write-Outcome", "not_written"),
         false,
         std::nullopt,
         {"单据已审核"},
         0,
         K::businessRejected},
        {"299 without a map",
         FakeReply::text(299, "busy"),
         false,
         std::nullopt,
         {"服务器响应异常: 299"},
         0,
         K::protocolFailure},
        {"404 with message",
         FakeReply::json(appDioJson(R"({"message":"接口不存在"})"), 404),
         false,
         HttpErrorKind::badResponse,
         {"接口不存在"},
         0,
         K::invalidRequest},
        {"404 without body map",
         FakeReply::text(404, "not found"),
         false,
         HttpErrorKind::badResponse,
         {"服务器响应异常: 404"},
         0,
         K::invalidRequest},
        {"500",
         FakeReply::text(500, "oops"),
         false,
         HttpErrorKind::badResponse,
         {"服务器响应异常: 500"},
         0,
         K::serviceUnavailable},
        {"silent 298",
         FakeReply::sessionOver(QStringLiteral("登录已过期"), 103),
         true,
         std::nullopt,
         {},
         0,
         K::sessionExpired},
        {"silent 297", FakeReply::noRight(), true, std::nullopt, {}, 0, K::accessDenied},
        {"silent 404", FakeReply::text(404, "x"), true, HttpErrorKind::badResponse, {}, 0, K::invalidRequest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        sessionOverCount = 0;
        server.route(QStringLiteral("biz/w/act.do"),
                     [reply = c.reply](const RecordedRequest&) { return reply; });
        HttpRequestOptions options;
        if (c.silent)
            options.extra.insert(QStringLiteral("silentError"), true);
        const auto outcome = appDioRun(dio->post(QStringLiteral("biz/w/act.do"), {}, options));
        if (c.error) {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind(), *c.error);
        } else {
            ASSERT_TRUE(outcome.response) << (outcome.error ? outcome.error->what() : "");
            EXPECT_EQ(outcome.response->statusCode, c.reply.status);
        }
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(sessionOverCount, c.sessionOver);
        int classifierLogins = 0;
        const MesResponseClassifier classifier([&] { ++classifierLogins; });
        const QString outcomeHeader = outcome.header(QStringLiteral("X-MES-Write-Outcome"));
        const auto failure =
            classifier.classify(outcome.body(), outcome.status(),
                                outcomeHeader.isNull() ? std::nullopt : std::optional(outcomeHeader));
        EXPECT_EQ(failure ? std::optional(failure->kind) : std::nullopt, c.classified);
        EXPECT_EQ(classifierLogins, c.classified == K::sessionExpired ? 1 : 0);
    }
}

TEST_F(AppDioTest, ATransportFailureThrowsWithItsNoticeAndClassifiesAsUnreachable) {
    QString deadBase;
    {
        FakeMesServer gone;
        deadBase = gone.baseUrl();
    }
    auto deadDio = makeDio(deadBase);
    const auto outcome = appDioRun(deadDio->get(QStringLiteral("application/g/ping.ajax")));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), HttpErrorKind::connectionError);
    EXPECT_FALSE(outcome.error->response());
    EXPECT_EQ(notices, QStringList{QStringLiteral("请检查您的网络连接或稍后重试")});
    EXPECT_EQ(sessionOverCount, 0);
    const auto failure = MesResponseClassifier::withoutAction().classify(outcome.body(), outcome.status());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, QStringLiteral("java_service_unavailable"));
    EXPECT_FALSE(failure->confirmedNotWritten);
    EXPECT_EQ(logLinesContaining(QStringLiteral("dioLog-Error: [connectionError]")).size(), 1);
}

TEST_F(AppDioTest, ASilentReceiveTimeOutOnTheVirtualClockFailsWithoutNotice) {
    HandlerGate gate;
    const auto release = qScopeGuard([&] { gate.release(); });
    server.route(QStringLiteral("r/slow.ajax"), [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::success();
    });
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "noticed");
        notices.clear();
        server.clearRequests();
        HttpRequestOptions options;
        if (silent)
            options.extra.insert(QStringLiteral("silentError"), true);
        auto task = dio->dio().get(QStringLiteral("r/slow.ajax"), options);
        // Start the request, let it reach the server, then let a minute pass.
        auto state = std::make_shared<std::optional<HttpException>>();
        auto run = [](QCoro::Task<HttpResponse> t, std::shared_ptr<std::optional<HttpException>> s,
                      bool* done) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (const HttpException& e) {
                *s = e;
            }
            *done = true;
        };
        bool done = false;
        auto running = run(std::move(task), state, &done);
        ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("r/slow.ajax")) == 1; }));
        processEventsFor(std::chrono::milliseconds(20));
        clock.advance(std::chrono::seconds(59));
        processEventsFor(std::chrono::milliseconds(5));
        EXPECT_FALSE(done);
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(state->has_value());
        EXPECT_EQ((*state)->kind(), HttpErrorKind::receiveTimeout);
        EXPECT_EQ(notices,
                  silent ? QStringList{} : QStringList{QStringLiteral("请检查您的网络连接或稍后重试")});
    }
}

TEST_F(AppDioTest, ACancelledRequestFailsWithItsReasonAndShowsNoNotice) {
    HandlerGate gate;
    const auto release = qScopeGuard([&] { gate.release(); });
    server.route(QStringLiteral("r/slow.ajax"), [gate](const RecordedRequest&) {
        gate.wait();
        return FakeReply::success();
    });
    HttpCancelToken token;
    HttpRequestOptions options;
    options.cancelToken = token;
    bool done = false;
    std::optional<HttpException> error;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await dio->dio().get(QStringLiteral("r/slow.ajax"), options);
        } catch (const HttpException& e) {
            error = e;
        }
        done = true;
    };
    auto running = run();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount(QStringLiteral("r/slow.ajax")) == 1; }));
    token.cancel(QStringLiteral("用户取消"));
    token.cancel(QStringLiteral("second time"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpErrorKind::cancel);
    EXPECT_EQ(error->message(), QStringLiteral("用户取消"));
    EXPECT_TRUE(notices.isEmpty());

    // A token cancelled before the call: nothing is sent.
    server.clearRequests();
    const auto outcome = appDioRun(dio->dio().get(QStringLiteral("r/slow.ajax"), options));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), HttpErrorKind::cancel);
    EXPECT_EQ(server.requestCount(QStringLiteral("r/slow.ajax")), 0);
}

TEST_F(AppDioTest, KeepsSecretsOutOfTheLog) {
    LogUtil::setDebuggable(true);
    server.route(QStringLiteral("login_check"), [](const RecordedRequest&) {
        return FakeReply::success(
            appDioJson(R"({"id":"u1","authword":"hash-9f8e","tenantModel":{"accessToken":"tok-77"}})"));
    });
    JsonObject body{{"username", "13800000000"},
                    {"password", "pw-secret-1"},
                    {"passwordConfirm", "pw-secret-2"},
                    {"smscode", "493021"},
                    {"x-api-key", "key-abc"},
                    {"user", JsonObject{{"accessToken", "tok-1"}, {"name", "张三"}}},
                    {"cookie", JsonArray{"a=1", "b=2"}},
                    {"endpoint", "https://h/p?sig=s3cr3t#frag"}};
    ASSERT_TRUE(
        appDioRun(dio->post(QStringLiteral("login_check?remember-me=true&token=url-tok-5"), JsonValue(body)))
            .response);
    const QString all = consoleLines.join(u'\n');
    for (const char* secret : {"pw-secret-1", "pw-secret-2", "493021", "key-abc", "tok-1", "a=1", "s3cr3t",
                               "url-tok-5", "hash-9f8e", "tok-77"})
        EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret;
    for (const char* kept : {"13800000000", "张三", "https://h/p", "remember-me=true"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(kept))) << kept;
    EXPECT_EQ(logLinesContaining(QStringLiteral("dioLog-parameter: ")).size(), 1);
    EXPECT_EQ(logLinesContaining(QStringLiteral("dioLog-result: ")).size(), 1);
    EXPECT_EQ(logLinesContaining(QStringLiteral("======== Status: 200 ========")).size(), 1);

    // A sensitive route leaves its URL, body and reply out, also on failure.
    consoleLines.clear();
    server.route(QStringLiteral("secret/r/x.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(appDioJson(R"({"message":"bad sig"})"), 404);
    });
    HttpRequestOptions options;
    options.extra.insert(QStringLiteral("sensitiveLog"), true);
    const auto outcome = appDioRun(dio->dio().post(QStringLiteral("secret/r/x.ajax"), options));
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(logLinesContaining(QStringLiteral("secret/r")).isEmpty());
    EXPECT_TRUE(logLinesContaining(QStringLiteral("dioLog-url")).isEmpty());
    EXPECT_EQ(logLinesContaining(QStringLiteral("ms, sensitive route omitted")).size(), 1);
    EXPECT_EQ(
        logLinesContaining(QStringLiteral("Log  #error#  dioLog-Error: [badResponse] status=404")).size(), 1);

    // Debug lines stay off in the app: only error lines reach the console.
    LogUtil::setDebuggable(false);
    consoleLines.clear();
    ASSERT_TRUE(appDioRun(dio->post(QStringLiteral("login_check"), JsonValue(body))).response);
    EXPECT_TRUE(consoleLines.isEmpty());
}

TEST_F(AppDioTest, DownloadsIntoAFileAndLeavesNothingBehindOnFailure) {
    QTemporaryDir folder;
    const QByteArray content(200000, 'x');
    server.route(QStringLiteral("files/report.pdf"), [content](const RecordedRequest&) {
        return FakeReply::text(200, content, "application/pdf");
    });
    server.route(QStringLiteral("files/missing.pdf"), [](const RecordedRequest&) {
        return FakeReply::json(JsonValue(JsonObject{{"message", "文件不存在"}}), 404);
    });

    const QString target = folder.filePath(QStringLiteral("sub/report.pdf"));
    qint64 lastReceived = 0;
    qint64 lastTotal = 0;
    const auto ok = appDioRun(dio->download(QStringLiteral("files/report.pdf"), target, std::nullopt,
                                            [&](qint64 received, qint64 total) {
                                                lastReceived = received;
                                                lastTotal = total;
                                            }));
    ASSERT_TRUE(ok.response);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), content);
    EXPECT_EQ(lastReceived, content.size());
    EXPECT_EQ(lastTotal, content.size());

    const QString missing = folder.filePath(QStringLiteral("missing.pdf"));
    const auto failed = appDioRun(dio->download(QStringLiteral("files/missing.pdf"), missing));
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->kind(), HttpErrorKind::badResponse);
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

    // Cancelled in the middle of the body: no partial file.
    auto channel = server.eventStream(QStringLiteral("files/live.bin"));
    HttpCancelToken token;
    const QString partial = folder.filePath(QStringLiteral("live.bin"));
    bool done = false;
    std::optional<HttpException> error;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await dio->download(QStringLiteral("files/live.bin"), partial, token);
        } catch (const HttpException& e) {
            error = e;
        }
        done = true;
    };
    auto running = run();
    channel->push(QByteArray(1000, 'y'));
    ASSERT_TRUE(waitUntil([&] { return channel->isConnected(); }));
    processEventsFor(std::chrono::milliseconds(50));
    token.cancel(QStringLiteral("stop"));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), HttpErrorKind::cancel);
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(AppDioTest, StreamsAReplyChunkByChunkUntilItEndsOrIsClosed) {
    auto channel = server.eventStream(QStringLiteral("application/g/stream.ajax"));
    HttpRequestOptions options;
    options.responseType = HttpResponseType::stream;
    options.receiveTimeout = std::chrono::milliseconds(0);
    channel->push("event:a\ndata:1\n\n");
    const auto outcome = appDioRun(dio->dio().get(QStringLiteral("application/g/stream.ajax"), options));
    ASSERT_TRUE(outcome.response);
    ASSERT_TRUE(outcome.response->stream);
    EXPECT_EQ(outcome.response->header(QStringLiteral("content-type")), QStringLiteral("text/event-stream"));
    auto stream = outcome.response->stream;

    QByteArray received;
    auto readUntil = [&](const QByteArray& marker) {
        return waitUntil([&] {
            received += stream->takeAll();
            return received.contains(marker);
        });
    };
    ASSERT_TRUE(readUntil("data:1"));
    channel->push("event:b\ndata:2\n\n");
    ASSERT_TRUE(readUntil("data:2"));
    channel->finish();
    ASSERT_TRUE(waitUntil([&] { return stream->isFinished(); }));
    EXPECT_FALSE(stream->error());
    EXPECT_FALSE(awaitTask(stream->next()));

    // A second stream read through next() and closed by its reader.
    const auto second = appDioRun(dio->dio().get(QStringLiteral("application/g/stream.ajax"), options));
    ASSERT_TRUE(second.response);
    channel->push("data:3\n\n");
    const auto chunk = awaitTask(second.response->stream->next());
    ASSERT_TRUE(chunk);
    EXPECT_TRUE(chunk->contains("data:3"));
    second.response->stream->close(QStringLiteral("SSE connection closed"));
    try {
        while (awaitTask(second.response->stream->next())) {
        }
        ADD_FAILURE() << "a closed stream ends with its cancellation";
    } catch (const HttpException& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::cancel);
        EXPECT_EQ(e.message(), QStringLiteral("SSE connection closed"));
    }
}
