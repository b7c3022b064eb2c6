#include "dao/sse_dio_factory.h"

#include "dao/app_dio.h"
#include "dao/http_client.h"
#include "dao/interceptors/cookie_manager.h"
#include "utils/errors.h"

namespace {

class SseTenantInterceptor : public HttpInterceptor {
public:
    explicit SseTenantInterceptor(SseDioFactory::TenantProvider provider) : _provider(std::move(provider)) {}

    void onRequest(HttpRequest& request) override {
        std::optional<qint64> tenant;
        const auto it = request.extra.constFind(QStringLiteral("sseTenantOverride"));
        const bool integerOverride =
            it != request.extra.constEnd() &&
            (it->typeId() == QMetaType::Int || it->typeId() == QMetaType::LongLong ||
             it->typeId() == QMetaType::UInt || it->typeId() == QMetaType::ULongLong);
        if (integerOverride)
            tenant = it->toLongLong();
        else if (_provider)
            tenant = _provider();
        if (!tenant || *tenant == 0) {
            const QString message = QStringLiteral("SSE requires a selected tenant");
            throw HttpException(HttpErrorKind::unknown, request, message, std::nullopt,
                                std::make_exception_ptr(StateError(message)));
        }
        request.headers.set(QStringLiteral("data-tenant"), QString::number(*tenant));
    }

private:
    SseDioFactory::TenantProvider _provider;
};

}  // namespace

std::unique_ptr<HttpClient> SseDioFactory::create(const QString& baseUrl, const QString& clientInstanceId,
                                                  std::shared_ptr<PersistentCookieJar> cookieJar,
                                                  TenantProvider tenantProvider, AppClock& clock) {
    using std::chrono::seconds;
    HttpBaseOptions options;
    options.baseUrl = baseUrl;
    options.connectTimeout = seconds(60);
    options.sendTimeout = seconds(60);
    options.receiveTimeout = std::chrono::milliseconds(0);  // the stream stays open without limit
    options.responseType = HttpResponseType::stream;
    options.headers.set(QStringLiteral("User-Agent"), AppDio::userAgent());
    options.headers.set(QStringLiteral("User-Platform"), QStringLiteral("windows"));
    options.headers.set(QStringLiteral("Accept"), QStringLiteral("text/event-stream"));
    options.headers.set(QStringLiteral("X-Requested-With"), QStringLiteral("XMLHttpRequest"));
    options.headers.set(QStringLiteral("X-Client-Instance-Id"), clientInstanceId);
    auto client = std::make_unique<HttpClient>(std::move(options), clock);
    client->addInterceptor(std::make_shared<SseTenantInterceptor>(std::move(tenantProvider)));
    client->addInterceptor(std::make_shared<CookieManager>(std::move(cookieJar)));
    return client;
}
