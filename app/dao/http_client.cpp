#include "dao/http_client.h"

#include "dao/http_byte_stream.h"
#include "dao/http_reply_watcher.h"
#include "utils/app_clock.h"
#include "utils/json_reader.h"
#include "utils/json_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>

namespace {

bool httpClientDefaultStatusCheck(int status) {
    return status >= 200 && status < 300;
}

// application/json, text/json and any "+json" type.
bool httpClientIsJsonType(const QString& contentType) {
    const QString mime = contentType.section(u';', 0, 0).trimmed().toLower();
    return mime == u"application/json" || mime == u"text/json" || mime.endsWith(u"+json");
}

QByteArray httpClientQuotedName(const QString& name) {
    QByteArray out = name.toUtf8();
    out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return '"' + out + '"';
}

// Builds the multipart body; files named by path are read as the request is sent.
QHttpMultiPart* httpClientMultipart(const HttpFormData& form) {
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto& field : form.fields) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=" + httpClientQuotedName(field.name));
        part.setBody(field.value.toUtf8());
        multipart->append(part);
    }
    for (const auto& file : form.files) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition", "form-data; name=" + httpClientQuotedName(file.field) +
                                                     "; filename=" + httpClientQuotedName(file.fileName));
        part.setRawHeader("Content-Type", file.contentType.isEmpty() ? QByteArray("application/octet-stream")
                                                                     : file.contentType.toUtf8());
        if (!file.path.isEmpty()) {
            auto* device = new QFile(file.path, multipart.get());
            if (!device->open(QIODevice::ReadOnly))
                throw std::runtime_error(
                    QStringLiteral("Cannot open %1: %2").arg(file.path, device->errorString()).toStdString());
            part.setBodyDevice(device);
        } else {
            part.setBody(file.content);
        }
        multipart->append(part);
    }
    return multipart.release();
}

}  // namespace

HttpClient::HttpClient(HttpBaseOptions options, AppClock& clock, QObject* parent)
    : QObject(parent)
    , _options(std::move(options))
    , _clock(clock)
    , _network(new QNetworkAccessManager(this)) {
    // Redirects are followed unless a request says otherwise; never to a less safe scheme.
    _network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() {
    // Requests still running end with a cancellation instead of hanging.
    const auto inFlight = _inFlight;
    for (const auto& watcher : inFlight) {
        if (watcher)
            watcher->abort(HttpErrorKind::cancel, QStringLiteral("The HTTP client was closed"));
    }
}

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    _interceptors.push_back(std::move(interceptor));
}

QCoro::Task<HttpResponse> HttpClient::request(QString path, HttpRequestOptions options) {
    return send(std::move(path), std::move(options), QString());
}

QCoro::Task<HttpResponse> HttpClient::get(QString path, HttpRequestOptions options) {
    options.method = QStringLiteral("GET");
    return send(std::move(path), std::move(options), QString());
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, HttpRequestOptions options) {
    options.method = QStringLiteral("POST");
    return send(std::move(path), std::move(options), QString());
}

QCoro::Task<HttpResponse> HttpClient::download(QString urlOrPath, QString savePath,
                                               HttpRequestOptions options) {
    if (!options.responseType)
        options.responseType = HttpResponseType::bytes;
    return send(std::move(urlOrPath), std::move(options), std::move(savePath));
}

HttpRequest HttpClient::compose(const QString& path, const HttpRequestOptions& options) const {
    HttpRequest r;
    r.method = options.method.isEmpty() ? QStringLiteral("GET") : options.method.toUpper();
    r.baseUrl = _options.baseUrl;
    r.path = path;
    r.queryParameters = options.queryParameters;
    r.data = options.data;
    r.headers = _options.headers;
    for (const auto& [name, value] : options.headers)
        r.headers.set(name, value);
    r.extra = options.extra;
    r.responseType = options.responseType.value_or(_options.responseType);
    r.connectTimeout = options.connectTimeout.value_or(_options.connectTimeout);
    r.sendTimeout = options.sendTimeout.value_or(_options.sendTimeout);
    r.receiveTimeout = options.receiveTimeout.value_or(_options.receiveTimeout);
    r.validateStatus = options.validateStatus    ? options.validateStatus
                       : _options.validateStatus ? _options.validateStatus
                                                 : std::function<bool(int)>(httpClientDefaultStatusCheck);
    r.followRedirects = options.followRedirects.value_or(true);
    r.cancelToken = options.cancelToken;
    r.executionOrigin = options.executionOrigin;
    r.onSendProgress = options.onSendProgress;
    r.onReceiveProgress = options.onReceiveProgress;
    // The content-type step comes before every interceptor.
    if (!r.headers.contains(QStringLiteral("content-type"))) {
        if (std::holds_alternative<JsonValue>(r.data) || std::holds_alternative<QString>(r.data))
            r.headers.set(QStringLiteral("content-type"), QStringLiteral("application/json"));
        else if (std::holds_alternative<HttpFormData>(r.data))
            r.headers.set(QStringLiteral("content-type"), QStringLiteral("multipart/form-data"));
        else if (std::holds_alternative<QByteArray>(r.data))
            r.headers.set(QStringLiteral("content-type"), QStringLiteral("application/octet-stream"));
    }
    return r;
}

void HttpClient::runErrorSteps(const std::vector<std::shared_ptr<HttpInterceptor>>& chain,
                               HttpException& error) {
    for (const auto& step : chain)
        step->onError(error);
}

QCoro::Task<HttpResponse> HttpClient::send(QString path, HttpRequestOptions options, QString savePath) {
    HttpRequest request = compose(path, options);
    // Steps added while this request runs do not join it.
    const auto chain = _interceptors;
    std::optional<HttpException> failure;
    try {
        for (const auto& step : chain)
            step->onRequest(request);
        if (request.cancelToken && request.cancelToken->isCancelled())
            throw HttpException(HttpErrorKind::cancel, request,
                                request.cancelToken->reason().isEmpty()
                                    ? QStringLiteral("The request was cancelled")
                                    : request.cancelToken->reason());
    } catch (...) {
        failure = HttpException::fromCurrentException(request);
    }
    if (failure) {
        runErrorSteps(chain, *failure);
        throw *failure;
    }

    HttpResponse response;
    try {
        response = co_await transfer(request, savePath);
        if (!request.validateStatus(response.statusCode))
            throw HttpException(
                HttpErrorKind::badResponse, request,
                QStringLiteral("The request returned the refused status %1").arg(response.statusCode),
                response);
        for (const auto& step : chain)
            step->onResponse(response);
    } catch (...) {
        failure = HttpException::fromCurrentException(request);
    }
    if (failure) {
        runErrorSteps(chain, *failure);
        throw *failure;
    }
    co_return response;
}

QNetworkReply* HttpClient::start(const HttpRequest& request) {
    QNetworkRequest q(request.uri());
    q.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    q.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followRedirects
                                                                 ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                 : QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [name, value] : request.headers)
        q.setRawHeader(name.toLatin1(), value.toUtf8());
    // Qt's own decoding of compressed replies cuts a far-expanding brotli body at 4 MiB without
    // an error: ask for bodies as they are, so that every byte counted is a byte received.
    if (!request.headers.contains(QStringLiteral("accept-encoding")))
        q.setRawHeader("Accept-Encoding", "identity");
#ifndef QT_NO_SSL
    if (!_options.additionalCaCertificatesPem.isEmpty()) {
        QSslConfiguration ssl = q.sslConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromData(_options.additionalCaCertificatesPem, QSsl::Pem));
        q.setSslConfiguration(ssl);
    }
#endif
    const QByteArray verb = request.method.toLatin1();
    if (const auto* form = std::get_if<HttpFormData>(&request.data)) {
        QHttpMultiPart* multipart = httpClientMultipart(*form);
        q.setRawHeader("content-type", "multipart/form-data; boundary=" + multipart->boundary());
        QNetworkReply* reply = _network->sendCustomRequest(q, verb, multipart);
        multipart->setParent(reply);
        return reply;
    }
    QByteArray body;
    if (const auto* json = std::get_if<JsonValue>(&request.data))
        body = JsonWriter::writeUtf8(*json);
    else if (const auto* text = std::get_if<QString>(&request.data))
        body = text->toUtf8();
    else if (const auto* bytes = std::get_if<QByteArray>(&request.data))
        body = *bytes;
    // Methods that carry a body send an empty one (Content-Length: 0) rather than none,
    // so that the server does not wait for a body that never comes.
    if (std::holds_alternative<std::monostate>(request.data) &&
        (verb == "GET" || verb == "HEAD" || verb == "DELETE" || verb == "OPTIONS"))
        return _network->sendCustomRequest(q, verb);
    return _network->sendCustomRequest(q, verb, body);
}

QCoro::Task<HttpResponse> HttpClient::transfer(HttpRequest request, QString savePath) {
    QPointer<HttpClient> self(this);
    auto watcher = std::make_unique<HttpReplyWatcher>(start(request), request, _clock);
    _inFlight.removeIf([](const QPointer<HttpReplyWatcher>& w) { return w.isNull(); });
    _inFlight.append(watcher.get());

    co_await watcher->waitForHead();
    if (watcher->hasTransportFailure())
        throw watcher->transportFailure();
    HttpResponse response = watcher->head();
    const bool accepted = request.validateStatus(response.statusCode);

    if (request.responseType == HttpResponseType::stream && accepted) {
        response.stream = std::make_shared<HttpByteStream>(std::move(watcher));
        co_return response;
    }

    std::unique_ptr<QSaveFile> file;
    QString fileError;
    if (!savePath.isEmpty() && accepted) {
        QDir().mkpath(QFileInfo(savePath).absolutePath());
        file = std::make_unique<QSaveFile>(savePath);
        if (!file->open(QIODevice::WriteOnly)) {
            const QString message = QStringLiteral("Cannot write %1: %2").arg(savePath, file->errorString());
            watcher->abort(HttpErrorKind::unknown, message);
            throw HttpException(HttpErrorKind::unknown, request, message, response);
        }
        file->write(watcher->takeBuffered());
        QSaveFile* target = file.get();
        HttpReplyWatcher* w = watcher.get();
        watcher->setChunkSink([target, w](const QByteArray& chunk) {
            if (target->write(chunk) != chunk.size())
                w->abort(HttpErrorKind::unknown,
                         QStringLiteral("Cannot write the downloaded file: ") + target->errorString());
        });
    }

    co_await watcher->waitForFinished();
    if (!self)
        throw HttpException(HttpErrorKind::cancel, request, QStringLiteral("The HTTP client was closed"));
    if (watcher->hasTransportFailure()) {
        if (file)
            file->cancelWriting();
        throw watcher->transportFailure();
    }
    if (file) {
        if (!file->commit())
            throw HttpException(HttpErrorKind::unknown, request,
                                QStringLiteral("Cannot write %1: %2").arg(savePath, file->errorString()),
                                response);
        co_return response;
    }

    response.bytes = watcher->takeBuffered();
    switch (request.responseType) {
        case HttpResponseType::bytes:
            break;
        case HttpResponseType::plain:
        case HttpResponseType::stream:  // a refused stream reply is read whole for its failure
            response.data = QString::fromUtf8(response.bytes);
            break;
        case HttpResponseType::json:
            if (httpClientIsJsonType(response.header(QStringLiteral("content-type")))) {
                if (!response.bytes.trimmed().isEmpty()) {
                    try {
                        response.data = JsonReader::parse(response.bytes);
                    } catch (...) {
                        // A refused status stays a bad response, whatever its body.
                        if (!accepted)
                            response.data = QString::fromUtf8(response.bytes);
                        else
                            throw HttpException(HttpErrorKind::unknown, request,
                                                QStringLiteral("The reply is not valid JSON"), response,
                                                std::current_exception());
                    }
                }
            } else {
                response.data = QString::fromUtf8(response.bytes);
            }
            break;
    }
    co_return response;
}
