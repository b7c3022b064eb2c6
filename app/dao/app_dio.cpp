#include "dao/app_dio.h"

#include "dao/dispatch/dispatch_warning_invalidation.h"

#include "dao/cookie_store_protector.h"
#include "dao/interceptors/cookie_manager.h"
#include "dao/interceptors/mes_execution_origin_interceptor.h"
#include "dao/persistent_cookie_jar.h"
#include "dao/sse_dio_factory.h"
#include "utils/app_clock.h"
#include "utils/app_const.h"
#include "utils/app_scope.h"
#include "utils/errors.h"
#include "utils/info_utils.h"

#include <QDir>
#include <QUuid>

namespace {

// The app scope's client: made on first use, or one a test lends.
struct AppDioSlot {
    AppDio* lent = nullptr;
    std::unique_ptr<AppDio> own;
    std::function<QString()> clientIdSource;
    std::shared_ptr<const CookieStoreProtector> cookieProtector;
};

AppDioSlot& appDioSlot() {
    return AppScope::require().service<AppDioSlot>();
}

}  // namespace

// Holds the place of the dispatch-warning step so that the chain keeps its order
// whenever the step is installed.
class AppDio::DispatchWarningSlot : public HttpInterceptor {
public:
    void onRequest(HttpRequest& request) override {
        if (delegate)
            delegate->onRequest(request);
    }
    void onResponse(HttpResponse& response) override {
        if (delegate)
            delegate->onResponse(response);
    }
    void onError(HttpException& error) override {
        if (delegate)
            delegate->onError(error);
    }
    std::shared_ptr<HttpInterceptor> delegate;
};

AppDio::AppDio(Config config)
    : _config(std::move(config))
    , _clock(_config.clock ? *_config.clock : AppClock::system())
    , _dispatchWarning(std::make_shared<DispatchWarningSlot>()) {
    using std::chrono::seconds;
    HttpBaseOptions options;
    options.baseUrl = _config.baseUrl;
    options.connectTimeout = seconds(60);
    options.receiveTimeout = seconds(60);
    options.sendTimeout = seconds(60);
    options.responseType = HttpResponseType::json;
    options.headers.set(QStringLiteral("User-Agent"), userAgent());
    options.headers.set(QStringLiteral("User-Platform"), QStringLiteral("windows"));
    options.headers.set(QStringLiteral("X-Client-Instance-Id"), _config.clientInstanceId);
    _dio = std::make_unique<HttpClient>(std::move(options), _clock);
    _dio->addInterceptor(std::make_shared<MesExecutionOriginInterceptor>());
    _dio->addInterceptor(
        std::make_shared<LoggingInterceptor>(_config.errorNotice, _config.sessionOver, _clock));
    _dio->addInterceptor(_dispatchWarning);
    _dispatchWarnings = std::make_shared<DispatchWarningInvalidation>();
    _dispatchWarning->delegate = _dispatchWarnings;
}

AppDio::~AppDio() = default;

AppDio& AppDio::instance() {
    AppDioSlot& slot = appDioSlot();
    if (slot.lent)
        return *slot.lent;
    // Lives as long as the app scope, which outlives every screen and state holder.
    if (!slot.own)
        slot.own = std::make_unique<AppDio>(defaultConfig());
    return *slot.own;
}

void AppDio::setInstanceForTesting(AppDio* dio) {
    appDioSlot().lent = dio;
}

AppDio::Config AppDio::defaultConfig() {
    Config config;
    config.baseUrl = AppConst::instance().baseUrl();
    config.clientInstanceId = clientInstanceId();
    config.errorNotice = [](const QString& message) { InfoUtils::error(message); };
    config.sessionOver = [] { InfoUtils::noLogin(); };
    // The host platform's user-scoped encryption when start-up plugged it in, else the
    // owner-only stand-in.
    AppScope* scope = AppScope::current();
    const AppDioSlot* slot = scope ? scope->find<AppDioSlot>() : nullptr;
    if (slot && slot->cookieProtector)
        config.cookieProtector = slot->cookieProtector;
    else
        config.cookieProtector = std::make_shared<OwnerOnlyCookieStoreProtector>();
    return config;
}

void AppDio::setCookieProtector(std::shared_ptr<const CookieStoreProtector> protector) {
    appDioSlot().cookieProtector = std::move(protector);
}

void AppDio::setClientInstanceIdSource(std::function<QString()> source) {
    appDioSlot().clientIdSource = std::move(source);
}

QString AppDio::clientInstanceId() {
    AppScope* scope = AppScope::current();
    const AppDioSlot* slot = scope ? scope->find<AppDioSlot>() : nullptr;
    if (slot && slot->clientIdSource)
        return slot->clientIdSource();
    static const QString ownId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    return ownId;
}

QString AppDio::userAgent() {
    return QStringLiteral("Tarno-Desktop (Qt6 Widgets; Windows)");
}

QCoro::Task<HttpResponse> AppDio::get(QString path, HttpQuery queryParameters, HttpRequestOptions options) {
    options.queryParameters = std::move(queryParameters);
    return _dio->get(std::move(path), std::move(options));
}

QCoro::Task<HttpResponse> AppDio::post(QString path, HttpBody data, HttpRequestOptions options,
                                       HttpProgressCallback onReceiveProgress) {
    options.data = std::move(data);
    if (onReceiveProgress)
        options.onReceiveProgress = std::move(onReceiveProgress);
    return _dio->post(std::move(path), std::move(options));
}

QCoro::Task<HttpResponse> AppDio::download(QString urlOrPath, QString savePath,
                                           std::optional<HttpCancelToken> cancelToken,
                                           HttpProgressCallback onReceiveProgress,
                                           HttpRequestOptions options) {
    if (cancelToken)
        options.cancelToken = std::move(cancelToken);
    if (onReceiveProgress)
        options.onReceiveProgress = std::move(onReceiveProgress);
    return _dio->download(std::move(urlOrPath), std::move(savePath), std::move(options));
}

void AppDio::setCookieDir(const QString& folder) {
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    if (_cookieJar) {
        if (clean == _cookieFolder)
            return;
        throw StateError(QStringLiteral("The cookie folder is already set"));
    }
    _cookieFolder = clean;
    _cookieJar = std::make_shared<PersistentCookieJar>(clean, _config.cookieProtector);
    _dio->addInterceptor(std::make_shared<CookieManager>(_cookieJar));
}

PersistentCookieJar& AppDio::cookieJar() const {
    if (!_cookieJar)
        throw StateError(QStringLiteral("The cookie jar is not set up yet"));
    return *_cookieJar;
}

void AppDio::setDefaultHeader(const QString& name, const QString& value) {
    _dio->options().headers.set(name, value);
}

void AppDio::removeDefaultHeader(const QString& name) {
    _dio->options().headers.remove(name);
}

QString AppDio::defaultHeader(const QString& name) const {
    return _dio->options().headers.value(name);
}

void AppDio::setTenantHeader(qint64 tenantId) {
    setDefaultHeader(QStringLiteral("data-tenant"), QString::number(tenantId));
}

std::optional<qint64> AppDio::currentTenant() const {
    const QString value = defaultHeader(QStringLiteral("data-tenant"));
    bool ok = false;
    const qint64 id = value.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

std::unique_ptr<HttpClient> AppDio::createSseDio() const {
    if (!_cookieJar)
        throw StateError(QStringLiteral("The cookie jar is not set up yet"));
    const AppDio* self = this;
    return SseDioFactory::create(
        _dio->options().baseUrl, _config.clientInstanceId, _cookieJar,
        [self] { return self->currentTenant(); }, _clock);
}

void AppDio::setDispatchWarningInterceptor(std::shared_ptr<HttpInterceptor> interceptor) {
    _dispatchWarning->delegate = std::move(interceptor);
}
