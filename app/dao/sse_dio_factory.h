#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class AppClock;
class HttpClient;
class PersistentCookieJar;

// Builds the event-stream client: same base URL, client instance id and cookie session
// as the main client, a byte-stream reply without receive time-out, and no logging or
// notices. Its first step sets "data-tenant" from the request's extra value
// "sseTenantOverride" (an integer) or else from the tenant provider, and refuses a
// request without a tenant (or tenant 0) with the state error "SSE requires a selected
// tenant" before anything is sent.
class SseDioFactory {
public:
    using TenantProvider = std::function<std::optional<qint64>()>;

    static std::unique_ptr<HttpClient> create(const QString& baseUrl, const QString& clientInstanceId,
                                              std::shared_ptr<PersistentCookieJar> cookieJar,
                                              TenantProvider tenantProvider, AppClock& clock);
};
