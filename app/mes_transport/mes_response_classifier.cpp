#include "mes_transport/mes_response_classifier.h"

#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

namespace {

MesResponseFailure mesClassifierFailure(MesResponseFailureKind kind, const char* code, const QString& message,
                                        bool retryable, bool confirmedNotWritten) {
    return MesResponseFailure{kind, QString::fromLatin1(code), message, retryable, confirmedNotWritten};
}

}  // namespace

const EnumTable<MesResponseFailureKind>& mesResponseFailureKinds() {
    static const EnumTable<MesResponseFailureKind> table{
        {MesResponseFailureKind::transportFailure, QStringLiteral("transportFailure"), 0, QString()},
        {MesResponseFailureKind::sessionExpired, QStringLiteral("sessionExpired"), 1, QString()},
        {MesResponseFailureKind::accessDenied, QStringLiteral("accessDenied"), 2, QString()},
        {MesResponseFailureKind::businessRejected, QStringLiteral("businessRejected"), 3, QString()},
        {MesResponseFailureKind::invalidRequest, QStringLiteral("invalidRequest"), 4, QString()},
        {MesResponseFailureKind::serviceUnavailable, QStringLiteral("serviceUnavailable"), 5, QString()},
        {MesResponseFailureKind::protocolFailure, QStringLiteral("protocolFailure"), 6, QString()},
    };
    return table;
}

MesResponseClassifier::MesResponseClassifier() : _sessionExpiredAction([] { InfoUtils::noLogin(); }) {}

MesResponseClassifier::MesResponseClassifier(std::function<void()> sessionExpiredAction)
    : _sessionExpiredAction(std::move(sessionExpiredAction)) {}

std::optional<qint64> MesResponseClassifier::errorCodeOf(const JsonValue& body) {
    const JsonObject* map = body.asObject();
    if (!map)
        return std::nullopt;
    const JsonValue& code = map->value(u"errorCode");
    if (const JsonNumber* n = code.asNumber()) {
        if (n->isInteger())
            return n->toInt();
        // A number with a fraction, turned into text, does not parse as an integer.
        return std::nullopt;
    }
    if (const QString* text = code.asString()) {
        bool ok = false;
        const qint64 value = text->trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

bool MesResponseClassifier::isBusinessRejected(const JsonValue& body) {
    const JsonObject* map = body.asObject();
    if (!map)
        return false;
    const JsonValue& success = map->value(u"success");
    return success.isBool() && !success.toBool();
}

std::optional<MesResponseFailure> MesResponseClassifier::classify(
    const JsonValue& body, std::optional<int> status, const std::optional<QString>& writeOutcome) const {
    using K = MesResponseFailureKind;
    const bool notWritten = writeOutcome && *writeOutcome == u"not_written";
    if (!status)
        return mesClassifierFailure(K::transportFailure, "java_service_unavailable",
                                    QStringLiteral("无法连接 MES 服务，请检查网络后重试。"), true, false);
    const int s = *status;
    if (s == 298 && errorCodeOf(body) == 103) {
        if (_sessionExpiredAction) {
            try {
                _sessionExpiredAction();
            } catch (...) {
                // The classification stands whatever the action does; its failure is logged.
                debugPrint(QStringLiteral("MES session-expired action failed: ") +
                           describeError(std::current_exception()));
            }
        }
        return mesClassifierFailure(K::sessionExpired, "mes_session_expired",
                                    QStringLiteral("登录会话已失效，请重新登录后继续。"), false, true);
    }
    if (s == 297 || s == 401 || s == 403)
        return mesClassifierFailure(K::accessDenied, "mes_access_denied",
                                    QStringLiteral("当前登录账号不能使用该 MES 功能。"), false, true);
    if ((s == 200 || (s == 299 && notWritten)) && isBusinessRejected(body))
        return mesClassifierFailure(K::businessRejected, "business_rule_rejected",
                                    QStringLiteral("MES 业务规则拒绝了本次操作。"), false, true);
    if (s == 200)
        return std::nullopt;
    if (s == 400 || s == 404 || s == 409 || s == 422)
        return mesClassifierFailure(K::invalidRequest, "invalid_arguments",
                                    QStringLiteral("MES 请求参数无效，请修改条件后重试。"), false,
                                    notWritten);
    if (s == 408 || s == 429 || s >= 500)
        return mesClassifierFailure(K::serviceUnavailable, "java_service_unavailable",
                                    QStringLiteral("MES 服务暂时不可用，请稍后重试。"), true, notWritten);
    return mesClassifierFailure(K::protocolFailure, "java_protocol_error",
                                QStringLiteral("MES 服务返回了无效响应。"), true, notWritten);
}
