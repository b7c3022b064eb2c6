#include "local_cache_demo_routes.h"

#include "fake_mes_server.h"
#include "services/local_cache/local_cache_namespace_catalog.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <memory>

namespace {

constexpr qint64 localCacheDemoChangesPage = 50;
constexpr qint64 localCacheDemoSnapshotPage = 5;

struct LocalCacheDemoEntry {
    qint64 revision;
    QString ns;
    JsonObject payload;
};

// One change source as the server keeps it: every record an upsert at its revision.
struct LocalCacheDemoSource {
    QList<LocalCacheDemoEntry> log;
    QHash<QString, JsonObject> history;  // "ns/id" of deactivated records
};

struct LocalCacheDemoData {
    LocalCacheDemoSource master;
    QHash<qint64, LocalCacheDemoSource> tenants;
};

LocalCacheDemoSource localCacheDemoSource(const JsonObject& namespaces, const JsonObject& history,
                                          std::optional<qint64> tenantId) {
    LocalCacheDemoSource source;
    // Catalog order gives every record its revision.
    for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames()) {
        const JsonArray* records = namespaces.value(ns).asArray();
        if (!records)
            continue;
        for (const JsonValue& record : *records) {
            JsonObject payload = record.toObject();
            if (tenantId)
                payload.insert(QStringLiteral("tenantId"), *tenantId);
            source.log.append({source.log.size() + 1, ns, payload});
        }
    }
    for (const auto& [ns, records] : history) {
        for (const JsonValue& record : records.toArray()) {
            JsonObject payload = record.toObject();
            if (tenantId)
                payload.insert(QStringLiteral("tenantId"), *tenantId);
            source.history.insert(ns + u'/' + payload.value(u"id").toString(), payload);
        }
    }
    return source;
}

std::shared_ptr<LocalCacheDemoData> localCacheDemoLoad(const QString& dataFile) {
    auto data = std::make_shared<LocalCacheDemoData>();
    QFile file(dataFile);
    if (!file.open(QIODevice::ReadOnly))
        return data;
    const JsonValue json = JsonReader::parse(file.readAll());
    const JsonObject& history = json[u"history"].isObject() ? json[u"history"].toObject() : JsonObject();
    data->master = localCacheDemoSource(
        json[u"master"].toObject(),
        history.value(u"master").isObject() ? history.value(u"master").toObject() : JsonObject(),
        std::nullopt);
    for (const auto& [tenant, namespaces] : json[u"tenants"].toObject()) {
        data->tenants.insert(
            tenant.toLongLong(),
            localCacheDemoSource(
                namespaces.toObject(),
                history.value(u"tenant").isObject() ? history.value(u"tenant").toObject() : JsonObject(),
                tenant.toLongLong()));
    }
    return data;
}

FakeReply localCacheDemoNoTenant() {
    return FakeReply::json(JsonObject{{QStringLiteral("code"), QStringLiteral("TENANT_REQUIRED")}}, 400);
}

}  // namespace

void installLocalCacheDemoRoutes(FakeMesServer& server, const QString& dataFile) {
    const std::shared_ptr<const LocalCacheDemoData> data = localCacheDemoLoad(dataFile);

    server.route(QStringLiteral("local-cache/r/capability.ajax"), [](const RecordedRequest&) {
        JsonArray namespaces;
        for (const auto& d : LocalCacheNamespaceCatalog::definitions()) {
            namespaces.append(
                JsonObject{{QStringLiteral("namespace"), d.namespace_},
                           {QStringLiteral("source"), localCacheRevisionDomains().name(d.revisionDomain)},
                           {QStringLiteral("objectIdType"), QStringLiteral("encryptedLongString")},
                           {QStringLiteral("schemaVersion"), 1},
                           {QStringLiteral("allowsPhysicalDelete"), false}});
        }
        return FakeReply::json(JsonObject{{QStringLiteral("protocolVersion"), 1},
                                          {QStringLiteral("schemaVersion"), 1},
                                          {QStringLiteral("namespaces"), namespaces}});
    });

    for (const LocalCacheSource sourceKind : {LocalCacheSource::master, LocalCacheSource::tenant}) {
        const QString sourceName = localCacheSources().name(sourceKind);
        // The source that answers a request: the master data, or the data of the request's tenant.
        const auto sourceOf = [data,
                               sourceKind](const RecordedRequest& request) -> const LocalCacheDemoSource* {
            if (sourceKind == LocalCacheSource::master)
                return &data->master;
            const auto it =
                data->tenants.constFind(QString::fromLatin1(request.header("data-tenant")).toLongLong());
            return it == data->tenants.constEnd() ? nullptr : &*it;
        };
        const QString base = QStringLiteral("local-cache/r/") + sourceName + u'/';

        server.route(base + QStringLiteral("head.ajax"), [sourceOf,
                                                          sourceName](const RecordedRequest& request) {
            const LocalCacheDemoSource* source = sourceOf(request);
            if (!source)
                return localCacheDemoNoTenant();
            return FakeReply::json(JsonObject{{QStringLiteral("source"), sourceName},
                                              {QStringLiteral("currentRevision"), qint64(source->log.size())},
                                              {QStringLiteral("minAvailableRevision"), 0},
                                              {QStringLiteral("protocolVersion"), 1},
                                              {QStringLiteral("schemaVersion"), 1}});
        });

        server.route(base + QStringLiteral("changes.ajax"), [sourceOf,
                                                             sourceName](const RecordedRequest& request) {
            const LocalCacheDemoSource* source = sourceOf(request);
            if (!source)
                return localCacheDemoNoTenant();
            const qint64 after = request.queryValue(QStringLiteral("afterCursor")).toLongLong();
            const qint64 target = source->log.size();
            const qint64 offset =
                std::max(after, request.queryValue(QStringLiteral("pageToken")).toLongLong());
            const qint64 end = std::min(target, offset + localCacheDemoChangesPage);
            JsonArray changes;
            for (qint64 i = offset; i < end; ++i) {
                const LocalCacheDemoEntry& entry = source->log[i];
                changes.append(JsonObject{{QStringLiteral("operation"), QStringLiteral("upsert")},
                                          {QStringLiteral("revision"), entry.revision},
                                          {QStringLiteral("namespace"), entry.ns},
                                          {QStringLiteral("objectId"), entry.payload.value(u"id")},
                                          {QStringLiteral("payload"), entry.payload}});
            }
            return FakeReply::json(JsonObject{{QStringLiteral("source"), sourceName},
                                              {QStringLiteral("targetRevision"), target},
                                              {QStringLiteral("safeCursor"), std::max(after, end)},
                                              {QStringLiteral("nextPageToken"),
                                               end < target ? JsonValue(QString::number(end)) : JsonValue()},
                                              {QStringLiteral("changes"), changes}});
        });

        server.route(base + QStringLiteral("snapshot.ajax"),
                     [sourceOf, sourceName](const RecordedRequest& request) {
                         const LocalCacheDemoSource* source = sourceOf(request);
                         if (!source)
                             return localCacheDemoNoTenant();
                         const QString ns = request.queryValue(QStringLiteral("namespace"));
                         const qint64 offset = request.queryValue(QStringLiteral("pageToken")).toLongLong();
                         JsonArray payloads;
                         qint64 seen = 0;
                         for (const LocalCacheDemoEntry& entry : source->log) {
                             if (entry.ns != ns)
                                 continue;
                             if (seen >= offset && seen < offset + localCacheDemoSnapshotPage)
                                 payloads.append(entry.payload);
                             ++seen;
                         }
                         const qint64 next = offset + localCacheDemoSnapshotPage;
                         return FakeReply::json(
                             JsonObject{{QStringLiteral("source"), sourceName},
                                        {QStringLiteral("namespace"), ns},
                                        {QStringLiteral("baselineRevision"),
                                         request.queryValue(QStringLiteral("baselineRevision")).toLongLong()},
                                        {QStringLiteral("nextPageToken"),
                                         next < seen ? JsonValue(QString::number(next)) : JsonValue()},
                                        {QStringLiteral("payloads"), payloads}});
                     });

        server.route(QStringLiteral("POST"), base + QStringLiteral("resolve.ajax"),
                     [sourceOf](const RecordedRequest& request) {
                         const LocalCacheDemoSource* source = sourceOf(request);
                         if (!source)
                             return localCacheDemoNoTenant();
                         const JsonValue body = request.json();
                         const QString ns =
                             body[u"namespace"].isString() ? body[u"namespace"].toString() : QString();
                         JsonArray objects;
                         for (const JsonValue& idValue :
                              body[u"objectIds"].isArray() ? body[u"objectIds"].toArray() : JsonArray()) {
                             const QString id = idValue.isString() ? idValue.toString() : QString();
                             JsonObject object{{QStringLiteral("objectId"), id},
                                               {QStringLiteral("state"), QStringLiteral("missing")}};
                             for (const LocalCacheDemoEntry& entry : source->log) {
                                 if (entry.ns == ns && entry.payload.value(u"id").toString() == id) {
                                     object.insert(QStringLiteral("state"), QStringLiteral("active"));
                                     object.insert(QStringLiteral("payload"), entry.payload);
                                 }
                             }
                             if (const auto it = source->history.constFind(ns + u'/' + id);
                                 it != source->history.constEnd()) {
                                 object.insert(QStringLiteral("state"), QStringLiteral("deactivated"));
                                 object.insert(QStringLiteral("payload"), *it);
                             }
                             objects.append(object);
                         }
                         return FakeReply::json(JsonObject{{QStringLiteral("objects"), objects}});
                     });
    }
}
