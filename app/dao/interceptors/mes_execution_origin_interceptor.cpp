#include "dao/interceptors/mes_execution_origin_interceptor.h"

namespace {

int mesExecutionOriginPort(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

bool mesExecutionOriginSame(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           mesExecutionOriginPort(a) == mesExecutionOriginPort(b);
}

}  // namespace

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
    if (!mesExecutionOriginSame(request.uri(), base))
        return;
    request.headers.set(originHeader, QStringLiteral("harness"));
    if (const QString& workId = request.executionOrigin->workId; !workId.isEmpty()) {
        request.headers.set(workIdHeader, workId);
        request.headers.set(workRoleHeader, request.executionOrigin->workRole);
    }
}
