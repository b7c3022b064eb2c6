#include "ai_harness/adapters/provider/provider_request_loop.h"
#include "ai_harness/adapters/provider/model_turn_failure.h"
#include "ai_harness/adapters/provider/openai_capability_adapter.h"
#include "ai_harness/core/work_model_selection.h"
#include "dao/http_exception.h"
#include "utils/json_writer.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

using Kind = ProviderRequestLoop::Decision::Kind;
using Evidence = ProviderRecoveryEvidence;

HttpException requestLoopClientFailure(HttpErrorKind kind,
                                       HttpTransportCause cause = HttpTransportCause::none) {
    HttpException failure(kind, HttpRequest(), QStringLiteral("failed"));
    failure.setTransportCause(cause);
    return failure;
}

std::exception_ptr requestLoopFailure(const QString& code, const QString& message = QStringLiteral("m")) {
    return std::make_exception_ptr(ModelTurnFailure(code, message));
}

// The code and message a decision ends the request with.
std::pair<QString, QString> requestLoopEnd(const ProviderRequestLoop::Decision& decision) {
    EXPECT_EQ(decision.kind, Kind::fail);
    try {
        std::rethrow_exception(decision.failure);
    } catch (const ModelTurnFailure& failure) {
        return {failure.code(), failure.message()};
    } catch (...) {
        return {QStringLiteral("<other>"), {}};
    }
}

TEST(ProviderRequestLoopTest, WithoutControllerTwoAutomaticRetriesThenTheSignalsFailure) {
    ProviderRequestLoop loop({});
    const auto signal = std::make_exception_ptr(RetryableBeforeSemantic(
        QStringLiteral("provider_server_error"), QStringLiteral("Provider 服务暂不可用。")));
    for (int i = 0; i < 2; ++i) {
        const auto decision = loop.onFailure(signal, false, false);
        EXPECT_EQ(decision.kind, Kind::retryAfterJitter);
        EXPECT_EQ(decision.retryDiagnosticCode, QStringLiteral("provider_server_error"));
    }
    const auto last = loop.onFailure(signal, false, false);
    EXPECT_EQ(requestLoopEnd(last),
              (std::pair<QString, QString>{"provider_server_error", "Provider 服务暂不可用。"}));
    EXPECT_EQ(last.retryDiagnosticCode, QStringLiteral("provider_server_error"));
}

TEST(ProviderRequestLoopTest, RetryableSignalByTransportAndController) {
    ProviderRequestLoop relayed({true, true, ProviderResponsesProfile::openai});
    const auto signal =
        std::make_exception_ptr(RetryableBeforeSemantic(QStringLiteral("provider_network_error"), "m"));
    const auto status = relayed.onFailure(signal, false, true);
    ASSERT_EQ(status.kind, Kind::recover);
    EXPECT_EQ(status.recovery->code, "relay_status_required");
    EXPECT_EQ(status.recovery->failurePhase, "request");
    EXPECT_EQ(status.recovery->evidence, Evidence::acceptedAttempt);
    EXPECT_TRUE(relayed.statusQueryRequired);

    ProviderRequestLoop relayOnly({true, false, ProviderResponsesProfile::openai});
    const auto relayEnd = relayOnly.onFailure(signal, false, false, [] {
        return std::make_exception_ptr(ModelTurnFailure(QStringLiteral("relay_upstream_error"), "r"));
    });
    EXPECT_EQ(requestLoopEnd(relayEnd).first, "relay_upstream_error");

    ProviderRequestLoop direct({false, true, ProviderResponsesProfile::openai});
    const auto isolated = direct.onFailure(signal, false, false);
    ASSERT_EQ(isolated.kind, Kind::recover);
    EXPECT_EQ(isolated.recovery->code, "provider_network_error");
    EXPECT_EQ(isolated.recovery->failurePhase, "http");
    EXPECT_EQ(isolated.recovery->evidence, Evidence::isolatedResponse);
}

TEST(ProviderRequestLoopTest, CredentialIsRefreshedOnceThenRefused) {
    const auto rejected = std::make_exception_ptr(AuthenticationRejectedBeforeSemantic());
    ProviderRequestLoop loop({});
    EXPECT_EQ(loop.onFailure(rejected, false, false).kind, Kind::refreshCredential);
    EXPECT_TRUE(loop.credentialRefreshed);
    EXPECT_EQ(requestLoopEnd(loop.onFailure(rejected, false, false)),
              (std::pair<QString, QString>{"provider_auth_required", "Provider 凭据已失效。"}));
    // A refresh that fails passes its own failure on.
    EXPECT_EQ(requestLoopEnd(loop.onRefreshRefused(requestLoopFailure("provider_not_configured"))).first,
              "provider_not_configured");

    ProviderRequestLoop recovered({false, true, ProviderResponsesProfile::openai});
    recovered.credentialRefreshed = true;
    const auto again = recovered.onFailure(rejected, false, false);
    ASSERT_EQ(again.kind, Kind::recover);
    EXPECT_EQ(again.recovery->failurePhase, "authentication");
    EXPECT_EQ(again.recovery->evidence, Evidence::admissionRejected);
    EXPECT_FALSE(recovered.credentialRefreshed);
    const auto failedRefresh = recovered.onRefreshRefused(requestLoopFailure("provider_not_configured"));
    EXPECT_EQ(failedRefresh.recovery->code, "provider_auth_required");
    EXPECT_EQ(failedRefresh.recovery->failurePhase, "credential_refresh");
}

TEST(ProviderRequestLoopTest, FailuresUnderRecoveryGetTheirEvidence) {
    struct Case {
        const char* name;
        bool relay;
        ProviderResponsesProfile profile;
        bool interrupted;
        std::function<std::exception_ptr()> failure;
        Evidence evidence;
        const char* phase;
        std::optional<QString> responseId;
        bool deterministic;
    };
    using P = ProviderResponsesProfile;
    const Case cases[] = {
        {"relay admission refused", true, P::openai, false,
         [] { return requestLoopFailure("insufficient_balance"); }, Evidence::admissionRejected, "response",
         std::nullopt, false},
        {"relay accepted", true, P::openai, false, [] { return requestLoopFailure("relay_upstream_error"); },
         Evidence::acceptedAttempt, "response", std::nullopt, false},
        {"direct openai interrupted", false, P::openai, true,
         [] { return requestLoopFailure("provider_server_error"); }, Evidence::queryableResponse, "status",
         QStringLiteral("resp_cut"), false},
        {"direct deepseek interrupted", false, P::deepseek, true,
         [] { return requestLoopFailure("provider_protocol_error"); }, Evidence::acceptanceUnknown, "status",
         QStringLiteral("resp_cut"), true},
        {"direct rejected", false, P::openai, false,
         [] { return requestLoopFailure("provider_quota_exceeded"); }, Evidence::admissionRejected,
         "response", std::nullopt, false},
        {"direct unknown", false, P::openai, false,
         [] { return requestLoopFailure("provider_response_incomplete"); }, Evidence::acceptanceUnknown,
         "response", std::nullopt, true},
        {"timeout keeps its phase", false, P::openai, false,
         [] {
             return std::make_exception_ptr(
                 ProviderTimeout(QStringLiteral("t"), QStringLiteral("stream_idle")));
         },
         Evidence::acceptanceUnknown, "stream_idle", std::nullopt, false},
        {"fault keeps its own", false, P::deepseek, false,
         [] {
             return std::make_exception_ptr(ProviderRequestFault(QStringLiteral("relay_attempt_running"), "r",
                                                                 Evidence::acceptedAttempt,
                                                                 QStringLiteral("resp_9"), true));
         },
         Evidence::acceptedAttempt, "response", QStringLiteral("resp_9"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderRequestLoop loop({c.relay, true, c.profile});
        if (c.interrupted)
            loop.interruptedStream = ProviderInterruptedStream{QStringLiteral("resp_cut"), {}, std::nullopt};
        const auto decision = loop.onFailure(c.failure(), false, false);
        ASSERT_EQ(decision.kind, Kind::recover);
        EXPECT_EQ(decision.recovery->evidence, c.evidence);
        EXPECT_EQ(decision.recovery->failurePhase, c.phase);
        EXPECT_EQ(decision.recovery->responseId, c.responseId);
        EXPECT_EQ(decision.recovery->deterministic, c.deterministic);
        ASSERT_TRUE(decision.capture);
        EXPECT_EQ(decision.capture->keys(),
                  (QStringList{"stage", "code", "message", "provider_response_id", "exception_type"}));
        EXPECT_EQ(decision.capture->value(u"stage").toString(), "request_recovery");
    }
}

TEST(ProviderRequestLoopTest, UnusableResponseIsChargedAndCorrectedOnce) {
    ProviderRequestLoop loop({false, true, ProviderResponsesProfile::openai});
    loop.interruptedStream = ProviderInterruptedStream{QStringLiteral("resp_old"), {}, std::nullopt};
    const auto fault = std::make_exception_ptr(ProviderRequestFault(
        QStringLiteral("provider_response_incomplete"), QStringLiteral("响应没有完整最终输出。"),
        Evidence::isolatedResponse, QStringLiteral("resp_1"), true));
    const auto first = loop.onFailure(fault, false, false);
    EXPECT_EQ(first.chargeResponseId, QStringLiteral("resp_1"));
    EXPECT_TRUE(first.appendCorrection);
    EXPECT_FALSE(loop.interruptedStream);
    EXPECT_EQ(first.recovery->failurePhase, "response");
    EXPECT_TRUE(first.recovery->deterministic);
    const auto second = loop.onFailure(fault, false, false);
    EXPECT_FALSE(second.appendCorrection);
    EXPECT_EQ(second.chargeResponseId, QStringLiteral("resp_1"));

    // A queryable fault names the response to read back next.
    ProviderRequestLoop readBack({false, true, ProviderResponsesProfile::openai});
    readBack.onFailure(std::make_exception_ptr(ProviderRequestFault(QStringLiteral("provider_timeout"), "t",
                                                                    Evidence::queryableResponse,
                                                                    QStringLiteral("resp_2"), false)),
                       false, false);
    ASSERT_TRUE(readBack.interruptedStream);
    EXPECT_EQ(readBack.interruptedStream->responseId, "resp_2");
}

TEST(ProviderRequestLoopTest, RelayFailuresForceAStatusReadExceptAdmissionOnes) {
    const struct {
        const char* code;
        bool statusRead;
    } cases[] = {{"insufficient_balance", false},
                 {"provider_not_configured", false},
                 {"mes_session_expired", false},
                 {"relay_upstream_error", true},
                 {"request_duplicate", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ProviderRequestLoop loop({true, true, ProviderResponsesProfile::openai});
        loop.onFailure(requestLoopFailure(c.code), false, true);
        EXPECT_EQ(loop.statusQueryRequired, c.statusRead);
        EXPECT_EQ(loop.relayAttemptAdmitted, QString(c.code) == "request_duplicate");
        // Without a relay attempt in the record there is nothing to read.
        ProviderRequestLoop fresh({true, true, ProviderResponsesProfile::openai});
        fresh.onFailure(requestLoopFailure(c.code), false, false);
        EXPECT_FALSE(fresh.statusQueryRequired);
    }
}

TEST(ProviderRequestLoopTest, EndingFailuresPassOn) {
    ProviderRequestLoop noController({});
    EXPECT_EQ(
        requestLoopEnd(noController.onFailure(requestLoopFailure("provider_quota_exceeded"), false, false))
            .first,
        "provider_quota_exceeded");
    ProviderRequestLoop controlled({false, true, ProviderResponsesProfile::openai});
    for (const char* code : {"cancelled", "context_changed"}) {
        const auto decision = controlled.onFailure(requestLoopFailure(code), false, false);
        EXPECT_EQ(requestLoopEnd(decision).first, code);
        EXPECT_FALSE(decision.capture);
    }
    const auto other = std::make_exception_ptr(std::runtime_error("bug"));
    EXPECT_EQ(controlled.onFailure(other, false, false).failure, other);
}

TEST(ProviderRequestLoopTest, ClientFailuresWithoutController) {
    struct Case {
        HttpErrorKind kind;
        HttpTransportCause cause;
        bool cancelled;
        QList<Kind> kinds;  // three failures in a row
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {HttpErrorKind::connectionError,
         HttpTransportCause::socket,
         false,
         {Kind::retryNow, Kind::retryNow, Kind::fail},
         "provider_network_error",
         "Provider 网络连接失败。"},
        {HttpErrorKind::unknown,
         HttpTransportCause::protocol,
         false,
         {Kind::fail},
         "provider_protocol_error",
         "Provider HTTP 响应中断。"},
        {HttpErrorKind::unknown,
         HttpTransportCause::socket,
         false,
         {Kind::fail},
         "provider_network_error",
         "Provider 连接中断。"},
        {HttpErrorKind::connectionError,
         HttpTransportCause::none,
         true,
         {Kind::fail},
         "cancelled",
         "请求已取消。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ProviderRequestLoop loop({});
        const auto failure = std::make_exception_ptr(requestLoopClientFailure(c.kind, c.cause));
        ProviderRequestLoop::Decision decision;
        for (const Kind expected : c.kinds) {
            decision = loop.onFailure(failure, c.cancelled, false);
            EXPECT_EQ(decision.kind, expected);
        }
        EXPECT_EQ(requestLoopEnd(decision), (std::pair<QString, QString>{c.code, c.message}));
    }

    ProviderRequestLoop controlled({false, true, ProviderResponsesProfile::openai});
    const auto transport = controlled.onFailure(std::make_exception_ptr(requestLoopClientFailure(
                                                    HttpErrorKind::unknown, HttpTransportCause::protocol)),
                                                false, false);
    EXPECT_EQ(transport.recovery->code, "provider_protocol_error");
    EXPECT_EQ(transport.recovery->failurePhase, "transport");
    EXPECT_EQ(transport.recovery->evidence, Evidence::acceptanceUnknown);
    controlled.interruptedStream = ProviderInterruptedStream{QStringLiteral("resp_x"), {}, std::nullopt};
    const auto queryable = controlled.onFailure(
        std::make_exception_ptr(requestLoopClientFailure(HttpErrorKind::receiveTimeout)), false, false);
    EXPECT_EQ(queryable.recovery->code, "provider_network_error");
    EXPECT_EQ(queryable.recovery->evidence, Evidence::queryableResponse);
    EXPECT_EQ(queryable.recovery->responseId, QStringLiteral("resp_x"));
}

TEST(ProviderRequestLoopTest, RepeatedCallIdsCollapseOrConflict) {
    const CompleteFunctionCall a{"call_a", "query.run", "{}", "d1", std::nullopt};
    const CompleteFunctionCall b{"call_b", "form.create", "{\"x\":1}", "d2", std::nullopt};
    const auto unique = ProviderRequestLoop::deduplicateFunctionCalls({a, b, a});
    ASSERT_EQ(unique.size(), 2);
    EXPECT_EQ(unique.at(0).callId, "call_a");
    EXPECT_EQ(unique.at(1).callId, "call_b");
    CompleteFunctionCall changed = a;
    changed.argumentsDigest = "other";
    try {
        ProviderRequestLoop::deduplicateFunctionCalls({a, b, changed});
        ADD_FAILURE() << "conflicting repeat accepted";
    } catch (const ModelTurnFailure& failure) {
        EXPECT_EQ(failure.code(), "provider_protocol_error");
        EXPECT_EQ(failure.message(), "Provider 事件顺序无效。");
    }
}

TEST(ProviderRequestLoopTest, CorrectionMessageIdsAndJitter) {
    EXPECT_EQ(JsonWriter::write(ProviderRequestLoop::correctionMessage(ProviderResponsesProfile::openai)),
              "{\"role\":\"developer\",\"content\":[{\"type\":\"input_text\",\"text\":\"The previous "
              "response was incomplete "
              "or invalid and none of its tools were executed. Return complete tool calls or a concise "
              "complete final "
              "answer; split lengthy work into smaller responses.\"}]}");
    EXPECT_EQ(
        ProviderRequestLoop::correctionMessage(ProviderResponsesProfile::bailian).value(u"role").toString(),
        "system");

    QList<quint32> words{0, 0xabc, 65535, 65536 + 7};
    EXPECT_EQ(ProviderRequestLoop::newProviderRequestId([&words] { return words.takeFirst(); }),
              "00000abcffff0007");
    EXPECT_EQ(ProviderRequestLoop::retryJitter(0.0).count(), 0);
    EXPECT_EQ(ProviderRequestLoop::retryJitter(1.0).count(), 250000);
    EXPECT_EQ(ProviderRequestLoop::retryJitter(0.1234567).count(), 30864);
}

TEST(ProviderRequestLoopTest, CaptureFieldsKeepOnlyRelayKeysOnTheRelay) {
    ProviderRequestLoop::CaptureContext context{
        "turn-1", "gpt-x", ProviderResponsesProfile::deepseek, 8192, "", 3, false};
    JsonObject failure{{"stage", "request_recovery"}, {"code", "x"}, {"message", "m"}, {"http_status", 500}};
    const auto direct = ProviderRequestLoop::captureFields(context, failure);
    EXPECT_EQ(direct.keys(),
              (QStringList{"turn_id", "model", "responses_profile", "max_output_tokens", "reasoning_effort",
                           "provider_epoch", "stage", "code", "message", "http_status"}));
    EXPECT_TRUE(direct.value(u"reasoning_effort").isNull());
    EXPECT_EQ(direct.value(u"responses_profile").toString(), "deepseek");
    context.relay = true;
    context.reasoningEffort = "high";
    const auto relayed = ProviderRequestLoop::captureFields(context, failure);
    EXPECT_FALSE(relayed.contains(u"message"));
    EXPECT_TRUE(relayed.contains(u"http_status"));
    EXPECT_EQ(relayed.value(u"reasoning_effort").toString(), "high");
}

TEST(ProviderRequestLoopTest, RequestBoundaryNamesTheRequestAndItsSelection) {
    const WorkModelSelection selection{"fast", "direct", "openai-responses", "gpt-x", ""};
    EXPECT_EQ(ProviderRequestLoop::selectionFingerprint(selection),
              "5072c08045e1bf17b696509ed007c953e38736c0f58bf48c0e557d41971fd510");
    EXPECT_EQ(
        ProviderRequestLoop::selectionFingerprint({"fast", "direct", "openai-responses", "模型", "high"}),
        "ee6b4b2d4fdba1c079b82ab03a0d619d948e4b26d6d1485f1b7ddcdd5d302fa8");

    qint64 counter = 4;
    ProviderRequestLoop::BoundaryInput input{
        "turn-9", 3, 2, ModelTurnPurpose::business, ProviderResponsesProfile::openai, "text-turn-v1"};
    const ProviderRequestBoundary business = ProviderRequestLoop::boundary(input, selection, counter);
    EXPECT_EQ(business.requestId, "turn-9/request/3");
    EXPECT_EQ(business.requestSequence, 3);
    EXPECT_EQ(business.providerEpoch, 2);
    EXPECT_EQ(business.catalogFingerprint, "text-turn-v1");
    EXPECT_EQ(business.profileFingerprint,
              OpenAiCapabilityAdapter::profileFingerprint(ProviderResponsesProfile::openai));
    EXPECT_EQ(counter, 4);
    input.purpose = ModelTurnPurpose::compaction;
    EXPECT_EQ(ProviderRequestLoop::boundary(input, selection, counter).requestId,
              "turn-9/request/compaction-4");
    EXPECT_EQ(ProviderRequestLoop::boundary(input, selection, counter).requestId,
              "turn-9/request/compaction-5");
    EXPECT_EQ(counter, 6);
}

}  // namespace
