#include "demo_records_routes.h"

#include "demo_data_path.h"
#include "fake_mes_server.h"
#include "utils/json_reader.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace {

// The demo data, read once; handlers run on the server's thread and only read it.
class DemoRecordsData {
public:
    explicit DemoRecordsData(JsonObject data) : _data(std::move(data)) {}

    const JsonArray& list(QStringView key) const { return _data.value(key).toArray(); }
    const JsonValue& value(QStringView key) const { return _data.value(key); }

    static QString text(const JsonValue& value) { return value.isString() ? value.toString() : QString(); }

    // The records whose field equals the value (all of them for an empty value).
    JsonArray where(QStringView list, QStringView field, const QString& value) const {
        JsonArray out;
        for (const JsonValue& record : this->list(list)) {
            if (value.isEmpty() || text(record[field]) == value)
                out.append(record);
        }
        return out;
    }

    const JsonValue* byId(QStringView list, const QString& id) const {
        for (const JsonValue& record : this->list(list)) {
            if (text(record[u"id"]) == id)
                return &record;
        }
        return nullptr;
    }

private:
    JsonObject _data;
};

// A query value, else the JSON body's value of that key (also "simple#<key>").
QString demoRecordsParam(const RecordedRequest& request, const QString& key) {
    const QString query = request.queryValue(key);
    if (!query.isEmpty())
        return query;
    if (request.body.isEmpty())
        return {};
    const JsonValue body = JsonReader::parse(request.body);
    for (const QString& name : QStringList{key, QStringLiteral("simple#") + key}) {
        const JsonValue& value = body[name];
        if (value.isString())
            return value.toString();
    }
    return {};
}

FakeReply demoRecordsMissing(const QString& what) {
    return FakeReply::failure(what + QStringLiteral("不存在"));
}

}  // namespace

void installDemoRecordsRoutes(FakeMesServer& server, const QString& dataFile) {
    QFile file(demoDataPath(dataFile));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo records data missing: " + dataFile.toStdString());
    auto data = std::make_shared<const DemoRecordsData>(JsonReader::parse(file.readAll()).toObject());

    // ---- Safety stock: state, rounds and (for a write the demo never saw) no result ----
    server.route(QStringLiteral("qum/safety_stock/r/load.ajax"), [data](const RecordedRequest& r) {
        const JsonArray found =
            data->where(u"safetyStock", u"nodeId", demoRecordsParam(r, QStringLiteral("nodeId")));
        return found.isEmpty() ? demoRecordsMissing(QStringLiteral("安全库存"))
                               : FakeReply::json(found.at(0));
    });
    server.route(QStringLiteral("qum/safety_stock/r/list.ajax"), [data](const RecordedRequest& r) {
        const JsonArray rounds =
            data->where(u"safetyStockRounds", u"nodeId", demoRecordsParam(r, QStringLiteral("nodeId")));
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                    {QStringLiteral("total"), JsonValue(rounds.size())},
                                                    {QStringLiteral("dataList"), JsonValue(rounds)}}));
    });
    server.route(QStringLiteral("qum/safety_stock/r/load_by_request.ajax"), [](const RecordedRequest&) {
        return FakeReply::json(
            JsonValue(JsonObject{{QStringLiteral("success"), true}, {QStringLiteral("status"), "missing"}}));
    });

    // ---- Change logs ----
    server.route(QStringLiteral("biz/change_log/r/list.ajax"), [data](const RecordedRequest& r) {
        const QString key = r.queryValue(QStringLiteral("businessKey"));
        const QString id = r.queryValue(QStringLiteral("id"));
        const QString itemId = r.queryValue(QStringLiteral("itemId"));
        JsonArray rows;
        for (const JsonValue& log : data->list(u"changeLogs")) {
            if (DemoRecordsData::text(log[u"businessKey"]) != key)
                continue;
            if ((!id.isEmpty() && DemoRecordsData::text(log[u"objectId"]) != id) ||
                (!itemId.isEmpty() && DemoRecordsData::text(log[u"itemId"]) != itemId))
                continue;
            JsonValue row = log;
            row.mutableObject().remove(u"itemId");
            rows.append(row);
        }
        return FakeReply::json(JsonValue(JsonObject{{QStringLiteral("success"), true},
                                                    {QStringLiteral("rows"), JsonValue(std::move(rows))}}));
    });
    server.route(QStringLiteral("biz/change_log/r/reference.ajax"), [data](const RecordedRequest& r) {
        const JsonValue* log = data->byId(u"changeLogs", r.queryValue(QStringLiteral("logId")));
        if (!log)
            return demoRecordsMissing(QStringLiteral("变更记录"));
        const bool oldValue = r.queryValue(QStringLiteral("oldValue")) == u"true";
        const QString value = DemoRecordsData::text((*log)[oldValue ? u"oldVal" : u"newVal"]);
        return FakeReply::json(
            JsonValue(JsonObject{{QStringLiteral("success"), true},
                                 {QStringLiteral("name"), data->value(u"changeLogNames")[value]}}));
    });

    // ---- Customer receivables ----
    const auto listRoute = [&server, data](const QString& path, QStringView list) {
        server.route(path, [data, list = list.toString()](const RecordedRequest& r) {
            return FakeReply::success(
                data->where(list, u"customerId", demoRecordsParam(r, QStringLiteral("customerId"))));
        });
    };
    const auto loadRoute = [&server, data](const QString& path, QStringView list, const QString& what) {
        server.route(path, [data, list = list.toString(), what](const RecordedRequest& r) {
            const JsonValue* record = data->byId(list, r.queryValue(QStringLiteral("id")));
            return record ? FakeReply::json(*record) : demoRecordsMissing(what);
        });
    };
    listRoute(QStringLiteral("biz/customer_receivable/r/list.ajax"), u"receivables");
    listRoute(QStringLiteral("biz/customer_receipt/r/list.ajax"), u"receipts");
    listRoute(QStringLiteral("biz/customer_advance/r/list.ajax"), u"advances");
    listRoute(QStringLiteral("biz/customer_receivable/r/summary.ajax"), u"receivableSummaries");
    loadRoute(QStringLiteral("biz/customer_receivable/r/load.ajax"), u"receivables",
              QStringLiteral("应收单"));
    loadRoute(QStringLiteral("biz/customer_receipt/r/load.ajax"), u"receipts", QStringLiteral("收款单"));
    loadRoute(QStringLiteral("biz/customer_advance/r/load.ajax"), u"advances", QStringLiteral("预收款"));
    server.route(QStringLiteral("biz/customer_receivable/r/allocation_line_list.ajax"),
                 [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray())); });
    server.route(QStringLiteral("biz/customer_advance/r/receipt_usage_list.ajax"),
                 [](const RecordedRequest&) { return FakeReply::success(JsonValue(JsonArray())); });

    // ---- Historical prices (the server spells the module "historcal_price") ----
    for (const char* type : {"customer", "supplier", "partner"}) {
        server.route(QStringLiteral("biz/historcal_price/%1_r.ajax").arg(QLatin1String(type)),
                     [data, type = QString::fromLatin1(type)](const RecordedRequest& r) {
                         JsonArray prices;
                         const QString target = r.queryValue(QStringLiteral("targetId"));
                         const QString trader = r.queryValue(QStringLiteral("traderId"));
                         for (const JsonValue& price : data->where(u"historicalPrices", u"bizType", type)) {
                             if (DemoRecordsData::text(price[u"targetId"]) == target &&
                                 (trader.isEmpty() || DemoRecordsData::text(price[u"traderId"]) == trader))
                                 prices.append(price);
                         }
                         return FakeReply::success(JsonValue(std::move(prices)));
                     });
    }

    // ---- Customer flow batches and routes ----
    server.route(QStringLiteral("biz/batch/r/load_physical_batch_route.ajax"),
                 [data](const RecordedRequest& r) {
                     const JsonValue& route =
                         data->value(u"physicalBatchRoutes")[r.queryValue(QStringLiteral("nodeId"))];
                     return FakeReply::success(route.isArray() ? route : JsonValue(JsonArray()));
                 });

    // ---- Tag reconciliation ----
    server.route(QStringLiteral("biz/machine-status/r_tag_reconciliation/latest.ajax"),
                 [data](const RecordedRequest&) {
                     return FakeReply::success(data->value(u"latestTagReconciliation"));
                 });
    server.route(QStringLiteral("biz/machine-status/r_tag_reconciliation/task.ajax"),
                 [data](const RecordedRequest&) {
                     return FakeReply::success(data->value(u"latestTagReconciliation"));
                 });
    server.route(
        QStringLiteral("biz/machine-status/r_tag_reconciliation/groups.ajax"),
        [data](const RecordedRequest& r) {
            const JsonValue body = JsonReader::parse(r.body);
            const bool ignoredOnly = body[u"ignoredOnly"].isBool() && body[u"ignoredOnly"].toBool();
            JsonArray groups;
            for (const JsonValue& group : data->list(u"tagReconciliationGroups")) {
                const bool ignored = group[u"ignored"].isBool() && group[u"ignored"].toBool();
                if (ignoredOnly ? ignored : (!ignored && group[u"anomalyType"] == body[u"reasonCode"]))
                    groups.append(group);
            }
            return FakeReply::success(
                JsonValue(JsonObject{{QStringLiteral("page"), JsonValue(1)},
                                     {QStringLiteral("total"), JsonValue(groups.size())},
                                     {QStringLiteral("dataList"), JsonValue(groups)}}));
        });
    server.route(QStringLiteral("biz/machine-status/r_tag_reconciliation/canvas_groups.ajax"),
                 [data](const RecordedRequest&) {
                     return FakeReply::success(data->value(u"tagReconciliationGroups"));
                 });
}
