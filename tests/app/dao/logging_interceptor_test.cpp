#include "dao/interceptors/logging_interceptor.h"
#include "fake_clock.h"
#include "http_test_fixture.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"

namespace {

JsonValue loggingJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

}  // namespace

TEST(LoggingInterceptorTest, RedactsSecretsWhereverTheyNest) {
    const JsonValue body = loggingJson(R"({
        "password": "p1", "user": {"accessToken": "t1", "name": "张三"},
        "endpoint": "https://oss.example/a/b.png?Signature=s1#frag",
        "cookie": ["a=1", "b=2"], "Authorization": {"scheme": "Bearer"},
        "rows": [{"refresh_token": "t2", "qty": "1.50"}, 3, null],
        "passwordConfirm": "p2", "x-api-key": "k1", "smscode": "123456", "smsCode": "654321",
        "sms_code": "111", "clientSecret": "s2", "authword": "h1", "privateKeyPem": "k2",
        "dickey": "biz_sts", "keyword": "螺丝", "remark": "token bucket"
    })");
    const QString redacted = JsonWriter::write(LoggingInterceptor::redactForLog(body));
    EXPECT_EQ(
        redacted,
        QStringLiteral(
            R"({"password":"<redacted>","user":{"accessToken":"<redacted>","name":"张三"},)"
            R"("endpoint":"https://oss.example/a/b.png","cookie":"<redacted>","Authorization":"<redacted>",)"
            R"("rows":[{"refresh_token":"<redacted>","qty":"1.50"},3,null],)"
            R"("passwordConfirm":"<redacted>","x-api-key":"<redacted>","smscode":"<redacted>",)"
            R"("smsCode":"<redacted>","sms_code":"<redacted>","clientSecret":"<redacted>",)"
            R"("authword":"<redacted>","privateKeyPem":"<redacted>",)"
            R"("dickey":"biz_sts","keyword":"螺丝","remark":"token bucket"})"));
}

TEST(LoggingInterceptorTest, CutsAnEndpointAtItsFirstQueryOrFragmentMark) {
    struct Case {
        const char* endpoint;
        const char* logged;
    };
    for (const Case& c : {Case{"https://h/p?x=1#y", "https://h/p"}, Case{"https://h/p#y?x=1", "https://h/p"},
                          Case{"https://h/p", "https://h/p"}, Case{"?only", ""}}) {
        SCOPED_TRACE(c.endpoint);
        const JsonValue out = LoggingInterceptor::redactForLog(
            JsonValue(JsonObject{{"Endpoint", QString::fromUtf8(c.endpoint)}}));
        EXPECT_EQ(out[u"Endpoint"].toString(), QString::fromUtf8(c.logged));
    }
    // Only a text endpoint is cut.
    const JsonValue numeric = LoggingInterceptor::redactForLog(JsonValue(JsonObject{{"endpoint", 5}}));
    EXPECT_EQ(numeric[u"endpoint"], JsonValue(5));
}

TEST(LoggingInterceptorTest, MasksSecretQueryValuesInLoggedUrls) {
    EXPECT_EQ(LoggingInterceptor::redactUrl(
                  QStringLiteral("http://h/a?username=13800000000&smscode=4321&access_token=t#f")),
              QStringLiteral("http://h/a?username=13800000000&smscode=<redacted>&access_token=<redacted>#f"));
    EXPECT_EQ(LoggingInterceptor::redactUrl(QStringLiteral("http://h/a?dickey=biz&md5=ab")),
              QStringLiteral("http://h/a?dickey=biz&md5=ab"));
    EXPECT_EQ(LoggingInterceptor::redactUrl(QStringLiteral("http://h/a")), QStringLiteral("http://h/a"));
}

TEST(LoggingInterceptorTest, ChoosesTheNoticeOfEveryFailureKind) {
    HttpRequest request;
    auto failure = [&](HttpErrorKind kind, std::optional<HttpResponse> response = std::nullopt) {
        return HttpException(kind, request, QStringLiteral("x"), std::move(response));
    };
    HttpResponse withMessage;
    withMessage.statusCode = 502;
    withMessage.data = loggingJson(R"({"message":"网关错误"})");
    HttpResponse blankMessage;
    blankMessage.statusCode = 403;
    blankMessage.data = loggingJson(R"({"message":"   "})");
    const QString network = QStringLiteral("请检查您的网络连接或稍后重试");
    struct Case {
        HttpException error;
        std::optional<QString> notice;
    };
    const std::vector<Case> cases = {
        {failure(HttpErrorKind::connectionTimeout), network},
        {failure(HttpErrorKind::sendTimeout), network},
        {failure(HttpErrorKind::receiveTimeout), network},
        {failure(HttpErrorKind::connectionError), network},
        {failure(HttpErrorKind::badCertificate), QStringLiteral("服务器安全证书验证失败")},
        {failure(HttpErrorKind::badResponse, withMessage), QStringLiteral("网关错误")},
        {failure(HttpErrorKind::badResponse, blankMessage), QStringLiteral("服务器响应异常: 403")},
        {failure(HttpErrorKind::cancel), std::nullopt},
        {failure(HttpErrorKind::unknown), QStringLiteral("请求或响应处理失败，请稍后重试")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(httpErrorKinds().name(c.error.kind()).toStdString());
        EXPECT_EQ(LoggingInterceptor::errorNotice(c.error), c.notice);
    }
}

TEST(LoggingInterceptorTest, OnlyExactlyTrueExtrasCount) {
    HttpRequest request;
    for (const QVariant& value :
         {QVariant(1), QVariant(QStringLiteral("true")), QVariant(false), QVariant()}) {
        request.extra.insert(QStringLiteral("silentError"), value);
        request.extra.insert(QStringLiteral("sensitiveLog"), value);
        EXPECT_TRUE(LoggingInterceptor::shouldNotifyUser(request));
        EXPECT_FALSE(LoggingInterceptor::isSensitive(request));
    }
    request.extra.insert(QStringLiteral("silentError"), true);
    request.extra.insert(QStringLiteral("sensitiveLog"), true);
    EXPECT_FALSE(LoggingInterceptor::shouldNotifyUser(request));
    EXPECT_TRUE(LoggingInterceptor::isSensitive(request));
}

TEST(LoggingInterceptorTest, WritesBodiesOutOnlyWhileDebugLinesAreOn) {
    QStringList lines;
    LogUtil::setConsoleSink([&](const QString& line) { lines.append(line); });
    FakeClock clock;
    QStringList notices;
    LoggingInterceptor interceptor([&](const QString& message) { notices.append(message); }, {}, clock);
    struct Case {
        bool debug;
        int bodiesWritten;
        int lines;
    };
    // A refusal (297) so that the notice, which never depends on logging, is checked too.
    for (const Case& c : {Case{false, 0, 0}, Case{true, 2, 5}}) {
        SCOPED_TRACE(c.debug);
        LogUtil::setDebuggable(c.debug);
        lines.clear();
        notices.clear();
        const int before = interceptor.bodiesWrittenForLog();
        HttpRequest request;
        request.data = loggingJson(R"({"password":"pw-1","qty":"2.50"})");
        interceptor.onRequest(request);
        clock.advance(std::chrono::milliseconds(7));
        HttpResponse response;
        response.request = request;
        response.statusCode = 297;
        response.data = loggingJson(R"({"rows":[{"token":"t-9","name":"螺丝"}]})");
        interceptor.onResponse(response);
        EXPECT_EQ(interceptor.bodiesWrittenForLog() - before, c.bodiesWritten);
        EXPECT_EQ(lines.size(), c.lines) << lines.join(u'\n').toStdString();
        EXPECT_EQ(notices, QStringList{QStringLiteral("当前账号无权执行此操作")});
        EXPECT_TRUE(request.extra.contains(QStringLiteral("startTime")));
        if (c.debug) {
            const QString all = lines.join(u'\n');
            EXPECT_TRUE(
                all.contains(QStringLiteral(R"(dioLog-parameter: {"password":"<redacted>","qty":"2.50"})")));
            EXPECT_TRUE(all.contains(
                QStringLiteral(R"(dioLog-result: {"rows":[{"token":"<redacted>","name":"螺丝"}]})")));
            EXPECT_TRUE(all.contains(QStringLiteral("dioLog-请求耗时: 7ms")));
            EXPECT_FALSE(all.contains(QStringLiteral("pw-1")) || all.contains(QStringLiteral("t-9")));
        }
    }
    LogUtil::setDebuggable(false);
    LogUtil::setConsoleSink({});
}
