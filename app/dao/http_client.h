#pragma once

#include "dao/http_interceptor.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <vector>

class AppClock;
class HttpReplyWatcher;
class QNetworkAccessManager;
class QNetworkReply;

// What every request of a client starts from.
struct HttpBaseOptions {
    QString baseUrl;
    std::chrono::milliseconds connectTimeout{0};  // 0: no limit
    std::chrono::milliseconds sendTimeout{0};
    std::chrono::milliseconds receiveTimeout{0};  // longest silence while receiving
    HttpHeaders headers;                          // default headers, sent in this order
    HttpResponseType responseType = HttpResponseType::json;
    std::function<bool(int status)> validateStatus;  // empty: 200..299 are replies
    // PEM certificates of authorities trusted besides the system's (a test server's own CA).
    // Empty: only the system's. Verification itself is never switched off.
    QByteArray additionalCaCertificatesPem;
};

// An HTTP client over QNetworkAccessManager with an interceptor chain, per-request
// options, time-outs on an injectable clock, cancellation, streamed replies and
// downloads. TLS is always verified. Cookies are left to a cookie interceptor; the
// network manager's own cookie handling is off.
class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(HttpBaseOptions options, AppClock& clock, QObject* parent = nullptr);
    ~HttpClient() override;

    HttpBaseOptions& options() { return _options; }
    const HttpBaseOptions& options() const { return _options; }
    AppClock& clock() const { return _clock; }

    void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    const std::vector<std::shared_ptr<HttpInterceptor>>& interceptors() const { return _interceptors; }

    // Every status the request's check accepts (by default 200..299, the server's own
    // 297, 298 and 299 among them) completes with the reply; any other status and every
    // transport failure throw HttpException after the failure steps of the chain.
    QCoro::Task<HttpResponse> request(QString path, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> get(QString path, HttpRequestOptions options = {});
    QCoro::Task<HttpResponse> post(QString path, HttpRequestOptions options = {});
    // Writes the body into `savePath` (parent folders are created). A failed transfer
    // leaves no partly written file behind; an existing file is replaced only on success.
    QCoro::Task<HttpResponse> download(QString urlOrPath, QString savePath, HttpRequestOptions options = {});

    // The request as the chain will see it: base options merged with the request's own.
    HttpRequest compose(const QString& path, const HttpRequestOptions& options) const;

private:
    QCoro::Task<HttpResponse> send(QString path, HttpRequestOptions options, QString savePath);
    QCoro::Task<HttpResponse> transfer(HttpRequest request, QString savePath);
    QNetworkReply* start(const HttpRequest& request);
    static void runErrorSteps(const std::vector<std::shared_ptr<HttpInterceptor>>& chain,
                              HttpException& error);

    HttpBaseOptions _options;
    AppClock& _clock;
    QNetworkAccessManager* _network;
    std::vector<std::shared_ptr<HttpInterceptor>> _interceptors;
    QList<QPointer<HttpReplyWatcher>> _inFlight;
};
