#include "local_cache_demo_routes.h"

#include "demo_data_path.h"
#include "fake_mes_server.h"
#include "local_cache_protocol_model.h"
#include "repository/local_cache/local_cache_namespace_catalog.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QHash>
#include <memory>

namespace {

// One model per tenant (with the shared master data) and one with the master data only,
// for master requests that name no tenant.
struct LocalCacheDemoModels {
    std::unique_ptr<LocalCacheProtocolModel> masterOnly = std::make_unique<LocalCacheProtocolModel>();
    QHash<qint64, std::shared_ptr<LocalCacheProtocolModel>> tenants;
};

const JsonObject& localCacheDemoObject(const JsonValue& value) {
    static const JsonObject empty;
    return value.isObject() ? value.toObject() : empty;
}

// Catalog order gives every record its revision.
void localCacheDemoSeed(LocalCacheProtocolModel& model, const JsonObject& namespaces,
                        const JsonObject& history, std::optional<qint64> tenantId) {
    const auto withTenant = [tenantId](JsonObject payload) {
        if (tenantId)
            payload.insert(QStringLiteral("tenantId"), *tenantId);
        return payload;
    };
    for (const QString& ns : LocalCacheNamespaceCatalog::namespaceNames()) {
        if (const JsonArray* records = namespaces.value(ns).asArray()) {
            for (const JsonValue& record : *records)
                model.upsert(ns, withTenant(record.toObject()));
        }
    }
    for (const auto& [ns, records] : history) {
        for (const JsonValue& record : records.toArray())
            model.keepHistory(ns, withTenant(record.toObject()));
    }
}

std::shared_ptr<const LocalCacheDemoModels> localCacheDemoLoad(const QString& dataFile) {
    auto models = std::make_shared<LocalCacheDemoModels>();
    QFile file(demoDataPath(dataFile));
    if (!file.open(QIODevice::ReadOnly))
        return models;
    const JsonValue json = JsonReader::parse(file.readAll());
    const JsonObject& master = localCacheDemoObject(json[u"master"]);
    const JsonObject& history = localCacheDemoObject(json[u"history"]);
    const JsonObject& masterHistory = localCacheDemoObject(history.value(u"master"));
    const JsonObject& tenantHistory = localCacheDemoObject(history.value(u"tenant"));
    localCacheDemoSeed(*models->masterOnly, master, masterHistory, std::nullopt);
    for (const auto& [tenant, namespaces] : localCacheDemoObject(json[u"tenants"])) {
        const qint64 tenantId = tenant.toLongLong();
        auto model = std::make_shared<LocalCacheProtocolModel>(tenantId);
        localCacheDemoSeed(*model, master, masterHistory, std::nullopt);
        localCacheDemoSeed(*model, localCacheDemoObject(namespaces), tenantHistory, tenantId);
        model->changesPageSize = 50;
        model->snapshotPageSize = 5;
        models->tenants.insert(tenantId, std::move(model));
    }
    models->masterOnly->changesPageSize = 50;
    models->masterOnly->snapshotPageSize = 5;
    return models;
}

}  // namespace

void installLocalCacheDemoRoutes(FakeMesServer& server, const QString& dataFile) {
    const std::shared_ptr<const LocalCacheDemoModels> models = localCacheDemoLoad(dataFile);
    installLocalCacheRoutes(
        server,
        [models](const RecordedRequest& request, LocalCacheSource source) -> const LocalCacheProtocolModel* {
            const auto it =
                models->tenants.constFind(QString::fromLatin1(request.header("data-tenant")).toLongLong());
            if (it != models->tenants.constEnd())
                return it->get();
            return source == LocalCacheSource::master ? models->masterOnly.get() : nullptr;
        });
}
