#include "ai_harness/core/host_execution_origin.h"

#include <QUrl>

namespace {

int hostExecutionOriginPort(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

bool hostExecutionOriginSameOrigin(const QUrl& a, const QUrl& b) {
    return a.isValid() && b.isValid() && !a.host().isEmpty() &&
           a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           hostExecutionOriginPort(a) == hostExecutionOriginPort(b);
}

}  // namespace

const EnumTable<HostWorkRole, QString>& hostWorkRoles() {
    static const EnumTable<HostWorkRole, QString> table{
        {HostWorkRole::ordinary, QStringLiteral("ordinary"), QStringLiteral("ordinary"), QString()},
        {HostWorkRole::coordinatorRoot, QStringLiteral("coordinatorRoot"), QStringLiteral("coordinator_root"),
         QString()},
        {HostWorkRole::coordinatorChild, QStringLiteral("coordinatorChild"),
         QStringLiteral("coordinator_child"), QString()},
    };
    return table;
}

QList<std::pair<QByteArray, QByteArray>> HostExecutionOrigin::requestHeaders(const QUrl& request,
                                                                             const QUrl& serverBase) const {
    QList<std::pair<QByteArray, QByteArray>> headers;
    if (!hostExecutionOriginSameOrigin(request, serverBase))
        return headers;
    headers.append({QByteArrayLiteral("X-MES-Execution-Origin"), QByteArrayLiteral("harness")});
    if (workId) {
        headers.append({QByteArrayLiteral("X-MES-Work-Id"), workId->toUtf8()});
        headers.append({QByteArrayLiteral("X-MES-Work-Role"), hostWorkRoles().code(role).toUtf8()});
    }
    return headers;
}
