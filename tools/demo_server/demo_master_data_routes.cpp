#include "demo_master_data_routes.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QHash>
#include <memory>
#include <mutex>

namespace {

// The server's type path and the seed's namespace of each kind.
struct DemoMasterDataKind {
    const char* typePath;
    const char* ns;
};

constexpr DemoMasterDataKind demoMasterDataKinds[] = {
    {"attribute", "attribute"},
    {"attriVal", "attriVal"},
    {"customer", "customer"},
    {"employe", "employe"},
    {"employe_type", "employeType"},
    {"factory_area", "factoryArea"},
    {"series", "series"},
    {"machine", "machine"},
    {"machine_type", "machineType"},
    {"managed_area", "managedArea"},
    {"materialSeries", "materialSeries"},
    {"materialType", "materialType"},
    {"partner", "partner"},
    {"process_template", "processTemplate"},
    {"shelf", "shelf"},
    {"supplier", "supplier"},
    {"team", "team"},
    {"tooling", "tooling"},
    {"unit", "unit"},
};

struct DemoMasterDataState {
    std::mutex mutex;
    // Records by enterprise, then by type path; an enterprise the seed lacks starts with the
    // first enterprise's records.
    QHash<QString, QHash<QString, JsonArray>> records;
    QString firstTenant;
    int nextId = 1;

    JsonArray& rows(const QString& tenant, const QString& type) {
        if (!records.contains(tenant))
            records.insert(tenant, records.value(firstTenant));
        return records[tenant][type];
    }
};

QString demoMasterDataText(const JsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isNumber())
        return value.toNumber().text();
    return {};
}

QString demoMasterDataTenant(const RecordedRequest& request) {
    const QString tenant = QString::fromUtf8(request.header("data-tenant"));
    return tenant.isEmpty() ? QStringLiteral("1") : tenant;
}

bool demoMasterDataMatches(const JsonObject& row, const JsonValue& body) {
    const JsonObject* conditions = body.asObject();
    if (!conditions)
        return true;
    for (const auto& [key, value] : *conditions) {
        const QStringList parts = key.split(u'#');
        if (parts.size() < 2 || !(value.isString() || value.isNumber()))
            continue;
        const JsonValue& field = row.value(parts[1]);
        const QString wanted = demoMasterDataText(value);
        if (parts[0] == u"like" && !demoMasterDataText(field).contains(wanted))
            return false;
        if (parts[0] == u"simple") {
            bool found = demoMasterDataText(field) == wanted;
            if (field.isArray()) {
                for (const JsonValue& v : field.toArray())
                    found = found || demoMasterDataText(v) == wanted;
            }
            if (!found)
                return false;
        }
    }
    return true;
}

JsonValue demoMasterDataBody(const RecordedRequest& request) {
    try {
        return request.json();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

void installDemoMasterDataRoutes(FakeMesServer& server, const QString& localCacheFile) {
    auto state = std::make_shared<DemoMasterDataState>();
    QFile file(localCacheFile);
    if (file.open(QIODevice::ReadOnly)) {
        const JsonValue seed = JsonReader::parse(file.readAll());
        if (const JsonObject* tenants = seed[u"tenants"].asObject()) {
            for (const auto& [tenant, lists] : *tenants) {
                if (state->firstTenant.isEmpty())
                    state->firstTenant = tenant;
                for (const DemoMasterDataKind& kind : demoMasterDataKinds) {
                    const JsonValue& list = lists[QString::fromUtf8(kind.ns)];
                    if (list.isArray())
                        state->records[tenant][QString::fromUtf8(kind.typePath)] = list.toArray();
                }
            }
        }
    }

    for (const DemoMasterDataKind& kind : demoMasterDataKinds) {
        const QString type = QString::fromUtf8(kind.typePath);
        const QString base = QStringLiteral("basic/") + type;
        server.route(base + QStringLiteral("/r/list.ajax"), [state, type](const RecordedRequest& request) {
            const JsonValue body = demoMasterDataBody(request);
            std::lock_guard lock(state->mutex);
            JsonArray matched;
            for (const JsonValue& row : state->rows(demoMasterDataTenant(request), type)) {
                if (row.isObject() && demoMasterDataMatches(row.toObject(), body))
                    matched.append(row);
            }
            const qint64 begin = body[u"begin"].isNumber() ? body[u"begin"].toNumber().toInt() : 0;
            const qint64 size = body[u"pageSize"].isNumber() ? body[u"pageSize"].toNumber().toInt() : 20;
            JsonArray page;
            for (qint64 i = begin; i < std::min<qint64>(matched.size(), begin + size); ++i)
                page.append(matched[i]);
            return FakeReply::json(
                JsonValue(JsonObject{{QStringLiteral("dataList"), JsonValue(std::move(page))},
                                     {QStringLiteral("total"), matched.size()}}));
        });
        server.route(base + QStringLiteral("/r/load.ajax"), [state, type](const RecordedRequest& request) {
            const QString id = request.queryValue(QStringLiteral("id"));
            std::lock_guard lock(state->mutex);
            for (const JsonValue& row : state->rows(demoMasterDataTenant(request), type)) {
                if (demoMasterDataText(row[u"id"]) == id)
                    return FakeReply::json(row);
            }
            return FakeReply::failure(QStringLiteral("记录不存在"));
        });
        for (const bool insert : {true, false}) {
            server.route(
                base + (insert ? QStringLiteral("/w/insert.do") : QStringLiteral("/w/update.do")),
                [state, type, insert](const RecordedRequest& request) {
                    JsonValue body = demoMasterDataBody(request);
                    if (!body.isObject() || demoMasterDataText(body[u"name"]).trimmed().isEmpty())
                        return FakeReply::failure(QStringLiteral("名称不能为空"));
                    const QString tenant = demoMasterDataTenant(request);
                    std::lock_guard lock(state->mutex);
                    JsonArray& rows = state->rows(tenant, type);
                    JsonObject& record = body.mutableObject();
                    record.insert(QStringLiteral("tenantId"), JsonValue(tenant.toLongLong()));
                    if (insert) {
                        record.insert(
                            QStringLiteral("id"),
                            JsonValue(QStringLiteral("demo-new-%1-%2").arg(type).arg(state->nextId++)));
                        record.insert(QStringLiteral("sts"), JsonValue(QStringLiteral("Y")));
                        rows.append(body);
                        return FakeReply::success(body, QStringLiteral("保存成功"));
                    }
                    for (qsizetype i = 0; i < rows.size(); ++i) {
                        if (demoMasterDataText(rows[i][u"id"]) == demoMasterDataText(record.value(u"id"))) {
                            rows[i] = body;
                            return FakeReply::success(body, QStringLiteral("保存成功"));
                        }
                    }
                    return FakeReply::failure(QStringLiteral("记录不存在"));
                });
        }
        for (const bool enable : {true, false}) {
            server.route(base + (enable ? QStringLiteral("/w/enabled_list.do")
                                        : QStringLiteral("/w/disabled_list.do")),
                         [state, type, enable](const RecordedRequest& request) {
                             const QString id = request.queryValue(QStringLiteral("listid"));
                             std::lock_guard lock(state->mutex);
                             JsonArray& rows = state->rows(demoMasterDataTenant(request), type);
                             for (qsizetype i = 0; i < rows.size(); ++i) {
                                 if (demoMasterDataText(rows[i][u"id"]) != id)
                                     continue;
                                 JsonObject row = rows[i].toObject();
                                 row.insert(QStringLiteral("sts"),
                                            JsonValue(enable ? QStringLiteral("Y") : QStringLiteral("N")));
                                 rows[i] = JsonValue(std::move(row));
                                 return FakeReply::success(
                                     {}, enable ? QStringLiteral("启用成功") : QStringLiteral("禁用成功"));
                             }
                             return FakeReply::failure(QStringLiteral("记录不存在"));
                         });
        }
    }
}
