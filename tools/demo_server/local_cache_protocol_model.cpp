#include "local_cache_protocol_model.h"

#include "fake_mes_server.h"
#include "repository/local_cache/local_cache_namespace_catalog.h"

#include <QMutexLocker>
#include <algorithm>

qint64 LocalCacheProtocolModel::upsert(const QString& ns, const JsonObject& payload) {
    QMutexLocker lock(&_mutex);
    const int s = sourceIndex(LocalCacheNamespaceCatalog::require(ns).source());
    const QString id = payload.value(u"id").isString() ? payload.value(u"id").toString() : QString();
    const qint64 revision = ++_revision[s];
    _log[s].append(Change{revision, ns, id, false, payload});
    _records[ns][id] = payload;
    _history[ns + u'/' + id] = payload;
    return revision;
}

qint64 LocalCacheProtocolModel::evict(const QString& ns, const QString& id) {
    QMutexLocker lock(&_mutex);
    const int s = sourceIndex(LocalCacheNamespaceCatalog::require(ns).source());
    const qint64 revision = ++_revision[s];
    _log[s].append(Change{revision, ns, id, true, {}});
    _records[ns].erase(id);
    if (auto it = _history.find(ns + u'/' + id); it != _history.end())
        it->insert(QStringLiteral("sts"), QStringLiteral("N"));
    return revision;
}

void LocalCacheProtocolModel::keepHistory(const QString& ns, const JsonObject& payload) {
    QMutexLocker lock(&_mutex);
    _history[ns + u'/' + payload.value(u"id").toString()] = payload;
}

qint64 LocalCacheProtocolModel::current(LocalCacheSource source) const {
    QMutexLocker lock(&_mutex);
    return _revision[sourceIndex(source)];
}

void LocalCacheProtocolModel::setMinAvailable(LocalCacheSource source, qint64 revision) {
    QMutexLocker lock(&_mutex);
    _minAvailable[sourceIndex(source)] = revision;
}

void LocalCacheProtocolModel::overrideHeadRevision(LocalCacheSource source, std::optional<qint64> revision) {
    QMutexLocker lock(&_mutex);
    _headOverride[sourceIndex(source)] = revision;
}

void LocalCacheProtocolModel::holdSafeCursorAt(LocalCacheSource source, std::optional<qint64> revision) {
    QMutexLocker lock(&_mutex);
    _safeHold[sourceIndex(source)] = revision;
}

JsonValue LocalCacheProtocolModel::capabilityJson() const {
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

JsonValue LocalCacheProtocolModel::headJson(LocalCacheSource source) const {
    QMutexLocker lock(&_mutex);
    const int s = sourceIndex(source);
    return JsonObject{{QStringLiteral("source"), localCacheSources().name(source)},
                      {QStringLiteral("currentRevision"), _headOverride[s].value_or(_revision[s])},
                      {QStringLiteral("minAvailableRevision"), _minAvailable[s]},
                      {QStringLiteral("protocolVersion"), 1},
                      {QStringLiteral("schemaVersion"), 1}};
}

JsonValue LocalCacheProtocolModel::changesJson(LocalCacheSource source, qint64 afterCursor,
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
    return JsonObject{{QStringLiteral("source"), localCacheSources().name(source)},
                      {QStringLiteral("targetRevision"), target},
                      {QStringLiteral("safeCursor"), safe},
                      {QStringLiteral("nextPageToken"),
                       last ? JsonValue() : JsonValue(QStringLiteral("c:%1:%2").arg(target).arg(end))},
                      {QStringLiteral("changes"), changes}};
}

JsonValue LocalCacheProtocolModel::snapshotJson(LocalCacheSource source, qint64 baseline, const QString& ns,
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

JsonValue LocalCacheProtocolModel::resolveJson(const QString& ns, const QStringList& ids) const {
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

namespace {

std::optional<QString> localCacheRoutesToken(const RecordedRequest& request) {
    const QString token = request.queryValue(QStringLiteral("pageToken"));
    return token.isNull() ? std::nullopt : std::optional<QString>(token);
}

FakeReply localCacheRoutesNoTenant() {
    return FakeReply::json(JsonObject{{QStringLiteral("code"), QStringLiteral("TENANT_REQUIRED")}}, 400);
}

}  // namespace

void installLocalCacheRoutes(FakeMesServer& server, LocalCacheModelLookup modelFor) {
    server.route(QStringLiteral("local-cache/r/capability.ajax"), [modelFor](const RecordedRequest& request) {
        const LocalCacheProtocolModel* model = modelFor(request, LocalCacheSource::master);
        return model ? FakeReply::json(model->capabilityJson()) : localCacheRoutesNoTenant();
    });
    for (const LocalCacheSource source : {LocalCacheSource::master, LocalCacheSource::tenant}) {
        const QString base = QStringLiteral("local-cache/r/") + localCacheSources().name(source) + u'/';
        server.route(base + QStringLiteral("head.ajax"), [modelFor, source](const RecordedRequest& request) {
            const LocalCacheProtocolModel* model = modelFor(request, source);
            return model ? FakeReply::json(model->headJson(source)) : localCacheRoutesNoTenant();
        });
        server.route(
            base + QStringLiteral("changes.ajax"), [modelFor, source](const RecordedRequest& request) {
                const LocalCacheProtocolModel* model = modelFor(request, source);
                if (!model)
                    return localCacheRoutesNoTenant();
                return FakeReply::json(
                    model->changesJson(source, request.queryValue(QStringLiteral("afterCursor")).toLongLong(),
                                       localCacheRoutesToken(request)));
            });
        server.route(
            base + QStringLiteral("snapshot.ajax"), [modelFor, source](const RecordedRequest& request) {
                const LocalCacheProtocolModel* model = modelFor(request, source);
                if (!model)
                    return localCacheRoutesNoTenant();
                return FakeReply::json(model->snapshotJson(
                    source, request.queryValue(QStringLiteral("baselineRevision")).toLongLong(),
                    request.queryValue(QStringLiteral("namespace")), localCacheRoutesToken(request)));
            });
        server.route(QStringLiteral("POST"), base + QStringLiteral("resolve.ajax"),
                     [modelFor, source](const RecordedRequest& request) {
                         const LocalCacheProtocolModel* model = modelFor(request, source);
                         if (!model)
                             return localCacheRoutesNoTenant();
                         const JsonValue body = request.json();
                         QStringList ids;
                         if (body[u"objectIds"].isArray()) {
                             for (const JsonValue& id : body[u"objectIds"].toArray())
                                 ids.append(id.isString() ? id.toString() : QString());
                         }
                         const QString ns =
                             body[u"namespace"].isString() ? body[u"namespace"].toString() : QString();
                         return FakeReply::json(model->resolveJson(ns, ids));
                     });
    }
}
