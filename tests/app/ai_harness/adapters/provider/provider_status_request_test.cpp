#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/provider_status_check.h"
#include "dao/http_byte_stream.h"
#include "dao/http_cancel_token.h"
#include "dao/http_client.h"
#include "dao/http_exception.h"
#include "dao/http_request.h"
#include "fake_clock.h"
#include "fake_mes_server.h"
#include "test_wait.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

QString statusRequestFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderTimeout& e) {
        return QStringLiteral("timeout ") + e.phase() + u' ' + e.message();
    } catch (const ModelTurnFailure& e) {
        return e.code() + u' ' + e.message();
    } catch (...) {
        return QStringLiteral("<other>");
    }
}

TEST(ProviderStatusRequestTest, DeclaredSizeIsRefusedBeforeReading) {
    EXPECT_NO_THROW(ProviderStatusCheck::refuseOversizedReply(HttpHeaders{{"Content-Length", "8388608"}}));
    EXPECT_NO_THROW(ProviderStatusCheck::refuseOversizedReply(HttpHeaders{}));
    try {
        ProviderStatusCheck::refuseOversizedReply(HttpHeaders{{"content-length", "8388609"}});
        ADD_FAILURE() << "an oversized reply was accepted";
    } catch (const ModelTurnFailure& e) {
        EXPECT_EQ(e.code(), QStringLiteral("provider_protocol_error"));
        EXPECT_EQ(e.message(), QStringLiteral("Provider 状态响应超过安全大小限制。"));
    }
}

TEST(ProviderStatusRequestTest, ClientFailures) {
    const HttpRequest request;
    const HttpException receiveTimeout(HttpErrorKind::receiveTimeout, request, QStringLiteral("t"));
    const HttpException refused(HttpErrorKind::connectionError, request, QStringLiteral("r"));
    const HttpException cancel(HttpErrorKind::cancel, request, QStringLiteral("c"));
    const HttpException unknown(HttpErrorKind::unknown, request, QStringLiteral("u"));
    struct Case {
        const HttpException* failure;
        bool turnCancelled;
        bool bodyStarted;
        const char* decision;
        bool retryable;
        const char* failureText;  // null: the client's own failure passes on
    };
    const Case cases[] = {
        {&cancel, false, false, "status_check_cancelled", false, "cancelled 请求已取消。"},
        {&refused, true, false, "status_check_cancelled", false, "cancelled 请求已取消。"},
        {&receiveTimeout, false, false, "status_check_network_error", true,
         "timeout receiveTimeout Provider 状态核对超时。"},
        {&receiveTimeout, false, true, "status_check_network_error", true,
         "timeout receiveTimeout Provider 状态核对响应体超时。"},
        {&refused, false, false, "status_check_network_error", true,
         "provider_network_error Provider 状态核对的网络传输未能完成。"},
        {&refused, false, true, "status_check_network_error", true, nullptr},
        {&unknown, false, false, "status_check_client_error", false,
         "provider_client_error Provider 客户端无法安全核对响应状态。"},
        {&unknown, false, true, "status_check_client_error", false, nullptr},
    };
    for (const Case& c : cases) {
        const auto outcome = ProviderStatusCheck::clientFailure(*c.failure, c.turnCancelled, c.bodyStarted);
        const std::string name = c.failure->message().toStdString() + (c.bodyStarted ? " in body" : "");
        EXPECT_EQ(outcome.decision, QString::fromLatin1(c.decision)) << name;
        EXPECT_EQ(outcome.retryable, c.retryable) << name;
        EXPECT_EQ(outcome.timedOut, c.failure == &receiveTimeout) << name;
        if (c.failureText)
            EXPECT_EQ(statusRequestFailureText(outcome.failure), QString::fromUtf8(c.failureText)) << name;
        else
            EXPECT_EQ(outcome.failure, nullptr) << name;
    }
}

class ProviderStatusBodyTest : public testing::Test {
protected:
    void SetUp() override {
        HttpBaseOptions options;
        options.baseUrl = server.baseUrl();
        client = std::make_unique<HttpClient>(options, clock);
    }

    std::shared_ptr<HttpByteStream> open(const QString& path) {
        HttpRequestOptions options;
        options.responseType = HttpResponseType::stream;
        options.cancelToken = token;
        return awaitTask(client->get(path, options)).stream;
    }

    FakeMesServer server;
    FakeClock clock;
    HttpCancelToken token;
    std::unique_ptr<HttpClient> client;
};

TEST_F(ProviderStatusBodyTest, ReadsUpToEightMebibytes) {
    auto exact = server.eventStream(QStringLiteral("exact"));
    exact->push(QByteArray(4194304, 'x'));
    exact->push(QByteArray(4194304, 'x'));
    auto exactStream = open(QStringLiteral("exact"));
    exact->finish();
    EXPECT_EQ(awaitTask(ProviderStatusCheck::readBodyWithin(exactStream, clock, token), 30s).size(), 8388608);

    // A body that declares nothing is still cut off at the running total.
    auto channel = server.eventStream(QStringLiteral("endless"));
    channel->push(QByteArray(8388609, 'y'));
    auto stream = open(QStringLiteral("endless"));
    try {
        awaitTask(ProviderStatusCheck::readBodyWithin(stream, clock, token), 30s);
        ADD_FAILURE() << "an oversized body was read";
    } catch (const ModelTurnFailure& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Provider 状态响应超过安全大小限制。"));
    }
    EXPECT_TRUE(stream->isFinished());
}

TEST_F(ProviderStatusBodyTest, StalledBodyTimesOutAfterOneHundredEightySeconds) {
    auto channel = server.eventStream(QStringLiteral("slow"));
    channel->push("{\"id\":");
    auto stream = open(QStringLiteral("slow"));
    std::exception_ptr failure;
    bool done = false;
    auto read = [&]() -> QCoro::Task<> {
        try {
            co_await ProviderStatusCheck::readBodyWithin(stream, clock, token);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    auto task = read();
    processEventsFor(50ms);
    clock.advance(179999ms);
    processEventsFor(20ms);
    EXPECT_FALSE(done);
    EXPECT_FALSE(token.isCancelled());
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(statusRequestFailureText(failure),
              QStringLiteral("timeout status_body Provider 状态核对响应体超时。"));
    EXPECT_TRUE(token.isCancelled());
}

}  // namespace
