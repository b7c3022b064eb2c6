#pragma once

#include "dao/http_client.h"
#include "dao/interceptors/logging_interceptor.h"

#include <QCoroTask>
#include <memory>
#include <optional>

class AppClock;
class CookieStoreProtector;
class DispatchWarningInvalidation;
class PersistentCookieJar;

// The one HTTP client of the process, through which every screen, data-access object
// and agent adapter talks to the manufacturing server. It fixes the base URL, the
// 60-second time-outs, the client headers and the chain: execution origin, logging and
// notices, dispatch-warning invalidation, and (from setCookieDir on) cookies, last.
// Statuses 200..299, the server's own 297, 298 and 299 among them, are replies.
class AppDio {
public:
    struct Config {
        QString baseUrl;
        QString clientInstanceId;
        AppClock* clock = nullptr;  // the system clock when none is given
        LoggingInterceptor::ErrorNotice errorNotice;
        LoggingInterceptor::SessionOver sessionOver;
        // How the cookie file is protected at rest; start-up plugs in the platform's
        // (none: the owner-only stand-in).
        std::shared_ptr<const CookieStoreProtector> cookieProtector;
    };

    explicit AppDio(Config config);
    ~AppDio();
    AppDio(const AppDio&) = delete;
    AppDio& operator=(const AppDio&) = delete;

    // The app scope's client: the base URL of AppConst, the client instance id, and the
    // notices of InfoUtils. Created on first use; goes with the scope. Throws StateError
    // without an installed app scope.
    static AppDio& instance();
    static Config defaultConfig();
    // Tests only: makes instance() return `dio` (nullptr restores the scope's client).
    static void setInstanceForTesting(AppDio* dio);

    // The platform's protection of the cookie file, plugged in by start-up before the
    // scope's client is made (none: the owner-only stand-in).
    static void setCookieProtector(std::shared_ptr<const CookieStoreProtector> protector);

    // The client instance id of this run (a random version-4 UUID made once). The owner of
    // the client identity plugs its source in before the first request.
    static void setClientInstanceIdSource(std::function<QString()> source);
    static QString clientInstanceId();
    // The fixed client identification sent as "User-Agent" by both clients.
    static QString userAgent();

    // The underlying client, for per-request options, cancellation, streams.
    HttpClient& dio() { return *_dio; }
    const HttpClient& dio() const { return *_dio; }

    // No cancellation and no progress.
    QCoro::Task<HttpResponse> get(QString path, HttpQuery queryParameters = {},
                                  HttpRequestOptions options = {});
    // A JSON body (map or list), text or form data; query parameters belong in the path.
    QCoro::Task<HttpResponse> post(QString path, HttpBody data = {}, HttpRequestOptions options = {},
                                   HttpProgressCallback onReceiveProgress = {});
    // Downloads through the chain into `savePath`; a partly written file is deleted.
    QCoro::Task<HttpResponse> download(QString urlOrPath, QString savePath,
                                       std::optional<HttpCancelToken> cancelToken = std::nullopt,
                                       HttpProgressCallback onReceiveProgress = {},
                                       HttpRequestOptions options = {});

    // Creates the persistent cookie jar in `folder` and appends the cookie step to the
    // chain. Called once at start-up; requests before it carry no cookies.
    void setCookieDir(const QString& folder);
    bool hasCookieJar() const { return _cookieJar != nullptr; }
    // Throws StateError before setCookieDir.
    PersistentCookieJar& cookieJar() const;

    // The default headers are shared by every later request; the tenant holder writes
    // "data-tenant" here and the event-stream client reads it at every connect.
    void setDefaultHeader(const QString& name, const QString& value);
    void removeDefaultHeader(const QString& name);
    QString defaultHeader(const QString& name) const;
    void setTenantHeader(qint64 tenantId);
    // The "data-tenant" header read as an integer; nothing when absent or not a number.
    std::optional<qint64> currentTenant() const;

    // A new event-stream client over this client's base URL, instance id and cookie jar;
    // the caller owns it. Throws StateError before setCookieDir.
    std::unique_ptr<HttpClient> createSseDio() const;

    // The dispatch-warning step (third in the chain); its owner installs it.
    void setDispatchWarningInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
    // The step installed by default: its `changes` announce writes that make resource
    // warnings stale.
    DispatchWarningInvalidation& dispatchWarnings() const { return *_dispatchWarnings; }

private:
    class DispatchWarningSlot;

    Config _config;
    AppClock& _clock;
    std::unique_ptr<HttpClient> _dio;
    std::shared_ptr<DispatchWarningSlot> _dispatchWarning;
    std::shared_ptr<DispatchWarningInvalidation> _dispatchWarnings;
    std::shared_ptr<PersistentCookieJar> _cookieJar;
    QString _cookieFolder;
};
