#pragma once

#include "dao/http_exception.h"

// One step of a client's chain. Requests, replies and failures pass the steps in the
// order they were added. A request step may change the request or refuse it by throwing
// (nothing is sent; the failure goes through the failure steps); a reply step may turn a
// reply into a failure by throwing an HttpException.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;
    virtual void onRequest(HttpRequest& request) { Q_UNUSED(request); }
    virtual void onResponse(HttpResponse& response) { Q_UNUSED(response); }
    virtual void onError(HttpException& error) { Q_UNUSED(error); }
};
