#include "local_cache_test_server.h"

#include "repository/local_cache/local_cache_namespace_catalog.h"

#include <QCoroFuture>
#include <QMutexLocker>

namespace {

QString testServerTokenText(const std::optional<QString>& token) {
    return token ? *token : QStringLiteral("-");
}

}  // namespace

JsonObject LocalCacheTestServer::payload(const QString& ns, const QString& id, const QString& name) const {
    JsonObject p{{QStringLiteral("id"), id},
                 {QStringLiteral("name"), name.isEmpty() ? ns + u' ' + id : name},
                 {QStringLiteral("sts"), QStringLiteral("Y")}};
    if (LocalCacheNamespaceCatalog::require(ns).source() == LocalCacheSource::tenant)
        p.insert(QStringLiteral("tenantId"), tenantId());
    return p;
}

qint64 LocalCacheTestServer::upsert(const QString& ns, const QString& id, const QString& name) {
    return upsert(ns, payload(ns, id, name));
}

void LocalCacheTestServer::seedEveryNamespace() {
    for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames())
        upsert(ns, ns + QStringLiteral("-1"));
}

std::shared_ptr<QPromise<void>> LocalCacheTestServer::gate(const QString& callPrefix) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QMutexLocker lock(&_callMutex);
    _gates.append({callPrefix, promise});
    return promise;
}

QStringList LocalCacheTestServer::calls() const {
    QMutexLocker lock(&_callMutex);
    return _calls;
}

int LocalCacheTestServer::countCalls(const QString& prefix) const {
    int n = 0;
    for (const QString& call : calls())
        n += call.startsWith(prefix) ? 1 : 0;
    return n;
}

void LocalCacheTestServer::clearCalls() {
    QMutexLocker lock(&_callMutex);
    _calls.clear();
}

QCoro::Task<> LocalCacheTestServer::enter(QString call) {
    std::shared_ptr<QPromise<void>> held;
    {
        QMutexLocker lock(&_callMutex);
        _calls.append(call);
        for (qsizetype i = 0; i < _gates.size(); ++i) {
            if (call.startsWith(_gates[i].first)) {
                held = _gates[i].second;
                _gates.removeAt(i);
                break;
            }
        }
    }
    if (held) {
        QFuture<void> opened = held->future();
        co_await opened;
    }
    if (beforeCall)
        beforeCall(call);
}

QCoro::Task<LocalCacheCapability> LocalCacheTestServer::capability() {
    co_await enter(QStringLiteral("capability"));
    co_return LocalCacheProtocol::readCapability(capabilityJson());
}

QCoro::Task<LocalCacheHead> LocalCacheTestServer::head(LocalCacheSource source) {
    co_await enter(QStringLiteral("head ") + localCacheSources().name(source));
    co_return LocalCacheProtocol::readHead(headJson(source));
}

QCoro::Task<LocalCacheChangePage> LocalCacheTestServer::changes(LocalCacheSource source, qint64 afterCursor,
                                                                std::optional<QString> pageToken) {
    const QString call = QStringLiteral("changes %1 after=%2 token=%3")
                             .arg(localCacheSources().name(source))
                             .arg(afterCursor)
                             .arg(testServerTokenText(pageToken));
    co_await enter(call);
    if (replyOverride) {
        if (auto body = replyOverride(call))
            co_return LocalCacheProtocol::readChangePage(*body);
    }
    co_return LocalCacheProtocol::readChangePage(changesJson(source, afterCursor, pageToken));
}

QCoro::Task<LocalCacheSnapshotPage> LocalCacheTestServer::snapshot(LocalCacheSource source,
                                                                   qint64 baselineRevision, QString ns,
                                                                   std::optional<QString> pageToken) {
    const QString call = QStringLiteral("snapshot %1 %2 baseline=%3 token=%4")
                             .arg(localCacheSources().name(source), ns)
                             .arg(baselineRevision)
                             .arg(testServerTokenText(pageToken));
    co_await enter(call);
    if (replyOverride) {
        if (auto body = replyOverride(call))
            co_return LocalCacheProtocol::readSnapshotPage(*body);
    }
    co_return LocalCacheProtocol::readSnapshotPage(snapshotJson(source, baselineRevision, ns, pageToken));
}

QCoro::Task<QList<LocalCacheResolvedObject>> LocalCacheTestServer::resolve(LocalCacheSource source,
                                                                           QString ns,
                                                                           QStringList objectIds) {
    co_await enter(
        QStringLiteral("resolve %1 %2 %3").arg(localCacheSources().name(source), ns, objectIds.join(u',')));
    co_return LocalCacheProtocol::readResolved(resolveReply ? resolveReply(ns, objectIds)
                                                            : resolveJson(ns, objectIds));
}
