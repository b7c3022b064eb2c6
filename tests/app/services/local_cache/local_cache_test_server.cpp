#include "local_cache_test_server.h"

#include "services/local_cache/local_cache_namespace_catalog.h"

#include <QCoroFuture>
#include <QMutexLocker>

namespace {

QString testServerTokenText(const std::optional<QString>& token) {
    return token ? *token : QStringLiteral("-");
}

}  // namespace

LocalCacheTestServer::LocalCacheTestServer(qint64 tenantId) : _tenantId(tenantId) {}

JsonObject LocalCacheTestServer::payload(const QString& ns, const QString& id, const QString& name) const {
    JsonObject p{{QStringLiteral("id"), id},
                 {QStringLiteral("name"), name.isEmpty() ? ns + u' ' + id : name},
                 {QStringLiteral("sts"), QStringLiteral("Y")}};
    if (LocalCacheNamespaceCatalog::require(ns).source() == LocalCacheSource::tenant)
        p.insert(QStringLiteral("tenantId"), _tenantId);
    return p;
}

qint64 LocalCacheTestServer::upsert(const QString& ns, const QString& id, const QString& name) {
    QMutexLocker lock(&_mutex);
    const int s = sourceIndex(LocalCacheNamespaceCatalog::require(ns).source());
    const JsonObject p = payload(ns, id, name);
    const qint64 revision = ++_revision[s];
    _log[s].append(Change{revision, ns, id, false, p});
    _records[ns][id] = p;
    _history[ns + u'/' + id] = p;
    return revision;
}

qint64 LocalCacheTestServer::evict(const QString& ns, const QString& id) {
    QMutexLocker lock(&_mutex);
    const int s = sourceIndex(LocalCacheNamespaceCatalog::require(ns).source());
    const qint64 revision = ++_revision[s];
    _log[s].append(Change{revision, ns, id, true, {}});
    _records[ns].erase(id);
    if (auto it = _history.find(ns + u'/' + id); it != _history.end())
        it->insert(QStringLiteral("sts"), QStringLiteral("N"));
    return revision;
}

void LocalCacheTestServer::seedEveryNamespace() {
    for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames())
        upsert(ns, ns + QStringLiteral("-1"));
}

qint64 LocalCacheTestServer::current(LocalCacheSource source) const {
    QMutexLocker lock(&_mutex);
    return _revision[sourceIndex(source)];
}

void LocalCacheTestServer::setMinAvailable(LocalCacheSource source, qint64 revision) {
    QMutexLocker lock(&_mutex);
    _minAvailable[sourceIndex(source)] = revision;
}

void LocalCacheTestServer::overrideHeadRevision(LocalCacheSource source, std::optional<qint64> revision) {
    QMutexLocker lock(&_mutex);
    _headOverride[sourceIndex(source)] = revision;
}

void LocalCacheTestServer::holdSafeCursorAt(LocalCacheSource source, std::optional<qint64> revision) {
    QMutexLocker lock(&_mutex);
    _safeHold[sourceIndex(source)] = revision;
}

std::shared_ptr<QPromise<void>> LocalCacheTestServer::gate(const QString& callPrefix) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QMutexLocker lock(&_mutex);
    _gates.append({callPrefix, promise});
    return promise;
}

QStringList LocalCacheTestServer::calls() const {
    QMutexLocker lock(&_mutex);
    return _calls;
}

int LocalCacheTestServer::countCalls(const QString& prefix) const {
    int n = 0;
    for (const QString& call : calls())
        n += call.startsWith(prefix) ? 1 : 0;
    return n;
}

void LocalCacheTestServer::clearCalls() {
    QMutexLocker lock(&_mutex);
    _calls.clear();
}

QCoro::Task<> LocalCacheTestServer::enter(QString call) {
    std::shared_ptr<QPromise<void>> held;
    {
        QMutexLocker lock(&_mutex);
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

JsonValue LocalCacheTestServer::capabilityJson() const {
    JsonArray namespaces;
    for (const auto& d : LocalCacheNamespaceCatalog::definitions()) {
        namespaces.append(
            JsonObject{{QStringLiteral("namespace"), d.namespace_},
                       {QStringLiteral("source"), localCacheRevisionDomains().name(d.revisionDomain)},
                       {QStringLiteral("objectIdType"), QStringLiteral("encryptedLongString")},
                       {QStringLiteral("schemaVersion"), 1},
                       {QStringLiteral("allowsPhysicalDelete"), false}});
    }
    return JsonObject{{QStringLiteral("protocolVersion"), protocolVersion},
                      {QStringLiteral("schemaVersion"), 1},
                      {QStringLiteral("namespaces"), namespaces}};
}

JsonValue LocalCacheTestServer::headJson(LocalCacheSource source) const {
    QMutexLocker lock(&_mutex);
    const int s = sourceIndex(source);
    return JsonObject{{QStringLiteral("source"), localCacheSources().name(source)},
                      {QStringLiteral("currentRevision"), _headOverride[s].value_or(_revision[s])},
                      {QStringLiteral("minAvailableRevision"), _minAvailable[s]},
                      {QStringLiteral("protocolVersion"), 1},
                      {QStringLiteral("schemaVersion"), 1}};
}

JsonValue LocalCacheTestServer::changesJson(LocalCacheSource source, qint64 afterCursor,
                                            const std::optional<QString>& token) const {
    QMutexLocker lock(&_mutex);
    const int s = sourceIndex(source);
    if (afterCursor < _minAvailable[s])
        throw LocalCacheResetRequired();
    qint64 target = _revision[s];
    qint64 offset = 0;
    if (token) {
        const QStringList parts = token->split(u':');
        target = parts.value(1).toLongLong();
        offset = parts.value(2).toLongLong();
    }
    QList<const Change*> run;
    for (const Change& change : _log[s]) {
        if (change.revision > afterCursor && change.revision <= target)
            run.append(&change);
    }
    JsonArray changes;
    qint64 safe = afterCursor;
    const qint64 end = std::min<qint64>(run.size(), offset + changesPageSize);
    for (qint64 i = offset; i < end; ++i) {
        const Change& c = *run[i];
        JsonObject o{
            {QStringLiteral("operation"), c.evict ? QStringLiteral("evict") : QStringLiteral("upsert")},
            {QStringLiteral("revision"), c.revision},
            {QStringLiteral("namespace"), c.ns},
            {QStringLiteral("objectId"), c.id}};
        if (!c.evict)
            o.insert(QStringLiteral("payload"), c.payload);
        changes.append(o);
        safe = c.revision;
    }
    const bool last = end >= run.size();
    if (last)
        safe = target;
    if (_safeHold[s])
        safe = std::min(safe, std::max(afterCursor, *_safeHold[s]));
    JsonObject page{{QStringLiteral("source"), localCacheSources().name(source)},
                    {QStringLiteral("targetRevision"), target},
                    {QStringLiteral("safeCursor"), safe},
                    {QStringLiteral("nextPageToken"),
                     last ? JsonValue() : JsonValue(QStringLiteral("c:%1:%2").arg(target).arg(end))},
                    {QStringLiteral("changes"), changes}};
    return page;
}

JsonValue LocalCacheTestServer::snapshotJson(LocalCacheSource source, qint64 baseline, const QString& ns,
                                             const std::optional<QString>& token) const {
    QMutexLocker lock(&_mutex);
    const qint64 offset = token ? token->split(u':').value(1).toLongLong() : 0;
    JsonArray payloads;
    const auto& records = _records.value(ns);
    qint64 i = 0;
    for (const auto& [id, p] : records) {
        if (i >= offset && i < offset + snapshotPageSize)
            payloads.append(p);
        ++i;
    }
    const bool last = offset + snapshotPageSize >= static_cast<qint64>(records.size());
    return JsonObject{{QStringLiteral("source"), localCacheSources().name(source)},
                      {QStringLiteral("namespace"), ns},
                      {QStringLiteral("baselineRevision"), baseline},
                      {QStringLiteral("nextPageToken"),
                       last ? JsonValue() : JsonValue(QStringLiteral("s:%1").arg(offset + snapshotPageSize))},
                      {QStringLiteral("payloads"), payloads}};
}

JsonValue LocalCacheTestServer::resolveJson(const QString& ns, const QStringList& ids) const {
    QMutexLocker lock(&_mutex);
    JsonArray objects;
    for (const QString& id : ids) {
        const auto it = _history.constFind(ns + u'/' + id);
        if (it == _history.constEnd()) {
            objects.append(JsonObject{{QStringLiteral("objectId"), id},
                                      {QStringLiteral("state"), QStringLiteral("missing")}});
            continue;
        }
        const bool active = it->value(u"sts").toString() == u"Y";
        objects.append(JsonObject{
            {QStringLiteral("objectId"), id},
            {QStringLiteral("state"), active ? QStringLiteral("active") : QStringLiteral("deactivated")},
            {QStringLiteral("payload"), *it}});
    }
    return JsonObject{{QStringLiteral("objects"), objects}};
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
