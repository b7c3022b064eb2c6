#pragma once

#include "dao/http_interceptor.h"

// Marks the requests an agent work makes on its behalf (the request's execution origin)
// so that the server can tell them from a person's. Only requests to the base URL's own
// origin are marked; the three headers can never be set by a caller.
class MesExecutionOriginInterceptor : public HttpInterceptor {
public:
    static const QString originHeader;    // "X-MES-Execution-Origin"
    static const QString workIdHeader;    // "X-MES-Work-Id"
    static const QString workRoleHeader;  // "X-MES-Work-Role"

    void onRequest(HttpRequest& request) override;
};
