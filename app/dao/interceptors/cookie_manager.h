#pragma once

#include "dao/http_interceptor.h"

#include <memory>

class PersistentCookieJar;

// Sends the jar's cookies with every request (beside any the caller set) and stores the
// cookies every reply sets, error replies included. Last step of a client's chain.
class CookieManager : public HttpInterceptor {
public:
    explicit CookieManager(std::shared_ptr<PersistentCookieJar> jar);

    void onRequest(HttpRequest& request) override;
    void onResponse(HttpResponse& response) override;
    void onError(HttpException& error) override;

    const std::shared_ptr<PersistentCookieJar>& jar() const { return _jar; }

private:
    void store(const HttpResponse& response);

    std::shared_ptr<PersistentCookieJar> _jar;
};
