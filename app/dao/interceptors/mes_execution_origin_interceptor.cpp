#include "dao/interceptors/mes_execution_origin_interceptor.h"

#include "ai_harness/core/host_execution_origin.h"

const QString MesExecutionOriginInterceptor::originHeader = QStringLiteral("X-MES-Execution-Origin");
const QString MesExecutionOriginInterceptor::workIdHeader = QStringLiteral("X-MES-Work-Id");
const QString MesExecutionOriginInterceptor::workRoleHeader = QStringLiteral("X-MES-Work-Role");

void MesExecutionOriginInterceptor::onRequest(HttpRequest& request) {
    request.headers.remove(originHeader);
    request.headers.remove(workIdHeader);
    request.headers.remove(workRoleHeader);
    if (!request.executionOrigin)
        return;
    const QUrl base(request.baseUrl, QUrl::StrictMode);
    if (!base.isValid() || base.scheme().isEmpty())
        return;
    for (const auto& [name, value] : request.executionOrigin->requestHeaders(request.uri(), base))
        request.headers.set(QString::fromLatin1(name), QString::fromUtf8(value));
}
