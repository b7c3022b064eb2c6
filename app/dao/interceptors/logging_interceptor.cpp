#include "dao/interceptors/logging_interceptor.h"

#include "dao/session_error_code.h"
#include "utils/app_clock.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"
#include "utils/log_util.h"
#include "utils/secret_redaction.h"

#include <QDateTime>
#include <QUrl>

namespace {

bool loggingInterceptorNotBlankText(const JsonValue& value) {
    const QString* text = value.asString();
    return text && !text->trimmed().isEmpty();
}

}  // namespace

LoggingInterceptor::LoggingInterceptor(ErrorNotice errorNotice, SessionOver sessionOver, AppClock& clock)
    : _errorNotice(std::move(errorNotice)), _sessionOver(std::move(sessionOver)), _clock(clock) {}

bool LoggingInterceptor::isSensitive(const HttpRequest& request) {
    return request.extraIsTrue(QStringLiteral("sensitiveLog"));
}

bool LoggingInterceptor::shouldNotifyUser(const HttpRequest& request) {
    return !request.extraIsTrue(QStringLiteral("silentError"));
}

bool LoggingInterceptor::isSecretField(const QString& name) {
    return isSecretKeyName(name);
}

JsonValue LoggingInterceptor::redactForLog(const JsonValue& value, const std::optional<QString>& fieldName) {
    if (fieldName) {
        const QString lower = fieldName->toLower();
        if (isSecretField(lower) || isSecretField(*fieldName))
            return JsonValue(redactedSecretText());
        if (lower == u"endpoint") {
            if (const QString* text = value.asString()) {
                qsizetype cut = text->size();
                for (const QChar mark : {u'?', u'#'}) {
                    const qsizetype at = text->indexOf(mark);
                    if (at >= 0 && at < cut)
                        cut = at;
                }
                return JsonValue(text->left(cut));
            }
        }
    }
    if (const JsonObject* map = value.asObject()) {
        JsonObject out;
        out.reserve(map->size());
        for (const auto& [key, member] : *map)
            out.appendUnique(key, redactForLog(member, key));
        return JsonValue(std::move(out));
    }
    if (const JsonArray* list = value.asArray()) {
        JsonArray out;
        out.reserve(list->size());
        for (const JsonValue& element : *list)
            out.append(redactForLog(element));
        return JsonValue(std::move(out));
    }
    return value;
}

QString LoggingInterceptor::redactUrl(const QString& url) {
    const qsizetype q = url.indexOf(u'?');
    if (q < 0)
        return url;
    QString query = url.mid(q + 1);
    QString fragment;
    const qsizetype hash = query.indexOf(u'#');
    if (hash >= 0) {
        fragment = query.mid(hash);
        query.truncate(hash);
    }
    QStringList parts = query.split(u'&');
    for (QString& part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        const QString key =
            QUrl::fromPercentEncoding(part.left(eq < 0 ? part.size() : eq).toUtf8()).replace(u'+', u' ');
        if (eq >= 0 && isSecretField(key) && isMaskedSecretPairValue(QStringView(part).mid(eq + 1)))
            part = part.left(eq + 1) + redactedSecretText();
    }
    return url.left(q + 1) + parts.join(u'&') + fragment;
}

QString LoggingInterceptor::bodyForLog(const HttpBody& body) {
    ++_bodiesWritten;
    if (std::holds_alternative<std::monostate>(body))
        return QStringLiteral("null");
    if (const auto* json = std::get_if<JsonValue>(&body))
        return JsonWriter::write(redactForLog(*json));
    if (const auto* text = std::get_if<QString>(&body)) {
        // A text body is logged only when it is JSON, so that its secrets can be masked.
        try {
            return JsonWriter::write(redactForLog(JsonReader::parse(*text)));
        } catch (const std::exception&) {
            return QStringLiteral("<text of %1 characters>").arg(text->size());
        }
    }
    if (const auto* bytes = std::get_if<QByteArray>(&body))
        return QStringLiteral("<%1 bytes>").arg(bytes->size());
    const auto& form = std::get<HttpFormData>(body);
    JsonObject out;
    for (const auto& field : form.fields)
        out.insert(field.name, redactForLog(JsonValue(field.value), field.name));
    for (const auto& file : form.files)
        out.insert(file.field, JsonValue(QStringLiteral("<file %1>").arg(file.fileName)));
    return JsonWriter::write(JsonValue(std::move(out)));
}

void LoggingInterceptor::onRequest(HttpRequest& request) {
    // Debug lines are off in the app: masking and writing out a body nobody reads would
    // cost as much as the request's own encoding.
    if (LogUtil::debuggable() && !isSensitive(request)) {
        LogUtil::d(QStringLiteral("dioLog-url: ") + redactUrl(request.url()));
        LogUtil::d(QStringLiteral("dioLog-parameter: ") + bodyForLog(request.data));
    }
    request.extra.insert(QStringLiteral("startTime"), _clock.now().toMSecsSinceEpoch());
}

void LoggingInterceptor::logDuration(const HttpRequest& request) const {
    if (!LogUtil::debuggable())
        return;
    const auto it = request.extra.constFind(QStringLiteral("startTime"));
    if (it == request.extra.constEnd())
        return;
    const qint64 elapsed = _clock.now().toMSecsSinceEpoch() - it->toLongLong();
    if (isSensitive(request))
        LogUtil::d(QStringLiteral("dioLog-请求耗时: %1ms, sensitive route omitted").arg(elapsed));
    else
        LogUtil::d(QStringLiteral("dioLog-请求耗时: %1ms, ").arg(elapsed) + redactUrl(request.url()));
}

void LoggingInterceptor::onResponse(HttpResponse& response) {
    const HttpRequest& request = response.request;
    logDuration(request);
    if (LogUtil::debuggable()) {
        if (!isSensitive(request)) {
            QString body;
            if (response.stream) {
                body = QStringLiteral("<stream>");
            } else if (request.responseType == HttpResponseType::bytes) {
                body = QStringLiteral("<%1 bytes>").arg(response.bytes.size());
            } else {
                ++_bodiesWritten;
                body = JsonWriter::write(redactForLog(response.data));
            }
            LogUtil::d(QStringLiteral("dioLog-result: ") + body);
        }
        LogUtil::d(QStringLiteral("======== Status: %1 ========").arg(response.statusCode));
    }
    if (!shouldNotifyUser(request))
        return;
    const int status = response.statusCode;
    const JsonObject* map = response.data.asObject();
    const JsonValue message = map ? map->value(u"message") : JsonValue();
    if (status == 298) {
        if (_sessionOver)
            _sessionOver();
        return;
    }
    if (isSessionOverErrorCode(response.data)) {
        if (_sessionOver)
            _sessionOver();
        return;
    }
    const JsonValue& success = map ? map->value(u"success") : JsonValue::null();
    if (status == 297 || status == 299 || (success.isBool() && !success.toBool())) {
        QString text;
        if (loggingInterceptorNotBlankText(message))
            text = message.toString();
        else if (status == 297)
            text = QStringLiteral("当前账号无权执行此操作");
        else
            text = QStringLiteral("服务器响应异常: %1").arg(status);
        if (_errorNotice)
            _errorNotice(text);
    }
}

std::optional<QString> LoggingInterceptor::errorNotice(const HttpException& error) {
    switch (error.kind()) {
        case HttpErrorKind::connectionTimeout:
        case HttpErrorKind::sendTimeout:
        case HttpErrorKind::receiveTimeout:
        case HttpErrorKind::connectionError:
            return QStringLiteral("请检查您的网络连接或稍后重试");
        case HttpErrorKind::badCertificate:
            return QStringLiteral("服务器安全证书验证失败");
        case HttpErrorKind::badResponse: {
            const int status = error.response() ? error.response()->statusCode : 0;
            if (error.response()) {
                if (const JsonObject* map = error.response()->data.asObject()) {
                    const JsonValue& message = map->value(u"message");
                    if (loggingInterceptorNotBlankText(message))
                        return message.toString();
                }
            }
            return QStringLiteral("服务器响应异常: %1").arg(status);
        }
        case HttpErrorKind::cancel:
            return std::nullopt;
        case HttpErrorKind::unknown:
            break;
    }
    return QStringLiteral("请求或响应处理失败，请稍后重试");
}

void LoggingInterceptor::onError(HttpException& error) {
    const HttpRequest& request = error.request();
    logDuration(request);
    const QString kind = httpErrorKinds().name(error.kind());
    if (isSensitive(request)) {
        const QString status =
            error.response() ? QString::number(error.response()->statusCode) : QStringLiteral("null");
        LogUtil::e(QStringLiteral("dioLog-Error: [") + kind + QStringLiteral("] status=") + status);
    } else {
        LogUtil::e(QStringLiteral("dioLog-Error: [") + kind + QStringLiteral("] ") + error.message());
    }
    if (!shouldNotifyUser(request))
        return;
    if (const auto notice = errorNotice(error); notice && _errorNotice)
        _errorNotice(*notice);
}
