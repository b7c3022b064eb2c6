#include "ai_harness/adapters/provider/relay_session_transport.h"

#include "dao/app_dio.h"
#include "dao/http_client.h"
#include "dao/interceptors/cookie_manager.h"
#include "dao/persistent_cookie_jar.h"
#include "utils/app_clock.h"
#include "utils/detached_task.h"
#include "utils/json_writer.h"

#include <QNetworkCookie>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <tuple>

namespace {

ModelTurnFailure relaySessionTransportFailure(const char* code, const char16_t* message) {
    return ModelTurnFailure(QString::fromLatin1(code), QString::fromUtf16(message), false);
}

std::optional<QString> relaySessionTransportCookie(const HttpClient& app) {
    try {
        const QUrl url(httpJoinUrl(app.options().baseUrl, QStringLiteral("agent/relay/responses.ajax")));
        for (const auto& interceptor : app.interceptors()) {
            const auto* manager = dynamic_cast<const CookieManager*>(interceptor.get());
            if (!manager || !manager->jar())
                continue;
            QStringList parts;
            for (const QNetworkCookie& cookie : manager->jar()->cookiesForUrl(url))
                parts << QString::fromUtf8(cookie.name()) + u'=' + QString::fromUtf8(cookie.value());
            if (!parts.isEmpty())
                return parts.join(QStringLiteral("; "));
        }
        for (const auto& [name, value] : app.options().headers) {
            if (name.compare(u"cookie", Qt::CaseInsensitive) == 0)
                return value;
        }
    } catch (...) {
        // No cookie: every relay call then fails as an expired session.
    }
    return std::nullopt;
}

QCoro::Task<> relaySessionTransportSendCancel(RelaySessionTransport* transport, QString attemptId,
                                              AppClock* clock) {
    HttpCancelToken bound;
    const auto timer = clock->singleShot(RelaySessionTransport::cancelBound, [bound]() mutable {
        bound.cancel(QStringLiteral("relay cancel timed out"));
    });
    RelaySessionTransport::Call call;
    call.method = QStringLiteral("POST");
    call.body = JsonValue(AiCancel{attemptId}.toJson());
    try {
        co_await transport->request(QStringLiteral("agent/relay/cancel.ajax"), bound, std::move(call));
    } catch (...) {
        // The cancel's outcome is learned through the attempt's status, never from this reply.
    }
}

}  // namespace

RelayAttempt::RelayAttempt(RelaySessionTransport* transport, QString attemptId, QString metadataJson,
                           HttpCancelToken token)
    : _transport(transport)
    , _attemptId(std::move(attemptId))
    , _metadataJson(std::move(metadataJson))
    , _token(std::move(token)) {}

QCoro::Task<HttpResponse> RelayAttempt::post(QString path, JsonValue body, HttpResponseType responseType) {
    RelaySessionTransport::Call call;
    call.method = QStringLiteral("POST");
    call.body = std::move(body);
    call.metadata = _metadataJson;
    call.responseType = responseType;
    co_return co_await _transport->request(std::move(path), _token, std::move(call));
}

void RelayAttempt::complete() {
    if (_completed)
        return;
    _completed = true;
    if (_listener) {
        _token.removeListener(_listener);
        _listener = 0;
    }
    _transport->forget(this);
}

void RelayAttempt::cancel() {
    if (_completed || _cancelled)
        return;
    _cancelled = true;
    if (_transport->disposed())
        return;
    startDetached(relaySessionTransportSendCancel(_transport, _attemptId, &_transport->_client->clock()));
}

RelaySessionTransport::RelaySessionTransport(std::unique_ptr<HttpClient> client,
                                             std::optional<QString> cookie, std::function<bool()> isCurrent,
                                             std::function<void()> onBillingFailure,
                                             MesResponseClassifier classifier)
    : _client(std::move(client))
    , _cookie(std::move(cookie))
    , _isCurrent(std::move(isCurrent))
    , _onBillingFailure(std::move(onBillingFailure))
    , _classifier(std::move(classifier)) {}

RelaySessionTransport::~RelaySessionTransport() {
    dispose();
    *_alive = false;
}

std::unique_ptr<RelaySessionTransport> RelaySessionTransport::fromMesDio(
    const HttpClient& app, std::function<bool()> isCurrent, std::function<void()> onBillingFailure,
    std::optional<MesResponseClassifier> classifier) {
    std::optional<QString> cookie = relaySessionTransportCookie(app);
    HttpBaseOptions options;
    options.baseUrl = app.options().baseUrl;
    options.connectTimeout = std::chrono::seconds(60);
    options.sendTimeout = std::chrono::seconds(60);
    options.headers.set(QStringLiteral("User-Agent"), AppDio::userAgent());
    options.headers.set(QStringLiteral("User-Platform"), QStringLiteral("windows"));
    for (const auto& [name, value] : app.options().headers) {
        const QString lower = name.toLower();
        if (lower == u"user-agent" || lower == u"user-platform" || lower == u"x-client-instance-id" ||
            lower == u"data-tenant" || lower == u"data-version")
            options.headers.set(name, value);
    }
    // Its own client: no logging, no toasts, no cookie jar.
    auto client = std::make_unique<HttpClient>(std::move(options), app.clock());
    return std::unique_ptr<RelaySessionTransport>(
        new RelaySessionTransport(std::move(client), std::move(cookie), std::move(isCurrent),
                                  std::move(onBillingFailure), classifier.value_or(MesResponseClassifier())));
}

const QStringList& RelaySessionTransport::relayPaths() {
    static const QStringList paths{
        QStringLiteral("agent/relay/responses.ajax"), QStringLiteral("agent/relay/decision.ajax"),
        QStringLiteral("agent/relay/cancel.ajax"),    QStringLiteral("agent/relay/status.ajax"),
        QStringLiteral("agent/relay/response.ajax"),
    };
    return paths;
}

void RelaySessionTransport::ensureCurrent() const {
    if (_disposed || !_isCurrent || !_isCurrent())
        throw relaySessionTransportFailure("cancelled", u"登录上下文已失效。");
}

std::shared_ptr<RelayAttempt> RelaySessionTransport::begin(const AiMetadata& metadata,
                                                           HttpCancelToken token) {
    ensureCurrent();
    const QString json = JsonWriter::write(metadata.toJson());
    const bool ascii = std::all_of(json.begin(), json.end(), [](QChar c) { return c.unicode() <= 127; });
    if (json.size() > 2048 || !ascii || !metadata.attemptId)
        throw relaySessionTransportFailure("provider_client_error", u"转发关联信息无效。");
    auto attempt = std::make_shared<RelayAttempt>(this, *metadata.attemptId, json, token);
    _attempts.append(attempt);
    std::weak_ptr<RelayAttempt> weak = attempt;
    attempt->_listener = token.addListener([weak] {
        if (const auto live = weak.lock())
            live->cancel();
    });
    return attempt;
}

void RelaySessionTransport::forget(RelayAttempt* attempt) {
    _attempts.removeIf([attempt](const std::shared_ptr<RelayAttempt>& a) { return a.get() == attempt; });
}

QCoro::Task<HttpResponse> RelaySessionTransport::request(QString path, HttpCancelToken token, Call call) {
    ensureCurrent();
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (!relayPaths().contains(path))
        throw relaySessionTransportFailure("provider_client_error", u"转发路径无效。");
    ensureCurrent();
    if (!_cookie || _cookie->isEmpty())
        throw relaySessionTransportFailure("mes_session_expired", u"登录会话已失效，请重新登录。");
    const bool streamed = call.responseType == HttpResponseType::stream;
    HttpRequestOptions options;
    options.method = call.method;
    options.data = std::move(call.body);
    options.queryParameters = std::move(call.query);
    options.headers.set(QStringLiteral("Cookie"), *_cookie);
    if (call.metadata)
        options.headers.set(QStringLiteral("X-QUM-Metadata"), *call.metadata);
    options.headers.set(QStringLiteral("Accept"), !call.accept.isEmpty() ? call.accept
                                                  : streamed             ? QStringLiteral("text/event-stream")
                                                             : QStringLiteral("application/json"));
    options.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    options.receiveTimeout = streamed ? std::chrono::milliseconds(0) : std::chrono::milliseconds(60000);
    options.responseType = call.responseType;
    options.cancelToken = token;
    options.followRedirects = false;
    options.validateStatus = [](int status) { return status <= 599; };
    HttpClient* client = _client.get();
    const std::shared_ptr<bool> alive = _alive;
    HttpResponse reply = co_await client->request(path, std::move(options));
    if (!*alive)
        throw relaySessionTransportFailure("cancelled", u"登录上下文已失效。");
    ensureCurrent();
    co_return reply;
}

QCoro::Task<AiStatus> RelaySessionTransport::status(QString attemptId, HttpCancelToken token) {
    Call call;
    call.query = {{QStringLiteral("attemptId"), attemptId}};
    const HttpResponse reply =
        co_await request(QStringLiteral("agent/relay/status.ajax"), token, std::move(call));
    if (reply.statusCode != 200)
        throw failure(reply.statusCode, reply.data);
    const JsonObject* object = reply.data.asObject();
    if (!object)
        throw relaySessionTransportFailure("relay_status_invalid", u"原转发请求状态无效。");
    try {
        co_return AiStatus::fromJson(*object);
    } catch (const std::exception&) {
        throw relaySessionTransportFailure("relay_status_invalid", u"原转发请求状态无效。");
    }
}

QCoro::Task<HttpResponse> RelaySessionTransport::response(QString requestId, HttpCancelToken token) {
    Call call;
    call.query = {{QStringLiteral("requestId"), requestId}};
    call.accept = QStringLiteral("application/json");
    call.responseType = HttpResponseType::stream;
    co_return co_await request(QStringLiteral("agent/relay/response.ajax"), token, std::move(call));
}

ModelTurnFailure RelaySessionTransport::failure(std::optional<int> status, const JsonValue& body) const {
    const auto classified = _classifier.classify(body, status);
    const JsonObject* object = body.asObject();
    const QString* codeText = object ? object->value(u"code").asString() : nullptr;
    const QString code = codeText ? *codeText : QString();
    const bool sessionExpired = classified && classified->kind == MesResponseFailureKind::sessionExpired;
    const bool accessDenied = classified && classified->kind == MesResponseFailureKind::accessDenied;
    if (status == 401 || code == u"session_expired" || sessionExpired)
        return relaySessionTransportFailure("mes_session_expired", u"登录会话已失效，请重新登录。");
    if (code == u"access_denied" || accessDenied)
        return relaySessionTransportFailure("mes_access_denied", u"当前账号不能使用 AI 转发。");
    if (code == u"upstream_error" && object) {
        if (const JsonObject* upstream = object->value(u"upstreamError").asObject()) {
            const QString* upstreamCode = upstream->value(u"code").asString();
            const bool contextLength = upstreamCode && (*upstreamCode == u"context_length_exceeded" ||
                                                        *upstreamCode == u"maximum_context_length_exceeded");
            const JsonValue* httpStatus = upstream->find(u"http_status");
            const bool rejected =
                (httpStatus && httpStatus->asNumber() && httpStatus->asNumber()->isInteger() &&
                 httpStatus->asNumber()->toInt() == 400) ||
                (!status && !httpStatus);
            if (contextLength && rejected)
                return relaySessionTransportFailure("provider_context_length_exceeded",
                                                    u"模型上下文已满，等待合法容量恢复。");
        }
    }
    static const std::tuple<const char*, const char*, const char16_t*> table[] = {
        {"request_cancelled", "cancelled", u"请求已取消。"},
        {"insufficient_balance", "insufficient_balance", u"企业 AI 余额不足。"},
        {"request_duplicate", "request_duplicate", u"该模型请求已提交，请查询原请求状态。"},
        {"request_conflict", "request_conflict", u"模型请求标识冲突。"},
        {"request_not_found", "relay_attempt_unknown", u"原模型请求状态尚未证实，请等待核对。"},
        {"response_not_owned", "relay_response_not_owned", u"原模型响应归属无法核对。"},
        {"response_unavailable", "relay_response_unavailable", u"原模型响应正文不可读取。"},
        {"provider_not_configured", "provider_not_configured", u"AI 转发配置暂不可用。"},
        {"decision_not_configured", "decision_not_configured", u"AI 决策配置暂不可用。"},
        {"rate_limited", "relay_rate_limited", u"AI 转发暂时限流。"},
        {"upstream_error", "relay_upstream_error", u"模型上游请求失败。"},
        {"upstream_timeout", "relay_upstream_timeout", u"模型上游请求超时。"},
        {"settlement_pending", "settlement_pending", u"模型费用结算待核实。"},
        {"settlement_failed", "settlement_failed", u"模型费用结算失败。"},
    };
    for (const auto& [relayCode, failureCode, message] : table) {
        if (code == QLatin1StringView(relayCode))
            return relaySessionTransportFailure(failureCode, message);
    }
    return relaySessionTransportFailure("relay_request_failed", u"AI 转发请求未完成，请检查请求状态后重试。");
}

void RelaySessionTransport::reportBillingFailure() {
    if (_disposed || !_isCurrent || !_isCurrent() || !_onBillingFailure)
        return;
    try {
        _onBillingFailure();
    } catch (...) {
        // A notice that cannot be shown must not end the turn.
    }
}

void RelaySessionTransport::dispose() {
    if (_disposed)
        return;
    _disposed = true;
    // Completed first, so that firing their tokens sends no cancel to the server.
    const auto attempts = std::exchange(_attempts, {});
    for (const auto& attempt : attempts) {
        attempt->_completed = true;
        attempt->_token.cancel(QStringLiteral("identity retired"));
    }
    _client.reset();
}

QString RelaySessionTransport::newRelayAttemptId() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words, 4);
    quint8 bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), 16).toHex());
    return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
           hex.mid(20);
}
