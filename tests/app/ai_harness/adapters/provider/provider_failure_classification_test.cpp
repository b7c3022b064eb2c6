#include "ai_harness/adapters/provider/provider_failure_classification.h"
#include "dao/http_byte_stream.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QNetworkReply>

namespace {

using namespace std::chrono_literals;

QString classified(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderTimeout& e) {
        return QStringLiteral("timeout ") + e.phase() + u' ' + e.message();
    } catch (const ProviderRequestFault& e) {
        return QStringLiteral("fault ") + e.code() + u' ' + providerRecoveryEvidences().name(e.evidence());
    } catch (const ModelTurnFailure& e) {
        return e.code() + u' ' + e.message();
    } catch (const RetryableBeforeSemantic& e) {
        return QStringLiteral("retry ") + e.code();
    } catch (const AuthenticationRejectedBeforeSemantic&) {
        return QStringLiteral("reauthorize");
    }
}

TEST(ProviderFailureClassificationTest, StatusTable) {
    const auto text = [](std::optional<int> status) -> QString {
        const ModelTurnFailure f = ProviderFailureClassification::httpFailure(status);
        return f.code() + u' ' + f.message();
    };
    EXPECT_EQ(text(401), QStringLiteral("provider_auth_required Provider 身份验证已失效，请重新授权。"));
    EXPECT_EQ(text(408), QStringLiteral("provider_request_timeout Provider 未在约定时间内接受请求。"));
    EXPECT_EQ(text(429), QStringLiteral("provider_rate_limited Provider 暂时限流，请稍后重试。"));
    EXPECT_EQ(text(503), QStringLiteral("provider_service_unavailable Provider 服务暂时不可用。"));
    EXPECT_EQ(
        text(302),
        QStringLiteral("provider_request_rejected Provider 拒绝了本次请求，请检查模型配置或请求兼容性。"));
    EXPECT_EQ(text(201), QStringLiteral("provider_protocol_error Provider 返回了无效协议响应。"));
    EXPECT_EQ(text(std::nullopt), QStringLiteral("provider_protocol_error Provider 返回了无效协议响应。"));
}

TEST(ProviderFailureClassificationTest, ErrorReplies) {
    const QString quota = QStringLiteral(R"({"error":{"type":"insufficient_quota"}})");
    const QString rate = QStringLiteral(R"({"error":{"code":"rate_limit_exceeded"}})");
    const QString context = QStringLiteral(R"({"error":{"code":"context_length_exceeded"}})");
    const QString contextAsType = QStringLiteral(R"({"error":{"type":"context_length_exceeded"}})");
    const QString deep = QString(65, u'[') + QString(65, u']');
    struct Case {
        const char* name;
        int status;
        QString body;
        bool recovery;
        QString outcome;
        bool quota;
    } cases[] = {
        {"429 quota", 429, quota, false, "provider_quota_exceeded Provider 配额不足，请检查账户配额后重试。",
         true},
        {"429 quota by code", 429, R"({"error":{"code":"billing_hard_limit_reached"}})", false,
         "provider_quota_exceeded Provider 配额不足，请检查账户配额后重试。", true},
        {"429 rate", 429, rate, false, "retry provider_rate_limited", false},
        {"400 context", 400, context, false, "fault provider_context_length_exceeded admissionRejected",
         false},
        {"400 context as type", 400, contextAsType, false,
         "provider_request_rejected Provider 拒绝了本次请求，请检查模型配置或请求兼容性。", false},
        {"400 too deep", 400, deep, false,
         "provider_request_rejected Provider 拒绝了本次请求，请检查模型配置或请求兼容性。", false},
        {"504 without recovery", 504, "", false, "timeout http Provider 上游请求超时。", false},
        {"408 with recovery", 408, "", true, "fault provider_timeout isolatedResponse", false},
        {"502", 502, "<html>", false, "retry provider_service_unavailable", false},
        {"503", 503, "", false, "retry provider_service_unavailable", false},
        {"401", 401, "", false, "reauthorize", false},
        {"403", 403, "", false,
         "provider_request_rejected Provider 拒绝了本次请求，请检查模型配置或请求兼容性。", false},
        {"413", 413, "", false,
         "provider_request_rejected Provider 拒绝了本次请求，请检查模型配置或请求兼容性。", false},
        {"302", 302, "", false,
         "provider_request_rejected Provider 拒绝了本次请求，请检查模型配置或请求兼容性。", false},
        {"200 without body", 200, "", false, "provider_protocol_error Provider 返回了无效协议响应。", false},
    };
    for (const auto& c : cases) {
        bool quotaExceeded = !c.quota;
        const auto failure =
            ProviderFailureClassification::errorReplyFailure(c.status, c.body, c.recovery, &quotaExceeded);
        EXPECT_EQ(classified(failure).toStdString(), c.outcome.toStdString()) << c.name;
        EXPECT_EQ(quotaExceeded, c.quota) << c.name;
    }
}

TEST(ProviderFailureClassificationTest, StreamFailureEvents) {
    struct Case {
        QString event;
        QString code;
    } cases[] = {
        {R"({"type":"response.failed","response":{"error":{"code":"server_error"}}})",
         "provider_service_unavailable"},
        {R"({"type":"error","code":"rate_limit_error"})", "provider_rate_limited"},
        {R"({"type":"error","error":{"code":"invalid_api_key"}})", "provider_auth_required"},
        {R"({"type":"error","error":{"code":"quota_exceeded"}})", "provider_quota_exceeded"},
        {R"({"type":"error","error":{"code":"timeout"}})", "provider_request_timeout"},
        {R"({"type":"error","error":{"code":"maximum_context_length_exceeded"}})",
         "provider_context_length_exceeded"},
        {R"({"type":"error","error":{"code":"invalid_prompt"}})", "provider_request_rejected"},
        {R"({"type":"error","error":{"code":"odd"}})", "provider_response_failed"},
        {R"({"type":"error","error":"text","code":"server_error"})", "provider_service_unavailable"},
        {R"({"type":"error"})", "provider_response_failed"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            ProviderFailureClassification::sseSemanticFailure(JsonReader::parse(c.event).toObject()).code(),
            c.code)
            << c.event.toStdString();
    EXPECT_EQ(ProviderFailureClassification::sseSemanticFailure(
                  JsonReader::parse(QStringLiteral(R"({"error":{"code":"insufficient_quota"}})")).toObject())
                  .message(),
              QStringLiteral("Provider 配额不足，请检查账户配置。"));
}

TEST(ProviderFailureClassificationTest, ClientFailureFamilies) {
    struct Case {
        const char* name;
        HttpErrorKind kind;
        HttpTransportCause cause;
        bool network;
        bool timeout;
        QString phase;
    } cases[] = {
        {"connect time-out", HttpErrorKind::connectionTimeout, HttpTransportCause::timeout, true, true,
         "connectionTimeout"},
        {"receive time-out", HttpErrorKind::receiveTimeout, HttpTransportCause::timeout, true, true,
         "receiveTimeout"},
        {"certificate", HttpErrorKind::badCertificate, HttpTransportCause::tls, true, false,
         "badCertificate"},
        {"connection", HttpErrorKind::connectionError, HttpTransportCause::socket, true, false,
         "connectionError"},
        {"unknown by socket", HttpErrorKind::unknown, HttpTransportCause::socket, true, false, "unknown"},
        {"unknown by time-out", HttpErrorKind::unknown, HttpTransportCause::timeout, true, true, "unknown"},
        {"unknown by protocol", HttpErrorKind::unknown, HttpTransportCause::protocol, false, false,
         "unknown"},
        {"unknown otherwise", HttpErrorKind::unknown, HttpTransportCause::none, false, false, "unknown"},
        {"cancel", HttpErrorKind::cancel, HttpTransportCause::none, false, false, "cancel"},
        {"error status", HttpErrorKind::badResponse, HttpTransportCause::none, false, false, "badResponse"},
    };
    for (const auto& c : cases) {
        HttpException failure(c.kind, HttpRequest{}, QStringLiteral("x"));
        failure.setTransportCause(c.cause);
        EXPECT_EQ(ProviderFailureClassification::isTransportClientFailure(failure), c.network) << c.name;
        EXPECT_EQ(ProviderFailureClassification::isClientTimeout(failure), c.timeout) << c.name;
        EXPECT_EQ(ProviderFailureClassification::clientFailurePhase(failure), c.phase) << c.name;
    }
    // The one mapping of Qt's reply errors.
    EXPECT_EQ(HttpException::transportCauseOf(QNetworkReply::RemoteHostClosedError),
              HttpTransportCause::socket);
    EXPECT_EQ(HttpException::transportCauseOf(QNetworkReply::SslHandshakeFailedError),
              HttpTransportCause::tls);
    EXPECT_EQ(HttpException::transportCauseOf(QNetworkReply::TimeoutError), HttpTransportCause::timeout);
    EXPECT_EQ(HttpException::transportCauseOf(QNetworkReply::ProtocolFailure), HttpTransportCause::protocol);
    EXPECT_EQ(HttpException::transportCauseOf(QNetworkReply::OperationCanceledError),
              HttpTransportCause::none);
    EXPECT_EQ(HttpException::transportCauseOf(QNetworkReply::ContentNotFoundError), HttpTransportCause::none);
}

// Error bodies read from the fixture server on virtual time.
class ErrorBodyTest : public testing::Test {
protected:
    void SetUp() override {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        options.validateStatus = [](int status) { return status < 600; };
        client = std::make_unique<HttpClient>(options, clock);
    }

    std::shared_ptr<HttpByteStream> open(const QString& path) {
        HttpRequestOptions options;
        options.responseType = HttpResponseType::stream;
        return awaitTask(client->get(path, options)).stream;
    }

    FakeMesServer server;
    FakeClock clock;
    std::unique_ptr<HttpClient> client;
};

TEST_F(ErrorBodyTest, BoundsAndMarks) {
    server.route(QStringLiteral("big"),
                 [](const RecordedRequest&) { return FakeReply::text(500, QByteArray(20000, 'e')); });
    const QString big = awaitTask(ProviderFailureClassification::readErrorBody(open("big"), clock));
    EXPECT_EQ(big, QString(16384, u'e') + QStringLiteral("\n[TRUNCATED]"));

    const QByteArray quotaBody =
        QByteArray(R"({"error":{"type":"insufficient_quota","pad":")") + QByteArray(5000000, 'p') + "\"}}";
    server.route(QStringLiteral("quota"),
                 [quotaBody](const RecordedRequest&) { return FakeReply::text(429, quotaBody); });
    const QString quota = awaitTask(ProviderFailureClassification::readErrorBody(
        open("quota"), clock, ProviderFailureClassification::rateLimitedErrorBodyBytes));
    EXPECT_EQ(quota, QString::fromUtf8(quotaBody));  // read whole, unmarked
    EXPECT_TRUE(ProviderFailureClassification::isQuotaErrorBody(quota));

    EXPECT_EQ(awaitTask(ProviderFailureClassification::readErrorBody(nullptr, clock)), QString());
}

TEST_F(ErrorBodyTest, ExactBoundInOneChunkIsTruncated) {
    auto channel = server.eventStream(QStringLiteral("exact"));
    channel->push(QByteArray(16384, 'x'));
    auto stream = open(QStringLiteral("exact"));
    ASSERT_TRUE(waitUntil([&] { return stream->hasChunk(); }));
    const QString text = awaitTask(ProviderFailureClassification::readErrorBody(stream, clock, 16384));
    EXPECT_EQ(text, QString(16384, u'x') + QStringLiteral("\n[TRUNCATED]"));
}

TEST_F(ErrorBodyTest, StalledBodyGivesWhatArrivedWithTheReadFailure) {
    auto channel = server.eventStream(QStringLiteral("slow"));
    channel->push("partial");
    auto stream = open(QStringLiteral("slow"));
    bool done = false;
    QString text;
    auto read = [&]() -> QCoro::Task<> {
        text = co_await ProviderFailureClassification::readErrorBody(stream, clock);
        done = true;
    };
    auto task = read();
    processEventsFor(50ms);
    clock.advance(2999ms);
    processEventsFor(20ms);
    EXPECT_FALSE(done);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(text, QStringLiteral("partial\n[BODY_READ_FAILED: TimeoutException]"));
}

}  // namespace
