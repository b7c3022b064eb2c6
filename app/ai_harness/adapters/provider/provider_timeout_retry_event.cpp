#include "ai_harness/adapters/provider/provider_timeout_retry_event.h"

#include "utils/errors.h"
#include "utils/iso_date_time.h"

namespace {

QString providerTimeoutRetryEventTime(const QDateTime& time) {
    return IsoDateTime::fromDateTime(time.toUTC()).toString();
}

const JsonValue& providerTimeoutRetryEventMember(const JsonObject& json, const char* key,
                                                 JsonValue::Type type) {
    const JsonValue& value = json.value(QString::fromLatin1(key));
    if (value.type() != type || (type == JsonValue::Type::Number && !value.toNumber().isInteger()))
        throw FormatException(QStringLiteral("Provider timeout retry event member %1 is missing or mistyped")
                                  .arg(QLatin1StringView(key)));
    return value;
}

QDateTime providerTimeoutRetryEventParseTime(const QString& text) {
    // QDateTime keeps milliseconds: the instant round-trips to the millisecond.
    return IsoDateTime::parse(text).toDateTime();
}

}  // namespace

const EnumTable<ProviderTimeoutRetryState>& providerTimeoutRetryStates() {
    static const EnumTable<ProviderTimeoutRetryState> table{
        {ProviderTimeoutRetryState::waiting, QStringLiteral("waiting"), 0, QString()},
        {ProviderTimeoutRetryState::retrying, QStringLiteral("retrying"), 1, QString()},
        {ProviderTimeoutRetryState::recovered, QStringLiteral("recovered"), 2, QString()},
        {ProviderTimeoutRetryState::exhausted, QStringLiteral("exhausted"), 3, QString()},
    };
    return table;
}

JsonObject ProviderTimeoutRetryEvent::toJson() const {
    return JsonObject{
        {QStringLiteral("type"), "harness_provider_timeout_retry"},
        {QStringLiteral("id"), id},
        {QStringLiteral("state"), providerTimeoutRetryStates().name(state)},
        {QStringLiteral("round"), round},
        {QStringLiteral("attempt"), attempt},
        {QStringLiteral("total_retries"), totalRetries},
        {QStringLiteral("phase"), phase},
        {QStringLiteral("recorded_at"), providerTimeoutRetryEventTime(recordedAt)},
        {QStringLiteral("retry_at"),
         retryAt ? JsonValue(providerTimeoutRetryEventTime(*retryAt)) : JsonValue()},
    };
}

ProviderTimeoutRetryEvent ProviderTimeoutRetryEvent::fromJson(const JsonObject& json) {
    ProviderTimeoutRetryEvent event;
    event.id = providerTimeoutRetryEventMember(json, "id", JsonValue::Type::String).toString();
    const QString state = providerTimeoutRetryEventMember(json, "state", JsonValue::Type::String).toString();
    const auto parsed = providerTimeoutRetryStates().fromName(state);
    if (!parsed)
        throw ArgumentError(QStringLiteral("Unknown provider timeout retry state: ") + state);
    event.state = *parsed;
    event.round = providerTimeoutRetryEventMember(json, "round", JsonValue::Type::Number).toNumber().toInt();
    event.attempt =
        providerTimeoutRetryEventMember(json, "attempt", JsonValue::Type::Number).toNumber().toInt();
    event.totalRetries =
        providerTimeoutRetryEventMember(json, "total_retries", JsonValue::Type::Number).toNumber().toInt();
    event.phase = providerTimeoutRetryEventMember(json, "phase", JsonValue::Type::String).toString();
    event.recordedAt = providerTimeoutRetryEventParseTime(
        providerTimeoutRetryEventMember(json, "recorded_at", JsonValue::Type::String).toString());
    const JsonValue& retryAt = json.value(u"retry_at");
    if (!retryAt.isNull())
        event.retryAt = providerTimeoutRetryEventParseTime(
            providerTimeoutRetryEventMember(json, "retry_at", JsonValue::Type::String).toString());
    return event;
}

QString ProviderTimeoutRetryEvent::label() const {
    const QString total = QString::number(totalRetries);
    switch (state) {
        case ProviderTimeoutRetryState::exhausted:
            return QStringLiteral("多次重试失败（累计 ") + total + QStringLiteral(" 次），已停止重试");
        case ProviderTimeoutRetryState::recovered:
            return QStringLiteral("超时重试成功（累计 ") + total + QStringLiteral(" 次）");
        case ProviderTimeoutRetryState::retrying:
            if (round != 0)
                return QStringLiteral("超时重试：长重试第 ") + QString::number(round) +
                       QStringLiteral("/3 轮，第 ") + QString::number(attempt) +
                       QStringLiteral("/3 次（累计 ") + total + QStringLiteral(" 次）");
            return QStringLiteral("超时重试：短重试第 ") + QString::number(attempt) +
                   QStringLiteral("/3 次（累计 ") + total + QStringLiteral(" 次）");
        case ProviderTimeoutRetryState::waiting:
            if (!retryAt)
                return QStringLiteral("等待条件变化：") + recoveryReason() +
                       QStringLiteral("；原请求和已完成步骤保留，可停止");
            return QStringLiteral("正在恢复：") + recoveryReason() + QStringLiteral("；下次尝试 ") +
                   retryAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   QStringLiteral("，可停止");
    }
    return QString();
}

QString ProviderTimeoutRetryEvent::recoveryReasonFor(const QString& phase) {
    static const std::pair<const char*, const char16_t*> table[] = {
        {"provider_acceptance_unknown", u"原模型请求是否接受尚未确认，等待原身份核对"},
        {"child_result_unavailable", u"子任务原结果暂不可读，等待原委派交付"},
        {"storage_unavailable", u"本地执行记录暂不可用，等待原记录核对"},
        {"provider_config_changed", u"所选模型配置不可用或不兼容，等待原配置恢复"},
        {"provider_network_error", u"模型服务连接中断"},
        {"provider_timeout", u"模型服务响应超时"},
        {"provider_request_timeout", u"模型服务响应超时"},
        {"provider_response_incomplete", u"模型响应未完整返回"},
        {"provider_protocol_error", u"模型响应格式需要核对"},
        {"provider_service_unavailable", u"模型服务暂不可用"},
        {"provider_rate_limited", u"模型服务正在限流"},
        {"provider_auth_required", u"等待模型服务授权更新"},
        {"provider_quota_exceeded", u"等待模型服务额度恢复"},
        {"provider_request_rejected", u"模型服务拒绝当前请求，需调整条件"},
        {"provider_context_length_exceeded", u"模型上下文已满，等待合法容量恢复"},
        {"insufficient_balance", u"企业 AI 余额不足，等待充值"},
        {"mes_session_expired", u"MES 登录会话已失效，等待重新登录"},
        {"mes_access_denied", u"当前账号无 AI 转发权限，等待授权"},
        {"provider_not_configured", u"AI 转发配置不可用，等待配置恢复"},
        {"decision_not_configured", u"AI 转发配置不可用，等待配置恢复"},
        {"relay_attempt_running", u"原转发请求仍在处理"},
        {"relay_status_unavailable", u"原转发请求状态暂不可读"},
        {"relay_attempt_unknown", u"原转发请求是否接受仍未证实"},
        {"relay_status_invalid", u"原转发请求是否接受仍未证实"},
        {"relay_response_evidence_missing", u"旧转发服务缺少正文恢复证据"},
        {"relay_response_unavailable", u"原转发响应正文不可读取，核对结束状态"},
        {"relay_response_not_owned", u"原转发响应归属需要核对"},
        {"relay_rate_limited", u"AI 转发正在限流"},
        {"relay_upstream_error", u"模型上游暂时失败，核对原转发请求"},
        {"relay_upstream_timeout", u"模型上游暂时失败，核对原转发请求"},
        {"call_identity_conflict", u"原工具调用身份冲突，需核对原结果"},
        {"execution_time_budget", u"已达到明确设置的执行时长预算"},
        {"execution_response_budget", u"已达到明确设置的响应次数预算"},
        {"execution_call_budget", u"已达到明确设置的工具调用预算"},
    };
    for (const auto& [code, reason] : table) {
        if (phase == QLatin1StringView(code))
            return QString::fromUtf16(reason);
    }
    return QStringLiteral("模型服务尚未完成当前请求");
}
