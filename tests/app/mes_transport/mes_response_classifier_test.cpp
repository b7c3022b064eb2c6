#include "mes_transport/mes_response_classifier.h"
#include "utils/debug_print.h"
#include "utils/json_reader.h"

#include <gtest/gtest.h>
#include <QMap>
#include <QScopeGuard>
#include <QStringList>
#include <stdexcept>

namespace {

JsonValue classifierJson(const char* text) {
    return JsonReader::parse(QByteArray(text));
}

}  // namespace

TEST(MesResponseClassifierTest, ClassifiesByTheFirstMatchingRule) {
    using K = MesResponseFailureKind;
    const JsonValue rejected = classifierJson(R"({"success":false,"message":"x"})");
    const JsonValue accepted = classifierJson(R"({"success":true})");
    const JsonValue code103 = classifierJson(R"({"success":false,"errorCode":103})");
    const JsonValue code103Text = classifierJson(R"({"success":false,"errorCode":" 103"})");
    const JsonValue code500 = classifierJson(R"({"success":false,"errorCode":500})");
    const JsonValue code103Fraction = classifierJson(R"({"success":false,"errorCode":103.5})");
    const std::optional<QString> notWritten = QStringLiteral("not_written");
    const std::optional<QString> unknownOutcome = QStringLiteral("unknown");
    struct Case {
        const char* name;
        JsonValue body;
        std::optional<int> status;
        std::optional<QString> outcome;
        std::optional<K> kind;
        QString code;
        bool retryable;
        bool notWrittenFlag;
        bool login;
    };
    const std::vector<Case> cases = {
        {"no reply", rejected, std::nullopt, notWritten, K::transportFailure, "java_service_unavailable",
         true, false, false},
        {"298 with 103", code103, 298, {}, K::sessionExpired, "mes_session_expired", false, true, true},
        {"298 with text 103",
         code103Text,
         298,
         {},
         K::sessionExpired,
         "mes_session_expired",
         false,
         true,
         true},
        {"298 with 500", code500, 298, {}, K::protocolFailure, "java_protocol_error", true, false, false},
        {"298 with 103.5",
         code103Fraction,
         298,
         {},
         K::protocolFailure,
         "java_protocol_error",
         true,
         false,
         false},
        {"297", rejected, 297, {}, K::accessDenied, "mes_access_denied", false, true, false},
        {"401", {}, 401, {}, K::accessDenied, "mes_access_denied", false, true, false},
        {"403", {}, 403, {}, K::accessDenied, "mes_access_denied", false, true, false},
        {"200 rejected",
         rejected,
         200,
         {},
         K::businessRejected,
         "business_rule_rejected",
         false,
         true,
         false},
        {"200 with 103 is no session end",
         code103,
         200,
         {},
         K::businessRejected,
         "business_rule_rejected",
         false,
         true,
         false},
        {"299 rejected not written", rejected, 299, notWritten, K::businessRejected, "business_rule_rejected",
         false, true, false},
        {"299 rejected, outcome unknown", rejected, 299, unknownOutcome, K::protocolFailure,
         "java_protocol_error", true, false, false},
        {"299 not rejected, not written", accepted, 299, notWritten, K::protocolFailure,
         "java_protocol_error", true, true, false},
        {"200 accepted", accepted, 200, {}, std::nullopt, {}, false, false, false},
        {"200 not a map", JsonValue(QStringLiteral("ok")), 200, {}, std::nullopt, {}, false, false, false},
        {"200 success as text",
         classifierJson(R"({"success":"false"})"),
         200,
         {},
         std::nullopt,
         {},
         false,
         false,
         false},
        {"409 not written", rejected, 409, notWritten, K::invalidRequest, "invalid_arguments", false, true,
         false},
        {"409", rejected, 409, {}, K::invalidRequest, "invalid_arguments", false, false, false},
        {"400", {}, 400, {}, K::invalidRequest, "invalid_arguments", false, false, false},
        {"404", {}, 404, {}, K::invalidRequest, "invalid_arguments", false, false, false},
        {"422", {}, 422, {}, K::invalidRequest, "invalid_arguments", false, false, false},
        {"408", {}, 408, {}, K::serviceUnavailable, "java_service_unavailable", true, false, false},
        {"429", {}, 429, notWritten, K::serviceUnavailable, "java_service_unavailable", true, true, false},
        {"503", {}, 503, {}, K::serviceUnavailable, "java_service_unavailable", true, false, false},
        {"201", accepted, 201, {}, K::protocolFailure, "java_protocol_error", true, false, false},
        {"296", accepted, 296, {}, K::protocolFailure, "java_protocol_error", true, false, false},
        {"302", {}, 302, {}, K::protocolFailure, "java_protocol_error", true, false, false},
    };
    const QMap<QString, QString> messages{
        {"java_service_unavailable", "MES 服务暂时不可用，请稍后重试。"},
        {"mes_session_expired", "登录会话已失效，请重新登录后继续。"},
        {"mes_access_denied", "当前登录账号不能使用该 MES 功能。"},
        {"business_rule_rejected", "MES 业务规则拒绝了本次操作。"},
        {"invalid_arguments", "MES 请求参数无效，请修改条件后重试。"},
        {"java_protocol_error", "MES 服务返回了无效响应。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int logins = 0;
        const MesResponseClassifier classifier([&] { ++logins; });
        const auto failure = classifier.classify(c.body, c.status, c.outcome);
        EXPECT_EQ(logins, c.login ? 1 : 0);
        if (!c.kind) {
            EXPECT_FALSE(failure);
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, *c.kind);
        EXPECT_EQ(failure->code, c.code);
        EXPECT_EQ(failure->retryable, c.retryable);
        EXPECT_EQ(failure->confirmedNotWritten, c.notWrittenFlag);
        if (c.kind == K::transportFailure)
            EXPECT_EQ(failure->message, QStringLiteral("无法连接 MES 服务，请检查网络后重试。"));
        else
            EXPECT_EQ(failure->message, messages.value(c.code));
    }
}

TEST(MesResponseClassifierTest, SwallowsTheSessionActionsFailureAndCanRunWithoutOne) {
    const JsonValue body = classifierJson(R"({"errorCode":103})");
    QStringList printed;
    setDebugPrintHandler([&printed](const QString& line) { printed.append(line); });
    const auto restore = qScopeGuard([] { setDebugPrintHandler({}); });
    const MesResponseClassifier throwing([] { throw std::runtime_error("navigation failed"); });
    const auto failure = throwing.classify(body, 298);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, MesResponseFailureKind::sessionExpired);
    // The cause is kept in the debug output.
    EXPECT_EQ(printed, QStringList{QStringLiteral("MES session-expired action failed: navigation failed")});
    const auto silent = MesResponseClassifier::withoutAction().classify(body, 298);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->code, QStringLiteral("mes_session_expired"));
}
